#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "framework/TF_EntryGrid2.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace ui {
class DataSource;
class DbGrid;
class DbLookupComboBox;
struct CellInfo;
}  // namespace ui

class TF_Detalhe_Solicitacao_Compra2_Novo;

namespace requisitions {
class LongQueryWatch;
}

namespace requisitions {

// The text colour of a requisition row in the list, from the values the tests look at. An invalid
// colour leaves the grid's own.
struct LinhaSolicitacao {
    bool selecionadaComFoco = false;
    bool baixaEmUso = false;
    QVariant dataBaixa;
    QVariant aprovado;
    QVariant dataAprovacao;
    QVariant numeroProcesso;
    QVariant ordemCompra;
};
QColor CorDaLinha(const LinhaSolicitacao& linha);

// The requisition numbers of a write-off list typed or gathered as "12,15,20". Every item must be a
// whole number greater than zero: `erro` names the first one that is not (in the user's words) and
// `numeros` is then empty. Blanks around an item are allowed; an empty item is not.
struct ListaSolicitacoes {
    std::vector<qint64> numeros;
    QString erro;
};
ListaSolicitacoes LeListaSolicitacoes(const QString& texto);

// The write-off statement (or its cancellation) for `count` requisition numbers, bound as :N0 ...
// :N<count-1>. The IN lists are cut into pieces Oracle accepts (at most a thousand each). It
// changes only requisitions of companies the user may see that are not written off (`baixar`) or
// are (its cancellation); BaixaCondicao is that WHERE clause alone, for the audit of the same rows.
QStringList BaixaStatement(bool baixar, int count);
QStringList BaixaCondicao(bool baixar, int count);

// Every requisition carrying one of `count` numbers (:N0 ...), whatever its company and state:
// NUMERO_SOLICITACAO, PERMITIDA (1 when the user may see its company), DATA_BAIXA.
QStringList SituacaoBaixaStatement(int count);

// One requisition as SituacaoBaixaStatement reads it.
struct EstadoSolicitacao {
    qint64 numero = 0;
    bool permitida = false;
    bool baixada = false;
};
// Why a number of the list was left alone: no requisition has it, only requisitions of companies
// the user may not see have it, or its requisitions already are in the state asked for.
enum class MotivoNaoAlterada { Inexistente, OutraEmpresa, JaNoEstado };
struct NaoAlterada {
    qint64 numero = 0;
    MotivoNaoAlterada motivo = MotivoNaoAlterada::Inexistente;
};
// The numbers of `numeros` (each once, in their order) that a write-off (`baixar`) or its
// cancellation leaves alone, given the requisitions found for them.
std::vector<NaoAlterada> NaoAlteradas(bool baixar, const std::vector<qint64>& numeros,
                                      const std::vector<EstadoSolicitacao>& encontradas);
// The one message that names them with the reason; empty when there are none.
QString MensagemNaoAlteradas(bool baixar, const std::vector<NaoAlterada>& fora);

}  // namespace requisitions

// "Solicitação de Compra": the requisitions of one company (or of all) by situation. Its main query
// is the one dataset of requisitions: the detail window edits its current row through
// DSQ_Solicitacao_Compra, and the save rules are the query's events.
class TF_Solicitacao_Compra2_Novo : public framework::TF_EntryGrid2 {
    Q_OBJECT
  public:
    explicit TF_Solicitacao_Compra2_Novo(QWidget* parent = nullptr);
    ~TF_Solicitacao_Compra2_Novo() override;

    // "N" while a new requisition is being created, "A" while an existing one is being changed.
    QString situacao;
    // The requisition numbers gathered for write-off, separated by commas, and the latest added.
    QString soma;
    QString aux;

    // --- data
    db::Query Q_Solicitacao_Compra;
    db::UpdateSql UpdateSQL1;
    ui::DataSource* DSQ_Solicitacao_Compra = nullptr;
    // Holds the list statement used when write-off is in use; never opened.
    db::Query Q_Bkp_Solicitacao_Compra;
    // The companies the user may see, and "<Todos>".
    db::Query Q_Empresa;
    ui::DataSource* DSEmpresa = nullptr;
    // UTILIZA_BAIXA_SOLICIT_COMPRA of the configuration, re-read each time the window is shown.
    db::Query Q_Parametros;
    // The employee of a database user (parameter USUARIO); the save rules use it.
    db::Query Q_Funcionario;

