#pragma once

#include <QAbstractTableModel>
#include <QString>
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
    // The text shown for a value of the column (a number in a display format, say); unset: the
    // value as text. Editing still works on the value itself.
    std::function<QString(const QVariant& value)> displayText;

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
    bool pageRead_ = false;   // the first fetchMore since the query opened has run
    bool resetting_ = false;  // the reset is still being announced: no rows may come inside it
    bool readOnly_ = true;
};

}  // namespace ui
