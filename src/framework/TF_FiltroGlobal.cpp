/*
 * Lets the user build a selection criterion and an ordering for a list, then turns them into the
 * statement the list should run next. Filtro is the entry point: it reads the query's columns and
 * own parameters, fills both pages and shows the dialog, or goes straight to runOk when hidden.
 * The buttons edit criterio_, which the memo merely displays, and move columns between the two
 * ordering lists. runOk builds the statement, has the database check it through Query1 and only
 * then stores it in ResultCommand, with its values in ParametersValues. A criterion or ordering
 * handed in has to be set before Filtro is called, since Filtro takes both as its starting point.
 */
#include "framework/TF_FiltroGlobal.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <stdexcept>

#include "framework/FiltrosSalvosTextos.h"
#include "framework/TF_Global_Form.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Teardown.h"

namespace framework {

namespace textos = textos_filtros_salvos;

namespace {

// The leading blank separates the mark from the column name: NOME with the box ticked becomes the
// item "NOME desc". The direction lives in the item text alone, so anything comparing an item with
// a column has to go through orderingItemColumn first.
const QString kDesc = QStringLiteral(" desc");

// The parent owns the button, so the returned pointer is valid as long as the parent keeps it.
// `nome` is read as Latin-1, while the visible texts come in as QString and may hold accents.
QToolButton* operatorButton(QWidget* parent, const char* nome, const QString& texto, const QString& dica,
                            int largura) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolTip(dica);
    // Speed buttons: pressing one leaves the selected column where it is.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(largura, 24);
    return b;
}

// Whether a parenthesis of the criterion closes one it never opened ("A ) OU ( B"): balanced in the
// end, such a criterion gets past the database's check, yet it closes the parentheses put around
// it and leaves the caller's extra condition on its last part only.
bool fechaParentesesNaoAberto(const CriterioFiltro& criterio) {
    // Counts the parentheses open at each point. "( A ) OU ( B )" goes 1, 0, 1, 0 and passes; "A )
    // OU ( B" reaches -1 at its first parenthesis and is caught, although it ends at 0.
    int abertos = 0;
    for (const ElementoCriterio& e : criterio) {
        if (e.termo == TermoCriterio::AbreParenteses) ++abertos;
        // The decrement sits behind the && so that it happens for closing parentheses alone. One
        // left open at the end is not reported here: the count stays above zero and the database's
        // check has to refuse the statement.
        if (e.termo == TermoCriterio::FechaParenteses && --abertos < 0) return true;
    }
    return false;
}

}  // namespace

// The order matters: the frame comes first because its client area is the parent of the pages, and
// both pages must exist before the build methods put controls in them. Query1 is the dialog's own
// query, so checking a statement leaves the list's rows and current record alone.
TF_FiltroGlobal::TF_FiltroGlobal(QWidget* parent)
    : QDialog(parent), Query1(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    ui::followLanguage(this);
    setObjectName(QStringLiteral("F_FiltroGlobal"));
    const detail::ToolBarFrame frame = detail::buildToolBarFrame(this);
    setWindowTitle(QStringLiteral("Filtro"));
    // This call replaces the whole set of flags. With CustomizeWindowHint the window gets the
    // title bar parts named here and no others, so there is no minimise or maximise button on a
    // dialog of fixed size.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    Panel_ToolBar = frame.panel;
    ToolBar1 = frame.toolBar;
    B_OK = detail::addToolButton(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela =
        detail::addToolButton(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });

    auto* layout = new QVBoxLayout(frame.client);
    layout->setContentsMargins(6, 6, 6, 6);
    PageControl1 = new QTabWidget(frame.client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Critério de Seleção"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Classificação"));
    layout->addWidget(PageControl1);
    buildCriterioPage();
    buildClassificacaoPage();

    // Taller than the criterion and ordering pages alone need: the saved filters sit below the
    // criterion.
    setFixedSize(477, 458);
}

// The signal handlers capture `this` and use members such as criterio_ and filtrosSalvos_. Left to
// the base class, the controls would be deleted after those members are gone, and a signal sent
// meanwhile would reach a half-destroyed dialog.
TF_FiltroGlobal::~TF_FiltroGlobal() { ui::releaseChildren(this); }

