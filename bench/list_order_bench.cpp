// The first page of the requisition list ordered by each of its sixteen columns, as a click on the
// column's title runs it: through the datasets (the module's statement with the ordering tail, the
// first fifty rows read and every value of them taken), and through the raw SQLite C API running the
// same ordered statement written for SQLite. bench/run prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <string>

#include "BenchDatabase.h"
#include "platform/db/Query.h"
#include "requisitions/RequisitionStatements.h"
#include "server/Session.h"

namespace {

using bench::connection;
using bench::raw;
using bench::rawList;

constexpr int kPage = 50;

// The grid's columns, in order.
const char* const kColumns[] = {"CODIGO_EMPRESA",
                                "TIPO",
                                "DATA",
                                "ID_SOLICITACAO_COMPRA",
                                "ANO_SOLICITACAO",
                                "NUMERO_SOLICITACAO",
                                "CODIGO_MATERIAL",
                                "MATERIAL",
                                "QUANTIDADE",
                                "UNIDADE_MEDIDA",
                                "CODIGO_OBJETO_CUSTO_ORCAMENTO",
                                "CODIGO_EMPENHO",
                                "FAMILIA",
                                "GRUPO",
                                "DATA_APROVACAO",
                                "AUTORIZANTE"};

// The list statement with the tail a title click puts on it.
QStringList orderedList(const char* column) {
    QStringList lines = requisitions::plainListStatement();
    lines.first().prepend(QStringLiteral("SELECT * FROM ("));
    lines.last().append(QStringLiteral(") X"));
    lines << QStringLiteral("/* Clausula ORDER BY */")
          << QStringLiteral("ORDER BY \"%1\"").arg(QString::fromLatin1(column));
    return lines;
}

void query(benchmark::State& state, const char* column) {
    connection();
    const QStringList sql = orderedList(column);
    for (auto _ : state) {
        db::Query q(connection().alias());
        q.setSql(sql);
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(0);
        for (const QString& s : requisitions::plainListSituations())
            q.paramByName(s).setAsString(QStringLiteral("S"));
        q.open();
        q.fetchMore(kPage);
        const int n = q.fieldCount();
        for (int r = 0; r < std::min(kPage, q.fetchedCount()); ++r)
            for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.valueAt(r, c));
    }
}

// The engine alone: the same Oracle text translated and run, the first page's values taken as the
// datasets receive them.
void engineOrdered(benchmark::State& state, const char* column) {
    const std::string sql = orderedList(column).join(QLatin1Char('\n')).toStdString();
    for (auto _ : state) {
        auto stmt = bench::engine().prepare(sql);
        stmt->bind("CODIGO_EMPRESA", server::Value::real(0));
        for (const char* s : {"AGUARDANDO", "APROVADA", "NAO_APROVADA", "EM_COMPRA", "COMPRADA"})
            stmt->bind(s, server::Value::text("S"));
        stmt->execute();
        const int n = stmt->columnCount();
        for (int rows = 0; rows < kPage && stmt->next(); ++rows)
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(stmt->column(i));
    }
}

// Oracle puts NULLs last in an ascending order; so does the statement written for SQLite.
void rawOrdered(benchmark::State& state, const char* column) {
    const std::string sql = "SELECT * FROM (" + rawList() + ") X ORDER BY " + column + " NULLS LAST";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(raw(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw()));
            return;
        }
        sqlite3_bind_double(stmt, 1, 0);
        for (int i = 2; i <= 6; ++i) sqlite3_bind_text(stmt, i, "S", 1, SQLITE_STATIC);
        const int n = sqlite3_column_count(stmt);
        for (int rows = 0; rows < kPage && sqlite3_step(stmt) == SQLITE_ROW; ++rows)
            for (int i = 0; i < n; ++i) switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
                        break;
                    case SQLITE_FLOAT:
                        benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
                        break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                        break;
                    default:
                        break;
                }
        sqlite3_finalize(stmt);
    }
}

const int registered = [] {
    for (const char* column : kColumns) {
        benchmark::RegisterBenchmark((std::string("ListOrder_") + column + "_Query").c_str(), query, column)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ListOrder_") + column + "_Engine").c_str(), engineOrdered,
                                     column)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ListOrder_") + column + "_Raw").c_str(), rawOrdered,
                                     column)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
