// Each figure is measured twice in the same run: through the engine (Oracle text, translation,
// Oracle functions and routines, values as the datasets receive them) and through the raw SQLite C
// API doing the same work. bench/run prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "ListStatement.h"
#include "StockPanelStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "requisitions/MaterialStatements.h"
#include "requisitions/RequisitionStatements.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/Session.h"

namespace {

using bench::benchDatabase;
using bench::connection;
using bench::engine;
using bench::raw;
using bench::rawList;
using bench::replaceAll;

std::int64_t envCount(const char* name, std::int64_t fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoll(v) : fallback;
}

// ----------------------------------------------------------------------------------------------
// The requisition list: first rows and all rows.

const std::string& oracleList() {
    static const std::string sql = requisitions::plainListStatement().join(QLatin1Char('\n')).toStdString();
    return sql;
}

std::int64_t engineList(std::int64_t limit) {
    auto stmt = engine().prepare(oracleList());
    stmt->bind("CODIGO_EMPRESA", server::Value::real(0));
    for (const char* s : {"AGUARDANDO", "APROVADA", "NAO_APROVADA", "EM_COMPRA", "COMPRADA"})
        stmt->bind(s, server::Value::text("S"));
    stmt->execute();
    std::int64_t rows = 0;
    const int n = stmt->columnCount();
    while ((limit < 0 || rows < limit) && stmt->next()) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(stmt->column(i));
        ++rows;
    }
    return rows;
}

std::int64_t rawListRows(std::int64_t limit) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw(), rawList().c_str(), -1, &stmt, nullptr);
    sqlite3_bind_double(stmt, 1, 0);
    for (int i = 2; i <= 6; ++i) sqlite3_bind_text(stmt, i, "S", 1, SQLITE_STATIC);
    std::int64_t rows = 0;
    const int n = sqlite3_column_count(stmt);
    while ((limit < 0 || rows < limit) && sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                    break;
                case SQLITE_BLOB:
                    benchmark::DoNotOptimize(sqlite3_column_blob(stmt, i));
                    break;
                default:
                    break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The same list through the datasets, as the list window opens it.
struct ListQuery {
    db::Query query{connection().alias()};
    explicit ListQuery() {
        query.setSql(requisitions::plainListStatement());
        query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(0);
        for (const QString& s : requisitions::plainListSituations())
            query.paramByName(s).setAsString(QStringLiteral("S"));
        query.open();
    }
};

// The first page: the rows are read into the query and every value of them is shown.
std::int64_t readFirstRows(ListQuery& list, int limit) {
    db::Query& q = list.query;
    q.fetchMore(limit);
    const int n = q.fieldCount();
    const int rows = std::min(limit, q.fetchedCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.valueAt(r, c));
    return rows;
}

// Every row read into the query, as when the user goes to the end of the list (a grid then shows
// only the last page; its values are converted when painted).
std::int64_t readAllRows(ListQuery& list) {
    db::Query& q = list.query;
    q.last();
    return q.fetchedCount();
}

void ListFirst50_Query(benchmark::State& state) {
    for (auto _ : state) {
        ListQuery list;
        benchmark::DoNotOptimize(readFirstRows(list, 50));
    }
}

void ListAll_Query(benchmark::State& state) {
    std::int64_t rows = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        ListQuery list;
        rows = readAllRows(list);
        held = list.query.storageBytes();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["held_bytes"] = static_cast<double>(held);
}

// The raw size of the list's values: 8 bytes a number, the bytes of a text or blob, nothing for NULL.
void ListRawBytes(benchmark::State& state) {
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw(), rawList().c_str(), -1, &stmt, nullptr);
        sqlite3_bind_double(stmt, 1, 0);
        for (int i = 2; i <= 6; ++i) sqlite3_bind_text(stmt, i, "S", 1, SQLITE_STATIC);
        const int n = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < n; ++i) switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                    case SQLITE_FLOAT:
                        bytes += 8;
                        break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB:
                        bytes += sqlite3_column_bytes(stmt, i);
                        break;
                    default:
                        break;
                }
        sqlite3_finalize(stmt);
    }
    state.counters["raw_bytes"] = bytes;
}

void ListFirst50_Engine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engineList(50));
}
void ListFirst50_Raw(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rawListRows(50));
}
void ListAll_Engine(benchmark::State& state) {
    std::int64_t rows = 0;
    for (auto _ : state) rows = engineList(-1);
    state.counters["rows"] = static_cast<double>(rows);
}
void ListAll_Raw(benchmark::State& state) {
    std::int64_t rows = 0;
    for (auto _ : state) rows = rawListRows(-1);
    state.counters["rows"] = static_cast<double>(rows);
}

// ----------------------------------------------------------------------------------------------
// The stock panel of the detail window, once per material of a fixed cycle.