    // --- controls
    QFrame* Panel1 = nullptr;
    QLabel* Label_Empresa = nullptr;
    ui::DbLookupComboBox* DBLookupComboBox1 = nullptr;
    QLabel* Label_Situacao = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QToolButton* b_executa = nullptr;
    QLabel* Label_Tipo = nullptr;
    QComboBox* Combo_Tipo = nullptr;
    QLabel* Label_Solicitacao = nullptr;
    QLineEdit* Edit_Solicitacao = nullptr;
    QToolButton* b_legenda = nullptr;
    QToolButton* b_baixar = nullptr;
    QAction* Divisor_LimparSolicitacoes = nullptr;
    QToolButton* b_LimparSolicitacoes = nullptr;
    ui::DbGrid* DBGrid1 = nullptr;

    // The grid's extra item and the menu of the window outside the grid.
    QAction* ExecutarConsulta1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* ExecutarConsulta2 = nullptr;
    QAction* Sair2 = nullptr;
    // "Histórico de baixas…": the write-offs of the current requisition (while write-off is in use).
    QAction* HistoricoBaixas1 = nullptr;

    // The one detail window, created with this window and owned by it.
    TF_Detalhe_Solicitacao_Compra2_Novo* Detalhe = nullptr;

    static constexpr int kPanelHeight = 60;
    static constexpr int kPanelHeightWriteOff = 100;
    static constexpr int kWidthWriteOff = 800;

    // Whether requisitions can be written off (UTILIZA_BAIXA_SOLICIT_COMPRA = 1 when last shown).
    bool BaixaEmUso() const;

    // --- handlers
    void B_NovoClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_FiltroClick() override;
    void FormShow() override;
    bool FormKeyPress(QKeyEvent* key) override;
    void b_executaClick();
    void DBLookupComboBox1CloseUp();
    void b_legendaClick();
    void b_baixarClick();
    void b_LimparSolicitacoesClick();
    void HistoricoBaixas1Click();
    // Ctrl+A in the grid: the current requisition joins the write-off list.
    void DBGrid1CtrlA();
    void DBGrid1TitleClick(int column);
    QColor DBGrid1CellColor(const ui::CellInfo& cell) const;

    // The main query's events. The first three are the save rules
    // (TF_Solicitacao_Compra2_Novo_Regras.cpp).
    void Q_Solicitacao_CompraAfterInsert(db::Query& query);
    void Q_Solicitacao_CompraBeforePost(db::Query& query);
    void Q_Solicitacao_CompraBeforeDelete(db::Query& query);
    void Q_Solicitacao_CompraAfterScroll(db::Query& query);

    // Whether the latest entry of the material's blocking history blocks it.
    bool Material_Bloqueado(double codigo_material);
    // A requisition being changed takes the approval the table holds now, so that a decision taken
    // elsewhere while it was open is kept.
    void atualizaAprovacaoSolicitacaoCompra();

  protected:
    void FormDestroy() override;

  private:
    // The current row as the table holds it now (AtualizaValueFields), without the save rules: a
    // reload is no save, and a row the rules would refuse or complete is shown as it is stored.
    void releLinhaAtual();
    // Runs `action`, which re-runs the list, under a progress dialog that shows when the statement
    // runs long. Cancelled there, the list goes back to the statement, values, rows and current
    // row it had (an ordering given up keeps the very rows it had, read again otherwise).
    void rodaLista(const std::function<void()>& action);
    void buildPanel();
    void buildToolBar();
    void buildMenus();
    // The company chosen in the box: 0 for "<Todos>" or none.
    double empresaEscolhida() const;
    void parametrosSituacao();
    // Runs the write-off or its cancellation for the numbers of the box, after the question and
    // the reason, together with its audit rows.
    void baixa(bool baixar);

    bool destroyed_ = false;
    // The watch over the statement rodaLista runs, while it runs.
    const requisitions::LongQueryWatch* consulta_ = nullptr;
    // The grid let go of the main query while rodaLista runs a statement.
    void soltaGrade();
    bool gradeSolta_ = false;
};

// The list window of the latest opening of the screen.
extern TF_Solicitacao_Compra2_Novo* F_Solicitacao_Compra2_Novo;
