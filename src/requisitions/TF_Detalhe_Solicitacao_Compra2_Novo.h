#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>

#include "framework/TF_DetailGrid2.h"
#include "platform/db/Query.h"

class QEvent;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QTabWidget;
class QToolButton;

namespace db {
class Field;
}

namespace ui {
class DataSource;
class DbCheckBox;
class DbDateEdit;
class DbEdit;
class DbGrid;
class DbMemo;
class DbRadioGroup;
}  // namespace ui

namespace lookup {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
}  // namespace lookup

namespace requisitions {
class GraficoConsumo;
}

class TF_Solicitacao_Compra2_Novo;

// "Detalhe Solicitação de Compra": one requisition created, changed or looked at. The window keeps
// no copy of the requisition: its controls are bound to the list window's data source, so it edits
// the current row of the list's main query in place, and the record-editing base saves it.
//
// The material, warehouse and stock panel, the accounting classification and the attachments are
// laid out here and reached through the virtual operations below (AtualizaEstoque, DBEdit2Exit,
// DBEdit13Exit, DBEdit14Exit, DBEdit12Exit, verifica_conta_contabil, VerificaPermissaoEmpenho,
// AbreAnexos), which the window's own steps call at the moments the requisition needs them.
class TF_Detalhe_Solicitacao_Compra2_Novo : public framework::TF_DetailGrid2 {
    Q_OBJECT
  public:
    explicit TF_Detalhe_Solicitacao_Compra2_Novo(TF_Solicitacao_Compra2_Novo* lista);
    ~TF_Detalhe_Solicitacao_Compra2_Novo() override;

    // The list window whose query this window edits.
    TF_Solicitacao_Compra2_Novo* const Lista;

    // PLANO_CONTAS_UNIFICADO of the configuration, read each time the window is shown.
    int plano_contas_unificado = 0;

    // The height the window takes whenever it is shown (less the classification group while that
    // is hidden).
    static constexpr int kAltura = 660;

    // The workstation's clock: the requisition's date and year come from it.
    std::function<QDateTime()> Relogio;

    // --- header panel
    QFrame* Panel1 = nullptr;
    ui::DbRadioGroup* rgTipoSolicitacao = nullptr;  // TIPO: 1 "Estoque", 2 "Aplicação Direta"
    ui::DbEdit* DBEdit1 = nullptr;                  // CODIGO_EMPRESA
    QToolButton* b_Empresa = nullptr;
    QLabel* Label8 = nullptr;                      // the company's corporate name
    ui::DbEdit* DBEdit8 = nullptr;                 // ANO_SOLICITACAO
    ui::DbEdit* DBEdit7 = nullptr;                 // NUMERO_SOLICITACAO
    ui::DbDateEdit* edtDataSolicitacao = nullptr;  // DATA

    // --- pages
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Geral"
    QWidget* Anexos = nullptr;     // "Anexos"

    // --- page "Geral"
    ui::DbEdit* DBEdit13 = nullptr;  // CODIGO_ALMOXARIFADO
    QToolButton* B_Almoxarifado = nullptr;
    QLabel* lblAlmoxarifado = nullptr;
    ui::DbEdit* DBEdit2 = nullptr;  // CODIGO_MATERIAL
    QToolButton* SpeedButton6 = nullptr;
    ui::DbEdit* DBEdit4 = nullptr;                 // MATERIAL
    ui::DbEdit* DBEdit6 = nullptr;                 // FAMILIA
    ui::DbEdit* DBEdit9 = nullptr;                 // GRUPO
    ui::DbMemo* DBMemo1 = nullptr;                 // OBSERVACAO
    ui::DbEdit* DBEdit5 = nullptr;                 // MARCA
    ui::DbEdit* DBEdit3 = nullptr;                 // QUANTIDADE
    ui::DbEdit* DBEdit10 = nullptr;                // UNIDADE_MEDIDA
    ui::DbDateEdit* edtPrevisaoEntrega = nullptr;  // PREVISAO_ENTREGA
    ui::DbEdit* DBEdit11 = nullptr;                // CODIGO_FUNCIONARIO
    QToolButton* b_usuario = nullptr;
    QLabel* Label21 = nullptr;              // the requester's name
    ui::DbEdit* edtOrdemServico = nullptr;  // SEQUENCIAL_ORDEM_SERVICO
    QToolButton* btnOrdemServico = nullptr;
    QLabel* txtOrdemServico = nullptr;
    ui::DbMemo* DBMemo2 = nullptr;          // USO_INTERNO
    ui::DbCheckBox* DBCheckBox1 = nullptr;  // PRIORIDADE