std::int64_t materialCount() {
    static const std::int64_t n = [] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw(), "SELECT MAX(CODIGO_MATERIAL) FROM DUDEV_MAT__MATERIAL", -1, &s, nullptr);
        sqlite3_step(s);
        const std::int64_t v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    }();
    return n;
}

void StockPanel_Engine(benchmark::State& state) {
    std::int64_t material = 0;
    auto stmt = engine().prepare(requisitions::stockPanelStatement().join(QLatin1Char('\n')).toStdString());
    for (auto _ : state) {
        material = material % materialCount() + 1;
        stmt->bind("codigo_almoxarifado", server::Value::real(0));
        stmt->bind("codigo_material", server::Value::real(static_cast<double>(material)));
        stmt->bind("data_solicitacao", server::Value::date(kStockPanelDate));
        stmt->bind("codigo_empresa", server::Value::real(1));
        stmt->bind("ano_solicitacao", server::Value::real(2026));
        stmt->bind("numero_solicitacao", server::Value::real(0));
        stmt->execute();
        while (stmt->next())
            for (int i = 0; i < stmt->columnCount(); ++i) benchmark::DoNotOptimize(stmt->column(i));
    }
}

void StockPanel_Raw(benchmark::State& state) {
    std::int64_t material = 0;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), kRawStockPanel, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw()));
    const std::string now = stockPanelNow();
    for (auto _ : state) {
        material = material % materialCount() + 1;
        sqlite3_reset(stmt);
        sqlite3_bind_double(stmt, 1, 0);
        sqlite3_bind_double(stmt, 2, static_cast<double>(material));
        sqlite3_bind_text(stmt, 3, kStockPanelDate, -1, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 4, 1);
        sqlite3_bind_double(stmt, 5, 2026);
        sqlite3_bind_double(stmt, 6, 0);
        sqlite3_bind_text(stmt, 7, now.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
    }
    sqlite3_finalize(stmt);
}

// ----------------------------------------------------------------------------------------------
// Building the demo database against a raw bulk insert of the same rows.

server::DemoOptions buildOptions() {
    server::DemoOptions o;
    o.requisitions = envCount("SOLICITACAO_BENCH_BUILD_REQUISITIONS", 1000000);
    o.movements = envCount("SOLICITACAO_BENCH_BUILD_MOVEMENTS", 1000000);
    o.seed = 7;
    return o;
}

std::string scratchFile(const char* name) {
    const char* dir = std::getenv("SOLICITACAO_BENCH_SCRATCH");
    std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path().string();
    p /= name;
    std::filesystem::remove(p);
    std::filesystem::remove(p.string() + "-wal");
    std::filesystem::remove(p.string() + "-shm");
    return p.string();
}

void BuildDemo_Engine(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = scratchFile("bench-engine.db");
        server::CreateOptions options;
        options.demo = buildOptions();
        state.ResumeTiming();
        server::createDatabase(file, options);
    }
}

