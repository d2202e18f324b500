#pragma once

class QStyledItemDelegate;

namespace ui {

class DbGrid;

// The delegate that draws the cells of `grid` (owned by the grid).
QStyledItemDelegate* createGridDelegate(DbGrid* grid);

}  // namespace ui
