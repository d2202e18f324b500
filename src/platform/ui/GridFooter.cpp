/*
 * Keeps a label lined up with one grid column. The header's resize and geometry signals and the
 * horizontal scroll bar all lead to align(), which works out the label's rectangle afresh from the
 * grid, so no position is stored.
 */
#include "platform/ui/GridFooter.h"

#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QScrollBar>

#include "platform/ui/DbGrid.h"

namespace ui {

GridFooter::GridFooter(DbGrid* grid, int column, const QString& labelName, QWidget* parent)
    : QWidget(parent), grid_(grid), column_(column), label_(new QLabel(this)) {
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    setPalette(grey);
    label_->setObjectName(labelName);
    label_->setContentsMargins(4, 0, 4, 0);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { align(); });
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { align(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { align(); });
    align();
}

void GridFooter::align() {
    // The column's position already includes scrolling but starts at the viewport, inside the
    // frame: frame 1 and position 120 give 121.
    const int left = grid_->frameWidth() + grid_->columnViewportPosition(column_);
    label_->setGeometry(left, 0, grid_->columnWidth(column_), kHeight);
}

}  // namespace ui
