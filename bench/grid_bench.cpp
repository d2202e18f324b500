// The requisition list in a data grid, offscreen in a real application: opening the grid until its
// first page is painted, and scrolling it to the end through the grid's lazy model until the last
// page is painted. Each is measured against the raw SQLite C API reading the same rows of the same
// list in the same run; bench/run prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "ListStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/RequisitionStatements.h"
#include "server/Session.h"

namespace {

using bench::benchDatabase;
using bench::connection;
using bench::engine;
using bench::raw;
using bench::rawList;
using bench::replaceAll;

// About the size the list window gives its grid.
constexpr int kGridWidth = 1000;
constexpr int kGridHeight = 560;

// The raw side: the list's rows read with the C API, every value of them taken as its own type;
// `onRow` sees each row after that.
std::int64_t rawListRows(std::int64_t limit, const std::function<void(sqlite3_stmt*, int)>& onRow = {}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), rawList().c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw()));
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
        if (onRow) onRow(stmt, static_cast<int>(rows));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Counts the paints of the grid's cells: all of them, and those of a full page (rows down to the
// bottom of the grid, or every row of the list when it is shorter).
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(ui::DbGrid& grid) : grid_(grid) { grid.viewport()->installEventFilter(this); }
    int fullPages() const { return fullPages_; }
    int all() const { return all_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++all_;
        if (grid_.rowAt(grid_.viewport()->height() - 1) >= 0 ||
            !grid_.gridModel()->canFetchMore(QModelIndex()))
            ++fullPages_;
        return false;
    }

  private:
    ui::DbGrid& grid_;
    int fullPages_ = 0;
    int all_ = 0;
};

// The list opened in a shown grid of the window's size, as the list window does it: the query,
// its data source and the grid (one column per field).
struct ListGrid {
    db::Query query{connection().alias()};
    ui::DataSource source{&query};
    ui::DbGrid grid;
    PaintCounter painted{grid};

    ListGrid() {
        query.setSql(requisitions::plainListStatement());
        query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(0);
        for (const QString& s : requisitions::plainListSituations())
            query.paramByName(s).setAsString(QStringLiteral("S"));
        query.open();
        grid.setDataSource(&source);
        grid.resize(kGridWidth, kGridHeight);
        grid.show();
    }
    ~ListGrid() { grid.setDataSource(nullptr); }

    // Runs the event loop until a full page has been painted once more than `before` times: the
    // view's own delayed work (its first fetch, the layout after new rows) runs in there too.
    void waitForPaint(int before) {
        for (int round = 0; painted.fullPages() <= before; ++round) {
            if (round == 1000) throw std::runtime_error("the grid was never painted");
            QCoreApplication::processEvents();
            if (painted.fullPages() <= before && round > 0) grid.viewport()->repaint();
        }
    }
};

// What the grid shows when its first page is painted: the rows it read from the cursor (the raw
// side of the first figure reads as many), and the place of every cell and title it painted.
struct FirstPage {
    struct Column {
        int field = 0;
        QRect title;
        QString caption;
        Qt::Alignment alignment;
    };
    int fetched = 0;
    int rows = 0;  // rows painted
    int rowHeight = 0;
    int headerHeight = 0;
    QSize viewport;
    std::vector<Column> columns;  // the columns painted, left to right
};

const FirstPage& firstPage() {
    static const FirstPage page = [] {
        ListGrid list;
        list.waitForPaint(0);
        ui::DbGrid& g = list.grid;
        // To look at what the figure paints: the first page as a picture.
        const QString shots = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
        if (!shots.isEmpty())
            g.grab().save(QDir(shots).filePath(QStringLiteral("grid_bench_first_page.png")));
        FirstPage p;
        p.fetched = list.query.fetchedCount();
        p.rows = g.rowAt(g.viewport()->height() - 1) + 1;
        p.rowHeight = g.rowHeight();
        p.headerHeight = g.horizontalHeader()->height();
        p.viewport = g.viewport()->size();
        for (int c = 0; c < g.columnCount(); ++c) {
            const int x = g.columnViewportPosition(c);
            if (g.isColumnHidden(c) || x >= p.viewport.width()) continue;
            const QVariant align = g.gridModel()->data(g.gridModel()->index(0, c), Qt::TextAlignmentRole);
            p.columns.push_back(
                {g.gridModel()->fieldIndexOf(c), QRect(x, 0, g.columnWidth(c), p.headerHeight),
                 g.gridModel()->headerData(c, Qt::Horizontal).toString(), align.value<Qt::Alignment>()});
        }
        return p;
    }();
    return page;
}