// Builds the page from the outside in: `outer` stacks the criterion area over the saved filters,
// and `page` splits the criterion area into columns on the left and operators with the memo on the
// right. The stretch of 1 gives the criterion area the spare height.
void TF_FiltroGlobal::buildCriterioPage() {
    auto* outer = new QVBoxLayout(TabSheet1);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* page = new QHBoxLayout;
    page->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(page, 1);

    auto* left = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("Campos disponíveis"), TabSheet1);
    ListFieldWhere = new QListWidget(TabSheet1);
    ListFieldWhere->setObjectName(QStringLiteral("ListFieldWhere"));
    // The list shows the columns in alphabetical order, not in the order of the query, so a row
    // number here is no field index. The handlers therefore identify a column by its text.
    ListFieldWhere->setSortingEnabled(true);
    ListFieldWhere->setFixedWidth(140);
    label->setBuddy(ListFieldWhere);
    left->addWidget(label);
    left->addWidget(ListFieldWhere);
    page->addLayout(left);

    auto* right = new QVBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Operadores"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(3);

    // The action is moved into the connected lambda, which keeps it for the life of the
    // connection. The helper itself is a local used during this method alone.
    const auto connectButton = [this](QToolButton* b, std::function<void()> acao) {
        ui::connectGuarded(b, &QToolButton::clicked, this, [acao = std::move(acao)] { acao(); });
    };
    // The helper captures by reference because it runs only while this method does. The click
    // handler inside it outlives the method, so it takes `titulo` and `termo` by value; a
    // reference there would dangle at the first click.
    const auto comparisonButton = [&](QToolButton*& b, const char* nome, const QString& texto,
                                      const QString& dica, const QString& titulo, TermoCriterio termo) {
        b = operatorButton(GroupBox1, nome, texto, dica, 45);
        connectButton(b, [this, titulo, termo] { Expressao(titulo, termo); });
    };
    comparisonButton(SpeedButton3, "SpeedButton3", QStringLiteral("="), QStringLiteral("Igual"),
                     QStringLiteral("Valor igual a"), TermoCriterio::Igual);
    comparisonButton(SpeedButton6, "SpeedButton6", QStringLiteral("<>"), QStringLiteral("Diferente"),
                     QStringLiteral("Diferente de"), TermoCriterio::Diferente);
    comparisonButton(SpeedButton14, "SpeedButton14", QStringLiteral("<"), QStringLiteral("Menor"),
                     QStringLiteral("Menor que"), TermoCriterio::Menor);
    comparisonButton(SpeedButton16, "SpeedButton16", QStringLiteral(">"), QStringLiteral("Maior"),
                     QStringLiteral("Maior que"), TermoCriterio::Maior);
    comparisonButton(SpeedButton13, "SpeedButton13", QStringLiteral("<="), QStringLiteral("Menor ou Igual"),
                     QStringLiteral("Menor ou igual a"), TermoCriterio::MenorOuIgual);
    comparisonButton(SpeedButton15, "SpeedButton15", QStringLiteral(">="), QStringLiteral("Maior ou Igual"),
                     QStringLiteral("Maior ou igual a"), TermoCriterio::MaiorOuIgual);
    // The position in this list is the grid column, 0 to 5. The list copies the pointers, so it
    // has to come after the calls that create the buttons.
    const QList<QToolButton*> comparacoes{SpeedButton3,  SpeedButton6,  SpeedButton14,
                                          SpeedButton16, SpeedButton13, SpeedButton15};
    for (int i = 0; i < comparacoes.size(); ++i) grid->addWidget(comparacoes[i], 0, i);

    // The grid has six columns of 45 with a spacing of 3. A button over two columns needs 45 + 3 +
    // 45 = 93, which keeps these rows flush with the comparisons above; changing one of the widths
    // or the spacing means changing the others.
    SpeedButton7 = operatorButton(GroupBox1, "SpeedButton7", QStringLiteral("Iniciado por"), QString(), 93);
    SpeedButton11 = operatorButton(GroupBox1, "SpeedButton11", QStringLiteral("Contendo"), QString(), 93);
    SpeedButton10 =
        operatorButton(GroupBox1, "SpeedButton10", QStringLiteral("Finalizado por"), QString(), 93);
    // The numbers are the 1-based positions in the tables of ExpressaoLike: 1 starts with, 2
    // contains, 3 ends with.
    connectButton(SpeedButton7, [this] { ExpressaoLike(1); });
    connectButton(SpeedButton11, [this] { ExpressaoLike(2); });
    connectButton(SpeedButton10, [this] { ExpressaoLike(3); });
    grid->addWidget(SpeedButton7, 1, 0, 1, 2);
    grid->addWidget(SpeedButton11, 1, 2, 1, 2);
    grid->addWidget(SpeedButton10, 1, 4, 1, 2);

    SpeedButton12 = operatorButton(GroupBox1, "SpeedButton12", QStringLiteral("Período"), QString(), 93);
    connectButton(SpeedButton12, [this] { ExpressaoPeriodo(); });
    // Unlike the comparisons, these buttons need neither a selected column nor a typed value, so a
    // click appends the element at once.
    const auto symbolButton = [&](QToolButton*& b, const char* nome, const QString& texto,
                                  const QString& dica, TermoCriterio termo) {
        b = operatorButton(GroupBox1, nome, texto, dica, 45);
        connectButton(b, [this, termo] { AdicionaSimbolo(termo); });
    };
    symbolButton(SpeedButton9, "SpeedButton9", QStringLiteral("E"), QString(), TermoCriterio::E);
    symbolButton(SpeedButton8, "SpeedButton8", QStringLiteral("OU"), QString(), TermoCriterio::OU);
    symbolButton(SpeedButton4, "SpeedButton4", QStringLiteral("("), QStringLiteral("Abre Parênteses"),
                 TermoCriterio::AbreParenteses);
    symbolButton(SpeedButton5, "SpeedButton5", QStringLiteral(")"), QStringLiteral("Fecha Parênteses"),
                 TermoCriterio::FechaParenteses);
    grid->addWidget(SpeedButton12, 2, 0, 1, 2);
    grid->addWidget(SpeedButton9, 2, 2);
    grid->addWidget(SpeedButton8, 2, 3);
    grid->addWidget(SpeedButton4, 2, 4);
    grid->addWidget(SpeedButton5, 2, 5);
    right->addWidget(GroupBox1);

    auto* linha = new QHBoxLayout;
    auto* criterio = new QLabel(QStringLiteral("Critério"), TabSheet1);
    SpeedButton1 = operatorButton(TabSheet1, "SpeedButton1", QStringLiteral("&Limpar"), QString(), 75);
    SpeedButton2 = operatorButton(TabSheet1, "SpeedButton2", QStringLiteral("&Restaurar"), QString(), 75);
    connectButton(SpeedButton1, [this] { SpeedButton1Click(); });
    connectButton(SpeedButton2, [this] { SpeedButton2Click(); });
    linha->addWidget(criterio);
    linha->addStretch(1);
    linha->addWidget(SpeedButton1);
    linha->addWidget(SpeedButton2);
    right->addLayout(linha);

    MemoWhere = new QPlainTextEdit(TabSheet1);
    MemoWhere->setObjectName(QStringLiteral("MemoWhere"));
    // The criterion is built only through the buttons; the memo shows it.
    MemoWhere->setReadOnly(true);
    right->addWidget(MemoWhere, 1);
    page->addLayout(right, 1);
    buildFiltrosSalvos(outer);
}

