#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <memory>

#include "lookup/PesquisaSql.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QRadioButton;
class QShowEvent;
class QToolBar;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

namespace lookup {

// The second-generation lookup: the caller hands over a complete SELECT, which the dialog wraps
// between the condition and ordering markers; the person searches one of its columns with one of
// the fixed operators and a letter-case mode, and orders by a click on a column title. The search
// word stays in its box from one use to the next.
class TF_PesquisaGlobal2 : public QDialog {
    Q_OBJECT
  public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Shows the rows of `SQL` and returns the value of column `ResultField` (1-based) of the row
    // the person accepts, or null when the person gives up or accepts an empty list.
    // `DefaultField` pre-selects the search column and `DefaultOperator` the operator (1-based
    // positions, "Contendo" first); a position outside its list leaves that list without a
    // selection. With pgSingle there is no search area.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    // The comparison an operator makes with a search value, and the value :WordSearch receives.
    Comparison Predicado(Operator operador, const QString& valor) const;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // the query's columns
    QComboBox* ComboBox2 = nullptr;  // the operators
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    ui::DbGrid* DBGrid1 = nullptr;
    ui::DataSource* DataSource1 = nullptr;
    db::Query* Query = nullptr;
    QMenu* PopupMenu1 = nullptr;  // the window's and the grid's
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;  // the search area's
    QAction* Localizar1 = nullptr;

    void B_OKClick();
    void B_CancelaClick();
    // Replaces the condition line by one for the chosen column, operator and letter case, and
    // reopens the query; the ordering stays.
    void B_PesquisaClick();
    // Enter in the search area: search, then carry on in the grid.
    void Localizar1Click();
    // Orders ascending by the clicked column; the condition stays.
    void DBGrid1TitleClick(int column);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::unique_ptr<db::Query> query_;
};

}  // namespace lookup

// The module's shared instance (created by the library's start-up).
extern lookup::TF_PesquisaGlobal2* F_PesquisaGlobal2;
