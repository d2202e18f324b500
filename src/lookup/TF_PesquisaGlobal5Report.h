#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "lookup/TF_PesquisaGlobal5.h"

class QCheckBox;
class QPushButton;

namespace lookup {

// What the caller of TF_PesquisaGlobal5Report sets before each Open; the dialog puts every field
// back to these defaults after each use, however it ended, so one caller's choices never leak into
// the next lookup.
struct TParametrosPesquisa {
    QString Sql;                             // the caller's SELECT
    std::optional<int> ResultField = 1;      // 1-based column whose values are returned
    std::optional<int> DefaultField = 2;     // 1-based entry of the search column list
    std::optional<int> DefaultOperator = 3;  // "Contendo" in this dialog's operator order
    QString nomeCampoAtivo;                  // the column holding 1 (active) or 0 (inactive); empty: none
    pgStyle Style = pgWordSearch;            // kept with the others; this dialog always offers the search
    bool utilizaMultiplasSelecao = false;    // several rows may be chosen

    bool operator==(const TParametrosPesquisa&) const = default;
};

// The lookup that may return several rows at once and narrow the list to active or inactive rows.
// With multiple selection the caller's first column is the selection flag SEL (0 or 1), shown as a
// check box; the marks live only in the dialog's cached query and are never written.
class TF_PesquisaGlobal5Report : public TF_PesquisaGlobal5 {
    Q_OBJECT
  public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    // The view's columns: the check box, nine data columns and the hidden active column.
    static constexpr int kDataColumns = 9;
    static constexpr int kCheckColumn = 0;
    static constexpr int kActiveColumn = kDataColumns + 1;

    TParametrosPesquisa parametrosPesquisa;

    // Shows the rows of parametrosPesquisa.Sql and returns, as texts, the values of column
    // ResultField of the accepted rows: the marked rows in row order with multiple selection (the
    // only row of a one-row list even unmarked), the current row otherwise. No list when the person
    // gives up, or when the statement cannot even be opened (that error is not shown).
    std::optional<QStringList> Open();

    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QPushButton* b_SelecionarTodos = nullptr;
    QPushButton* b_DesmarcarTodos = nullptr;
    QPushButton* b_InverterSelecao = nullptr;
    ui::DbGrid* cxGrid1DBTableView1 = nullptr;  // the dialog's grid under the name the callers know

    void B_LocalizaClick() override;
    void DBGrid1DblClick() override;
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class Mark { Set, Clear, Invert };
    void markRows(Mark how);
    QStringList baseStatement() const;
    void bindColumns();
    void collectResult(QStringList& into);
    bool activeFilterShown() const { return !activeField_.isEmpty(); }

    QString activeField_;      // nomeCampoAtivo of the current use; empty: no active filter
    QStringList columnNames_;  // the columns of the caller's statement, as first opened
    bool multiple_ = false;
    bool fitColumns_ = false;
    int resultField_ = 1;
};

}  // namespace lookup

// The module's shared instance (created by the library's start-up).
extern lookup::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
