#include "platform/ui/DbGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <set>

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/ui/Guard.h"

namespace ui {

namespace {

bool isNumeric(db::FieldType t) { return t == db::FieldType::Float || t == db::FieldType::Integer; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// GridModel

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

void GridModel::setDataSource(DataSource* source) {
    if (source == source_) return;
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::dataSetReset, this, [this] { reset(); });
        connect(source_, &DataSource::dataChanged, this, [this](db::Field* f) { currentRecordChanged(f); });
        connect(source_, &DataSource::rowScrolled, this, [this] { syncRows(); });
        connect(source_, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            reset();
        });
    }
    reset();
}

void GridModel::setColumns(std::vector<GridColumn> columns) {
    columns_ = std::move(columns);
    reset();
}

void GridModel::updateColumn(int column, const GridColumn& value) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    const bool newField = columns_[static_cast<std::size_t>(column)].fieldName != value.fieldName;
    columns_[static_cast<std::size_t>(column)] = value;
    if (newField) {
        resolveFields();
        if (shown_ > 0) emit dataChanged(index(0, column), index(shown_ - 1, column));
    }
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::resolveFields() {
    fieldIndex_.clear();
    db::Query* q = dataSet();
    const bool open = q && q->active();
    if (columns_.empty()) {
        if (open)
            for (int i = 0; i < q->fieldCount(); ++i) fieldIndex_.push_back(i);
        return;
    }
    for (const GridColumn& c : columns_) {
        const db::Field* f = open ? q->findField(c.fieldName) : nullptr;
        fieldIndex_.push_back(f ? f->index() : -1);
    }
}

void GridModel::reset() {
    beginResetModel();
    resolveFields();
    db::Query* q = dataSet();
    shown_ = q && q->active() ? q->fetchedCount() : 0;
    nextChunk_ = chunk_;
    endResetModel();
}

int GridModel::fieldIndexOf(int column) const {
    if (column < 0 || column >= static_cast<int>(fieldIndex_.size())) return -1;
    return fieldIndex_[static_cast<std::size_t>(column)];
}

QString GridModel::fieldNameOf(int column) const {
    if (!columns_.empty())
        return column >= 0 && column < static_cast<int>(columns_.size())
                   ? columns_[static_cast<std::size_t>(column)].fieldName
                   : QString();
    const int f = fieldIndexOf(column);
    db::Query* q = dataSet();
    return f >= 0 && q && q->active() ? q->field(f).fieldName() : QString();
}

void GridModel::syncRows() {
    db::Query* q = dataSet();
    const int n = q && q->active() ? q->fetchedCount() : 0;
    if (n > shown_) {
        beginInsertRows(QModelIndex(), shown_, n - 1);
        shown_ = n;
        endInsertRows();
    } else if (n < shown_) {
        reset();
    }
}

void GridModel::currentRecordChanged(db::Field* field) {
    db::Query* q = dataSet();
    if (!q || !q->active()) return;
    const int row = q->recNo() - 1;
    if (row < 0 || row >= shown_) {
        syncRows();
        return;
    }
    const int columns = columnCount();
    if (columns == 0) return;
    if (!field) {
        emit dataChanged(index(row, 0), index(row, columns - 1));
        return;
    }
    for (int c = 0; c < columns; ++c)
        if (fieldIndexOf(c) == field->index()) emit dataChanged(index(row, c), index(row, c));
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fieldIndex_.size());
}