void GridOpen_Grid(benchmark::State& state) {
    int fetched = 0;
    int shown = 0;
    int paints = 0;
    for (auto _ : state) {
        auto list = std::make_unique<ListGrid>();
        list->waitForPaint(0);
        state.PauseTiming();
        fetched = list->query.fetchedCount();
        shown = list->grid.rowAt(list->grid.viewport()->height() - 1) + 1;
        paints = list->painted.all();
        list.reset();
        QCoreApplication::processEvents();  // the deferred deletes of the grid's parts
        state.ResumeTiming();
    }
    state.counters["rows"] = fetched;
    state.counters["painted_rows"] = shown;
    state.counters["paints"] = paints;
}

void GridOpen_Raw(benchmark::State& state) {
    const int rows = firstPage().fetched;
    for (auto _ : state) benchmark::DoNotOptimize(rawListRows(rows));
    state.counters["rows"] = rows;
}

// Not a figure of its own: the least painting can cost. The same rows read raw, and the texts the
// grid shows drawn by hand with QPainter into an image of the grid's size: titles, cells and
// lines, no style. Against GridOpen_Raw it tells what any grid would add for the paint alone.
void GridOpen_RawPaint(benchmark::State& state) {
    const FirstPage& page = firstPage();
    const QRect area(QPoint(0, 0), QSize(page.viewport.width(), page.viewport.height() + page.headerHeight));
    std::vector<QString> texts(static_cast<std::size_t>(page.rows) * page.columns.size());
    for (auto _ : state) {
        rawListRows(page.fetched, [&](sqlite3_stmt* stmt, int row) {
            if (row >= page.rows) return;
            for (std::size_t c = 0; c < page.columns.size(); ++c)
                texts[static_cast<std::size_t>(row) * page.columns.size() + c] = QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, page.columns[c].field)));
        });
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setFont(QApplication::font());
        p.fillRect(area, Qt::white);
        p.setPen(Qt::black);
        for (const FirstPage::Column& col : page.columns) {
            p.drawText(col.title.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, col.caption);
            p.drawLine(col.title.topRight(), QPoint(col.title.right(), area.bottom()));
        }
        for (int r = 0; r < page.rows; ++r) {
            const int y = page.headerHeight + r * page.rowHeight;
            for (std::size_t c = 0; c < page.columns.size(); ++c) {
                const FirstPage::Column& col = page.columns[c];
                p.drawText(QRect(col.title.x() + 3, y, col.title.width() - 6, page.rowHeight), col.alignment,
                           texts[static_cast<std::size_t>(r) * page.columns.size() + c]);
            }
            p.drawLine(0, y + page.rowHeight - 1, area.right(), y + page.rowHeight - 1);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = static_cast<double>(texts.size());
}

// The person drags the scroll bar to its end again and again: each time the view asks the model
// for more rows, and paints what it shows; at the end every row is read and the last page shown.
void GridEnd_Grid(benchmark::State& state) {
    int rows = 0;
    int drags = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<ListGrid>();
        list->waitForPaint(0);
        state.ResumeTiming();
        ui::GridModel& model = *list->grid.gridModel();
        QScrollBar& bar = *list->grid.verticalScrollBar();
        drags = 0;
        while (model.canFetchMore(QModelIndex())) {
            const int before = model.rowCount();
            bar.setValue(bar.maximum());
            ++drags;
            list->waitForPaint(list->painted.fullPages());
            if (model.rowCount() == before && model.canFetchMore(QModelIndex()))
                throw std::runtime_error("dragging the scroll bar to its end read no more rows");
        }
        list->grid.scrollToBottom();
        list->waitForPaint(list->painted.fullPages());
        state.PauseTiming();
        rows = model.rowCount();
        const QRect last = list->grid.visualRect(model.index(rows - 1, 0));
        if (last.top() < 0 || last.bottom() >= list->grid.viewport()->height())
            throw std::runtime_error("the grid does not show its last row");
        list.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["drags"] = drags;
}

void GridEnd_Raw(benchmark::State& state) {
    std::int64_t rows = 0;
    for (auto _ : state) rows = rawListRows(-1);
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(GridOpen_Grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridOpen_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridOpen_RawPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridEnd_Grid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GridEnd_Raw)->Unit(benchmark::kMillisecond)->Iterations(1);

// Widgets need a GUI application: on the offscreen platform unless told otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