    // "Classificação Consumo"
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label15 = nullptr;       // "Empenho" or "Conta Contábil"
    ui::DbEdit* DBEdit14 = nullptr;  // CODIGO_EMPENHO
    QToolButton* SpeedButton5 = nullptr;
    QLabel* Label18 = nullptr;       // the commitment's description
    QLabel* Label14 = nullptr;       // "Objeto Custo"
    ui::DbEdit* DBEdit12 = nullptr;  // CODIGO_OBJETO_CUSTO_ORCAMENTO
    QToolButton* SpeedButton4 = nullptr;
    QLabel* Label17 = nullptr;  // the cost object's description

    // The stock panel: formatted figures of the requisition's material.
    QGroupBox* GrupoEstoque = nullptr;
    QLabel* stEstoqueInicial = nullptr;
    QLabel* stEstoqueMinimo = nullptr;
    QLabel* stEstoqueMaximo = nullptr;
    QGroupBox* GrupoConsumo = nullptr;
    QLabel* stConsumoAtual = nullptr;
    QLabel* stConsumoAnterior = nullptr;
    QLabel* stConsumoTrimestral = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* stSolicitacoesPendentes = nullptr;
    QToolButton* B_SolicitacoesPendentes = nullptr;
    QLabel* stOrdensPendentes = nullptr;
    QLabel* stPrecoUltimaCompra = nullptr;
    // The material's monthly consumption beside the remarks, refreshed with the figures.
    requisitions::GraficoConsumo* graficoConsumo = nullptr;

    // --- page "Anexos"
    ui::DbGrid* cxGrid5 = nullptr;
    QToolButton* B_AdicionaAnexo = nullptr;
    QToolButton* B_ExcluiAnexo = nullptr;
    QToolButton* B_VisualizaAnexo = nullptr;
    db::Query Q_Anexos;
    ui::DataSource* DS_Anexos = nullptr;

    // The next requisition number, from the requisition sequence.
    db::Query Q_Numero_Solicitacao;
    // The names of a material, its family, group and unit.
    db::Query Q_Pesquisa_Material;

    // --- the window's colours: the edit boxes' background tells whether a field may be typed in
    static QColor corJanela();
    static QColor corFaceBotao();
    static QColor corMenu();
    static QColor corPrata();
    // The background a control shows now.
    static QColor corDe(const QWidget* control);

    // --- handlers
    void B_NovoClick() override;
    void B_GravaClick() override;
    // Every road to a save ends here (the save button, Novo, Yes at the close question, adding a
    // file): refuses to write an approved requisition, then runs the window's checks.
    void Grava() override;
    void rgTipoSolicitacaoClick();
    // Enables or disables the data controls and the buttons of the window (only the enabled state);
    // B_Sair and B_Novo stay enabled, the date editors and the menus are left alone.
    void HabilitaCampos(bool habilita);

    // Company, requester and service order: checks on leaving the edit, lookups, F3 in the edit.
    void DBEdit1Exit(QWidget* sender);
    void b_EmpresaClick();
    bool DBEdit1KeyDown(QKeyEvent* key);
    void DBEdit11Exit(QWidget* sender);
    void b_usuarioClick();
    bool DBEdit11KeyDown(QKeyEvent* key);
    void edtOrdemServicoExit(QWidget* sender);
    void btnOrdemServicoClick();
    bool edtOrdemServicoKeyDown(QKeyEvent* key);

    // --- material, warehouse and stock panel (TF_Detalhe_Solicitacao_Compra2_Novo_Material.cpp)
    // Refreshes the nine figures of the stock panel for the current row.
    virtual void AtualizaEstoque();
    // Material check (leaving DBEdit2; also before a save and a further new requisition when no
    // commitment is typed). Fills the row's material, family, group and unit descriptions.
    virtual void DBEdit2Exit(QWidget* sender);
    // Warehouse check (leaving DBEdit13).
    virtual void DBEdit13Exit(QWidget* sender);
    // Refuses (message, then db::Abort) a warehouse that is not of the company, not stocked for the
    // material (0 = any material) or inactive for it. The save rules call it again before a save.
    virtual void ValidaAlmoxarifado(double codigo_almoxarifado, double codigo_empresa,
                                    double codigo_material);
    // A direct-application material cannot be requested for stock: the type goes back, with a warning.
    virtual void VerificaTipoAplicacao();
    void SpeedButton6Click();             // material lookup
    void B_AlmoxarifadoClick();           // warehouse lookup
    void B_SolicitacoesPendentesClick();  // the pending requisitions of the material
    bool DBEdit2KeyDown(QKeyEvent* key);
    bool DBEdit13KeyDown(QKeyEvent* key);
    // The material's lead time.
    db::Query Q_Lead_Time;
    // The requisition (year/number) and material the last material check accepted for a new row:
    // checking the same material again before a save keeps a delivery date typed meanwhile.
    QString materialConferido_;