// Everything here is a child of the group box, so enabling or disabling the group switches the
// list and its four buttons together. refreshSavedFilters relies on that to shut the feature off
// when the filters cannot be read.
void TF_FiltroGlobal::buildFiltrosSalvos(QBoxLayout* page) {
    GroupFiltrosSalvos = new QGroupBox(textos::grupo(), TabSheet1);
    GroupFiltrosSalvos->setObjectName(QStringLiteral("GroupFiltrosSalvos"));
    auto* linha = new QHBoxLayout(GroupFiltrosSalvos);
    linha->setContentsMargins(6, 4, 6, 6);
    ListFiltrosSalvos = new QListWidget(GroupFiltrosSalvos);
    ListFiltrosSalvos->setObjectName(QStringLiteral("ListFiltrosSalvos"));
    ListFiltrosSalvos->setFixedHeight(64);
    linha->addWidget(ListFiltrosSalvos, 1);

    auto* botoes = new QGridLayout;
    botoes->setSpacing(3);
    // Takes the member by reference, so one call creates the button, stores it and places it in a
    // grid of two by two.
    const auto botao = [&](QPushButton*& b, const char* nome, const QString& texto, int linhaGrade,
                           int coluna) {
        b = new QPushButton(texto, GroupFiltrosSalvos);
        b->setObjectName(QLatin1String(nome));
        b->setFixedWidth(95);
        // Enter in the dialog must not save or delete anything by itself.
        b->setAutoDefault(false);
        botoes->addWidget(b, linhaGrade, coluna);
    };
    botao(B_SalvarFiltro, "B_SalvarFiltro", textos::botaoSalvar(), 0, 0);
    botao(B_CarregarFiltro, "B_CarregarFiltro", textos::botaoCarregar(), 0, 1);
    botao(B_RenomearFiltro, "B_RenomearFiltro", textos::botaoRenomear(), 1, 0);
    botao(B_ExcluirFiltro, "B_ExcluirFiltro", textos::botaoExcluir(), 1, 1);
    B_SalvarFiltro->setToolTip(textos::dicaSalvar());
    B_CarregarFiltro->setToolTip(textos::dicaCarregar());
    linha->addLayout(botoes);
    page->addWidget(GroupFiltrosSalvos);

    ui::connectGuarded(B_SalvarFiltro, &QPushButton::clicked, this, [this] { B_SalvarFiltroClick(); });
    ui::connectGuarded(B_CarregarFiltro, &QPushButton::clicked, this, [this] { B_CarregarFiltroClick(); });
    ui::connectGuarded(B_RenomearFiltro, &QPushButton::clicked, this, [this] { B_RenomearFiltroClick(); });
    ui::connectGuarded(B_ExcluirFiltro, &QPushButton::clicked, this, [this] { B_ExcluirFiltroClick(); });
    // The first click of a double click has already selected the item, so the button's handler,
    // which reads the selection, finds the right filter.
    ui::connectGuarded(ListFiltrosSalvos, &QListWidget::itemDoubleClicked, this,
                       [this] { B_CarregarFiltroClick(); });
    // Usable only once Filtro knows the list and has read its saved filters.
    GroupFiltrosSalvos->setEnabled(false);
}

