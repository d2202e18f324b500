// The data grid: rows read lazily from the query, the current row shared with the query both ways,
// columns, selection, titles and the cell-drawing hook.

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <cstdlib>
#include <set>

#include "UiTestSupport.h"
#include "platform/db/Errors.h"
#include "platform/ui/DbGrid.h"

namespace {

using dbtest::lines;

class GridTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        modelFaults().clear();
        previousHandler = qInstallMessageHandler(&recordModelFault);
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(modelFaults().isEmpty()) << "the model tester found:\n"
                                             << modelFaults().join(QLatin1Char('\n')).toStdString();
        UiTest::TearDown();
    }

    // Qt's model tester watches the grid's model for the rest of its life: every signal the model
    // sends and every answer it gives is checked against the item-model rules views rely on. It
    // reads no rows itself (the cases count the rows the view makes the model read).
    static void checkModel(ui::DbGrid& grid) {
        auto* tester = new QAbstractItemModelTester(
            grid.model(), QAbstractItemModelTester::FailureReportingMode::Warning, grid.model());
        tester->setUseFetchMore(false);
    }
    static QStringList& modelFaults() {
        static QStringList faults;
        return faults;
    }
    static void recordModelFault(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (context.category && qstrcmp(context.category, "qt.modeltest") == 0)
            modelFaults() << text;
        else if (previousHandler)
            previousHandler(type, context, text);
    }
    static inline QtMessageHandler previousHandler = nullptr;

    // 1..limit with a text per row, straight from the engine's cursor.
    std::unique_ptr<db::Query> numbers(int limit) {
        auto q = std::make_unique<db::Query>();
        q->setSql(lines({"WITH N (X) AS (SELECT 1 FROM DUAL UNION ALL SELECT X + 1 FROM N WHERE X < :LIMITE)",
                         "SELECT X, 'linha ' || X TEXTO FROM N"}));
        q->paramByName("LIMITE").setAsInteger(limit);
        q->open();
        return q;
    }

    static void settle() {
        // The view fetches from a zero-delay timer after each layout; a few rounds let it finish.
        for (int i = 0; i < 5; ++i) QTest::qWait(1);
    }

    static std::vector<ui::GridColumn> numberColumns() {
        ui::GridColumn x{QStringLiteral("X"), QStringLiteral("Número"), 90};
        x.alignment = Qt::AlignRight | Qt::AlignVCenter;
        x.titleAlignment = Qt::AlignRight | Qt::AlignVCenter;
        ui::GridColumn texto{QStringLiteral("TEXTO"), QStringLiteral("Texto"), 200};
        return {x, texto};
    }
};

TEST_F(GridTest, AMillionRowsShowTheFirstPageAfterReadingABoundedChunk) {
    auto q = numbers(1000000);
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setColumns(numberColumns());
    grid.setDataSource(&source);
    grid.resize(400, 300);
    ASSERT_TRUE(uitest::showActive(grid));
    settle();

    const int chunk = grid.gridModel()->fetchChunk();
    const int visibleRows = grid.viewport()->height() / grid.rowHeight();
    EXPECT_GE(grid.model()->rowCount(), visibleRows + 1) << "the first page is filled, the last row too";
    EXPECT_LE(q->fetchedCount(), visibleRows + 3) << "and only that page was read for it";
    EXPECT_FALSE(q->allFetched());
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1)).toString(), "linha 1");
    uitest::screenshot(grid, QStringLiteral("grid-first-page"));

    // Scrolling to the bottom of what is there reads the next chunk, and only that.
    const int before = q->fetchedCount();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    settle();
    EXPECT_GT(q->fetchedCount(), before);
    EXPECT_LE(q->fetchedCount(), before + 2 * chunk);
    EXPECT_EQ(grid.model()->rowCount(), q->fetchedCount());
    const int row = q->fetchedCount() - 1;
    EXPECT_EQ(grid.model()->data(grid.model()->index(row, 0)).toString(), QString::number(row + 1));
    EXPECT_EQ(q->recNo(), 1) << "reading ahead does not move the current record";

    // Reopened, the query is read a page at a time again.
    q->close();
    q->open();
    settle();
    EXPECT_GE(grid.model()->rowCount(), visibleRows + 1);
    EXPECT_LE(q->fetchedCount(), visibleRows + 3);
}

