#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/ui/DataSource.h"

namespace ui {

// One column of a grid: the field it shows, its title, its width in pixels, how its title and its
// cells are aligned, and whether it is shown. In a grid that is not read-only a column may still
// be; a column with a checked value shows a check box instead of text (the field's text equal to
// checkedValue is checked) and a click writes checkedValue or uncheckedValue, and posts the record
// at once when postOnCheck is set.
struct GridColumn {
    GridColumn() = default;
    GridColumn(QString field, QString caption, int widthInPixels = 64)
        : fieldName(std::move(field)), title(std::move(caption)), width(widthInPixels) {}

    QString fieldName;
    QString title;
    int width = 64;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible = true;
    bool readOnly = false;
    QString checkedValue;
    QString uncheckedValue;
    bool postOnCheck = false;

    bool isCheckBox() const { return !checkedValue.isEmpty(); }
};

// A grid's rows over a query. Rows are read from the query's cursor only as the view asks for them,
// in chunks (canFetchMore / fetchMore), so a list of a million rows shows its first page after
// reading a page or two. The model never counts the rows. It follows the query through a data
// source: a field change repaints the current row, a reopen resets it, a move that read rows
// further on (next, last) adds them.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    db::Query* dataSet() const { return source_ ? source_->dataSet() : nullptr; }

    // No columns given: one per field of the query, titled with the field's name.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    bool hasOwnColumns() const { return !columns_.empty(); }
    // Changes one of the grid's own columns (its title, alignment...).
    void updateColumn(int column, const GridColumn& value);
    int fieldIndexOf(int column) const;  // -1 when the column's field is missing
    QString fieldNameOf(int column) const;

    // Rows read by the first fetchMore after the query opens. Each further fetchMore reads twice
    // as many as the one before (up to maxFetchChunk): the first page stays cheap, and scrolling
    // through a long list costs a few dozen view updates rather than thousands.
    int fetchChunk() const { return chunk_; }
    void setFetchChunk(int rows) { chunk_ = nextChunk_ = rows > 0 ? rows : 1; }
    static constexpr int maxFetchChunk = 65536;
    // Rows the view shows at once (0 when unknown). When the query opens, the first fetchMore reads
    // only up to a page, so the list appears after reading what it shows; the chunks come after.
    int pageRows() const { return pageRows_; }
    void setPageRows(int rows) { pageRows_ = std::max(0, rows); }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Makes the model show every row the query has read so far.
    void syncRows();

  private:
    void reset();
    void currentRecordChanged(db::Field* field);
    void resolveFields();
    const GridColumn* ownColumn(int column) const;

    DataSource* source_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldIndex_;  // per shown column
    int shown_ = 0;
    int chunk_ = 256;
    int nextChunk_ = 256;
    int pageRows_ = 0;
    bool pageRead_ = false;  // the first fetchMore since the query opened has run
    bool resetting_ = false;  // the reset is still being announced: no rows may come inside it
    bool readOnly_ = true;
};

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

    void setCellColorHook(CellColorHook hook) { colorHook_ = std::move(hook); }
    const CellColorHook& cellColorHook() const { return colorHook_; }

  signals:
    // A click on a column's title.
    void titleClicked(int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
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
    CellColorHook colorHook_;
    bool following_ = false;
    bool gridLines_ = true;
};

}  // namespace ui
