#include "platform/ui/GridDelegate.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/ui/DbGrid.h"

namespace ui {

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

QStyledItemDelegate* createGridDelegate(DbGrid* grid) { return new GridDelegate(grid); }

}  // namespace ui
