#include "platform/ui/DbGrid.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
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
    // A listener of the reset (the grid moving to the current record) may ask for more rows before
    // the others have heard of the reset; the view asks again once it lays itself out.
    resetting_ = true;
    beginResetModel();
    resolveFields();
    db::Query* q = dataSet();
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
    if (parent.isValid() || !q || !q->active() || resetting_) return false;
    return shown_ < q->fetchedCount() || !q->allFetched();
}

void GridModel::fetchMore(const QModelIndex& parent) {
    db::Query* q = dataSet();
    if (parent.isValid() || !q || !q->active() || resetting_) return;
    // Called from the view's layout code: a failing cursor must not unwind through it.
    if (shown_ >= q->fetchedCount()) {
        const bool page = !pageRead_ && pageRows_ > shown_ && pageRows_ < shown_ + nextChunk_;
        pageRead_ = true;
        if (page) {
            guard([&] { q->fetchMore(pageRows_ - shown_); });
        } else {
            guard([&] { q->fetchMore(nextChunk_); });
            nextChunk_ = std::min(nextChunk_ * 2, std::max(chunk_, maxFetchChunk));
        }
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
// A text cell is drawn here with one data read and one text run: the style's item drawing lays the
// text out three times (size, elision, drawing) and asks the model for every role, which made it
// most of the cost of showing a page. Check boxes and cells being edited keep the style's drawing.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(DbGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The table view sizes cells as if it drew no lines; the grid's own lines take the last
        // pixel column and row of each cell, as the view's would.
        const QRect cell = grid_->gridLines_ ? option.rect.adjusted(0, 0, -1, -1) : option.rect;
        const std::vector<GridColumn>& own = grid_->model_->columns();
        const bool check = index.column() < static_cast<int>(own.size()) &&
                           own[static_cast<std::size_t>(index.column())].isCheckBox();
        if (check || option.state.testFlag(QStyle::State_Editing) || option.direction != Qt::LeftToRight) {
            QStyleOptionViewItem inset = option;
            inset.rect = cell;
            QStyledItemDelegate::paint(painter, inset, index);
            return;
        }
        QPalette::ColorGroup group = QPalette::Disabled;
        if (option.state.testFlag(QStyle::State_Enabled))
            group = option.state.testFlag(QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected) painter->fillRect(cell, option.palette.brush(group, QPalette::Highlight));

        const QString text = grid_->model_->data(index, Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
            const QColor hooked = cellColor(index, selected);
            if (hooked.isValid()) pen = hooked;
            const auto align = grid_->model_->data(index, Qt::TextAlignmentRole).value<Qt::Alignment>();
            drawText(painter, option, cell, text, pen, align);
        }

        if (option.state.testFlag(QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = cell;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor color = cellColor(index, option->state.testFlag(QStyle::State_Selected));
        if (!color.isValid()) return;
        option->palette.setColor(QPalette::Text, color);
        option->palette.setColor(QPalette::HighlightedText, color);
    }

  private:
    // The hook's colour for a cell; invalid when there is no hook or it keeps the grid's own.
    QColor cellColor(const QModelIndex& index, bool selected) const {
        if (!grid_->colorHook_) return {};
        const db::Query* q = grid_->dataSet();
        if (!q || !q->active()) return {};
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
        cell.selected = selected;
        cell.focused = grid_->hasFocus();
        cell.current = index.row() == q->recNo() - 1;
        try {
            return grid_->colorHook_(cell);
        } catch (...) {
            // Painting goes on with the grid's own colour: a message box raised from inside a
            // paint event would only trigger more painting.
            return {};
        }
    }

    // One line of text in the cell, inset as the style insets item text, elided only when it is
    // wider than the cell.
    void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& cell,
                  const QString& text, const QColor& pen, Qt::Alignment align) const {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = cell.adjusted(margin, 0, -margin, 0);
        if (area.width() <= 0) return;
        // Fractional advances place right-aligned text where the style's own layout places it.
        const QFontMetricsF metrics(option.fontMetrics);
        const qreal room = area.width();

        QString shown = text;
        qreal width = -1;
        if (!surelyFits(text, metrics, room)) {
            width = advance(text, metrics, option.font);
            if (width > room) {
                shown = metrics.elidedText(text, option.textElideMode, room);
                width = advance(shown, metrics, option.font);
            }
        }
        qreal x = area.left();
        if (align & (Qt::AlignRight | Qt::AlignHCenter)) {
            if (width < 0) width = advance(shown, metrics, option.font);
            x = align & Qt::AlignRight ? area.right() + 1 - width : area.left() + (room - width) / 2;
        }
        // Whole pixels down, as the style's layout rounds the line's place.
        const QFontMetrics& lines = option.fontMetrics;
        int y = area.top() + (area.height() - lines.height()) / 2;
        if (align & Qt::AlignTop) y = area.top();
        if (align & Qt::AlignBottom) y = area.bottom() + 1 - lines.height();

        const QPen oldPen = painter->pen();
        const QFont oldFont = painter->font();
        const bool fontDiffers = oldFont != option.font;
        if (fontDiffers) painter->setFont(option.font);
        painter->setPen(pen);
        painter->drawText(QPointF(x, y + lines.ascent()), shown);
        painter->setPen(oldPen);
        if (fontDiffers) painter->setFont(oldFont);
    }

    // The width of a text in the cells' font. A column repeats its values (codes, dates, flags), and
    // measuring a text costs as much as drawing it, so the widths are kept while the font stays.
    qreal advance(const QString& text, const QFontMetricsF& metrics, const QFont& font) const {
        if (font != widthsFont_ || widths_.size() >= kMaxWidths) {
            widths_.clear();
            widthsFont_ = font;
        }
        auto known = widths_.constFind(text);
        if (known != widths_.cend()) return *known;
        const qreal width = metrics.horizontalAdvance(text);
        widths_.insert(text, width);
        return width;
    }

    // Whether a text fits without being measured: no Latin character is wider than the font's
    // widest, and most cells (codes, dates, flags) are far narrower than their column. Other
    // scripts may be drawn from fallback fonts, so they are always measured.
    static bool surelyFits(const QString& text, const QFontMetricsF& metrics, qreal width) {
        if (text.size() * metrics.maxWidth() > width) return false;
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x0250; });
    }

    static constexpr qsizetype kMaxWidths = 4096;
    DbGrid* grid_;
    mutable QHash<QString, qreal> widths_;
    mutable QFont widthsFont_;
};