// A column is on one side at a time: the buttons and double clicks move it between the available
// list and the chosen one, and orderingItemsChosen reads the result from the chosen list.
void TF_FiltroGlobal::buildClassificacaoPage() {
    auto* page = new QHBoxLayout(TabSheet2);
    page->setContentsMargins(6, 6, 6, 6);

    auto* left = new QVBoxLayout;
    auto* disponiveis = new QLabel(QStringLiteral("Campos disponíveis"), TabSheet2);
    ListFieldOrder = new QListWidget(TabSheet2);
    ListFieldOrder->setObjectName(QStringLiteral("ListFieldOrder"));
    ListFieldOrder->setSortingEnabled(true);
    disponiveis->setBuddy(ListFieldOrder);
    left->addWidget(disponiveis);
    left->addWidget(ListFieldOrder);
    page->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    B_adiciona = new QPushButton(QStringLiteral("&Adiciona >>"), TabSheet2);
    B_adiciona->setObjectName(QStringLiteral("B_adiciona"));
    B_Remove = new QPushButton(QStringLiteral("<< &Remove"), TabSheet2);
    B_Remove->setObjectName(QStringLiteral("B_Remove"));
    ckDesc = new QCheckBox(QStringLiteral("Decrescente"), TabSheet2);
    ckDesc->setObjectName(QStringLiteral("ckDesc"));
    for (QPushButton* b : {B_adiciona, B_Remove}) {
        b->setFixedWidth(100);
        // Neither moves a column on Enter: a key meant for one list must not move the selection of
        // the other.
        b->setAutoDefault(false);
    }
    middle->addStretch(1);
    middle->addWidget(B_adiciona);
    middle->addWidget(B_Remove);
    middle->addSpacing(8);
    middle->addWidget(ckDesc);
    middle->addStretch(1);
    page->addLayout(middle);

    auto* right = new QVBoxLayout;
    auto* classificar = new QLabel(QStringLiteral("Classificar por"), TabSheet2);
    ListFieldOrderSelect = new QListWidget(TabSheet2);
    // Sorting stays off in this list, unlike the available one: the position of an item is its
    // rank in the ordering, so the first item is the first ordering column.
    ListFieldOrderSelect->setObjectName(QStringLiteral("ListFieldOrderSelect"));
    classificar->setBuddy(ListFieldOrderSelect);
    right->addWidget(classificar);
    right->addWidget(ListFieldOrderSelect);
    page->addLayout(right, 1);

    ui::connectGuarded(B_adiciona, &QPushButton::clicked, this, [this] { B_adicionaClick(); });
    ui::connectGuarded(B_Remove, &QPushButton::clicked, this, [this] { B_RemoveClick(); });
    ui::connectGuarded(ListFieldOrder, &QListWidget::itemDoubleClicked, this, [this] { B_adicionaClick(); });
    ui::connectGuarded(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this,
                       [this] { B_RemoveClick(); });
}

void TF_FiltroGlobal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and must not move the dialog. The flag keeps a later showing of the same dialog where the
    // user left it.
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        detail::centreOnScreen(this);
    }
}

// ---------------------------------------------------------------------------------------------
// What the caller hands in and reads back

void TF_FiltroGlobal::setCriterion(const CriterioFiltro& criterio) {
    // Replaces the working criterion. Filtro copies it to StrWhere as the one "Restaurar" goes
    // back to, so a call made after Filtro has started changes what is shown but not what is
    // restored.
    criterio_ = criterio;
    refreshMemo();
}

QString TF_FiltroGlobal::ordering() const { return orderingText(orderingItemsChosen()); }

// Fills the chosen side only and checks nothing, because the columns of the list are not known
// yet. Filtro later drops the items that name no column and fills the available side.
void TF_FiltroGlobal::setOrdering(const QString& ordenacao) {
    ListFieldOrderSelect->clear();
    ListFieldOrderSelect->addItems(orderingItems(ordenacao));
}

