#pragma once

#include <QColor>
#include <QString>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <vector>

#include "platform/ui/DataSource.h"
#include "platform/ui/GridModel.h"

namespace ui {

// What the cell-drawing hook is told about the cell being drawn.
struct CellInfo {
    int row = 0;     // 0-based row of the query
    int column = 0;  // grid column
    const GridColumn* gridColumn = nullptr;
    const db::Query* query = nullptr;
    bool selected = false;  // drawn as selected (the current row, or a row of a multiple selection)
    bool focused = false;   // the grid has the focus
    bool current = false;   // the query's current row

    // A value of any field of the row being drawn; invalid for a field the query lacks.
    QVariant value(const QString& fieldName) const;
};

// The text colour of a cell; an invalid colour keeps the grid's own.
using CellColorHook = std::function<QColor(const CellInfo& cell)>;

// A data grid over a data source: one row per record, fixed row height, columns with title,
// width, alignments and visibility, read-only by default, whole-row and multiple selection,
// clickable titles, and the current row kept in step with the query's current record both ways.
class DbGrid : public QTableView {
    Q_OBJECT
  public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    DataSource* dataSource() const { return model_->dataSource(); }
    void setDataSource(DataSource* source);
    db::Query* dataSet() const { return model_->dataSet(); }
    GridModel* gridModel() const { return model_; }

    void setColumns(std::vector<GridColumn> columns);
    int columnCount() const { return model_->columnCount(); }
    // Column i as shown now (its width is the one on screen, after any resizing by the person).
    GridColumn column(int i) const;
    void setColumnTitle(int i, const QString& title);
    void setColumnVisible(int i, bool visible);
    // The column showing `fieldName` (without regard to case); -1 when none.
    int columnOfField(const QString& fieldName) const;

    using QTableView::rowHeight;
    using QTableView::setRowHeight;
    // Every row has this height; rows are never sized to their contents.
    int rowHeight() const;
    void setRowHeight(int pixels);

    bool isReadOnly() const { return model_->isReadOnly(); }
    void setReadOnly(bool on);
    bool rowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }
    void setRowSelect(bool on);
    bool multiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void setMultiSelect(bool on);
    // The selected rows (0-based rows of the query), ascending.
    std::vector<int> selectedRows() const;

    // The column of the current cell (the old grids' SelectedIndex).
    int selectedIndex() const;
    void setSelectedIndex(int column);

    // The lines between cells (on by default). They hide the table view's own switch, which is
    // always off: the grid draws its lines itself, far more cheaply.
    bool showGrid() const { return gridLines_; }
    void setShowGrid(bool on);
    QRect visualRect(const QModelIndex& index) const override;
    // Sized to their contents, rows and columns leave room for the lines as well.
    int sizeHintForRow(int row) const override;
    int sizeHintForColumn(int column) const override;

    // "Exportar…" (Ctrl+E): every grid brings it to the pop-up menu that opens over it.
    QAction* exportAction() const { return exportAction_; }

    void setCellColorHook(CellColorHook hook) { colorHook_ = std::move(hook); }
    const CellColorHook& cellColorHook() const { return colorHook_; }

  signals:
    // A click on a column's title.
    void titleClicked(int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

  private:
    // Reads more rows while the last one read is on screen. Qt's own test looks at the last row's
    // first column, which has no place on screen when that column is hidden, so a grid whose first
    // column is hidden would stop at the rows already read.
    void fetchWhileLastRowShows();
    bool fetchCheckQueued_ = false;
    friend class GridDelegate;
    void applyColumns();
    void followDataSet();
    void updatePageRows();
    void paintGridLines(const QRegion& region);

    GridModel* model_;
    QAction* exportAction_ = nullptr;
    CellColorHook colorHook_;
    bool following_ = false;
    bool gridLines_ = true;
};

}  // namespace ui
