// A long list exported from its query, as the grids' "Exportar…" writes it: to CSV and to a
// spreadsheet, against the raw SQLite C API reading the same rows and writing them as CSV with stdio
// in the same run. The list is the requisitions' table up to the key given (every column, in key
// order); rows_per_second tells the pace. bench/run prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/GridExport.h"

namespace {

using bench::connection;
using bench::raw;

std::string scratchFile(const char* name) {
    const char* env = std::getenv("SOLICITACAO_BENCH_SCRATCH");
    return (std::filesystem::path(env ? env : std::filesystem::temp_directory_path().string()) / name)
        .string();
}

// The raw side: every value of the row as the C API gives it, written with stdio, text quoted as
// in RFC 4180 where it must be.
std::int64_t rawCsv(std::int64_t limit, const std::string& path) {
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "SELECT * FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE ID_SOLICITACAO_COMPRA <= ?1 "
        "ORDER BY ID_SOLICITACAO_COMPRA";
    if (sqlite3_prepare_v2(raw(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw()));
    sqlite3_bind_int64(stmt, 1, limit);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + path);
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s%s", i ? ";" : "", sqlite3_column_name(stmt, i));
    std::fputs("\r\n", out);
    std::int64_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i) std::fputc(';', out);
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    std::fprintf(out, "%lld", static_cast<long long>(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    std::fprintf(out, "%.15g", sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    if (std::strpbrk(text, ";\"\r\n")) {
                        std::fputc('"', out);
                        for (const char* c = text; *c; ++c) {
                            if (*c == '"') std::fputc('"', out);
                            std::fputc(*c, out);
                        }
                        std::fputc('"', out);
                    } else {
                        std::fputs(text, out);
                    }
                    break;
                }
                default:
                    break;
            }
        }
        std::fputs("\r\n", out);
        ++rows;
    }
    std::fclose(out);
    sqlite3_finalize(stmt);
    return rows;
}

// The list's query, every field a column.
struct ListQuery {
    db::Query query{connection().alias()};
    std::vector<ui::ExportColumn> columns;
    explicit ListQuery(std::int64_t limit) {
        query.setSql(
            {QStringLiteral("SELECT * FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE ID_SOLICITACAO_COMPRA <= :N"),
             QStringLiteral(" ORDER BY ID_SOLICITACAO_COMPRA")});
        query.paramByName(QStringLiteral("N")).setAsInteger(limit);
        query.open();
        for (int i = 0; i < query.fieldCount(); ++i) columns.push_back({i, query.field(i).fieldName()});
    }
};

void Export_Raw(benchmark::State& state) {
    const std::string path = scratchFile("export_raw.csv");
    std::int64_t rows = 0;
    for (auto _ : state) rows = rawCsv(state.range(0), path);
    std::filesystem::remove(path);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <bool Xlsx>
void exportList(benchmark::State& state) {
    const QString path = QString::fromStdString(scratchFile(Xlsx ? "export.xlsx" : "export.csv"));
    const ui::CsvFormat format{QLatin1Char(','), QLatin1Char(';')};
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ListQuery list(state.range(0));
            state.ResumeTiming();
            const ui::ExportOutcome out = Xlsx ? ui::writeXlsx(list.query, list.columns, path)
                                               : ui::writeCsv(list.query, list.columns, path, format);
            rows = out.rows;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Export_Csv(benchmark::State& state) { exportList<false>(state); }
void Export_Xlsx(benchmark::State& state) { exportList<true>(state); }

constexpr std::int64_t kRows = 100000;
BENCHMARK(Export_Raw)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(Export_Csv)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(Export_Xlsx)->Arg(kRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