// Returns the statement to run and leaves its values in ParametersValues; the list's query is read
// here, not changed or run. After Cancel the query's current statement comes back, so a caller can
// tell by comparison that nothing new was asked for. The hidden mode throws db::Abort when the
// check fails.
QString TF_FiltroGlobal::Filtro(db::Query& MainTable, bool Oculto) {
    MTable = &MainTable;
    // The base is what each new filter is put around. It is taken from the query only when the
    // caller has set none, because the current statement may already contain a filter, and it is
    // then kept for later calls on this dialog.
    if (SQL_MAINTABLE.isEmpty()) SQL_MAINTABLE = MainTable.sqlText();

    // The main query's own parameters go on with their values. Only those of the base statement:
    // the current statement may still carry the parameters of an earlier criterion.
    const QStringList nomesBase = parameterNames(SQL_MAINTABLE);
    parametrosPrincipais_.clear();
    for (int i = 0; i < MainTable.params().count(); ++i) {
        // Names are compared without regard to case. If the base statement uses :EMPRESA and the
        // current one also carries a parameter of an earlier criterion, EMPRESA alone is copied,
        // with its value and type.
        const db::Param& p = MainTable.params()[i];
        if (nomesBase.contains(p.name(), Qt::CaseInsensitive))
            parametrosPrincipais_.push_back({p.value(), p.name(), p.dataType()});
    }
    // Starts with the base parameters alone; runOk adds those of the criterion. ParametersCount
    // has to be set again wherever the list changes, since it is a separate copy of the size.
    ParametersValues = parametrosPrincipais_;
    ParametersCount = static_cast<int>(ParametersValues.size());

    // A list whose last statement failed to open is closed and has no columns: they are read from
    // the base statement instead, without rows, so the user can still mend the filter here.
    const db::Query* origem = &MainTable;
    if (MainTable.fieldCount() == 0) {
        try {
            // The line break before the closing parenthesis matters when the base statement ends
            // in a "--" comment: without it the comment would swallow the parenthesis and the
            // condition after it.
            Query1->setSql(
                (QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral("\n) X where 1 = 0"))
                    .split(QLatin1Char('\n')));
            for (const ParametroFiltro& p : parametrosPrincipais_)
                if (db::Param* param = Query1->params().findParam(p.nome)) assignParameter(*param, p);
            Query1->open();
            // Switched only after a successful open. If the open throws, `origem` still points at
            // the query without columns, and the loop below leaves both the column list and the
            // type table empty.
            origem = Query1.get();
        } catch (const std::exception&) {
            // No columns to offer; the check on OK tells the user what the database refuses.
            Query1->close();
        }
    }
    // The names are kept in a member because setOrderingItems and the loading of saved filters
    // need them later. The types are stored under the upper-case name, which is how columnType
    // looks them up.
    QStringList& colunas = colunas_;
    colunas.clear();
    tiposColunas_.clear();
    for (int i = 0; i < origem->fieldCount(); ++i) {
        const db::Field& f = origem->field(i);
        colunas << f.fieldName();
        tiposColunas_.insert(f.fieldName().toUpper(), f.dataType());
    }
    // Closed only now because `origem` may be Query1, and its fields had to be copied first. From
    // here on runOk uses the same query to check statements.
    Query1->close();
    ListFieldWhere->clear();
    ListFieldWhere->addItems(colunas);

    // An ordering handed in keeps only the columns the list has; those go to the chosen side only.
    QStringList escolhidas;
    // Runs from the end so that removing a row does not shift the ones still to be visited.
    // takeItem hands the item over, hence the delete. With columns A and B and the items "B desc"
    // and "C", C is dropped, B stays chosen and only A is offered below. When no columns are
    // known, all items are kept.
    for (int i = ListFieldOrderSelect->count() - 1; i >= 0; --i) {
        const QString nome = orderingItemColumn(ListFieldOrderSelect->item(i)->text());
        if (!colunas.isEmpty() && !colunas.contains(nome, Qt::CaseInsensitive))
            delete ListFieldOrderSelect->takeItem(i);
        else
            escolhidas << nome;
    }
    ListFieldOrder->clear();
    for (const QString& c : colunas)
        if (!escolhidas.contains(c, Qt::CaseInsensitive)) ListFieldOrder->addItem(c);

    // The snapshot "Restaurar" returns to: the criterion as it stood when the dialog was called,
    // before any button changed it.
    StrWhere = criterio_;
    refreshMemo();

    // No window is shown in this mode. runOk has already told the user what is wrong, so the
    // exception only has to stop the caller from going on with an old statement.
    if (Oculto) {
        if (!runOk()) throw db::Abort();
        return ResultCommand;
    }
    PageControl1->setCurrentIndex(0);
    // Saved filters belong to a list name and a database, so those of an earlier call are let go.
    // With no list name the pointer stays null, which B_SalvarFiltroClick and selectedSavedFilter
    // test before using it.
    filtrosSalvos_.reset();
    if (!NomeLista.isEmpty()) {
        filtrosSalvos_ = std::make_unique<FiltrosSalvos>(NomeLista, Query1->databaseName());
        refreshSavedFilters();
    }
    // B_OKClick accepts only after runOk has succeeded, so ResultCommand and ParametersValues
    // belong together at this point.
    if (ui::interaction().showModal(*this) == QDialog::Accepted) return ResultCommand;
    // No new statement: only the query's own parameters go with the one it has, not the values of
    // a criterion whose check failed before the user gave up.
    ParametersValues = parametrosPrincipais_;
    ParametersCount = static_cast<int>(ParametersValues.size());
    return MTable->sqlText();
}

// ---------------------------------------------------------------------------------------------
// Criterion buttons

std::optional<QString> TF_FiltroGlobal::selectedColumn() const {
    // Looks at the selection and not at the current item, since an item can be current without
    // being selected. The text is returned as a copy, so the caller does not depend on the item
    // staying in the list.
    const QList<QListWidgetItem*> selecionados = ListFieldWhere->selectedItems();
    if (selecionados.isEmpty()) return std::nullopt;
    return selecionados.first()->text();
}

// Cancel and an empty answer both come back as an empty text, so a caller cannot tell them apart.
// Expressao and ExpressaoLike add no term in either case.
QString TF_FiltroGlobal::askValue(const QString& titulo) {
    return ui::interaction().inputText(this, titulo, QString(), QString()).value_or(QString());
}

// The type a typed value is converted to. A column missing from the table counts as text.
db::FieldType TF_FiltroGlobal::columnType(const QString& coluna) const {
    const db::FieldType t = tiposColunas_.value(coluna.toUpper(), db::FieldType::String);
    // The whole "or" is the condition of the choice: Unknown and Blob give String, and any other
    // type is returned unchanged.
    return t == db::FieldType::Unknown || t == db::FieldType::Blob ? db::FieldType::String : t;
}

// On failure the user has already seen the message and `valor` is untouched, so callers simply
// return. On success it holds the value converted to the type columnType gives.
bool TF_FiltroGlobal::convertValue(const QString& coluna, const QString& texto, QVariant& valor) {
    const std::optional<QVariant> convertido = convertTypedValue(columnType(coluna), texto);
    if (!convertido) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Data Inválida!\nEstilo válido : DD/MM/AAAA"),
                                  ui::Buttons::Ok);
        return false;
    }
    valor = *convertido;
    return true;
}

// Adds at the end, so the order of the clicks is the order of the criterion. Nothing is checked
// here: an unfinished criterion such as a lone "(" is normal while the user is building, and runOk
// judges the whole on OK.
void TF_FiltroGlobal::append(const ElementoCriterio& elemento) {
    criterio_.push_back(elemento);
    refreshMemo();
}

// Rebuilds the whole text from the elements. The memo holds no state of its own, so any change to
// criterio_ must be followed by this call or the user sees a criterion other than the one that
// will run.
void TF_FiltroGlobal::refreshMemo() { MemoWhere->setPlainText(readableCriterion(criterio_)); }

