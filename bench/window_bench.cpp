// The screen as its users meet it, offscreen in a real application on the benchmark database:
// from executa_solicitacao2 (modeless, through the module's entry-point core) until the list
// window's first page is painted, and the detail window opened on an existing requisition
// (AlteraRegistro until the window is shown). Each is measured against the raw SQLite C API doing
// the same reading in the same run: the list window's own statement (as the engine translates it)
// with its own values, its first page read and painted by hand; the requisition's row read.
// bench/run prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "module/EntryPoints.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/ScriptedInteraction.h"
#include "requisitions/GraficoConsumo.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/OracleFunctions.h"
#include "server/Session.h"

namespace {

using bench::engine;
using bench::raw;

// Every modal window and message answers at once; nothing waits for a person.
ui::ScriptedInteraction& script() {
    static ui::ScriptedInteraction instance;
    return instance;
}

// The module started and synchronised with the benchmark's engine session, once.
void startModule() {
    static const bool started = [] {
        ui::setInteraction(&script());
        module::startUp();
        module::DBSync(engine().handle());
        return true;
    }();
    (void)started;
}

// Counts the paints of a grid that show a full page (rows down to its bottom, or the whole list).
class PagePaints : public QObject {
  public:
    explicit PagePaints(ui::DbGrid& grid) : grid_(&grid) { grid.viewport()->installEventFilter(this); }
    ~PagePaints() override {
        if (grid_) grid_->viewport()->removeEventFilter(this);
    }
    int count() const { return count_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && grid_ &&
            (grid_->rowAt(grid_->viewport()->height() - 1) >= 0 ||
             !grid_->gridModel()->canFetchMore(QModelIndex())))
            ++count_;
        return false;
    }

  private:
    QPointer<ui::DbGrid> grid_;
    int count_ = 0;
};

// Runs the event loop until `paints` counted one full page more than `before`.
void waitForPage(const PagePaints& paints, ui::DbGrid& grid, int before) {
    for (int round = 0; paints.count() <= before; ++round) {
        if (round == 1000) throw std::runtime_error("the list window never painted its first page");
        QCoreApplication::processEvents();
        if (paints.count() <= before && round > 0) grid.viewport()->repaint();
    }
}

// The list window executa_solicitacao2 left open, and its grid.
TF_Solicitacao_Compra2_Novo& openedList() {
    if (!F_Solicitacao_Compra2_Novo) throw std::runtime_error("executa_solicitacao2 opened no list window");
    return *F_Solicitacao_Compra2_Novo;
}

ui::DbGrid& listGrid(TF_Solicitacao_Compra2_Novo& window) {
    for (ui::DbGrid* grid : window.findChildren<ui::DbGrid*>())
        if (grid->dataSet() == window.MainTable.get() && grid->isVisible()) return *grid;
    throw std::runtime_error("the list window shows no grid of its main query");
}

// Opens the screen modelessly and waits for its first page; the caller closes it.
TF_Solicitacao_Compra2_Novo& openScreen() {
    module::executa_solicitacao2(false);
    TF_Solicitacao_Compra2_Novo& window = openedList();
    ui::DbGrid& grid = listGrid(window);
    PagePaints paints(grid);
    waitForPage(paints, grid, 0);
    return window;
}

