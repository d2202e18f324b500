#pragma once

class QHeaderView;
class QWidget;

namespace ui {

// The horizontal header of a grid: column titles one line of the title font high.
QHeaderView* createGridHeader(QWidget* parent);

}  // namespace ui
