#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "frame/RotinasBanco.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Teardown.h"
#include "requisitions/DetalheControles.h"
#include "requisitions/GraficoConsumo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

TF_Detalhe_Solicitacao_Compra2_Novo* F_Detalhe_Solicitacao_Compra2_Novo = nullptr;

namespace {

const QColor kNavy(0, 0, 128);

QString L(const char* text) { return QString::fromUtf8(text); }

// The bold navy label beside a code that shows its name or description.
QLabel* descricao(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, kNavy);
    label->setPalette(navy);
    // A long name is cut at the window's edge rather than widening the window.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The caption of a control.
QLabel* legenda(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(L(text), parent);
    label->setObjectName(QStringLiteral("lbl_") + buddy->objectName());
    label->setBuddy(buddy);
    return label;
}

// The small button beside a code that opens its lookup; it never takes the focus, so the edit it
// serves stays the active control.
QToolButton* botaoPesquisa(const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Pesquisar (F3)"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(22, 22);
    return button;
}

ui::DbEdit* edicao(const char* name, ui::DataSource* source, const char* field, int width, QWidget* parent) {
    auto* edit = new ui::DbEdit(source, QLatin1String(field), parent);
    edit->setObjectName(QLatin1String(name));
    if (width > 0) edit->setFixedWidth(width);
    return edit;
}

ui::DbDateEdit* edicaoData(const char* name, ui::DataSource* source, const char* field, QWidget* parent) {
    auto* edit = new ui::DbDateEdit(source, QLatin1String(field), parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    return edit;
}

// A figure of the stock panel: right-aligned bold text in a single border.
QLabel* figura(const char* name, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("0.00"), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Box);
    label->setLineWidth(1);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999,99")) + 8);
    return label;
}

}  // namespace

using requisitions::detalhe::habilita;
using requisitions::detalhe::pintaFundo;
using requisitions::detalhe::textoDe;

// --- colours ------------------------------------------------------------------------------------

QColor TF_Detalhe_Solicitacao_Compra2_Novo::corJanela() {
    return QApplication::palette().color(QPalette::Base);
}

QColor TF_Detalhe_Solicitacao_Compra2_Novo::corFaceBotao() {
    return QApplication::palette().color(QPalette::Button);
}

QColor TF_Detalhe_Solicitacao_Compra2_Novo::corMenu() {
    return QApplication::palette("QMenu").color(QPalette::Window);
}

QColor TF_Detalhe_Solicitacao_Compra2_Novo::corPrata() { return QColor(0xC0, 0xC0, 0xC0); }

QColor TF_Detalhe_Solicitacao_Compra2_Novo::corDe(const QWidget* control) {
    return control->palette().color(QPalette::Active, QPalette::Base);
}

// --- construction --------------------------------------------------------------------------------