void BuildDemo_Raw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = scratchFile("bench-raw.db");
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The same settings the engine's own build uses: no journal and no syncing while loading a
        // file nobody else sees yet, a large page cache, helper threads for sorting.
        sqlite3_exec(db,
                     "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144; "
                     "PRAGMA threads = 4",
                     nullptr, nullptr, nullptr);
        server::createSchema(db);
        // Like any sensible bulk load: the secondary indexes of the two bulk tables are dropped
        // and built again after the rows are in.
        std::vector<std::string> indexes;
        {
            sqlite3_stmt* list = nullptr;
            sqlite3_prepare_v2(
                db,
                "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
                "AND tbl_name IN ('DUDEV_MAT__SOLICITACAO_COMPRA', 'DUDEV_MAT__MOVIMENTO_ESTOQUE')",
                -1, &list, nullptr);
            while (sqlite3_step(list) == SQLITE_ROW) {
                indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
                const std::string drop = std::string("DROP INDEX \"") +
                                         reinterpret_cast<const char*>(sqlite3_column_text(list, 0)) + "\"";
                sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
            }
            sqlite3_finalize(list);
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* req = nullptr;
        sqlite3_prepare_v2(db, server::demoRequisitionInsertSql().c_str(), -1, &req, nullptr);
        server::forEachDemoRequisition(buildOptions(), [&](const server::DemoRequisition& row) {
            server::bindDemoRequisition(req, row);
            sqlite3_step(req);
            sqlite3_reset(req);
        });
        sqlite3_finalize(req);
        sqlite3_stmt* mov = nullptr;
        sqlite3_prepare_v2(db, server::demoMovementInsertSql().c_str(), -1, &mov, nullptr);
        server::forEachDemoMovement(buildOptions(), [&](const server::DemoMovement& row) {
            server::bindDemoMovement(mov, row);
            sqlite3_step(mov);
            sqlite3_reset(mov);
        });
        sqlite3_finalize(mov);
        for (const auto& index : indexes) sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

// The stock panel's consumption chart: its one statement through the engine (twelve calls of the
// issue routine and the stock limits), against the same reading written for SQLite (twelve sums
// over the movements' index), and against the other way of getting the months: one grouped read
// of the movements, month by month.
void ConsumptionChart_Engine(benchmark::State& state) {
    std::int64_t material = 0;
    auto stmt =
        engine().prepare(requisitions::consumptionChartStatement().join(QLatin1Char('\n')).toStdString());
    for (auto _ : state) {
        material = material % materialCount() + 1;
        stmt->bind("codigo_almoxarifado", server::Value::real(0));
        stmt->bind("codigo_material", server::Value::real(static_cast<double>(material)));
        stmt->execute();
        while (stmt->next())
            for (int i = 0; i < stmt->columnCount(); ++i) benchmark::DoNotOptimize(stmt->column(i));
    }
}

// ?1 warehouse (0 = the material's standard one), ?2 material, ?3 now.
const std::string& rawConsumptionChart() {
    static const std::string sql = [] {
        const auto mes = [](int atras) {
            return "date(?3, 'start of month', '-" + std::to_string(atras) + " months') || ' 00:00:00'";
        };
        std::string s =
            "SELECT " + mes(12) +
            ", IFNULL(e.ESTOQUE_MINIMO, m.ESTOQUE_MINIMO), IFNULL(e.ESTOQUE_MAXIMO, m.ESTOQUE_MAXIMO)";
        for (int atras = 12; atras >= 1; --atras)
            s += ", (SELECT TOTAL(X.QUANTIDADE) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE X"
                 " WHERE X.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
                 " AND X.CODIGO_ALMOXARIFADO IN (SELECT W.CODIGO_ALMOXARIFADO FROM DUDEV_MAT__ALMOXARIFADO W"
                 " WHERE W.CODIGO_EMPRESA = a.CODIGO_EMPRESA)"
                 " AND X.DATA >= " +
                 mes(atras) + " AND X.DATA < " + mes(atras - 1) + " AND X.TIPO = 'S')";
        s += " FROM DUDEV_MAT__MATERIAL m"
             " LEFT JOIN DUDEV_MAT__ALMOXARIFADO a ON m.CODIGO_ALMOXARIFADO = a.CODIGO_ALMOXARIFADO"
             " LEFT JOIN DUDEV_MAT__ESTOQUE e ON e.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
             " AND e.CODIGO_ALMOXARIFADO = CASE WHEN ?1 = 0 THEN m.CODIGO_ALMOXARIFADO ELSE ?1 END"
             " AND e.ATIVO = 1"
             " WHERE m.CODIGO_MATERIAL = ?2";
        return s;
    }();
    return sql;
}

// The twelve months in one grouped read of the movements (the limits apart, as a second join).
const char* const kRawConsumptionGrouped =
    "SELECT substr(X.DATA, 1, 7), TOTAL(X.QUANTIDADE) FROM DUDEV_MAT__MATERIAL m"
    " JOIN DUDEV_MAT__ALMOXARIFADO a ON m.CODIGO_ALMOXARIFADO = a.CODIGO_ALMOXARIFADO"
    " JOIN DUDEV_MAT__MOVIMENTO_ESTOQUE X ON X.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
    " WHERE m.CODIGO_MATERIAL = ?2"
    " AND X.CODIGO_ALMOXARIFADO IN (SELECT W.CODIGO_ALMOXARIFADO FROM DUDEV_MAT__ALMOXARIFADO W"
    " WHERE W.CODIGO_EMPRESA = a.CODIGO_EMPRESA)"
    " AND X.DATA >= date(?3, 'start of month', '-12 months') || ' 00:00:00'"
    " AND X.DATA < date(?3, 'start of month') || ' 00:00:00' AND X.TIPO = 'S'"
    " GROUP BY substr(X.DATA, 1, 7)";

void runRawChart(benchmark::State& state, const char* sql) {
    std::int64_t material = 0;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw()));
    const std::string now = stockPanelNow();
    for (auto _ : state) {
        material = material % materialCount() + 1;
        sqlite3_reset(stmt);
        sqlite3_bind_double(stmt, 1, 0);
        sqlite3_bind_double(stmt, 2, static_cast<double>(material));
        sqlite3_bind_text(stmt, 3, now.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
    }
    sqlite3_finalize(stmt);
}

void ConsumptionChart_Raw(benchmark::State& state) { runRawChart(state, rawConsumptionChart().c_str()); }

void ConsumptionChart_RawGrouped(benchmark::State& state) { runRawChart(state, kRawConsumptionGrouped); }

}  // namespace

BENCHMARK(ListFirst50_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListFirst50_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListFirst50_Query)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListAll_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ListAll_Query)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ListRawBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ListAll_Raw)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StockPanel_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(StockPanel_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsumptionChart_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsumptionChart_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsumptionChart_RawGrouped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildDemo_Engine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BuildDemo_Raw)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
