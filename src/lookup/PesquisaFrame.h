#pragma once

// What the lookup dialogs are built from: the white tool bar with OK and Cancela above a client
// area, the read-only grid over the dialog's query, the search condition the search area's choices
// make, and the closing of the query whatever way a lookup ends. Each dialog adds only what is its
// own (the search area, its menus and keys).

#include <QSize>
#include <QString>
#include <span>

#include "lookup/PesquisaSql.h"

class QComboBox;
class QDialog;
class QRadioButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

namespace lookup {

struct PesquisaFrame {
    QToolBar* toolBar = nullptr;
    QToolButton* ok = nullptr;       // B_OK "&OK"
    QToolButton* cancela = nullptr;  // B_Cancela "&Cancela"
    QWidget* client = nullptr;       // the area below the tool bar
    QVBoxLayout* layout = nullptr;   // the client's controls, top to bottom
};

// Gives `dialog` the name `objectName`, the caption "Pesquisa ", the frame of a plain dialog with
// a title and a close button, a client area of `clientSize`, and the tool bar with B_OK and
// B_Cancela.
PesquisaFrame buildPesquisaFrame(QDialog& dialog, const QString& objectName, QSize clientSize);

struct PesquisaGrid {
    ui::DataSource* source = nullptr;  // DataSource1
    ui::DbGrid* grid = nullptr;        // DBGrid1
};

// Adds below the client's other controls the grid DBGrid1 over `query`, filling the rest of the
// window: whole rows selected, bold titles, the last column taking the width the others leave.
PesquisaGrid addPesquisaGrid(QDialog& dialog, const PesquisaFrame& frame, db::Query* query);

// Gives each column of a lookup's grid the width its title and the first rows' texts need (at
// most two thirds of the window), as the old grids sized a column for its data. Only the rows the
// grid has read are looked at, so a long list costs no more than its first page.
void fitColumnsToData(ui::DbGrid& grid);

// The letter-case mode the search area's radio buttons choose ("&Maiúsculas" when neither of the
// other two is checked).
LetterCase checkedLetterCase(const QRadioButton& minuscula, const QRadioButton& identico);

// The condition for the column chosen in `columns`, the operator chosen in `operators` (listed in
// the order of `operatorList`), the letter-case mode and the search word. Column names are only the
// list's items and operators only the fixed list's; with nothing chosen in either list there is no
// condition, and the search ends with an error the person reads.
Condition chosenCondition(const QComboBox& columns, const QComboBox& operators,
                          std::span<const Operator> operatorList, LetterCase mode, const QString& word);

// Closes a lookup's query at the end of the scope: the query is open only while the window is
// shown, however the lookup ends.
class QueryClosedAfter {
  public:
    explicit QueryClosedAfter(db::Query* query) : query_(query) {}
    ~QueryClosedAfter();
    QueryClosedAfter(const QueryClosedAfter&) = delete;
    QueryClosedAfter& operator=(const QueryClosedAfter&) = delete;

  private:
    db::Query* query_;
};

}  // namespace lookup
