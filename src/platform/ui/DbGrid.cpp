#include "platform/ui/DbGrid.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>
#include <set>

#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridHeader.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"

namespace ui {

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setHorizontalHeader(createGridHeader(this));
    setModel(model_);
    setItemDelegate(createGridDelegate(this));
    setWordWrap(false);
    // The grid's lines are drawn by paintEvent (see paintGridLines), not by the table view.
    QTableView::setShowGrid(false);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // Row heights are fixed: sizing rows to their contents would read every row of the query.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();

    QHeaderView* titles = horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setSectionsClickable(true);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int section) { emit titleClicked(section); });
    // The person's column widths survive a reopen of the query.
    connect(titles, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < static_cast<int>(model_->columns().size()) && size > 0) {
            GridColumn c = model_->columns()[static_cast<std::size_t>(section)];
            if (c.width != size) {
                c.width = size;
                model_->updateColumn(section, c);
            }
        }
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        followDataSet();
    });

    exportAction_ = addControlMenuItem(this, QStringLiteral("Exportar…"), QKeySequence(Qt::CTRL | Qt::Key_E),
                                       [this] { exportGrid(*this); });
    exportAction_->setObjectName(QStringLiteral("Exportar"));
}

void DbGrid::contextMenuEvent(QContextMenuEvent* event) {
    // A window's menu (or the grid's own) brings the grid's items itself; otherwise they show alone.
    if (showControlMenu(this, event->globalPos()))
        event->accept();
    else
        event->ignore();
}

DbGrid::~DbGrid() {
    // The header and the model are the view's own: silenced, and left to Qt.
    silenceChildren(this);
}

void DbGrid::setDataSource(DataSource* source) {
    if (DataSource* old = dataSource()) disconnect(old, nullptr, this, nullptr);
    model_->setDataSource(source);  // first: the model has the rows before the view follows
    if (source) connect(source, &DataSource::rowScrolled, this, [this] { followDataSet(); });
    followDataSet();
}

void DbGrid::setColumns(std::vector<GridColumn> columns) { model_->setColumns(std::move(columns)); }

void DbGrid::applyColumns() {
    const auto& own = model_->columns();
    for (int i = 0; i < static_cast<int>(own.size()); ++i) {
        const GridColumn& c = own[static_cast<std::size_t>(i)];
        setColumnHidden(i, !c.visible);
        if (c.width > 0) horizontalHeader()->resizeSection(i, c.width);
    }
}

GridColumn DbGrid::column(int i) const {
    GridColumn c;
    const auto& own = model_->columns();
    if (i >= 0 && i < static_cast<int>(own.size())) {
        c = own[static_cast<std::size_t>(i)];
    } else {
        c.fieldName = model_->fieldNameOf(i);
        c.title = c.fieldName;
    }
    c.width = columnWidth(i);
    c.visible = !isColumnHidden(i);
    return c;
}

void DbGrid::setColumnTitle(int i, const QString& title) {
    if (i < 0 || i >= static_cast<int>(model_->columns().size())) return;
    GridColumn c = model_->columns()[static_cast<std::size_t>(i)];
    c.title = title;
    model_->updateColumn(i, c);
}

void DbGrid::setColumnVisible(int i, bool visible) {
    if (i >= 0 && i < static_cast<int>(model_->columns().size())) {
        GridColumn c = model_->columns()[static_cast<std::size_t>(i)];
        c.visible = visible;
        model_->updateColumn(i, c);
    }
    setColumnHidden(i, !visible);
}

int DbGrid::columnOfField(const QString& fieldName) const {
    for (int i = 0; i < model_->columnCount(); ++i)
        if (model_->fieldNameOf(i).compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DbGrid::rowHeight() const { return verticalHeader()->defaultSectionSize(); }

void DbGrid::setRowHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(std::max(1, pixels));
    updatePageRows();
}

void DbGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updatePageRows();
}

void DbGrid::setShowGrid(bool on) {
    if (on == gridLines_) return;
    gridLines_ = on;
    viewport()->update();
}

QRect DbGrid::visualRect(const QModelIndex& index) const {
    const QRect rect = QTableView::visualRect(index);
    return gridLines_ && rect.isValid() ? rect.adjusted(0, 0, -1, -1) : rect;
}

int DbGrid::sizeHintForRow(int row) const {
    const int hint = QTableView::sizeHintForRow(row);
    return gridLines_ && hint >= 0 ? hint + 1 : hint;
}

int DbGrid::sizeHintForColumn(int column) const {
    const int hint = QTableView::sizeHintForColumn(column);
    return gridLines_ && hint >= 0 ? hint + 1 : hint;
}

void DbGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (gridLines_) paintGridLines(event->region());
}

