#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "framework/CriterioFiltro.h"
#include "framework/FiltrosSalvos.h"
#include "platform/db/Field.h"

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace db {
class Query;
}

namespace framework {

// The filter and ordering dialog of the list windows. The user builds a selection criterion from
// the list's columns with the comparison, pattern and period buttons, connectors and parentheses,
// and picks the ordering columns; on OK the dialog checks the resulting statement against the
// database and hands back a complete statement over the list's base statement, with the values it
// needs as parameters.
//
// The caller creates it for one use: sets SQL_MAINTABLE, the last criterion, CONDICAO_EXTRA and
// the last ordering, calls Filtro, and reads back ParametersValues, the criterion and the ordering.
//
// With NomeLista set, the first page also lists the filters the session's user saved for that list:
// the current criterion and ordering can be saved under a name, and a saved one loaded (its columns
// must all still be the list's), renamed or deleted.
class TF_FiltroGlobal : public QDialog {
    Q_OBJECT
  public:
    explicit TF_FiltroGlobal(QWidget* parent = nullptr);
    ~TF_FiltroGlobal() override;

    // --- given by the caller, read back after Filtro
    // The list's unfiltered statement; every statement the dialog builds selects from it.
    QString SQL_MAINTABLE;
    // A condition from the caller's own code (never typed by the user), combined with the criterion
    // by AND; may be empty.
    QString CONDICAO_EXTRA;
    // The list the dialog filters (the list window's name): the saved filters offered are those of
    // this list. Empty: no saved filters.
    QString NomeLista;
    const CriterioFiltro& criterion() const { return criterio_; }
    void setCriterion(const CriterioFiltro& criterio);
    // The chosen ordering as comma-separated text, written as the statement orders by it (a column
    // that needs it in double quotes, " desc" after it). setOrdering also reads the quoted column
    // names the list window keeps after a title click.
    QString ordering() const;
    void setOrdering(const QString& ordenacao);

    // --- filled by the dialog
    int ParametersCount = 0;
    // The main query's own parameters, then one per value of the criterion.
    std::vector<ParametroFiltro> ParametersValues;
    // The statement built by the last OK.
    QString ResultCommand;

    // Runs the dialog over `MainTable`, the list's main query, and returns the statement for it.
    // Shown, it returns MainTable's current statement unchanged unless closed by OK. With `Oculto`
    // the OK step runs at once from what the caller handed in; if the database refuses the
    // statement the user is told and the call is abandoned (db::Abort).
    QString Filtro(db::Query& MainTable, bool Oculto);

    // --- the operations behind the buttons
    // A comparison of the selected column with a value asked in an input box captioned `titulo`.
    void Expressao(const QString& titulo, TermoCriterio operador);
    // A pattern: 1 starts with, 2 contains, 3 ends with the text asked.
    void ExpressaoLike(int opcao);
    // A period: an initial and a final value.
    void ExpressaoPeriodo();
    // A connector or a parenthesis.
    void AdicionaSimbolo(TermoCriterio simbolo);

    void B_OKClick();
    void B_CancelaClick();
    void B_adicionaClick();
    void B_RemoveClick();
    void SpeedButton1Click();  // "&Limpar"
    void SpeedButton2Click();  // "&Restaurar"
    // Saved filters: the selected one of ListFiltrosSalvos is the one loaded, renamed or deleted.
    void B_SalvarFiltroClick();
    void B_CarregarFiltroClick();  // also a double click on the list
    void B_RenomearFiltroClick();
    void B_ExcluirFiltroClick();

    // --- controls
    QFrame* Panel_ToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Critério de Seleção"
    QWidget* TabSheet2 = nullptr;  // "Classificação"
    QListWidget* ListFieldWhere = nullptr;
    QGroupBox* GroupBox1 = nullptr;        // "Operadores"
    QToolButton* SpeedButton3 = nullptr;   // =
    QToolButton* SpeedButton6 = nullptr;   // <>
    QToolButton* SpeedButton14 = nullptr;  // <
    QToolButton* SpeedButton16 = nullptr;  // >
    QToolButton* SpeedButton13 = nullptr;  // <=
    QToolButton* SpeedButton15 = nullptr;  // >=
    QToolButton* SpeedButton7 = nullptr;   // Iniciado por
    QToolButton* SpeedButton11 = nullptr;  // Contendo
    QToolButton* SpeedButton10 = nullptr;  // Finalizado por
    QToolButton* SpeedButton12 = nullptr;  // Período
    QToolButton* SpeedButton9 = nullptr;   // E
    QToolButton* SpeedButton8 = nullptr;   // OU
    QToolButton* SpeedButton4 = nullptr;   // (
    QToolButton* SpeedButton5 = nullptr;   // )
    QToolButton* SpeedButton1 = nullptr;   // &Limpar
    QToolButton* SpeedButton2 = nullptr;   // &Restaurar
    QPlainTextEdit* MemoWhere = nullptr;
    QGroupBox* GroupFiltrosSalvos = nullptr;
    QListWidget* ListFiltrosSalvos = nullptr;
    QPushButton* B_SalvarFiltro = nullptr;
    QPushButton* B_CarregarFiltro = nullptr;
    QPushButton* B_RenomearFiltro = nullptr;
    QPushButton* B_ExcluirFiltro = nullptr;
    QListWidget* ListFieldOrder = nullptr;
    QPushButton* B_adiciona = nullptr;
    QPushButton* B_Remove = nullptr;
    QCheckBox* ckDesc = nullptr;
    QListWidget* ListFieldOrderSelect = nullptr;

    // The dialog's own query, on "Data_Base", that checks the statement before OK closes.
    std::unique_ptr<db::Query> Query1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildCriterioPage();
    void buildClassificacaoPage();
    void buildFiltrosSalvos(QBoxLayout* page);
    // Fills ListFiltrosSalvos again and selects `selecionar` when given.
    void refreshSavedFilters(const QString& selecionar = QString());
    std::optional<QString> selectedSavedFilter();
    // Asks for a filter name with `titulo`, starting from `inicial`; the name trimmed, or none when
    // cancelled or refused (after telling the user).
    std::optional<QString> askFilterName(const QString& titulo, const QString& pergunta,
                                         const QString& inicial);
    // Puts `itens` into the chosen-ordering list and every other column into the available one.
    void setOrderingItems(const QStringList& itens);
    QStringList orderingItemsChosen() const;
    std::optional<QString> selectedColumn() const;
    QString askValue(const QString& titulo);
    // The typed text as a value of the column's type; false (after telling the user) when a date
    // cannot be read.
    bool convertValue(const QString& coluna, const QString& texto, QVariant& valor);
    db::FieldType columnType(const QString& coluna) const;
    void append(const ElementoCriterio& elemento);
    void refreshMemo();
    // Runs the OK step: builds the statement, checks it against the database; false (after telling
    // the user) when the database refuses it.
    bool runOk();

    db::Query* MTable = nullptr;
    CriterioFiltro criterio_;
    CriterioFiltro StrWhere;  // the criterion the dialog was opened with, for "&Restaurar"
    std::vector<ParametroFiltro> parametrosPrincipais_;
    QHash<QString, db::FieldType> tiposColunas_;
    QStringList colunas_;  // the list's columns, as Filtro found them
    std::unique_ptr<FiltrosSalvos> filtrosSalvos_;
    bool centred_ = false;
};

}  // namespace framework