void TF_FiltroGlobal::Expressao(const QString& titulo, TermoCriterio operador) {
    // A connector or parenthesis here is a programming error, not a user's: it would be stored
    // with a column and a value that it has no use for.
    if (!isComparison(operador)) throw std::logic_error("Expressao takes a comparison");
    const QString texto = askValue(titulo);
    // Read after the question has been answered, so a missing column is reported even when the
    // user cancelled or typed nothing.
    const std::optional<QString> coluna = selectedColumn();
    if (!coluna) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Selecione um campo disponível!"), ui::Buttons::Ok);
        return;
    }
    if (texto.isEmpty()) return;
    QVariant valor;
    if (!convertValue(*coluna, texto, valor)) return;
    // A comparison has one value, so the last member stays null. ExpressaoPeriodo is the one that
    // fills both.
    append({operador, *coluna, columnType(*coluna), valor, QVariant()});
}

void TF_FiltroGlobal::ExpressaoLike(int opcao) {
    // The two tables run in parallel and are indexed by opcao - 1: option 2 gives Contendo with
    // the title "Contendo". A new kind needs an entry in both, a wider range check and a button.
    static const TermoCriterio termos[] = {TermoCriterio::IniciadoPor, TermoCriterio::Contendo,
                                           TermoCriterio::FinalizadoPor};
    static const QString titulos[] = {QStringLiteral("Iniciado por"), QStringLiteral("Contendo"),
                                      QStringLiteral("Finalizado por")};
    if (opcao < 1 || opcao > 3) throw std::out_of_range("pattern kind " + std::to_string(opcao));
    const std::optional<QString> coluna = selectedColumn();
    if (!coluna) throw std::runtime_error("Nenhum campo foi selecionado !");
    // The text is not converted, and the element is typed String whatever the column holds,
    // because a pattern is matched as text.
    const QString texto = askValue(titulos[opcao - 1]);
    if (texto.isEmpty()) return;
    // Blanks alone still make a term: with nothing left between the wildcards it matches every
    // row that has a value in the column. The criterion keeps the trimmed text; the wildcards go
    // around it when the statement is built.
    append({termos[opcao - 1], *coluna, db::FieldType::String, texto.trimmed(), QVariant()});
}

void TF_FiltroGlobal::ExpressaoPeriodo() {
    const std::optional<QString> coluna = selectedColumn();
    if (!coluna) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Selecione um campo disponível!"), ui::Buttons::Ok);
        return;
    }
    QVariant inicio, fim;
    // The first answer is converted before the second is asked for, so a refused start value ends
    // the method at once. The element is appended only when both are good, so the criterion never
    // gets half a period from here.
    if (!convertValue(*coluna, askValue(QStringLiteral("Valor Inicial")), inicio)) return;
    if (!convertValue(*coluna, askValue(QStringLiteral("Valor Final")), fim)) return;
    append({TermoCriterio::Periodo, *coluna, columnType(*coluna), inicio, fim});
}

// These elements carry no column and no value; the String type merely fills the member. The
// default branch keeps out comparisons, which would otherwise enter the criterion without the
// column they need.
void TF_FiltroGlobal::AdicionaSimbolo(TermoCriterio simbolo) {
    switch (simbolo) {
        case TermoCriterio::E:
        case TermoCriterio::OU:
        case TermoCriterio::AbreParenteses:
        case TermoCriterio::FechaParenteses:
            append({simbolo, QString(), db::FieldType::String, QVariant(), QVariant()});
            return;
        default:
            throw std::logic_error("AdicionaSimbolo takes a connector or a parenthesis");
    }
}

// Clears the working criterion only. StrWhere keeps its copy, so "Restaurar" can still undo this.
void TF_FiltroGlobal::SpeedButton1Click() {
    criterio_.clear();
    refreshMemo();
}

void TF_FiltroGlobal::SpeedButton2Click() {
    criterio_ = StrWhere;
    refreshMemo();
}

// ---------------------------------------------------------------------------------------------
// Ordering page

QStringList TF_FiltroGlobal::orderingItemsChosen() const {
    // The items are returned in display order with their descending mark, so the same list serves
    // both the ordering text and a saved filter.
    QStringList itens;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) itens << ListFieldOrderSelect->item(i)->text();
    return itens;
}

// Replaces the chosen items and works out the available side again, which setOrdering leaves to
// Filtro. It needs the columns Filtro has read: with A, B and C known, the item "B desc" leaves A
// and C available.
void TF_FiltroGlobal::setOrderingItems(const QStringList& itens) {
    ListFieldOrderSelect->clear();
    ListFieldOrderSelect->addItems(itens);
    QStringList escolhidas;
    for (const QString& item : itens) escolhidas << orderingItemColumn(item);
    ListFieldOrder->clear();
    for (const QString& c : std::as_const(colunas_))
        if (!escolhidas.contains(c, Qt::CaseInsensitive)) ListFieldOrder->addItem(c);
}

void TF_FiltroGlobal::B_adicionaClick() {
    const QList<QListWidgetItem*> selecionados = ListFieldOrder->selectedItems();
    if (selecionados.isEmpty()) return;
    // The first selected item is used. Its text has to be copied to the other list before the item
    // is deleted, and takeItem only detaches it from the list, so the delete is what frees it.
    QListWidgetItem* item = selecionados.first();
    ListFieldOrderSelect->addItem(item->text() + (ckDesc->isChecked() ? kDesc : QString()));
    delete ListFieldOrder->takeItem(ListFieldOrder->row(item));
}