void DbGrid::paintGridLines(const QRegion& region) {
    // The lines lie where the table view puts its own: on the last pixel row of each row and the
    // last pixel column of each column (the first one, right to left), within the painted area
    // and no further than the last row and column. One-pixel rectangles are filled straight into
    // the image: drawn as lines, each pixel of a line was a span of its own, and on a long list
    // the lines cost more than the text of the cells.
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0) return;
    const bool rightToLeft = isRightToLeft();
    const int lastY = rows->length() - rows->offset() - 1;
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), lastY));
        if (rightToLeft)
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - lastX));
        else
            dirty.setRight(std::min(dirty.right(), lastX));
        if (dirty.isEmpty()) continue;
        int top = rows->visualIndexAt(dirty.top());
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (top < 0) top = 0;
        if (bottom < 0) bottom = rows->count() - 1;
        for (int v = top; v <= bottom; ++v) {
            const int row = rows->logicalIndex(v);
            if (rows->isSectionHidden(row)) continue;
            const int y = rows->sectionViewportPosition(row) + rows->sectionSize(row) - 1;
            painter.fillRect(QRect(dirty.left(), y, dirty.width(), 1), color);
        }
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (rightToLeft) std::swap(left, right);
        if (left < 0) left = 0;
        if (right < 0) right = columns->count() - 1;
        for (int h = left; h <= right; ++h) {
            const int column = columns->logicalIndex(h);
            if (columns->isSectionHidden(column)) continue;
            int x = columns->sectionViewportPosition(column);
            if (!rightToLeft) x += columns->sectionSize(column) - 1;
            painter.fillRect(QRect(x, dirty.top(), 1, dirty.height()), color);
        }
    }
}

void DbGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    updatePageRows();
}

void DbGrid::updateGeometries() {
    QTableView::updateGeometries();
    // Fetching inserts rows, which lays the view out again: never from inside its layout code.
    if (fetchCheckQueued_) return;
    fetchCheckQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fetchCheckQueued_ = false;
            fetchWhileLastRowShows();
        },
        Qt::QueuedConnection);
}

void DbGrid::fetchWhileLastRowShows() {
    if (!isVisible() || !model_->canFetchMore(QModelIndex())) return;
    const int last = model_->rowCount() - 1;
    if (last < 0 || rowViewportPosition(last) < viewport()->height()) model_->fetchMore(QModelIndex());
}

void DbGrid::updatePageRows() {
    // Before the grid is shown its size is not the one it will have, and code that reads the
    // first rows to fit its columns must get the whole first chunk. Once shown, a partly shown row
    // at the bottom counts, and one row more keeps the view from asking again as soon as the first
    // page arrives.
    model_->setPageRows(isVisible() ? viewport()->height() / std::max(1, rowHeight()) + 2 : 0);
}

void DbGrid::setReadOnly(bool on) {
    model_->setReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void DbGrid::setRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DbGrid::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> DbGrid::selectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.insert(i.row());
    return {rows.begin(), rows.end()};
}

int DbGrid::selectedIndex() const { return std::max(0, currentIndex().column()); }

void DbGrid::setSelectedIndex(int column) {
    if (column < 0 || column >= model_->columnCount()) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : dataSet() ? dataSet()->recNo() - 1 : -1;
    if (row < 0) return;
    selectionModel()->setCurrentIndex(model_->index(row, column), rowSelect()
                                                                      ? QItemSelectionModel::NoUpdate
                                                                      : QItemSelectionModel::ClearAndSelect);
}

void DbGrid::followDataSet() {
    db::Query* q = dataSet();
    if (!q || !q->active()) return;
    const int row = q->recNo() - 1;
    if (row < 0) return;
    model_->syncRows();
    if (row >= model_->rowCount()) return;
    const QModelIndex now = currentIndex();
    // The person moved the view there (a click, a key): the dataset followed; keep the selection.
    if (now.isValid() && now.row() == row) return;
    int column = now.isValid() ? now.column() : 0;
    if (isColumnHidden(column))
        for (int c = 0; c < model_->columnCount(); ++c)
            if (!isColumnHidden(c)) {
                column = c;
                break;
            }
    const QModelIndex target = model_->index(row, column);
    following_ = true;
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (rowSelect()) how |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, how);
    following_ = false;
    scrollTo(target);
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (following_ || !current.isValid()) return;
    db::Query* q = dataSet();
    if (!q || !q->active() || current.row() == q->recNo() - 1) return;
    const int row = current.row();
    if (!guard([&] { q->setRecNo(row + 1); })) {
        // The query refused to move (a record that fails its checks): the view goes back to it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QModelIndex stale = currentIndex();
                db::Query* query = dataSet();
                if (!query || !query->active() || !stale.isValid() || stale.row() == query->recNo() - 1)
                    return;
                following_ = true;
                QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
                if (rowSelect()) how |= QItemSelectionModel::Rows;
                selectionModel()->setCurrentIndex(model_->index(query->recNo() - 1, stale.column()), how);
                following_ = false;
            },
            Qt::QueuedConnection);
    }
}

QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    db::Query* q = dataSet();
    if (q && q->active()) {
        const int row = currentIndex().row();
        if (action == MoveEnd && modifiers.testFlag(Qt::ControlModifier)) {
            // Ctrl+End is the last record, not the last row read so far.
            guard([&] { q->last(); });
            model_->syncRows();
        } else if ((action == MoveDown || action == MovePageDown) && model_->canFetchMore(QModelIndex())) {
            const int page = std::max(1, viewport()->height() / std::max(1, rowHeight()));
            if (row + page >= model_->rowCount() - 1) model_->fetchMore(QModelIndex());
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

}  // namespace ui
