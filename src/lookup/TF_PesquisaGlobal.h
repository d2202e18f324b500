#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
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

// The first-generation lookup: the caller writes the statement of `Query` itself, with the
// parameter WordSearch in its own condition when a word search is wanted, and the dialog binds the
// search word (in capitals, trimmed, with the wildcard the search mode asks for) to every
// occurrence of that parameter. A click on a column title orders by that column, ascending and
// descending in turn, by rewriting the caller's statement.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
  public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    // The statement's column whose value Open returns (1-based, in select-list order).
    int ResultField = 1;
    // Shows the search area and binds the search word to the parameter WordSearch; otherwise the
    // statement opens as the caller wrote it.
    bool WordSearch = false;

    // Shows the rows and returns the value of column ResultField of the row the person accepts;
    // null when the person gives up or accepts an empty list. Errors of the caller's statement end
    // the lookup and reach the caller.
    QVariant Open();
    // The value of any column (1-based) of the last accepted row; a cancelled use keeps them.
    QVariant GetResults(int index) const;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // "Conteúdo"
    QRadioButton* RadioButton2 = nullptr;  // "Iniciado por"
    QRadioButton* RadioButton3 = nullptr;  // "Finalizado por"
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    ui::DbGrid* DBGrid1 = nullptr;
    ui::DataSource* DataSource1 = nullptr;
    db::Query* Query = nullptr;
    QMenu* PopupMenu1 = nullptr;  // the grid's
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;  // the search area's
    QAction* Pesquisar2 = nullptr;

    void B_OKClick();
    void B_CancelaClick();
    // Binds the search value built from the search word and reopens the query.
    void B_PesquisaClick();
    // Enter in the search area: search, then carry on in the grid.
    void Pesquisar2Click();
    // Orders by the clicked column, toggling the direction; a statement the database refuses shows
    // "Erro no filtro!" and the previous statement comes back.
    void DBGrid1TitleClick(int column);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void bindSearchValue();

    std::unique_ptr<db::Query> query_;
    std::vector<QVariant> Results;
};

}  // namespace lookup

// The module's shared instance (created by the library's start-up).
extern lookup::TF_PesquisaGlobal* F_PesquisaGlobal;
