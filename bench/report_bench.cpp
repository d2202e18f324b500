// A 10,000-record listing of ten columns written to PDF by the report engine (layout, pagination
// and rendering) against raw QPainter drawing the same cell texts at the same places into a
// QPdfWriter, and the layout alone at growing sizes to show it stays linear.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/report/ReportData.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 10;
constexpr double kColumnWidth = 66;
constexpr double kGap = 5;
constexpr double kRowHeight = 14;
constexpr int kResolution = 1200;

struct Cells {
    QStringList fields;
    std::vector<QStringList> rows;
};

// Codes, names and amounts of the lengths a listing has, every cell its own text.
const Cells& cells() {
    static const Cells c = [] {
        Cells out;
        for (int col = 0; col < kColumns; ++col) out.fields << QStringLiteral("CAMPO_%1").arg(col);
        out.rows.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            QStringList row;
            for (int col = 0; col < kColumns; ++col) {
                if (col % 3 == 0)
                    row << QString::number(r * 10 + col);
                else if (col % 3 == 1)
                    row << QStringLiteral("Material %1").arg(r % 977);
                else
                    row << QString::number((r % 1000) * 1.25 + col, 'f', 2);
            }
            out.rows.push_back(std::move(row));
        }
        return out;
    }();
    return c;
}

bool rightAligned(int col) { return col % 3 != 1; }

report::TableData tableData(int rows) {
    const Cells& c = cells();
    return report::TableData(c.fields, std::vector<QStringList>(c.rows.begin(), c.rows.begin() + rows));
}

void buildListing(report::Report& r, report::ReportData* data) {
    r.detail().height = kRowHeight;
    for (int col = 0; col < kColumns; ++col) {
        auto& field = r.detail().addDataField(cells().fields[col], col * (kColumnWidth + kGap), 0,
                                              kColumnWidth, kRowHeight);
        field.alignment = rightAligned(col) ? report::Align::Right : report::Align::Left;
    }
    r.setData(data);
}

void ListingPdf_Engine(benchmark::State& state) {
    QTemporaryDir dir;
    report::TableData data = tableData(kRows);
    int pages = 0;
    for (auto _ : state) {
        report::Report r;
        buildListing(r, &data);
        pages = report::writePdf(r, dir.filePath(QStringLiteral("engine.pdf")), kResolution);
    }
    state.counters["pages"] = pages;
}

// What a program would write by hand: the same page, margins, font, boxes and alignments, rows
// placed one under the other and a new page when the next row would not fit.
void ListingPdf_Raw(benchmark::State& state) {
    QTemporaryDir dir;
    const Cells& c = cells();
    const double scale = kResolution / report::kReportDpi;
    const double margin = report::mmToPixels(10);
    const int perPage = static_cast<int>(std::round(report::mmToPixels(277))) / static_cast<int>(kRowHeight);
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("raw.pdf")));
        writer.setResolution(kResolution);
        QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        page.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(page);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Arial"), 10));
        // A box lower than a line of its font makes QPainter clip every cell; a careful program
        // gives each cell at least a line, as the engine does.
        const double cellHeight = std::max(kRowHeight * scale, painter.fontMetrics().lineSpacing() * 1.0);
        pages = 1;
        int onPage = 0;
        for (const QStringList& row : c.rows) {
            if (onPage == perPage) {
                writer.newPage();
                ++pages;
                onPage = 0;
            }
            const double y = (margin + onPage * kRowHeight) * scale;
            for (int col = 0; col < kColumns; ++col) {
                const double x = (margin + col * (kColumnWidth + kGap)) * scale;
                painter.drawText(QRectF(x, y, kColumnWidth * scale, cellHeight),
                                 (rightAligned(col) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                                 row[col]);
            }
            ++onPage;
        }
        painter.end();
    }
    state.counters["pages"] = pages;
}

void ListingLayout(benchmark::State& state) {
    report::TableData data = tableData(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        report::Report r;
        buildListing(r, &data);
        benchmark::DoNotOptimize(report::layOut(r));
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(ListingPdf_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ListingPdf_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ListingLayout)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN);

// Text needs a GUI application: on the offscreen platform unless told otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