    // --- accounting classification (TF_Detalhe_Solicitacao_Compra2_Novo_Contabil.cpp)
    // Commitment / account check (leaving DBEdit14; also before a save when it holds text).
    virtual void DBEdit14Exit(QWidget* sender);
    // Cost-object check (leaving DBEdit12).
    virtual void DBEdit12Exit(QWidget* sender);
    // Reads the account of a commitment for the row's company and sets the cost-object controls.
    virtual void verifica_conta_contabil(double codigo_empenho);
    // Locks the commitment for users who may not change it, on a requisition being changed.
    virtual void VerificaPermissaoEmpenho();
    // Proposes the commitment of a material just entered, from its family and group.
    virtual void escolheContaContabil(double codigo_familia, double codigo_grupo);
    void SpeedButton5Click();  // commitment / account lookup
    void SpeedButton4Click();  // cost-object lookup
    bool DBEdit14KeyDown(QKeyEvent* key);
    bool DBEdit12KeyDown(QKeyEvent* key);
    // The account of the requisition's commitment and company (read by the save rules too).
    db::Query Q_ContaContabil;
    // The commitments a material's group may be charged to.
    db::Query Q_Verifica_conta_contabil;
    // How many commitments the group configures; the cost object a group proposes for a commitment.
    db::Query Q_Checagem;
    db::Query Q_Checagem3;
    // Sets the statements of the queries above (constructor).
    void preparaClassificacao();
    // Puts the final code line of Q_Verifica_conta_contabil in place, or empties it.
    void verificaContaPorCodigo(bool porCodigo);
    // The family and group of the material typed in DBEdit2 (null when there is no such material).
    void familiaGrupoDoMaterial(QVariant& familia, QVariant& grupo);

    // --- attachments (TF_Detalhe_Solicitacao_Compra2_Novo_Anexos.cpp)
    // Re-opens the attachments of the current requisition (a description being typed is posted
    // first).
    virtual void AbreAnexos();
    // How a change or a removal in the list of attachments reaches the attachment table.
    db::UpdateSql UPD_Anexos;
    // "Visualiza Anexo" of the grid's menu (PopupMenu2, with "&Adiciona" and "&Exclui").
    QAction* VisualizaAnexo1 = nullptr;
    // Attaches a file the person chooses; the requisition is saved first, so that a new one is
    // stored with its number before its first file.
    void B_AdicionaAnexoClick();
    // Removes the current attachment after asking.
    void B_ExcluiAnexoClick();
    // Writes the current attachment into the user's private temporary folder and has the desktop
    // open it (asking first for a file that may run a program).
    void B_VisualizaAnexoClick();
    // A row without a key is never written.
    void Q_AnexosBeforePost(db::Query& q);
    // Each change and removal of an attachment is written and committed at once.
    void Q_AnexosAfterPost(db::Query& q);
    void Q_AnexosAfterDelete(db::Query& q);
    // Posts the row of the list being edited (a description still in its cell included).
    void FechaAnexos();
    // Stores the file as an attachment of the current requisition; its key, or 0 when the file was
    // refused for its size (after telling the person).
    double insereAnexo(const QString& arquivo);

    // The lookups the window's buttons open (created on first use, owned by the window).
    lookup::TF_PesquisaGlobal& pesquisaGlobal();
    lookup::TF_PesquisaGlobal2& pesquisaGlobal2();

  protected:
    void FormShow() override;
    bool FormClose() override;
    // Tab and Enter walk the cells of the attachment list; elsewhere as in every editing window.
    bool FormKeyPress(QKeyEvent* key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void montaCabecalho(QWidget* area);
    void montaGeral();
    void montaAnexos();

    db::Query& solicitacao() const;
    db::Field& campo(const char* name) const;
    bool editando() const;  // the row is being changed (edit state)
    bool inserindo() const;
    bool editandoOuInserindo() const;
    // Puts a browsing row into edit state so that a picked value can be stored.
    void garanteEdicao();
    void exigeEmpenhoESolicitante();
    // The checks of every save, in this order: the delivery date filled and not before the request
    // date, the focused edit left with its check, the commitment and the requester. A refusal shows
    // its message and abandons the save (db::Abort).
    void confereGravacao();
    QString hoje() const;  // the workstation's date as dd/mm/yyyy
    void novoNumero();
    void mostraClassificacao();
    void habilitaOrdemServico(bool habilita);
    QDateTime agora() const;

    // The requisition shown was approved when the window opened it: nothing of it may be saved
    // from this window, and its controls stay locked until a further new requisition starts.
    bool aprovada_ = false;

    lookup::TF_PesquisaGlobal* pesquisaGlobal_ = nullptr;
    lookup::TF_PesquisaGlobal2* pesquisaGlobal2_ = nullptr;
};

// The detail window of the list window of the latest opening of the screen.
extern TF_Detalhe_Solicitacao_Compra2_Novo* F_Detalhe_Solicitacao_Compra2_Novo;
