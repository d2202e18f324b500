/*
 * Serves the rows a query has read to a view, taking each value from the query by row and field
 * index. fieldIndex_ maps columns to fields, and shown_ is the number of rows the view has been
 * told of. Signals from the data source lead to reset(), syncRows() or currentRecordChanged(). The
 * view's own requests for rows arrive at fetchMore(), which reads from the cursor and announces
 * the result through syncRows(). Edits pass through setData(), which writes to the query's current
 * record inside guard().
 */
#include "platform/ui/GridModel.h"

#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/Guard.h"

namespace ui {

namespace {

bool isNumeric(db::FieldType t) { return t == db::FieldType::Float || t == db::FieldType::Integer; }

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

void GridModel::setDataSource(DataSource* source) {
    if (source == source_) return;
    // Without this the former source would go on resetting the model.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::dataSetReset, this, [this] { reset(); });
        connect(source_, &DataSource::dataChanged, this, [this](db::Field* f) { currentRecordChanged(f); });
        connect(source_, &DataSource::rowScrolled, this, [this] { syncRows(); });
        connect(source_, &QObject::destroyed, this, [this] {
            // Cleared before the reset, so that dataSet() gives null and the reset leaves no rows.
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
    // Compared before the assignment below overwrites the old name.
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
    // A missing field still takes a place, as -1, so positions here match columns_. With fields A
    // and B at 0 and 1, columns A, X, B give 0, -1, 1.
    for (const GridColumn& c : columns_) {
        const db::Field* f = open ? q->findField(c.fieldName) : nullptr;
        fieldIndex_.push_back(f ? f->index() : -1);
    }
}

void GridModel::reset() {
    // A listener of the reset (the grid moving to the current record) may ask for more rows before
    // the others have heard of the reset; the view asks again once it lays itself out.
    resetting_ = true;
    beginResetModel();
    resolveFields();
    db::Query* q = dataSet();
    // Rows the query has already read are shown at once; nothing is read from the cursor here.
    shown_ = q && q->active() ? q->fetchedCount() : 0;
    nextChunk_ = chunk_;
    pageRead_ = false;
    endResetModel();
    resetting_ = false;
}

int GridModel::fieldIndexOf(int column) const {
    if (column < 0 || column >= static_cast<int>(fieldIndex_.size())) return -1;
    return fieldIndex_[static_cast<std::size_t>(column)];
}

// A grid with its own columns answers from their settings, even while the query is closed;
// otherwise the name comes from the open query.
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
    // Growth is announced as rows added at the end: 256 shown and 768 read inserts rows 256 to
    // 767. A smaller count doesn't tell which rows went, so the model resets instead.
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
    // recNo() counts from 1 and model rows from 0. A record outside the shown rows has nothing to
    // repaint, but may mean that more rows were read.
    const int row = q->recNo() - 1;
    if (row < 0 || row >= shown_) {
        syncRows();
        return;
    }
    const int columns = columnCount();
    if (columns == 0) return;
    // No field given means the whole record may have changed.
    if (!field) {
        emit dataChanged(index(row, 0), index(row, columns - 1));
        return;
    }
    // Goes through all the columns, since several may show the same field.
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
            // A check box column gives no text, so only its box is drawn.
            if (check) return {};
            // displayText applies to display alone; an editor asks for EditRole and gets the plain
            // value.
            if (role == Qt::DisplayRole && own && own->displayText)
                return own->displayText(q->valueAt(index.row(), f));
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
        if (role == Qt::DisplayRole) return translated(c.title);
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
    // A check box column is never editable as text: it gets the checkable flag instead of the
    // editable one.
    return f | (own && own->isCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags() refuses read-only columns and missing fields, so the field index taken below is not
    // -1.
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
    // The view gets false if anything below throws; db::Abort gives up without a message.
    return guard([&] {
        if (index.row() != q->recNo() - 1) {
            q->setRecNo(index.row() + 1);
            // The query may not have landed on the row asked for; going on would write to another
            // record.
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
    if (parent.isValid() || !q || !q->active() || resetting_) return false;
    // Either the query has read rows not yet shown, or its cursor has not reached the end.
    return shown_ < q->fetchedCount() || !q->allFetched();
}

void GridModel::fetchMore(const QModelIndex& parent) {
    db::Query* q = dataSet();
    if (parent.isValid() || !q || !q->active() || resetting_) return;
    // Called from the view's layout code: a failing cursor must not unwind through it.
    if (shown_ >= q->fetchedCount()) {
        // With 40 page rows, none shown and a chunk of 256, the first call reads 40 rows and the
        // next ones 256, then 512. An unknown page (0), or one at least as large as the chunk,
        // reads the chunk straight away.
        const bool page = !pageRead_ && pageRows_ > shown_ && pageRows_ < shown_ + nextChunk_;
        pageRead_ = true;
        if (page) {
            guard([&] { q->fetchMore(pageRows_ - shown_); });
        } else {
            guard([&] { q->fetchMore(nextChunk_); });
            // The limit is never below chunk_, so a first chunk set above maxFetchChunk is not cut
            // down.
            nextChunk_ = std::min(nextChunk_ * 2, std::max(chunk_, maxFetchChunk));
        }
    }
    // Runs after a failed read too, so shown_ matches whatever the query holds by then.
    syncRows();
}

}  // namespace ui