TF_Detalhe_Solicitacao_Compra2_Novo::TF_Detalhe_Solicitacao_Compra2_Novo(TF_Solicitacao_Compra2_Novo* lista)
    : TF_DetailGrid2(lista), Lista(lista) {
    setObjectName(QStringLiteral("F_Detalhe_Solicitacao_Compra2_Novo"));
    setWindowTitle(QStringLiteral("Detalhe Solicitação de Compra"));
    F_Detalhe_Solicitacao_Compra2_Novo = this;
    Relogio = [] { return QDateTime::currentDateTime(); };

    Q_Numero_Solicitacao.setSql(
        {QStringLiteral("SELECT /*PRG #1597*/ DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL NUMERO FROM DUAL")});
    Q_Pesquisa_Material.setSql(
        {QStringLiteral("SELECT /*PRG #1597*/ MATERIAL.NOME MATERIAL, MATERIAL.CODIGO_FAMILIA, "
                        "MATERIAL.CODIGO_GRUPO, MATERIAL.CODIGO_UNIDADE_MEDIDA,"),
         QStringLiteral("       FAMILIA.NOME FAMILIA, GRUPO.NOME GRUPO, GRUPO.ATIVO GRUPO_ATIVO,"),
         QStringLiteral("       UNIDADE_MEDIDA.DESCRICAO UNIDADE_MEDIDA, IDENTIFICACAO.COMPRA EFETUA_COMPRA"),
         QStringLiteral(
             "  FROM DUDEV_MAT.MATERIAL, DUDEV_MAT.FAMILIA, DUDEV_MAT.GRUPO, DUDEV_MAT.UNIDADE_MEDIDA,"),
         QStringLiteral("       DUDEV_MAT.IDENTIFICACAO"),
         QStringLiteral(" WHERE FAMILIA.CODIGO_FAMILIA = MATERIAL.CODIGO_FAMILIA"),
         QStringLiteral("   AND GRUPO.CODIGO_FAMILIA = MATERIAL.CODIGO_FAMILIA"),
         QStringLiteral("   AND GRUPO.CODIGO_GRUPO = MATERIAL.CODIGO_GRUPO"),
         QStringLiteral("   AND UNIDADE_MEDIDA.CODIGO_UNIDADE_MEDIDA = MATERIAL.CODIGO_UNIDADE_MEDIDA"),
         QStringLiteral("   AND IDENTIFICACAO.CODIGO_IDENTIFICACAO = MATERIAL.CODIGO_IDENTIFICACAO"),
         QStringLiteral("   AND MATERIAL.CODIGO_MATERIAL=:material")});
    Q_Anexos.setSql(
        {QStringLiteral("SELECT a.id_solicitacao_compra_anexos,"),
         QStringLiteral("       a.ano_solicitacao,"), QStringLiteral("       a.numero_solicitacao,"),
         QStringLiteral("       a.nome_arquivo,"),
         // The size stands for the file: its bytes are read only when it is opened, so
         // that a requisition with large files opens at once.
         QStringLiteral("       a.observacao,"), QStringLiteral("       LENGTH(a.anexo) tamanho,"),
         QStringLiteral("       a.enviar_fornecedor,"), QStringLiteral("       a.usuario,"),
         QStringLiteral("       a.data"), QStringLiteral("  FROM dudev_mat.solicitacao_compra_anexos a"),
         QStringLiteral(" WHERE a.ano_solicitacao    = :ano_solicitacao"),
         QStringLiteral("   AND a.numero_solicitacao = :numero_solicitacao")});
    preparaClassificacao();
    DS_Anexos = new ui::DataSource(&Q_Anexos, this);
    DS_Anexos->setObjectName(QStringLiteral("DS_Anexos"));

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    montaCabecalho(clientArea());
    layout->addWidget(Panel1);
    PageControl1 = new QTabWidget(clientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    montaGeral();
    montaAnexos();

    // Data-aware controls follow the list's current row.
    ui::DataSource* source = Lista->DSQ_Solicitacao_Compra;
    for (ui::DataAware* control : std::initializer_list<ui::DataAware*>{
             rgTipoSolicitacao, DBEdit1,         DBEdit8, DBEdit7,     edtDataSolicitacao,
             DBEdit13,          DBEdit2,         DBEdit4, DBEdit6,     DBEdit9,
             DBMemo1,           DBEdit5,         DBEdit3, DBEdit10,    edtPrevisaoEntrega,
             DBEdit11,          edtOrdemServico, DBMemo2, DBCheckBox1, DBEdit14,
             DBEdit12})
        control->setDataSource(source);

    DBEdit1->setOnExit([this](QWidget* sender) { DBEdit1Exit(sender); });
    DBEdit11->setOnExit([this](QWidget* sender) { DBEdit11Exit(sender); });
    edtOrdemServico->setOnExit([this](QWidget* sender) { edtOrdemServicoExit(sender); });
    DBEdit2->setOnExit([this](QWidget* sender) { DBEdit2Exit(sender); });
    DBEdit13->setOnExit([this](QWidget* sender) { DBEdit13Exit(sender); });
    DBEdit14->setOnExit([this](QWidget* sender) { DBEdit14Exit(sender); });
    DBEdit12->setOnExit([this](QWidget* sender) { DBEdit12Exit(sender); });
    for (QWidget* edit : std::initializer_list<QWidget*>{DBEdit1, DBEdit11, edtOrdemServico, DBEdit2,
                                                         DBEdit13, DBEdit14, DBEdit12})
        edit->installEventFilter(this);
    ui::connectGuarded(b_Empresa, &QToolButton::clicked, this, [this] { b_EmpresaClick(); });
    ui::connectGuarded(b_usuario, &QToolButton::clicked, this, [this] { b_usuarioClick(); });
    ui::connectGuarded(btnOrdemServico, &QToolButton::clicked, this, [this] { btnOrdemServicoClick(); });
    // A value chosen in the type group: first the type rule (which may turn it back), then the
    // layout for the type it ends with.
    ui::connectGuarded(rgTipoSolicitacao, &ui::DbRadioGroup::itemClicked, this, [this] {
        VerificaTipoAplicacao();
        rgTipoSolicitacaoClick();
    });
    ui::connectGuarded(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    ui::connectGuarded(B_Almoxarifado, &QToolButton::clicked, this, [this] { B_AlmoxarifadoClick(); });
    ui::connectGuarded(B_SolicitacoesPendentes, &QToolButton::clicked, this,
                       [this] { B_SolicitacoesPendentesClick(); });
    ui::connectGuarded(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    ui::connectGuarded(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    // Ctrl+S stays offered on an approved requisition while its save button is shut: the person is
    // told why nothing is saved instead of seeing nothing happen.
    ui::connectGuarded(Grava1, &QAction::triggered, this, [this] {
        if (aprovada_ && !B_Grava->isEnabled()) Grava();
    });

    // The designed first state: the key is the sequence's, the requester is the user's own.
    DBEdit8->setEnabled(false);
    DBEdit7->setEnabled(false);
    habilita(DBEdit11, false, corMenu());
    b_usuario->setEnabled(false);

    resize(779, 641);
}

TF_Detalhe_Solicitacao_Compra2_Novo::~TF_Detalhe_Solicitacao_Compra2_Novo() {
    // The controls go first, silenced, while this window and the list's data source they are bound
    // to are still whole; each lets go of its source as it goes.
    ui::releaseChildren(this);
    if (F_Detalhe_Solicitacao_Compra2_Novo == this) F_Detalhe_Solicitacao_Compra2_Novo = nullptr;
}

void TF_Detalhe_Solicitacao_Compra2_Novo::montaCabecalho(QWidget* area) {
    Panel1 = new QFrame(area);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    rgTipoSolicitacao = new ui::DbRadioGroup(Panel1);
    rgTipoSolicitacao->setObjectName(QStringLiteral("rgTipoSolicitacao"));
    rgTipoSolicitacao->setTitle(QStringLiteral("Tipo Solicitação"));
    rgTipoSolicitacao->setDataField(QStringLiteral("TIPO"));
    rgTipoSolicitacao->setItems({QStringLiteral("Estoque"), QStringLiteral("Aplicação Direta")},
                                {QStringLiteral("1"), QStringLiteral("2")});
    rgTipoSolicitacao->setColumns(2);
    rgTipoSolicitacao->setTabStop(false);
    grid->addWidget(rgTipoSolicitacao, 0, 0, 2, 1);

    DBEdit1 = edicao("DBEdit1", nullptr, "CODIGO_EMPRESA", 50, Panel1);
    b_Empresa = botaoPesquisa("b_Empresa", Panel1);
    Label8 = descricao("Label8", Panel1);
    auto* empresa = new QHBoxLayout;
    empresa->setSpacing(2);
    empresa->addWidget(DBEdit1);
    empresa->addWidget(b_Empresa);
    empresa->addSpacing(4);
    empresa->addWidget(Label8, 1);
    grid->addWidget(legenda("Empresa", DBEdit1, Panel1), 0, 1);
    grid->addLayout(empresa, 1, 1);

    DBEdit8 = edicao("DBEdit8", nullptr, "ANO_SOLICITACAO", 44, Panel1);
    DBEdit7 = edicao("DBEdit7", nullptr, "NUMERO_SOLICITACAO", 70, Panel1);
    auto* numero = new QHBoxLayout;
    numero->setSpacing(2);
    numero->addWidget(DBEdit8);
    numero->addWidget(DBEdit7);
    grid->addWidget(legenda("Solicitação", DBEdit8, Panel1), 0, 2);
    grid->addLayout(numero, 1, 2);

    edtDataSolicitacao = edicaoData("edtDataSolicitacao", nullptr, "DATA", Panel1);
    grid->addWidget(legenda("Data", edtDataSolicitacao, Panel1), 0, 3);
    grid->addWidget(edtDataSolicitacao, 1, 3);
    grid->setColumnStretch(1, 1);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::montaGeral() {
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Geral"));
    auto* page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(6, 6, 6, 6);
    page->setSpacing(4);

    auto* campos = new QGridLayout;
    campos->setHorizontalSpacing(6);
    campos->setVerticalSpacing(4);
    page->addLayout(campos, 1);
    int row = 0;
    // One line of the page: the caption in the first column, the controls after it.
    const auto linha = [&](const char* caption, QWidget* buddy, std::initializer_list<QWidget*> controls,
                           QWidget* stretched = nullptr) {
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        for (QWidget* control : controls) line->addWidget(control, control == stretched ? 1 : 0);
        if (!stretched) line->addStretch(1);
        campos->addWidget(legenda(caption, buddy, TabSheet1), row, 0);
        campos->addLayout(line, row, 1);
        ++row;
        return line;
    };

    DBEdit13 = edicao("DBEdit13", nullptr, "CODIGO_ALMOXARIFADO", 60, TabSheet1);
    B_Almoxarifado = botaoPesquisa("B_Almoxarifado", TabSheet1);
    lblAlmoxarifado = descricao("lblAlmoxarifado", TabSheet1);
    linha("Almoxarifado", DBEdit13, {DBEdit13, B_Almoxarifado, lblAlmoxarifado}, lblAlmoxarifado)
        ->insertSpacing(2, 4);

    DBEdit2 = edicao("DBEdit2", nullptr, "CODIGO_MATERIAL", 60, TabSheet1);
    SpeedButton6 = botaoPesquisa("SpeedButton6", TabSheet1);
    DBEdit4 = edicao("DBEdit4", nullptr, "MATERIAL", 0, TabSheet1);
    DBEdit4->setReadOnly(true);
    DBEdit4->setEnabled(false);
    linha("Material", DBEdit2, {DBEdit2, SpeedButton6, DBEdit4}, DBEdit4);

    DBEdit6 = edicao("DBEdit6", nullptr, "FAMILIA", 0, TabSheet1);
    DBEdit9 = edicao("DBEdit9", nullptr, "GRUPO", 0, TabSheet1);
    auto* lblGrupo = legenda("Grupo", DBEdit9, TabSheet1);
    for (ui::DbEdit* edit : {DBEdit6, DBEdit9}) {
        edit->setReadOnly(true);
        edit->setEnabled(false);
    }
    {
        QHBoxLayout* line = linha("Familia", DBEdit6, {DBEdit6}, DBEdit6);
        line->addSpacing(12);
        line->addWidget(lblGrupo);
        line->addWidget(DBEdit9, 1);
    }

    DBMemo1 = new ui::DbMemo(TabSheet1);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataField(QStringLiteral("OBSERVACAO"));
    DBMemo1->setMaxLength(1024);
    // The remarks take whatever height the window has to spare.
    DBMemo1->setMinimumHeight(DBMemo1->fontMetrics().lineSpacing() * 3 + 10);
    // The consumption chart shares the remarks' row, the only one with height to spare, just
    // above the stock figures it goes with.
    graficoConsumo = new requisitions::GraficoConsumo(TabSheet1);
    graficoConsumo->setFixedWidth(390);
    linha("Observação", DBMemo1, {DBMemo1, graficoConsumo}, DBMemo1)->insertSpacing(1, 4);
    campos->itemAtPosition(row - 1, 0)->setAlignment(Qt::AlignTop);
    campos->setRowStretch(row - 1, 1);

    DBEdit5 = edicao("DBEdit5", nullptr, "MARCA", 0, TabSheet1);
    DBEdit3 = edicao("DBEdit3", nullptr, "QUANTIDADE", 80, TabSheet1);
    DBEdit10 = edicao("DBEdit10", nullptr, "UNIDADE_MEDIDA", 100, TabSheet1);
    DBEdit10->setReadOnly(true);
    DBEdit10->setEnabled(false);
    edtPrevisaoEntrega = edicaoData("edtPrevisaoEntrega", nullptr, "PREVISAO_ENTREGA", TabSheet1);
    {
        QHBoxLayout* line = linha("Marca", DBEdit5, {DBEdit5}, DBEdit5);
        line->addSpacing(12);
        line->addWidget(legenda("Qtde", DBEdit3, TabSheet1));
        line->addWidget(DBEdit3);
        line->addWidget(DBEdit10);
        line->addSpacing(12);
        line->addWidget(legenda("Prev. Entrega", edtPrevisaoEntrega, TabSheet1));
        line->addWidget(edtPrevisaoEntrega);
    }

    DBEdit11 = edicao("DBEdit11", nullptr, "CODIGO_FUNCIONARIO", 60, TabSheet1);
    b_usuario = botaoPesquisa("b_usuario", TabSheet1);
    Label21 = descricao("Label21", TabSheet1);
    linha("Solicitante", DBEdit11, {DBEdit11, b_usuario, Label21}, Label21)->insertSpacing(2, 4);

    edtOrdemServico = edicao("edtOrdemServico", nullptr, "SEQUENCIAL_ORDEM_SERVICO", 60, TabSheet1);
    btnOrdemServico = botaoPesquisa("btnOrdemServico", TabSheet1);
    txtOrdemServico = descricao("txtOrdemServico", TabSheet1);
    linha("Ordem Serviço", edtOrdemServico, {edtOrdemServico, btnOrdemServico, txtOrdemServico},
          txtOrdemServico)
        ->insertSpacing(2, 4);

    DBMemo2 = new ui::DbMemo(TabSheet1);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    DBMemo2->setDataField(QStringLiteral("USO_INTERNO"));
    DBMemo2->setMaxLength(250);
    DBMemo2->setFixedHeight(DBMemo2->fontMetrics().lineSpacing() * 2 + 10);
    linha("Uso Interno", DBMemo2, {DBMemo2}, DBMemo2);
    campos->itemAtPosition(row - 1, 0)->setAlignment(Qt::AlignTop);

    DBCheckBox1 = new ui::DbCheckBox(TabSheet1);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("Prioridade Compra?"));
    DBCheckBox1->setDataField(QStringLiteral("PRIORIDADE"));
    DBCheckBox1->setValues(QStringLiteral("1"), QStringLiteral("0"));
    campos->addWidget(DBCheckBox1, row++, 1);
    campos->setColumnStretch(1, 1);

    // "Classificação Consumo": commitment (or account) and cost object.
    GroupBox1 = new QGroupBox(QStringLiteral("Classificação Consumo"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* classificacao = new QGridLayout(GroupBox1);
    classificacao->setContentsMargins(6, 4, 6, 4);
    classificacao->setHorizontalSpacing(2);
    classificacao->setVerticalSpacing(4);
    DBEdit14 = edicao("DBEdit14", nullptr, "CODIGO_EMPENHO", 80, GroupBox1);
    SpeedButton5 = botaoPesquisa("SpeedButton5", GroupBox1);
    Label18 = descricao("Label18", GroupBox1);
    Label15 = legenda("Empenho", DBEdit14, GroupBox1);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setMinimumWidth(Label15->fontMetrics().horizontalAdvance(QStringLiteral("Conta Contábil")));
    DBEdit12 = edicao("DBEdit12", nullptr, "CODIGO_OBJETO_CUSTO_ORCAMENTO", 80, GroupBox1);
    SpeedButton4 = botaoPesquisa("SpeedButton4", GroupBox1);
    Label17 = descricao("Label17", GroupBox1);
    Label14 = legenda("Objeto Custo", DBEdit12, GroupBox1);
    Label14->setObjectName(QStringLiteral("Label14"));
    classificacao->addWidget(Label15, 0, 0);
    classificacao->addWidget(DBEdit14, 0, 1);
    classificacao->addWidget(SpeedButton5, 0, 2);
    classificacao->addWidget(Label18, 0, 3);
    classificacao->addWidget(Label14, 1, 0);
    classificacao->addWidget(DBEdit12, 1, 1);
    classificacao->addWidget(SpeedButton4, 1, 2);
    classificacao->addWidget(Label17, 1, 3);
    classificacao->setColumnMinimumWidth(2, 26);
    classificacao->setColumnStretch(3, 1);
    page->addWidget(GroupBox1);

    // The stock panel: three groups of figures side by side.
    auto* estoque = new QHBoxLayout;
    estoque->setSpacing(6);
    const auto grupo = [&](const char* name) {
        auto* box = new QGroupBox(TabSheet1);
        box->setObjectName(QLatin1String(name));
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        estoque->addWidget(box, 1);
        return grid;
    };
    const auto linhaFigura = [](QGridLayout* grid, int at, const char* caption, QLabel* value) {
        auto* label = new QLabel(L(caption), value->parentWidget());
        label->setObjectName(QStringLiteral("lbl_") + value->objectName());
        grid->addWidget(label, at, 0);
        grid->addWidget(value, at, 1);
    };
    QGridLayout* gEstoque = grupo("GrupoEstoque");
    GrupoEstoque = qobject_cast<QGroupBox*>(gEstoque->parentWidget());
    stEstoqueInicial = figura("stEstoqueInicial", GrupoEstoque);
    stEstoqueMinimo = figura("stEstoqueMinimo", GrupoEstoque);
    stEstoqueMaximo = figura("stEstoqueMaximo", GrupoEstoque);
    linhaFigura(gEstoque, 0, "Atual", stEstoqueInicial);
    linhaFigura(gEstoque, 1, "Mínimo", stEstoqueMinimo);
    linhaFigura(gEstoque, 2, "Máximo", stEstoqueMaximo);

    QGridLayout* gConsumo = grupo("GrupoConsumo");
    GrupoConsumo = qobject_cast<QGroupBox*>(gConsumo->parentWidget());
    stConsumoAtual = figura("stConsumoAtual", GrupoConsumo);
    stConsumoAnterior = figura("stConsumoAnterior", GrupoConsumo);
    stConsumoTrimestral = figura("stConsumoTrimestral", GrupoConsumo);
    linhaFigura(gConsumo, 0, "Mês atual", stConsumoAtual);
    linhaFigura(gConsumo, 1, "Mês anterior", stConsumoAnterior);
    linhaFigura(gConsumo, 2, "Consumo Médio", stConsumoTrimestral);

    QGridLayout* gCompras = grupo("GroupBox2");
    GroupBox2 = qobject_cast<QGroupBox*>(gCompras->parentWidget());
    stSolicitacoesPendentes = figura("stSolicitacoesPendentes", GroupBox2);
    stOrdensPendentes = figura("stOrdensPendentes", GroupBox2);
    stPrecoUltimaCompra = figura("stPrecoUltimaCompra", GroupBox2);
    B_SolicitacoesPendentes = botaoPesquisa("B_SolicitacoesPendentes", GroupBox2);
    B_SolicitacoesPendentes->setToolTip(QStringLiteral("Solicitações Pendentes"));
    B_SolicitacoesPendentes->setVisible(false);
    linhaFigura(gCompras, 0, "Solicitações Pendentes", stSolicitacoesPendentes);
    gCompras->addWidget(B_SolicitacoesPendentes, 0, 2);
    gCompras->setColumnMinimumWidth(2, 22);
    linhaFigura(gCompras, 1, "Ordens Pendentes", stOrdensPendentes);
    linhaFigura(gCompras, 2, "Preço da última compra", stPrecoUltimaCompra);
    page->addLayout(estoque);
}

// --- the row -------------------------------------------------------------------------------------

db::Query& TF_Detalhe_Solicitacao_Compra2_Novo::solicitacao() const { return Lista->Q_Solicitacao_Compra; }

db::Field& TF_Detalhe_Solicitacao_Compra2_Novo::campo(const char* name) const {
    return solicitacao().fieldByName(QLatin1String(name));
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::editando() const {
    return solicitacao().state() == db::DataSetState::Edit;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::inserindo() const {
    return solicitacao().state() == db::DataSetState::Insert;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::editandoOuInserindo() const { return editando() || inserindo(); }

// A new requisition and a save both need the commitment (when the classification is shown) and the
// requester; the refusal puts the focus on the field to fill.
void TF_Detalhe_Solicitacao_Compra2_Novo::exigeEmpenhoESolicitante() {
    if (DBEdit14->text().isEmpty() && !GroupBox1->isHidden()) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("É necessário informar o Empenho !"), ui::Buttons::Ok);
        DBEdit12->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
    if (DBEdit11->text().isEmpty()) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Precisa digitar Solicitante !"), ui::Buttons::Ok);
        DBEdit11->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
}

void TF_Detalhe_Solicitacao_Compra2_Novo::garanteEdicao() {
    if (!editandoOuInserindo()) solicitacao().edit();
}

QDateTime TF_Detalhe_Solicitacao_Compra2_Novo::agora() const { return Relogio(); }

QString TF_Detalhe_Solicitacao_Compra2_Novo::hoje() const {
    return agora().date().toString(QStringLiteral("dd/MM/yyyy"));
}

void TF_Detalhe_Solicitacao_Compra2_Novo::novoNumero() {
    Q_Numero_Solicitacao.close();
    Q_Numero_Solicitacao.open();
    campo("NUMERO_SOLICITACAO").setValue(Q_Numero_Solicitacao.fieldByName(QStringLiteral("NUMERO")).value());
    Q_Numero_Solicitacao.close();
}

// The classification group is hidden for a stock requisition under a unified chart of accounts,
// and the window is shorter by the group's height while it is.
void TF_Detalhe_Solicitacao_Compra2_Novo::mostraClassificacao() {
    const bool oculta = plano_contas_unificado == 1 && rgTipoSolicitacao->itemIndex() == 0;
    GroupBox1->setVisible(!oculta);
    // The window's smallest size follows the group at once, so that it may shrink by the group.
    if (layout()) layout()->activate();
    resize(width(), oculta ? kAltura - GroupBox1->sizeHint().height() : kAltura);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::habilitaOrdemServico(bool on) {
    habilita(edtOrdemServico, on, on ? corJanela() : corFaceBotao());
    btnOrdemServico->setEnabled(on);
}

namespace {

// Writes what is being typed in the window's focused control into its field (without its exit
// check): a save must see the date or code the person typed and did not leave yet.
void terminaDigitacao(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window) return;
    if (auto* input = dynamic_cast<ui::InputControl*>(focused)) input->commitInput();
}

// Takes the focus away from the window's focused control as leaving it would: its input goes into
// its field and its exit check runs.
void limpaControleAtivo(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window) return;
    ui::DetachedExitHandler detached(focused);
    if (auto* input = dynamic_cast<ui::InputControl*>(focused)) input->commitInput();
    focused->clearFocus();
    detached.run();
}

}  // namespace

// --- showing and closing -------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::FormShow() {
    const QString& situacao = Lista->situacao;
    // 1. The request date is the first field.
    FirstTabField = edtDataSolicitacao;
    TF_DetailGrid2::FormShow();
    PageControl1->setCurrentWidget(TabSheet1);

    // 2. Whether the request date may be typed.
    const QVariant dataSolicitacao = ValorConfiguracao(QStringLiteral("DATA_SOLICITACAO_COMPRA"));
    const bool dataFixa =
        !db::detail::isNullValue(dataSolicitacao) && db::detail::toFloat(dataSolicitacao) == 0;
    edtDataSolicitacao->setReadOnly(dataFixa);
    pintaFundo(edtDataSolicitacao, dataFixa ? corPrata() : corJanela());

    // 3. Names and descriptions of the row's codes.
    struct Descricao {
        const char* field;
        const char* table;
        const char* column;
        const char* key;
        QLabel* label;
    };
    for (const Descricao& d :
         {Descricao{"CODIGO_EMPRESA", "DUDEV_FIS.EMPRESA", "Razao_social", "Codigo_Empresa", Label8},
          Descricao{"CODIGO_OBJETO_CUSTO_ORCAMENTO", "DUDEV_GER.OBJETO_CUSTO", "descricao",
                    "codigo_objeto_custo", Label17},
          Descricao{"CODIGO_EMPENHO", "DUDEV_GER.EMPENHO", "descricao", "codigo_empenho", Label18},
          Descricao{"CODIGO_FUNCIONARIO", "DUDEV_RH.FUNCIONARIO", "nome", "codigo_funcionario", Label21}}) {
        const db::Field& f = campo(d.field);
        if (f.asFloat() != 0)
            d.label->setText(textoDe(BuscaDescricao(QLatin1String(d.table), QLatin1String(d.column),
                                                    QLatin1String(d.key), std::nullopt, f.value())));
        else
            d.label->clear();
    }
    if (campo("SEQUENCIAL_ORDEM_SERVICO").asFloat() != 0)
        txtOrdemServico->setText(campo("DESCRICAO_ORDEM_SERVICO").asString());
    else
        txtOrdemServico->clear();

    // 4. Where the person starts; the service order waits for the type of a new requisition.
    if (editando()) {
        if (situacao == QLatin1String("N")) {
            QRadioButton* item = rgTipoSolicitacao->button(std::max(0, rgTipoSolicitacao->itemIndex()));
            if (item && item->isEnabled()) item->setFocus(Qt::OtherFocusReason);
        } else if (edtDataSolicitacao->isEnabled()) {
            edtDataSolicitacao->setFocus(Qt::OtherFocusReason);
        }
    } else {
        habilitaOrdemServico(false);
    }

    // 5. The warehouse's name.
    if (!campo("CODIGO_ALMOXARIFADO").isNull())
        lblAlmoxarifado->setText(
            textoDe(BuscaDescricao(QStringLiteral("DUDEV_MAT.V_ALMOXARIFADO"), QStringLiteral("NOME"),
                                   QStringLiteral("CODIGO_ALMOXARIFADO"), std::nullopt, DBEdit13->text())));
    else
        lblAlmoxarifado->clear();

    // 6. A new requisition: type, number from the sequence, year and date of the workstation.
    if (situacao == QLatin1String("N")) {
        campo("TIPO").setAsInteger(1);
        rgTipoSolicitacao->setEnabled(true);
        novoNumero();
        campo("ANO_SOLICITACAO").setAsInteger(hoje().mid(6, 4).toInt());
        campo("FORMA").setAsInteger(1);
        campo("DATA").setAsDateTime(agora());
    } else {
        rgTipoSolicitacao->setEnabled(false);
    }

    // 7. The stock panel.
    AtualizaEstoque();

    // 8. Material and quantity: locked once the requisition is in a purchase process.
    const bool emProcesso = editando() && campo("NUMERO_PROCESSO").asFloat() != 0;
    const auto materialQuantidade = [this](bool on) {
        habilita(DBEdit2, on, on ? corJanela() : corMenu());
        habilita(DBEdit3, on, on ? corJanela() : corMenu());
        SpeedButton6->setEnabled(on);
    };
    if (editando()) {
        materialQuantidade(!emProcesso);
    } else {
        if (solicitacao().state() != db::DataSetState::Browse) materialQuantidade(true);
        const bool prioridade = campo("PRIORIDADE").asFloat() == 1;
        if (DBCheckBox1->checkState() != (prioridade ? Qt::Checked : Qt::Unchecked))
            DBCheckBox1->setChecked(prioridade);
    }

    // 9. An approved requisition is only looked at.
    aprovada_ = editando() && campo("APROVADO").asString() == QLatin1String("S");
    if (editando()) {
        if (aprovada_) {
            HabilitaCampos(false);
        } else {
            HabilitaCampos(true);
            // Enabling every field must not give back the material of a requisition already
            // being purchased.
            if (emProcesso) materialQuantidade(false);
            VerificaPermissaoEmpenho();
        }
    }

    // 10. The company: with data replication it is chosen only for a new requisition.
    const QVariant replicacao = ValorConfiguracao(QStringLiteral("UTILIZA_REPLICACAO_DADOS"));
    const bool replica = !db::detail::isNullValue(replicacao) && db::detail::toFloat(replicacao) == 1;
    if (aprovada_) {
        habilita(DBEdit1, false, corMenu());
        b_Empresa->setEnabled(false);
    } else if (!replica) {
        habilita(DBEdit1, true, corJanela());
        b_Empresa->setEnabled(true);
    } else if (inserindo()) {
        habilita(DBEdit1, true, corJanela());
        b_Empresa->setEnabled(true);
        DBEdit1->setFocus(Qt::OtherFocusReason);
    } else {
        habilita(DBEdit1, false, corMenu());
        b_Empresa->setEnabled(false);
    }

    // 11. The chart of accounts.
    const QVariant plano = ValorConfiguracao(QStringLiteral("plano_contas_unificado"));
    plano_contas_unificado =
        db::detail::isNullValue(plano) ? 0 : static_cast<int>(db::detail::toInteger(plano));
    if (editando() && plano_contas_unificado == 1) verifica_conta_contabil(campo("CODIGO_EMPENHO").asFloat());
    // The account's rule may offer the cost-object lookup again; an approved requisition keeps it shut.
    if (aprovada_) HabilitaCampos(false);

    // 12. The classification group and the window's height.
    Label15->setText(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil")
                                                 : QStringLiteral("Empenho"));
    mostraClassificacao();

    // 13. The attachments.
    AbreAnexos();
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::FormClose() {
    // Cancel, or a Yes whose save is refused (an approved requisition, a failed check), keeps the
    // window exactly as it was: every lock stays in place.
    if (!TF_DetailGrid2::FormClose()) return false;
    FechaAnexos();
    Label17->clear();
    Label18->clear();
    Label21->clear();
    rgTipoSolicitacao->setEnabled(true);
    SpeedButton6->setEnabled(true);
    HabilitaCampos(true);
    return true;
}

void TF_Detalhe_Solicitacao_Compra2_Novo::Grava() {
    // Every road to a save ends here; the buttons alone are not the lock.
    if (aprovada_) {
        ui::interaction().message(this, ui::MessageIcon::Warning,
                                  QStringLiteral("Esta solicitação já foi aprovada e não pode ser alterada."),
                                  ui::Buttons::Ok);
        throw db::Abort();
    }
    confereGravacao();
    TF_DetailGrid2::Grava();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::confereGravacao() {
    terminaDigitacao(this);
    // The delivery date: filled, and not before the request date.
    if (campo("PREVISAO_ENTREGA").isNull()) {
        ui::interaction().message(
            this, ui::MessageIcon::Error,
            QStringLiteral("Atenção! A Previsão de Entrega deve ser preenchida. Por favor, verifique!"),
            ui::Buttons::Ok);
        throw db::Abort();
    }
    const QDate entrega = edtPrevisaoEntrega->date();
    const QDate pedido = edtDataSolicitacao->date();
    if (entrega.isValid() && pedido.isValid() && entrega < pedido) {
        ui::interaction().message(this, ui::MessageIcon::Warning,
                                  QStringLiteral("A data de solicitação (%1)\nnão pode ser maior do que a\n"
                                                 "data prevista para entrega (%2).")
                                      .arg(edtDataSolicitacao->text(), edtPrevisaoEntrega->text()),
                                  ui::Buttons::Ok);
        throw db::Abort();
    }

    // The focused edit is left, with its check.
    limpaControleAtivo(this);

    // Commitment and requester.
    exigeEmpenhoESolicitante();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::HabilitaCampos(bool on) {
    for (ui::DbEdit* edit : findChildren<ui::DbEdit*>()) {
        if (qobject_cast<ui::DbDateEdit*>(edit)) continue;
        // The key comes from the sequence and ties the attachments to the requisition: never typed.
        if (edit == DBEdit8 || edit == DBEdit7) continue;
        edit->setEnabled(on);
    }
    for (ui::DbMemo* memo : findChildren<ui::DbMemo*>()) memo->setEnabled(on);
    for (ui::DbCheckBox* box : findChildren<ui::DbCheckBox*>()) box->setEnabled(on);
    rgTipoSolicitacao->setEnabled(on);
    for (QToolButton* button : findChildren<QToolButton*>()) {
        // Qt's own buttons inside composite widgets (tab scrolling, tool bar extension) are not ours.
        if (button->objectName().isEmpty() || button->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        if (button == B_VisualizaAnexo) continue;
        button->setEnabled(on);
    }
    B_Sair->setEnabled(true);
    B_Novo->setEnabled(true);
}

// --- buttons -------------------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::B_NovoClick() {
    terminaDigitacao(this);
    if (aprovada_) {
        // An approved requisition is never written: the next one starts without saving it, and
        // what the window or the person changed in it is dropped.
        solicitacao().cancel();
    } else {
        // 1. The commitment's or the material's check, and the stock panel.
        if (!DBEdit14->text().isEmpty())
            DBEdit14Exit(DBEdit14);
        else
            DBEdit2Exit(DBEdit2);
        AtualizaEstoque();

        // 4. The delivery date as shown.
        garanteEdicao();
        const QDate entrega = edtPrevisaoEntrega->date();
        if (entrega.isValid())
            campo("PREVISAO_ENTREGA").setAsDateTime(entrega.startOfDay());
        else
            campo("PREVISAO_ENTREGA").clear();

        // 2, 3, 5. Save, with the checks of every save (commitment and requester among them). A
        // refused save leaves the requisition as it was, its locks included.
        Grava();
    }

    // Then the next requisition, shown; only now are its type and material free again.
    Lista->situacao = QStringLiteral("N");
    rgTipoSolicitacao->setEnabled(true);
    SpeedButton6->setEnabled(true);
    Novo();
    if (OnShow) OnShow();

    // 6. Everything typeable again for the new requisition.
    Label17->clear();
    Label18->clear();
    Label21->clear();
    HabilitaControles(Panel1, true);
    HabilitaControles(PageControl1, true);
    // Descriptions come from the codes; the key from the sequence.
    for (ui::DbEdit* edit : {DBEdit4, DBEdit6, DBEdit9, DBEdit10}) edit->setReadOnly(true);
    B_Grava->setEnabled(true);
    for (ui::DbEdit* edit : {DBEdit2, DBEdit3, DBEdit13, DBEdit5, edtOrdemServico})
        habilita(edit, true, corJanela());
    btnOrdemServico->setEnabled(true);
    SpeedButton6->setEnabled(true);
    habilita(DBEdit1, true, corJanela());
    b_Empresa->setEnabled(true);

    // 7. The requester's name.
    DBEdit11Exit(DBEdit11);

    // 8. The service order follows the type.
    if (rgTipoSolicitacao->isEnabled()) {
        if (rgTipoSolicitacao->itemIndex() == 1) {
            habilitaOrdemServico(true);
        } else if (rgTipoSolicitacao->itemIndex() == 0) {
            habilitaOrdemServico(false);
            if (editandoOuInserindo()) {
                campo("SEQUENCIAL_ORDEM_SERVICO").clear();
                txtOrdemServico->clear();
            }
        }
    }

    // 9. The new requisition's header.
    if (Lista->situacao == QLatin1String("N")) {
        campo("TIPO").setAsInteger(1);
        rgTipoSolicitacao->setEnabled(true);
        if (campo("NUMERO_SOLICITACAO").isNull()) novoNumero();
        campo("ANO_SOLICITACAO").setAsInteger(hoje().mid(6, 4).toInt());
        campo("FORMA").setAsInteger(1);
        campo("DATA").setAsDateTime(agora());
    }
}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_GravaClick() {
    terminaDigitacao(this);
    // 1. The commitment's or the material's check.
    if (!DBEdit14->text().isEmpty())
        DBEdit14Exit(DBEdit14);
    else
        DBEdit2Exit(DBEdit2);

    // 2-7. Save (Grava checks the dates, the commitment and the requester first) and close.
    Lista->situacao = QStringLiteral("A");
    TF_DetailGrid2::B_GravaClick();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::rgTipoSolicitacaoClick() {
    mostraClassificacao();
    if (!rgTipoSolicitacao->isEnabled()) return;
    if (rgTipoSolicitacao->itemIndex() == 1) {
        habilitaOrdemServico(true);
    } else if (rgTipoSolicitacao->itemIndex() == 0) {
        habilitaOrdemServico(false);
        if (editandoOuInserindo()) {
            campo("SEQUENCIAL_ORDEM_SERVICO").clear();
            txtOrdemServico->clear();
        }
    }
}

// --- company, requester and service order --------------------------------------------------------

bool TF_Detalhe_Solicitacao_Compra2_Novo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        ui::guard([&] {
            if (watched == DBEdit1)
                handled = DBEdit1KeyDown(key);
            else if (watched == DBEdit11)
                handled = DBEdit11KeyDown(key);
            else if (watched == edtOrdemServico)
                handled = edtOrdemServicoKeyDown(key);
            else if (watched == DBEdit2)
                handled = DBEdit2KeyDown(key);
            else if (watched == DBEdit13)
                handled = DBEdit13KeyDown(key);
            else if (watched == DBEdit14)
                handled = DBEdit14KeyDown(key);
            else if (watched == DBEdit12)
                handled = DBEdit12KeyDown(key);
        });
        if (handled) return true;
    }
    return TF_DetailGrid2::eventFilter(watched, event);
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit1KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    b_Empresa->click();
    return true;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit11KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    b_usuario->click();
    return true;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::edtOrdemServicoKeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    btnOrdemServico->click();
    return true;
}

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit1Exit(QWidget*) {
    db::Query q;
    q.setSql({QStringLiteral("select 1 from dudev_fis.empresa e"),
              QStringLiteral(" where dudev.permissao_empresa(e.codigo_empresa) = 1"),
              QStringLiteral("   and e.codigo_empresa = :p_codigo_empresa")});
    db::Param& empresa = q.paramByName(QStringLiteral("p_codigo_empresa"));
    empresa.setDataType(db::FieldType::Float);
    if (campo("CODIGO_EMPRESA").isNull())
        empresa.clear();
    else
        empresa.setAsFloat(campo("CODIGO_EMPRESA").asFloat());
    q.open();
    if (!q.isEmpty()) {
        Label8->setText(textoDe(
            BuscaDescricao(QStringLiteral("DUDEV_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                           QStringLiteral("Codigo_Empresa"), std::nullopt, campo("CODIGO_EMPRESA").value())));
        return;
    }
    ui::interaction().message(this, ui::MessageIcon::Warning,
                              QStringLiteral("Usuário não tem Permissão para esta Empresa! - Verifique!"),
                              ui::Buttons::Ok);
    Label8->clear();
    DBEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::b_EmpresaClick() {
    DBEdit1->setFocus(Qt::OtherFocusReason);
    const QVariant escolhida = pesquisaGlobal2().Open(
        QStringLiteral(
            "select /*PRG #1597*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\"\n"
            "  from dudev_fis.empresa\n"
            " where dudev.permissao_empresa(empresa.codigo_empresa) = 1"),
        1, 2, 1, lookup::pgWordSearch);
    if (db::detail::isNullValue(escolhida)) return;
    garanteEdicao();
    campo("CODIGO_EMPRESA").setAsFloat(db::detail::toFloat(escolhida));
    DBEdit1Exit(DBEdit1);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit11Exit(QWidget*) {
    if (DBEdit11->text().trimmed().isEmpty()) {
        Label21->clear();
        return;
    }
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG #1597*/ Codigo_Funcionario FROM DUDEV_RH.Funcionario"),
              QStringLiteral("WHERE Codigo_Funcionario = :funcionario")});
    q.paramByName(QStringLiteral("funcionario")).setAsInteger(db::detail::parseInteger(DBEdit11->text()));
    q.open();
    if (!q.isEmpty()) {
        Label21->setText(textoDe(BuscaDescricao(QStringLiteral("DUDEV_RH.FUNCIONARIO"),
                                                QStringLiteral("nome"), QStringLiteral("codigo_funcionario"),
                                                std::nullopt, campo("CODIGO_FUNCIONARIO").value())));
        return;
    }
    ui::interaction().message(this, ui::MessageIcon::Error, QStringLiteral("Funcionário Inexistente !"),
                              ui::Buttons::Ok);
    DBEdit11->setFocus(Qt::OtherFocusReason);
    Label21->clear();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::b_usuarioClick() {
    DBEdit11->setFocus(Qt::OtherFocusReason);
    lookup::TF_PesquisaGlobal& pesquisa = pesquisaGlobal();
    pesquisa.Query->close();
    pesquisa.Query->setSql(
        {QStringLiteral("select /*PRG #1597*/ nome \"Nome\", codigo_funcionario \"Código\" "
                        "from dudev_rh.funcionario"),
         QStringLiteral("Where nome like :wordsearch")});
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = true;
    const QVariant escolhido = pesquisa.Open();
    if (db::detail::isNullValue(escolhido)) return;
    garanteEdicao();
    campo("CODIGO_FUNCIONARIO").setValue(escolhido);
    DBEdit11Exit(DBEdit11);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::edtOrdemServicoExit(QWidget*) {
    if (edtOrdemServico->text().trimmed().isEmpty()) {
        txtOrdemServico->clear();
        return;
    }
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG #1597*/ os.descricao_ordem_servico, os.sequencial_ordem_servico"),
              QStringLiteral("  FROM dudev_man.ordem_servico os"),
              QStringLiteral(" WHERE os.data_pre_encerramento IS NULL"),
              QStringLiteral("   AND os.data_encerramento IS NULL"),
              QStringLiteral("   AND os.sequencial_ordem_servico = :sequencial_ordem_servico")});
    q.paramByName(QStringLiteral("sequencial_ordem_servico"))
        .setAsInteger(db::detail::parseInteger(edtOrdemServico->text()));
    q.open();
    if (!q.isEmpty()) {
        txtOrdemServico->setText(q.field(0).asString());
        return;
    }
    ui::interaction().message(this, ui::MessageIcon::Error,
                              QStringLiteral("Ordem de Serviço Inexistente ou Encerrada!"), ui::Buttons::Ok);
    edtOrdemServico->setFocus(Qt::OtherFocusReason);
    txtOrdemServico->clear();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::btnOrdemServicoClick() {
    edtOrdemServico->setFocus(Qt::OtherFocusReason);
    const QVariant escolhida =
        pesquisaGlobal2().Open(QStringLiteral("select /*PRG #1597*/ os.sequencial_ordem_servico \"Código\",\n"
                                              "       os.data_abertura \"Data Abertura\",\n"
                                              "       os.descricao_ordem_servico \"Descrição\"\n"
                                              "  from dudev_man.ordem_servico os\n"
                                              " where os.data_pre_encerramento is null\n"
                                              "   and os.data_encerramento is null\n"
                                              " order by os.data_abertura desc"),
                               1, 1, 1, lookup::pgWordSearch);
    if (db::detail::isNullValue(escolhida)) return;
    garanteEdicao();
    campo("SEQUENCIAL_ORDEM_SERVICO").setValue(escolhida);
    edtOrdemServicoExit(edtOrdemServico);
}

lookup::TF_PesquisaGlobal& TF_Detalhe_Solicitacao_Compra2_Novo::pesquisaGlobal() {
    // The module's shared dialog once the library has started; a window of its own otherwise.
    if (F_PesquisaGlobal) return *F_PesquisaGlobal;
    if (!pesquisaGlobal_) {
        pesquisaGlobal_ = new lookup::TF_PesquisaGlobal(this);
        pesquisaGlobal_->setObjectName(QStringLiteral("F_PesquisaGlobal"));
    }
    return *pesquisaGlobal_;
}

lookup::TF_PesquisaGlobal2& TF_Detalhe_Solicitacao_Compra2_Novo::pesquisaGlobal2() {
    if (F_PesquisaGlobal2) return *F_PesquisaGlobal2;
    if (!pesquisaGlobal2_) {
        pesquisaGlobal2_ = new lookup::TF_PesquisaGlobal2(this);
        pesquisaGlobal2_->setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    }
    return *pesquisaGlobal2_;
}