const GridColumn* GridModel::ownColumn(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
    return &columns_[static_cast<std::size_t>(column)];
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_) return {};
    db::Query* q = dataSet();
    const int f = fieldIndexOf(index.column());
    if (!q || !q->active() || f < 0) return {};
    const GridColumn* own = ownColumn(index.column());
    const bool check = own && own->isCheckBox();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (check) return {};
            return db::detail::toText(q->valueAt(index.row(), f));
        case Qt::CheckStateRole: {
            if (!check) return {};
            const QString text = db::detail::toText(q->valueAt(index.row(), f));
            return text.compare(own->checkedValue, Qt::CaseInsensitive) == 0 ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::TextAlignmentRole:
            if (own) return QVariant::fromValue(own->alignment);
            return QVariant::fromValue(isNumeric(q->field(f).dataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                                                         : Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (!columns_.empty()) {
        const GridColumn& c = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) return c.title;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.titleAlignment);
        return {};
    }
    if (role == Qt::DisplayRole) return fieldNameOf(section);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn* own = ownColumn(index.column());
    if (readOnly_ || fieldIndexOf(index.column()) < 0 || (own && own->readOnly)) return f;
    return f | (own && own->isCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const GridColumn* own = ownColumn(index.column());
    const bool check = own && own->isCheckBox();
    if (role != (check ? Qt::CheckStateRole : Qt::EditRole)) return false;
    db::Query* q = dataSet();
    const int f = fieldIndexOf(index.column());
    if (!q || !q->active()) return false;
    // Text is edited on the current record only (the view makes a cell's row current before it
    // opens an editor). A check box clicked on another row takes the query there first, as the
    // old grids did: the view hands such a click to the box without moving the current row.
    if (!check && index.row() != q->recNo() - 1) return false;
    return guard([&] {
        if (index.row() != q->recNo() - 1) {
            q->setRecNo(index.row() + 1);
            if (index.row() != q->recNo() - 1) throw db::Abort();
        }
        if (!source_->edit()) throw db::Abort();
        if (!check) {
            q->field(f).setAsString(value.toString());
            return;
        }
        const bool checked = value.toInt() == Qt::Checked;
        q->field(f).setAsString(checked ? own->checkedValue : own->uncheckedValue);
        if (own->postOnCheck) q->post();
    });
}

bool GridModel::canFetchMore(const QModelIndex& parent) const {
    db::Query* q = dataSet();
    if (parent.isValid() || !q || !q->active()) return false;
    return shown_ < q->fetchedCount() || !q->allFetched();
}

void GridModel::fetchMore(const QModelIndex& parent) {
    db::Query* q = dataSet();
    if (parent.isValid() || !q || !q->active()) return;
    // Called from the view's layout code: a failing cursor must not unwind through it.
    if (shown_ >= q->fetchedCount()) {
        guard([&] { q->fetchMore(nextChunk_); });
        nextChunk_ = std::min(nextChunk_ * 2, std::max(chunk_, maxFetchChunk));
    }
    syncRows();
}

// ---------------------------------------------------------------------------------------------
// Cells

QVariant CellInfo::value(const QString& fieldName) const {
    if (!query) return {};
    const db::Field* f = query->findField(fieldName);
    return f ? query->valueAt(row, f->index()) : QVariant();
}

// Draws each cell with the text colour the grid's hook chooses (the old grids' cell-drawing event).
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(DbGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!grid_->colorHook_) return;
        const db::Query* q = grid_->dataSet();
        if (!q || !q->active()) return;
        const std::vector<GridColumn>& own = grid_->model_->columns();
        GridColumn synthesized;
        CellInfo cell;
        cell.row = index.row();
        cell.column = index.column();
        if (index.column() < static_cast<int>(own.size())) {
            cell.gridColumn = &own[static_cast<std::size_t>(index.column())];
        } else {
            synthesized.fieldName = grid_->model_->fieldNameOf(index.column());
            synthesized.title = synthesized.fieldName;
            cell.gridColumn = &synthesized;
        }
        cell.query = q;
        cell.selected = option->state.testFlag(QStyle::State_Selected);
        cell.focused = grid_->hasFocus();
        cell.current = index.row() == q->recNo() - 1;
        QColor color;
        try {
            color = grid_->colorHook_(cell);
        } catch (...) {
            // Painting goes on with the grid's own colour: a message box raised from inside a
            // paint event would only trigger more painting.
            return;
        }
        if (!color.isValid()) return;
        option->palette.setColor(QPalette::Text, color);
        option->palette.setColor(QPalette::HighlightedText, color);
    }

  private:
    DbGrid* grid_;
};

// ---------------------------------------------------------------------------------------------
// DbGrid

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setWordWrap(false);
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
}

DbGrid::~DbGrid() = default;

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

void DbGrid::setRowHeight(int pixels) { verticalHeader()->setDefaultSectionSize(std::max(1, pixels)); }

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