void TF_FiltroGlobal::B_RemoveClick() {
    const QList<QListWidgetItem*> selecionados = ListFieldOrderSelect->selectedItems();
    if (selecionados.isEmpty()) return;
    QListWidgetItem* item = selecionados.first();
    // The column goes back under its bare name, so its direction is forgotten: adding it again
    // takes the direction from the check box as it is then.
    ListFieldOrder->addItem(orderingItemColumn(item->text()));
    delete ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item));
}

// ---------------------------------------------------------------------------------------------
// Saved filters

void TF_FiltroGlobal::refreshSavedFilters(const QString& selecionar) {
    // Cleared before the read, so a failure leaves an empty list and not names that may be out of
    // date. filtrosSalvos_ must be set before this is called.
    ListFiltrosSalvos->clear();
    QStringList nomes;
    try {
        nomes = filtrosSalvos_->nomes();
    } catch (const std::exception& erro) {
        // The filter itself works without them (a database without their table, for one): the
        // group stays disabled and says why.
        GroupFiltrosSalvos->setEnabled(false);
        GroupFiltrosSalvos->setToolTip(textos::indisponiveis(QString::fromUtf8(erro.what())));
        return;
    }
    // Undoes what an earlier failure left behind, both the disabled state and the explanation in
    // the tool tip.
    GroupFiltrosSalvos->setEnabled(true);
    GroupFiltrosSalvos->setToolTip(QString());
    ListFiltrosSalvos->addItems(nomes);
    for (int i = 0; i < ListFiltrosSalvos->count(); ++i)
        if (ListFiltrosSalvos->item(i)->text() == selecionar) ListFiltrosSalvos->setCurrentRow(i);
}

std::optional<QString> TF_FiltroGlobal::selectedSavedFilter() {
    // A returned name also means that filtrosSalvos_ is not null. Loading, renaming and deleting
    // use that pointer with no test of their own, so both conditions must stay in this method.
    const QList<QListWidgetItem*> selecionados = ListFiltrosSalvos->selectedItems();
    if (!filtrosSalvos_ || selecionados.isEmpty()) {
        ui::interaction().message(this, ui::MessageIcon::Warning, textos::selecioneFiltro(), ui::Buttons::Ok);
        return std::nullopt;
    }
    return selecionados.first()->text();
}

// Returns nothing both when the user cancels and when the name is refused; in the second case the
// reason has been shown, and the question is not repeated.
std::optional<QString> TF_FiltroGlobal::askFilterName(const QString& titulo, const QString& pergunta,
                                                      const QString& inicial) {
    const std::optional<QString> digitado = ui::interaction().inputText(this, titulo, pergunta, inicial);
    if (!digitado) return std::nullopt;
    // Trimmed before the check, so a name of blanks alone is judged as an empty one and the stored
    // name has no blanks around it.
    const QString nome = digitado->trimmed();
    const QString erro = savedFilterNameError(nome);
    if (!erro.isEmpty()) {
        ui::interaction().message(this, ui::MessageIcon::Warning, erro, ui::Buttons::Ok);
        return std::nullopt;
    }
    return nome;
}

void TF_FiltroGlobal::B_SalvarFiltroClick() {
    if (!filtrosSalvos_) return;
    const QStringList ordem = orderingItemsChosen();
    // Either part is enough: an ordering without a criterion can be saved, and so can a criterion
    // without an ordering. The criterion is stored as it stands, without the database check that
    // OK makes.
    if (criterio_.empty() && ordem.isEmpty()) {
        ui::interaction().message(this, ui::MessageIcon::Warning, textos::nadaParaSalvar(), ui::Buttons::Ok);
        return;
    }
    const QList<QListWidgetItem*> selecionados = ListFiltrosSalvos->selectedItems();
    // The selected filter's name is offered as the answer, so saving over it takes one
    // confirmation and no typing.
    const std::optional<QString> nome =
        askFilterName(textos::tituloSalvar(), textos::perguntaNome(),
                      selecionados.isEmpty() ? QString() : selecionados.first()->text());
    if (!nome) return;
    // Yields the name as it is stored, which the question then shows. Any answer but Yes leaves
    // the stored filter as it was.
    if (const std::optional<QString> existente = filtrosSalvos_->nomeGravado(*nome)) {
        if (ui::interaction().message(this, ui::MessageIcon::Question, textos::confirmaSubstituir(*existente),
                                      ui::Buttons::YesNoDefaultNo) != ui::Answer::Yes)
            return;
    }
    filtrosSalvos_->grava(*nome, serializeSavedFilter(criterio_, ordem));
    refreshSavedFilters(*nome);
}