// The titles' height is one line of the title font. Qt's own header measures every title whenever
// the columns change (each reset, each added column), and on a list of fifty columns that was a
// tenth of the cost of opening it; titles are a single line, so one measure per font and style does.
class GridHeader : public QHeaderView {
  public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override {
        if (height_ < 0) {
            ensurePolished();
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.section = 0;
            option.text = QStringLiteral("Wg");
            // Qt measures titles in bold, so a highlighted title keeps its height.
            QFont bold = font();
            bold.setBold(true);
            option.fontMetrics = QFontMetrics(bold);
            if (isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
            height_ = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).height();
        }
        return {length(), height_};
    }

  protected:
    // A new font or style reaches the titles' viewport before the header itself, and Qt's header
    // tells the view from there, which asks the height at once: both forget it first.
    bool event(QEvent* event) override {
        forgetHeight(event);
        return QHeaderView::event(event);
    }
    bool viewportEvent(QEvent* event) override {
        forgetHeight(event);
        return QHeaderView::viewportEvent(event);
    }

  private:
    void forgetHeight(const QEvent* event) const {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) height_ = -1;
    }

    mutable int height_ = -1;
};

// ---------------------------------------------------------------------------------------------
// DbGrid

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setHorizontalHeader(new GridHeader(this));
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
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
