#pragma once

#include <QWidget>

class QLabel;

namespace ui {

class DbGrid;

// The footer line under a grid: one figure (a total, a count) standing under one of the grid's
// columns wherever that column is, as it is resized, moved or scrolled. The window puts the footer
// under the grid in its layout and writes the figure into label().
class GridFooter : public QWidget {
  public:
    static constexpr int kHeight = 22;

    // `labelName` names the figure's label, for tests and for finding it again.
    GridFooter(DbGrid* grid, int column, const QString& labelName, QWidget* parent);

    QLabel* label() const { return label_; }

  private:
    void align();

    DbGrid* grid_;
    int column_;
    QLabel* label_;
};

}  // namespace ui