void TF_FiltroGlobal::B_CarregarFiltroClick() {
    const std::optional<QString> nome = selectedSavedFilter();
    if (!nome) return;
    // Read at the moment of loading, not when the list was filled, so a filter deleted in between
    // is noticed; the list is then read again to drop its name.
    const std::optional<QString> texto = filtrosSalvos_->criterio(*nome);
    if (!texto) {
        ui::interaction().message(this, ui::MessageIcon::Error, textos::filtroNaoExiste(*nome),
                                  ui::Buttons::Ok);
        refreshSavedFilters();
        return;
    }
    // Parsed against the columns of this list before anything is replaced: a filter that cannot be
    // used leaves the criterion and ordering on screen as they were.
    const LeituraFiltroSalvo lido = parseSavedFilter(*nome, *texto, colunas_);
    if (!lido.filtro) {
        ui::interaction().message(this, ui::MessageIcon::Error, lido.erro, ui::Buttons::Ok);
        return;
    }
    // StrWhere is not touched, so "Restaurar" still goes back to the criterion the dialog was
    // called with, not to the loaded one.
    criterio_ = lido.filtro->criterio;
    refreshMemo();
    setOrderingItems(lido.filtro->ordenacao);
}

void TF_FiltroGlobal::B_RenomearFiltroClick() {
    const std::optional<QString> antigo = selectedSavedFilter();
    if (!antigo) return;
    const std::optional<QString> novo =
        askFilterName(textos::tituloRenomear(), textos::perguntaNovoNome(), *antigo);
    // An unchanged name ends here without touching the database.
    if (!novo || *novo == *antigo) return;
    // A change of letter case alone keeps the filter's own key, so it is no clash.
    if (savedFilterNameKey(*novo) != savedFilterNameKey(*antigo)) {
        if (const std::optional<QString> existente = filtrosSalvos_->nomeGravado(*novo)) {
            ui::interaction().message(this, ui::MessageIcon::Warning, textos::nomeEmUso(*existente),
                                      ui::Buttons::Ok);
            return;
        }
    }
    // False means the old name was no longer there to rename, so the list on screen is out of date
    // and is read again.
    if (!filtrosSalvos_->renomeia(*antigo, *novo)) {
        ui::interaction().message(this, ui::MessageIcon::Error, textos::filtroNaoExiste(*antigo),
                                  ui::Buttons::Ok);
        refreshSavedFilters();
        return;
    }
    refreshSavedFilters(*novo);
}

void TF_FiltroGlobal::B_ExcluirFiltroClick() {
    const std::optional<QString> nome = selectedSavedFilter();
    if (!nome) return;
    // No is the default button, so a careless Enter keeps the filter.
    if (ui::interaction().message(this, ui::MessageIcon::Question, textos::confirmaExcluir(*nome),
                                  ui::Buttons::YesNoDefaultNo) != ui::Answer::Yes)
        return;
    filtrosSalvos_->exclui(*nome);
    refreshSavedFilters();
}

// ---------------------------------------------------------------------------------------------
// OK

bool TF_FiltroGlobal::runOk() {
    if (fechaParentesesNaoAberto(criterio_)) {
        ui::interaction().message(
            this, ui::MessageIcon::Error,
            QStringLiteral("Erro no filtro!\nVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\n"),
            ui::Buttons::Ok);
        return false;
    }
    // The prefix is worked out from the base statement's own parameter names so that the
    // criterion's do not collide with them. Both sets end up in one list and are assigned by name,
    // where a clash would put one value in the other's place.
    const FilterCondition criterio =
        buildCondition(criterio_, freeParameterPrefix(parameterNames(SQL_MAINTABLE)));
    const QString condicao = combineConditions(criterio.text, CONDICAO_EXTRA);
    const QString ordem = ordering();

    // Starts again from the base parameters on every attempt. With one base parameter and two from
    // the criterion the list holds 3, and after a refused statement and a second OK it holds 3
    // again, not 5.
    ParametersValues = parametrosPrincipais_;
    ParametersValues.insert(ParametersValues.end(), criterio.parameters.begin(), criterio.parameters.end());
    ParametersCount = static_cast<int>(ParametersValues.size());

    try {
        // Built from the same base, condition and ordering as the final statement below, differing
        // only in the last argument, so what the database accepts here is what the list will run.
        Query1->setSql(filteredStatement(SQL_MAINTABLE, condicao, ordem, true).split(QLatin1Char('\n')));
        for (const ParametroFiltro& p : ParametersValues)
            if (db::Param* param = Query1->params().findParam(p.nome)) assignParameter(*param, p);
        // With "1 = 0" the database parses and checks the whole statement and returns no row.
        Query1->open();
        Query1->close();
    } catch (const std::exception& erro) {
        // Closed before the message so that Query1 is ready for the next attempt. ParametersValues
        // already holds the refused criterion's values at this point, which is why Filtro resets
        // it when the user gives up.
        Query1->close();
        ui::interaction().message(
            this, ui::MessageIcon::Error,
            QStringLiteral("Erro no filtro!\nVerifique se o CRITÉRIO DE SELEÇÃO não possui "
                           "erros.\n") +
                QString::fromUtf8(erro.what()),
            ui::Buttons::Ok);
        return false;
    }
    // Reached only after the check passed, so a failed attempt never replaces an earlier good
    // statement.
    ResultCommand = filteredStatement(SQL_MAINTABLE, condicao, ordem, false);
    return true;
}

// When the check fails the dialog stays open with the criterion as it was, so the user can mend it
// and try again.
void TF_FiltroGlobal::B_OKClick() {
    if (runOk()) accept();
}

// Rejecting makes Filtro hand back the query's current statement; the edits made in the dialog
// reach no statement.
void TF_FiltroGlobal::B_CancelaClick() { reject(); }

}  // namespace framework