void closeScreen() {
    if (F_Solicitacao_Compra2_Novo) F_Solicitacao_Compra2_Novo->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What the list window shows when its first page is painted: its statement and values, the rows
// its query read, and the place of every cell and title painted.
struct FirstPage {
    struct Column {
        int field = 0;
        QRect title;
        QString caption;
        Qt::Alignment alignment;
    };
    std::string sql;  // the statement as the engine runs it on SQLite
    std::vector<std::pair<std::string, QVariant>> binds;
    int fetched = 0;
    int rows = 0;
    int rowHeight = 0;
    int headerHeight = 0;
    QSize viewport;
    std::vector<Column> columns;
};

const FirstPage& firstPage() {
    static const FirstPage page = [] {
        startModule();
        TF_Solicitacao_Compra2_Novo& window = openScreen();
        db::Query& query = *window.MainTable;
        ui::DbGrid& g = listGrid(window);
        FirstPage p;
        const auto translation = engine().translations().get(query.sqlText().toStdString());
        p.sql = translation->steps.front();
        for (const std::string& name : translation->bindNames)
            p.binds.emplace_back(":" + name, query.paramByName(QString::fromStdString(name)).value());
        p.fetched = query.fetchedCount();
        p.rows = g.rowAt(g.viewport()->height() - 1) + 1;
        if (p.rows <= 0) p.rows = g.model()->rowCount();
        p.rowHeight = g.rowHeight();
        p.headerHeight = g.horizontalHeader()->height();
        p.viewport = g.viewport()->size();
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            const int x = g.columnViewportPosition(c);
            if (g.isColumnHidden(c) || x >= p.viewport.width() || g.gridModel()->fieldIndexOf(c) < 0)
                continue;
            const QVariant align = g.gridModel()->data(g.gridModel()->index(0, c), Qt::TextAlignmentRole);
            p.columns.push_back(
                {g.gridModel()->fieldIndexOf(c), QRect(x, 0, g.columnWidth(c), p.headerHeight),
                 g.gridModel()->headerData(c, Qt::Horizontal).toString(), align.value<Qt::Alignment>()});
        }
        closeScreen();
        return p;
    }();
    return page;
}

void bindRaw(sqlite3_stmt* stmt, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        sqlite3_bind_double(stmt, index, v.toDouble());
    } else if (v.canConvert<qlonglong>() && v.typeId() != QMetaType::QString) {
        sqlite3_bind_int64(stmt, index, v.toLongLong());
    } else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

// The first page read raw: the window's statement with its values, `rows` rows, every value taken
// as its own type; the shown cells' texts kept in `texts`.
void readFirstPage(const FirstPage& page, std::vector<QString>& texts) {
    // The translated statement calls the Oracle functions the engine adds to SQLite (DECODE, NVL):
    // the raw connection gets the same ones.
    static const bool functions = [] {
        server::registerOracleFunctions(raw(), engine());
        return true;
    }();
    (void)functions;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), page.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw()));
    for (const auto& [name, value] : page.binds) {
        const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
        if (index > 0) bindRaw(stmt, index, value);
    }
    const int n = sqlite3_column_count(stmt);
    for (int row = 0; row < page.fetched && sqlite3_step(stmt) == SQLITE_ROW; ++row) {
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
                default:
                    break;
            }
        }
        if (row >= page.rows) continue;
        for (std::size_t c = 0; c < page.columns.size(); ++c)
            texts[static_cast<std::size_t>(row) * page.columns.size() + c] = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, page.columns[c].field)));
    }
    sqlite3_finalize(stmt);
}

void ScreenOpen_Window(benchmark::State& state) {
    startModule();
    firstPage();
    int fetched = 0;
    for (auto _ : state) {
        TF_Solicitacao_Compra2_Novo& window = openScreen();
        state.PauseTiming();
        fetched = window.MainTable->fetchedCount();
        closeScreen();
        state.ResumeTiming();
    }
    state.counters["rows"] = fetched;
}