TEST_F(GridTest, AGridNotYetShownReadsAWholeChunkWhenAskedForRows) {
    // Its size is not yet the one it will have: code that reads the first rows to fit the columns
    // to them gets the whole first chunk, whatever the grid's size was before it was shown.
    auto q = numbers(1000);
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setDataSource(&source);
    grid.resize(300, 60);
    grid.setRowHeight(20);
    grid.gridModel()->fetchMore(QModelIndex());
    EXPECT_EQ(q->fetchedCount(), 1 + grid.gridModel()->fetchChunk());
    EXPECT_EQ(grid.model()->rowCount(), q->fetchedCount());
}

TEST_F(GridTest, AGridWhoseFirstColumnIsHiddenStillReadsTheRowsItHasRoomFor) {
    // A short list fits the grid with room to spare: every row must come, whichever column shows.
    for (const bool firstHidden : {false, true}) {
        SCOPED_TRACE(firstHidden ? "first column hidden" : "every column shown");
        auto q = numbers(3);
        ui::DataSource source(q.get());
        ui::DbGrid grid;
        checkModel(grid);
        auto columns = numberColumns();
        columns[0].visible = !firstHidden;
        grid.setColumns(columns);
        grid.setDataSource(&source);
        grid.resize(300, 200);
        ASSERT_TRUE(uitest::showActive(grid));
        settle();
        EXPECT_EQ(grid.model()->rowCount(), 3);
        EXPECT_TRUE(q->allFetched());
    }
}

TEST_F(GridTest, KeysMovingPastTheRowsReadSoFarReadMore) {
    auto q = numbers(3000);
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setDataSource(&source);
    grid.resize(300, 200);
    ASSERT_TRUE(uitest::showActive(grid));
    settle();
    grid.setFocus();
    const int read = grid.model()->rowCount();
    grid.selectionModel()->setCurrentIndex(grid.model()->index(read - 1, 0),
                                           QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(q->recNo(), read);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(q->recNo(), read + 1) << "the arrow key goes on past the last row read";

    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(q->allFetched());
    EXPECT_EQ(q->recNo(), 3000);
    EXPECT_EQ(grid.model()->rowCount(), 3000);
    EXPECT_EQ(grid.currentIndex().row(), 2999);
}

TEST_F(GridTest, TheCurrentRowFollowsTheQueryAndTheQueryFollowsTheGrid) {
    auto q = numbers(5000);
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setColumns(numberColumns());
    grid.setRowSelect(true);
    grid.setDataSource(&source);
    grid.resize(400, 300);
    ASSERT_TRUE(uitest::showActive(grid));
    settle();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // The query moves far ahead: the grid reads up to there, selects the row and shows it.
    q->moveBy(1499);
    EXPECT_EQ(grid.currentIndex().row(), 1499);
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{1499});
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));

    // A click on a row moves the query there.
    q->first();
    settle();
    const QRect third = grid.visualRect(grid.model()->index(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_EQ(q->fieldByName("TEXTO").asString(), "linha 3");
    EXPECT_EQ(grid.selectedIndex(), 1) << "the clicked cell's column is the selected column";
    grid.setSelectedIndex(0);
    EXPECT_EQ(grid.selectedIndex(), 0);
    EXPECT_EQ(q->recNo(), 3);
}

TEST_F(GridTest, AMoveTheQueryRefusesLeavesTheGridOnItsRow) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setDataSource(&source);
    grid.resize(600, 300);
    ASSERT_TRUE(uitest::showActive(grid));
    q->beforePost = [](db::Query&) { throw db::DatabaseError("Quantidade inválida"); };
    q->edit();
    q->fieldByName("QUANTIDADE").setAsInteger(-1);

    grid.selectionModel()->setCurrentIndex(grid.model()->index(4, 0), QItemSelectionModel::ClearAndSelect);
    settle();
    EXPECT_EQ(errorTexts(), QStringList{"Quantidade inválida"});
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(q->state(), db::DataSetState::Edit);
    EXPECT_EQ(grid.currentIndex().row(), 0) << "the grid went back to the record being edited";
}

