#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "lookup/PesquisaSql.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

namespace lookup {

// The lookup that locates: the caller's statement is wrapped between the condition and ordering
// markers, the person searches one column with one operator, and a search that leaves exactly one
// row accepts that row at once. Its operator list starts with "Iniciado", so operator 1 differs
// from the second-generation lookup.
class TF_PesquisaGlobal5 : public QDialog {
    Q_OBJECT
  public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // The operator items in list order.
    static const QStringList& operatorItems();

    // Shows the rows of `SQL` and returns the value of column `ResultField` (1-based) of the row
    // the person accepts, or null when the person gives up or accepts an empty list. `DefaultField`
    // and `DefaultOperator` pre-select the search column and operator (1-based); `OrderField`, when
    // not blank, orders the first list by that column.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField = QString());

    // The comparison for one operator item and search value ("LIKE :WordSearch", "= :WordSearch"),
    // binding the value (with its wildcards) to the dialog's own parameter WordSearch. An item
    // outside the list raises.
    QString Predicado(const QString& operador, const QString& valor);

    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Localiza = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // the columns that may be searched
    QComboBox* ComboBox2 = nullptr;  // the operators
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    ui::DbGrid* DBGrid1 = nullptr;
    ui::DataSource* DataSource1 = nullptr;
    db::Query* Query = nullptr;
    QMenu* PopupMenu1 = nullptr;  // the window's and the grid's
    QAction* Localizar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;  // the search word's
    QAction* Localizar2 = nullptr;

    void B_OKClick();
    void B_CancelaClick();
    // The search of the current use; the button, F3 and the menus run it.
    virtual void B_LocalizaClick();
    // Enter in the search word: search, then carry on in the grid.
    void Localizar2Click();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The client area below the tool bar, for what a derived dialog adds around the grid.
    QVBoxLayout* clientLayout() const { return clientLayout_; }
    // Gives the query `sql` with the condition for the chosen column, operator, case mode and word
    // in place of any previous one, `trailing` lines at the end, and the word bound. Column names
    // come only from ComboBox1, operators only from ComboBox2.
    void setSearchStatement(const QStringList& sql, const QStringList& trailing = {});
    // After a search reopened the query: one row is accepted at once, several go back to the first.
    void acceptSingleRow();
    // Opens the query and hides the row-identifier columns, which mean nothing to a person.
    virtual void openQuery();
    // Fills the column list with `names` and selects the 1-based entries given.
    void fillSearchLists(const QStringList& names, int defaultField, int defaultOperator);

    pgStyle style_ = pgStyle::pgWordSearch;

  private:
    std::unique_ptr<db::Query> query_;
    QVBoxLayout* clientLayout_ = nullptr;
};

}  // namespace lookup

// The module's shared instance (created by the library's start-up).
extern lookup::TF_PesquisaGlobal5* F_PesquisaGlobal5;