// The least any painted first page costs: the same rows read raw and the shown texts drawn by
// hand with QPainter into an image of the grid's size (titles, cells and lines, no style).
void ScreenOpen_RawPaint(benchmark::State& state) {
    const FirstPage& page = firstPage();
    const QRect area(QPoint(0, 0), QSize(page.viewport.width(), page.viewport.height() + page.headerHeight));
    std::vector<QString> texts(static_cast<std::size_t>(page.rows) * page.columns.size());
    for (auto _ : state) {
        readFirstPage(page, texts);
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
    state.counters["rows"] = page.fetched;
    state.counters["cells"] = static_cast<double>(texts.size());
}

// The raw read of the list's first page alone, for the paint's share.
void ScreenOpen_Raw(benchmark::State& state) {
    const FirstPage& page = firstPage();
    std::vector<QString> texts(static_cast<std::size_t>(page.rows) * page.columns.size());
    for (auto _ : state) readFirstPage(page, texts);
}

// The requisition the detail window opens on: the list's current row once the screen is open.
std::int64_t openedRequisition() {
    static const std::int64_t number = [] {
        startModule();
        TF_Solicitacao_Compra2_Novo& window = openScreen();
        const std::int64_t n =
            window.Q_Solicitacao_Compra.fieldByName(QStringLiteral("ID_SOLICITACAO_COMPRA")).asInteger();
        closeScreen();
        return n;
    }();
    return number;
}

// The consumption chart taken out of the detail window of the list window just opened.
void dropChart(TF_Solicitacao_Compra2_Novo& window) {
    delete window.Detalhe->graficoConsumo;
    window.Detalhe->graficoConsumo = nullptr;
}

// AlteraRegistro on the list's current row until the detail window is shown (its modal action
// runs once it is on screen with its events handled); closing it is not counted.
void detailOpen(benchmark::State& state, bool comGrafico) {
    startModule();
    openedRequisition();
    TF_Solicitacao_Compra2_Novo& window = openScreen();
    if (!comGrafico) dropChart(window);
    for (auto _ : state) {
        bool shown = false;
        script().modal([&](QWidget&) {
            state.PauseTiming();
            shown = true;
            return 0;
        });
        window.Detalhe->AlteraRegistro(window.Q_Solicitacao_Compra);
        if (!shown) throw std::runtime_error("AlteraRegistro showed no window");
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!script().unexpected().isEmpty())
        throw std::runtime_error(script().unexpected().join(QLatin1Char('\n')).toStdString());
    closeScreen();
}

void DetailOpen_Window(benchmark::State& state) { detailOpen(state, true); }

// AtualizaEstoque in the shown detail window, until the chart (when the window has it) has read
// and drawn its months: it does so once the window is free, and that is counted too.
void panelRefresh(benchmark::State& state, bool comGrafico) {
    startModule();
    openedRequisition();
    TF_Solicitacao_Compra2_Novo& window = openScreen();
    if (!comGrafico) dropChart(window);
    bool ran = false;
    script().modal([&](QWidget&) {
        ran = true;
        for (auto _ : state) {
            window.Detalhe->AtualizaEstoque();
            const requisitions::GraficoConsumo* grafico = window.Detalhe->graficoConsumo;
            for (int round = 0; grafico && grafico->pendente(); ++round) {
                if (round == 1000) throw std::runtime_error("the chart never read its months");
                QCoreApplication::processEvents();
            }
        }
        return 0;
    });
    window.Detalhe->AlteraRegistro(window.Q_Solicitacao_Compra);
    if (!ran) throw std::runtime_error("AlteraRegistro showed no window");
    closeScreen();
}

// The stock panel refreshed with its consumption chart, and without it.
void PanelRefresh_Window(benchmark::State& state) { panelRefresh(state, true); }

// The detail window and its panel with the consumption chart taken out of the window.
void DetailOpen_WindowWithoutChart(benchmark::State& state) { detailOpen(state, false); }
void PanelRefresh_WithoutChart(benchmark::State& state) { panelRefresh(state, false); }

// What building the chart adds to opening the screen (the list window builds its detail window,
// and the chart with it): one chart made and destroyed, never shown.
void ChartCreate(benchmark::State& state) {
    for (auto _ : state) {
        requisitions::GraficoConsumo grafico;
        benchmark::DoNotOptimize(grafico.grafico());
    }
}

// The same requisition's row read raw, every column.
void DetailOpen_Raw(benchmark::State& state) {
    const std::int64_t number = openedRequisition();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(),
                           "SELECT * FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE ID_SOLICITACAO_COMPRA = ?1", -1,
                           &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw()));
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, number);
        if (sqlite3_step(stmt) != SQLITE_ROW) throw std::runtime_error("the requisition is not there");
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

}  // namespace

BENCHMARK(ScreenOpen_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenOpen_RawPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenOpen_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(DetailOpen_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(DetailOpen_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(PanelRefresh_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(DetailOpen_WindowWithoutChart)->Unit(benchmark::kMillisecond);
BENCHMARK(PanelRefresh_WithoutChart)->Unit(benchmark::kMillisecond);
BENCHMARK(ChartCreate)->Unit(benchmark::kMillisecond);

// Widgets need a GUI application: on the offscreen platform unless told otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::setInteraction(nullptr);
    return 0;
}