TEST_F(GridTest, ColumnsTitlesAndTheModelFollowingEdits) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    ui::GridColumn numero{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Nº Solicitação"), 80};
    numero.alignment = Qt::AlignRight | Qt::AlignVCenter;
    numero.titleAlignment = Qt::AlignCenter;
    ui::GridColumn marca{QStringLiteral("MARCA"), QStringLiteral("Marca"), 120};
    ui::GridColumn obs{QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), 150};
    obs.visible = false;
    ui::GridColumn missing{QStringLiteral("NAO_EXISTE"), QStringLiteral("?"), 40};
    grid.setColumns({numero, marca, obs, missing});
    grid.setDataSource(&source);
    grid.resize(500, 250);
    ASSERT_TRUE(uitest::showActive(grid));
    QAbstractItemModel* m = grid.model();

    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Nº Solicitação");
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(grid.columnWidth(0), 80);
    EXPECT_EQ(grid.columnWidth(1), 120);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), "") << "a column whose field is missing stays empty";
    EXPECT_EQ(grid.columnOfField(QStringLiteral("marca")), 1);
    EXPECT_FALSE(m->flags(m->index(0, 1)).testFlag(Qt::ItemIsEditable)) << "read-only by default";

    grid.setColumnTitle(1, QStringLiteral("Fabricante"));
    EXPECT_EQ(grid.column(1).title, "Fabricante");
    grid.horizontalHeader()->resizeSection(1, 140);
    EXPECT_EQ(grid.column(1).width, 140);

    // Title clicks name their column; the query reopened keeps titles, widths and hidden columns.
    QSignalSpy titles(&grid, &ui::DbGrid::titleClicked);
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toInt(), 1);
    q->close();
    EXPECT_EQ(m->rowCount(), 0);
    q->open();
    EXPECT_EQ(grid.columnWidth(1), 140);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Fabricante");

    // An edit of the current record repaints it; an insertion adds a row.
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    q->edit();
    q->fieldByName("MARCA").setAsString(QStringLiteral("MAKITA"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "MAKITA");
    q->post();
    const int rows = m->rowCount();
    q->insert();
    EXPECT_EQ(m->rowCount(), rows + 1);
    q->cancel();
    EXPECT_EQ(m->rowCount(), rows);
}

TEST_F(GridTest, AnEditableGridWritesCellsAndPostsCheckBoxClicksAtOnce) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    ui::GridColumn marca{QStringLiteral("MARCA"), QStringLiteral("Marca"), 150};
    ui::GridColumn numero{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número"), 80};
    numero.readOnly = true;
    ui::GridColumn prioridade{QStringLiteral("PRIORIDADE"), QStringLiteral("Prioridade"), 80};
    prioridade.checkedValue = QStringLiteral("1");
    prioridade.uncheckedValue = QStringLiteral("0");
    prioridade.postOnCheck = true;
    grid.setColumns({marca, numero, prioridade});
    grid.setReadOnly(false);
    grid.setDataSource(&source);
    grid.resize(400, 250);
    ASSERT_TRUE(uitest::showActive(grid));
    settle();
    QAbstractItemModel* m = grid.model();

    EXPECT_TRUE(m->flags(m->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m->flags(m->index(0, 1)).testFlag(Qt::ItemIsEditable)) << "a read-only column";
    EXPECT_TRUE(m->flags(m->index(0, 2)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m->data(m->index(6, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "") << "a check-box column shows no text";

    // Typing over a cell edits the record; nothing is posted until the record is left.
    grid.setFocus();
    grid.setCurrentIndex(m->index(0, 0));
    QTest::keyClick(&grid, 'B');  // the first key opens the cell's editor
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid);
    QTest::keyClicks(editor, QStringLiteral("OSCH"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();  // the editor hands its text over from a queued call
    EXPECT_EQ(q->state(), db::DataSetState::Edit);
    EXPECT_EQ(q->fieldByName("MARCA").asString(), "BOSCH");
    EXPECT_FALSE(m->setData(m->index(1, 0), QStringLiteral("X"))) << "only the current record is edited";
    EXPECT_FALSE(m->setData(m->index(0, 1), QStringLiteral("99")));

    // A click on another row's box makes it current (posting the first) and posts the box at once.
    const QRect box = grid.visualRect(m->index(2, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_EQ(q->fieldByName("PRIORIDADE").asInteger(), 1);
    EXPECT_EQ(q->state(), db::DataSetState::Browse);
    EXPECT_EQ(q->updateStatus(), db::UpdateStatus::Modified);
    q->first();
    EXPECT_EQ(q->fieldByName("MARCA").asString(), "BOSCH");
    EXPECT_EQ(q->updateStatus(), db::UpdateStatus::Modified);
    uitest::screenshot(grid, QStringLiteral("grid-editable"));
}

TEST_F(GridTest, MultipleSelectionKeepsTheRowsThePersonPicked) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setRowSelect(true);
    grid.setMultiSelect(true);
    grid.setDataSource(&source);
    grid.resize(600, 300);
    ASSERT_TRUE(uitest::showActive(grid));
    settle();
    auto clickRow = [&](int row, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods,
                          grid.visualRect(grid.model()->index(row, 0)).center());
    };
    clickRow(1, {});
    clickRow(3, Qt::ControlModifier);
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRows(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(q->recNo(), 6) << "the last click is the current record";
    // Picked rows look selected, each of their cells; the others do not.
    const QImage picked = grid.grab().toImage();
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    auto looksSelected = [&](int row, int column) {
        const QRect cell =
            grid.visualRect(grid.model()->index(row, column)).translated(grid.viewport()->pos());
        // Clear of the (right-aligned) numbers; the current cell's focus frame tints it slightly.
        const QColor c = picked.pixelColor(cell.left() + 4, cell.top() + 4);
        return std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                   std::abs(c.blue() - highlight.blue()) <=
               12;
    };
    for (int column : {0, 3})
        for (int row : {1, 3, 5}) EXPECT_TRUE(looksSelected(row, column)) << row << "," << column;
    EXPECT_FALSE(looksSelected(2, 0));
    EXPECT_FALSE(looksSelected(4, 3));

    clickRow(2, {});
    EXPECT_EQ(grid.selectedRows(), std::vector<int>{2});
}

TEST_F(GridTest, CellTextIsAlignedAndElidedWithinItsCellAndLinesSeparateTheCells) {
    auto q = numbers(100);
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    std::vector<ui::GridColumn> columns = numberColumns();
    columns[1].width = 40;  // "linha 1" and on do not fit
    columns.push_back(ui::GridColumn{QStringLiteral("NAO_EXISTE"), QStringLiteral("Vazia"), 60});
    ui::GridColumn centred{QStringLiteral("X"), QStringLiteral("Meio"), 90};
    centred.alignment = Qt::AlignCenter;
    columns.push_back(centred);
    grid.setColumns(columns);
    grid.setDataSource(&source);
    grid.resize(400, 200);
    ASSERT_TRUE(uitest::showActive(grid));
    settle();
    q->moveBy(2);  // the current row, drawn selected, is not one of those looked at
    const QImage image = grid.grab().toImage();
    uitest::screenshot(grid, QStringLiteral("grid-aligned-elided"));
    const QColor base = grid.palette().color(QPalette::Base);

    // The ink of a cell's text: the columns of pixels (relative to the cell) that differ from the
    // background, inside the cell's own rectangle (which leaves out the lines).
    struct Ink {
        int left = -1;
        int right = -1;
    };
    auto ink = [&](int row, int column) {
        const QRect cell =
            grid.visualRect(grid.model()->index(row, column)).translated(grid.viewport()->pos());
        Ink found;
        // (The first pixel row of the first row lies under the titles' edge.)
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top() + 1; y <= cell.bottom(); ++y)
                if (image.pixelColor(x, y) != base) {
                    if (found.left < 0) found.left = x - cell.left();
                    found.right = x - cell.left();
                    break;
                }
        return found;
    };
    const int numberWidth = grid.columnWidth(0) - 1;
    for (int row : {0, 5}) {
        const Ink right = ink(row, 0);
        ASSERT_GE(right.left, 0) << "row " << row;
        EXPECT_GT(right.left, numberWidth / 2) << "a right-aligned number keeps to the right";
        EXPECT_GE(right.right, numberWidth - 6);
        const Ink centre = ink(row, 3);
        ASSERT_GE(centre.left, 0);
        EXPECT_LE(std::abs((centre.left + centre.right) - numberWidth), 4) << "a centred one in the middle";
        const Ink elided = ink(row, 1);
        ASSERT_GE(elided.left, 0);
        EXPECT_LE(elided.left, 4) << "left-aligned text starts at the left";
        EXPECT_LE(elided.right, grid.columnWidth(1) - 3) << "text wider than its cell is cut short";
        EXPECT_EQ(ink(row, 2).left, -1) << "and nothing runs into the next cell";
    }

    // Fitted to its contents, a column is as wide as in a table view drawing its own lines.
    QTableView reference;
    reference.setModel(grid.model());
    reference.horizontalHeader()->hide();
    reference.verticalHeader()->hide();
    reference.verticalHeader()->setDefaultSectionSize(grid.rowHeight());
    reference.resize(grid.size());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    reference.resizeColumnToContents(1);
    grid.resizeColumnToContents(1);
    EXPECT_EQ(grid.columnWidth(1), reference.columnWidth(1));
    reference.hide();
    const QImage fitted = grid.grab().toImage();

    // The lines lie on the last pixel row and column of each cell, and go when switched off.
    const QRect cell = grid.visualRect(grid.model()->index(0, 2)).translated(grid.viewport()->pos());
    const QColor line = fitted.pixelColor(cell.center().x(), cell.bottom() + 1);
    EXPECT_NE(line, base);
    EXPECT_EQ(fitted.pixelColor(cell.right() + 1, cell.center().y()), line);
    EXPECT_EQ(fitted.pixelColor(cell.center()), base);
    grid.setShowGrid(false);
    EXPECT_FALSE(grid.showGrid());
    const QImage plain = grid.grab().toImage();
    EXPECT_EQ(plain.pixelColor(cell.center().x(), cell.bottom() + 1), base);
}

TEST_F(GridTest, TitlesAreOneLineOfTheTitleFontHigh) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setDataSource(&source);
    grid.resize(500, 200);
    ASSERT_TRUE(uitest::showActive(grid));
    const int before = grid.horizontalHeader()->height();

    // The height Qt's own header gives the same titles, measuring each of them.
    QStandardItemModel titles(1, grid.columnCount());
    for (int c = 0; c < grid.columnCount(); ++c)
        titles.setHeaderData(c, Qt::Horizontal, grid.model()->headerData(c, Qt::Horizontal));
    QHeaderView measured(Qt::Horizontal);
    measured.setModel(&titles);
    EXPECT_EQ(grid.horizontalHeader()->height(), measured.sizeHint().height());

    // A larger title font makes the titles higher, as it does Qt's.
    QFont large = grid.horizontalHeader()->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    grid.horizontalHeader()->setFont(large);
    measured.setFont(large);
    settle();
    EXPECT_GT(grid.horizontalHeader()->height(), before);
    EXPECT_EQ(grid.horizontalHeader()->height(), measured.sizeHint().height());
}

TEST_F(GridTest, TheCellHookChoosesEachCellsTextColourFromTheRowsValues) {
    auto q = numbers(1000);
    ui::DataSource source(q.get());
    ui::DbGrid grid;
    checkModel(grid);
    grid.setColumns(numberColumns());
    grid.setRowSelect(true);
    grid.setDataSource(&source);
    grid.resize(400, 200);
    std::set<int> rowsDrawn;
    bool valuesMatched = true;
    int currentDrawnSelected = 0;
    grid.setCellColorHook([&](const ui::CellInfo& cell) -> QColor {
        rowsDrawn.insert(cell.row);
        valuesMatched = valuesMatched && cell.value(QStringLiteral("X")).toLongLong() == cell.row + 1 &&
                        cell.gridColumn->fieldName == (cell.column == 0 ? "X" : "TEXTO");
        if (cell.current && cell.selected) ++currentDrawnSelected;
        if (cell.selected && cell.focused) return Qt::white;
        return cell.value(QStringLiteral("X")).toLongLong() % 2 == 0 ? QColor(255, 0, 0) : QColor();
    });
    ASSERT_TRUE(uitest::showActive(grid));
    settle();
    const QImage image = grid.grab().toImage();
    uitest::screenshot(grid, QStringLiteral("grid-colours"));

    const int visibleRows = grid.viewport()->height() / grid.rowHeight();
    for (int r = 0; r < visibleRows; ++r)
        EXPECT_TRUE(rowsDrawn.count(r)) << "row " << r << " was drawn through the hook";
    EXPECT_TRUE(valuesMatched);
    EXPECT_GT(currentDrawnSelected, 0);

    // Even rows (X = 2, 4 ...) were written in red; the pixels say so.
    const QRect second = grid.visualRect(grid.model()->index(1, 1)).translated(grid.viewport()->pos());
    const QRect third = grid.visualRect(grid.model()->index(2, 1)).translated(grid.viewport()->pos());
    auto reddish = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
            }
        return false;
    };
    EXPECT_TRUE(reddish(second));
    EXPECT_FALSE(reddish(third));

    // A hook that fails leaves the grid's own colours; nothing escapes the painting.
    grid.setCellColorHook([](const ui::CellInfo&) -> QColor { throw db::DatabaseError("falha"); });
    EXPECT_FALSE(grid.grab().isNull());
    EXPECT_TRUE(errorTexts().isEmpty());
}

}  // namespace
