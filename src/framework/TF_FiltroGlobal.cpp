#include "framework/TF_FiltroGlobal.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>

#include "framework/TF_Global_Form.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/LikePattern.h"
#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Teardown.h"

namespace framework {

namespace {

const QString kDesc = QStringLiteral(" desc");
const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

bool ehComparacao(TermoCriterio t) {
    switch (t) {
        case TermoCriterio::Igual:
        case TermoCriterio::Diferente:
        case TermoCriterio::Menor:
        case TermoCriterio::Maior:
        case TermoCriterio::MenorOuIgual:
        case TermoCriterio::MaiorOuIgual:
            return true;
        default:
            return false;
    }
}

// The operator of a comparison as the statement writes it. These few texts are the only
// operators that ever reach a statement.
QString operadorSql(TermoCriterio t) {
    switch (t) {
        case TermoCriterio::Igual:
            return QStringLiteral("=");
        case TermoCriterio::Diferente:
            return QStringLiteral("<>");
        case TermoCriterio::Menor:
            return QStringLiteral("<");
        case TermoCriterio::Maior:
            return QStringLiteral(">");
        case TermoCriterio::MenorOuIgual:
            return QStringLiteral("<=");
        case TermoCriterio::MaiorOuIgual:
            return QStringLiteral(">=");
        default:
            throw std::logic_error("not a comparison");
    }
}

bool ehNulo(const QVariant& v) { return db::detail::isNullValue(v); }

QString valorLegivel(const QVariant& v) {
    if (ehNulo(v)) return QStringLiteral("nulo");
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::LongLong:
            return QString::number(v.toLongLong());
        default:
            return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
}

// The text a pattern was typed as, without the '%' the pattern kind put around it.
QString textoDoPadrao(const ElementoCriterio& e) {
    return QLatin1Char('\'') + e.valor.toString() + QLatin1Char('\'');
}

// The bound value of a pattern term: the typed text, matched literally, with the wildcards its
// kind puts around it.
QString padraoDoTermo(const ElementoCriterio& e) {
    const QString literal = db::escapeLike(e.valor.toString());
    switch (e.termo) {
        case TermoCriterio::IniciadoPor:
            return literal + QLatin1Char('%');
        case TermoCriterio::FinalizadoPor:
            return QLatin1Char('%') + literal;
        default:
            return QLatin1Char('%') + literal + QLatin1Char('%');
    }
}

// The condition text of a criterion and the parameters its values take, named prefix + 1, 2, ...
struct Condicao {
    QString texto;
    std::vector<ParametroFiltro> parametros;
};

Condicao montaCondicao(const CriterioFiltro& criterio, const QString& prefixo) {
    Condicao c;
    const auto parametro = [&](const QVariant& valor, db::FieldType tipo) {
        const QString nome = prefixo + QString::number(c.parametros.size() + 1);
        c.parametros.push_back({valor, nome, tipo});
        return QLatin1Char(':') + nome;
    };
    for (const ElementoCriterio& e : criterio) {
        switch (e.termo) {
            case TermoCriterio::IniciadoPor:
            case TermoCriterio::Contendo:
            case TermoCriterio::FinalizadoPor:
                // Patterns are always compared as text, whatever the column holds.
                c.texto += QLatin1Char(' ') + filtro::identificador(e.coluna) + QStringLiteral(" like ") +
                           parametro(padraoDoTermo(e), db::FieldType::String) +
                           QStringLiteral(" ESCAPE '\\'");
                break;
            case TermoCriterio::Periodo: {
                const QString inicio = parametro(e.valor, e.tipo);
                const QString fim = parametro(e.valorFinal, e.tipo);
                c.texto += QLatin1Char(' ') + filtro::identificador(e.coluna) + QStringLiteral(" BETWEEN ") +
                           inicio + QStringLiteral(" AND ") + fim;
                break;
            }
            case TermoCriterio::E:
                c.texto += QStringLiteral(" AND ");
                break;
            case TermoCriterio::OU:
                c.texto += QStringLiteral(" OR ");
                break;
            case TermoCriterio::AbreParenteses:
                c.texto += QStringLiteral(" ( ");
                break;
            case TermoCriterio::FechaParenteses:
                c.texto += QStringLiteral(" ) ");
                break;
            default:
                c.texto += QLatin1Char(' ') + filtro::identificador(e.coluna) + QLatin1Char(' ') +
                           operadorSql(e.termo) + QLatin1Char(' ') + parametro(e.valor, e.tipo);
                break;
        }
    }
    return c;
}

// The parameter names a statement uses, as the datasets see them.
QStringList nomesParametros(const QString& sql) {
    db::Query q;
    q.setSql(sql.split(QLatin1Char('\n')));
    QStringList nomes;
    for (int i = 0; i < q.params().count(); ++i) nomes << q.params()[i].name();
    return nomes;
}

// A prefix no parameter of the base statement starts with, so the criterion's parameters can
// never take the place of one of the list's own.
QString prefixoLivre(const QStringList& nomesBase) {
    QString prefixo = QStringLiteral("FILTRO_");
    const auto ocupado = [&] {
        for (const QString& n : nomesBase)
            if (n.startsWith(prefixo, Qt::CaseInsensitive)) return true;
        return false;
    };
    while (ocupado()) prefixo.prepend(QLatin1Char('X'));
    return prefixo;
}

QString nomeDoItem(const QString& item) { return item.endsWith(kDesc) ? item.chopped(kDesc.size()) : item; }

QToolButton* botaoOperador(QWidget* parent, const char* nome, const QString& texto, const QString& dica,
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

}  // namespace

namespace filtro {

QString identificador(const QString& coluna) {
    QString q = coluna;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList itensOrdenacao(const QString& texto) {
    QStringList itens;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && texto[i].isSpace()) ++i;
        if (i >= n) break;
        QString item;
        if (texto[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (texto[i] == QLatin1Char('"')) {
                    if (i + 1 < n && texto[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += texto[i++];
            }
            QString resto;
            while (i < n && texto[i] != QLatin1Char(',')) resto += texto[i++];
            if (resto.trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) item += kDesc;
        } else {
            QString resto;
            while (i < n && texto[i] != QLatin1Char(',')) resto += texto[i++];
            item = resto.trimmed();
            if (item.endsWith(kDesc, Qt::CaseInsensitive))
                item = item.chopped(kDesc.size()).trimmed() + kDesc;
        }
        if (i < n) ++i;  // the comma
        if (!nomeDoItem(item).isEmpty()) itens << item;
    }
    return itens;
}

QString textoOrdenacao(const QStringList& itens) {
    // Upper-case plain names are written as they are, like the list's own statements write them;
    // anything else is quoted, so no column name can change the statement around it.
    static const QRegularExpression simples(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    QStringList partes;
    for (const QString& item : itens) {
        const bool desc = item.endsWith(kDesc);
        const QString nome = nomeDoItem(item);
        const bool aspas = item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) ||
                           item.contains(QLatin1Char('"')) || !simples.match(nome).hasMatch();
        partes << (aspas ? identificador(nome) + (desc ? kDesc : QString()) : nome);
    }
    return partes.join(QLatin1Char(','));
}

QString textoLegivel(const CriterioFiltro& criterio) {
    QStringList partes;
    for (const ElementoCriterio& e : criterio) {
        switch (e.termo) {
            case TermoCriterio::IniciadoPor:
                partes << e.coluna + QStringLiteral(" iniciado por ") + textoDoPadrao(e);
                break;
            case TermoCriterio::Contendo:
                partes << e.coluna + QStringLiteral(" contendo ") + textoDoPadrao(e);
                break;
            case TermoCriterio::FinalizadoPor:
                partes << e.coluna + QStringLiteral(" finalizado por ") + textoDoPadrao(e);
                break;
            case TermoCriterio::Periodo:
                partes << e.coluna + QStringLiteral(" entre ") + valorLegivel(e.valor) +
                              QStringLiteral(" e ") + valorLegivel(e.valorFinal);
                break;
            case TermoCriterio::E:
                partes << QStringLiteral("E");
                break;
            case TermoCriterio::OU:
                partes << QStringLiteral("OU");
                break;
            case TermoCriterio::AbreParenteses:
                partes << QStringLiteral("(");
                break;
            case TermoCriterio::FechaParenteses:
                partes << QStringLiteral(")");
                break;
            default:
                partes << e.coluna + QLatin1Char(' ') + operadorSql(e.termo) + QLatin1Char(' ') +
                              valorLegivel(e.valor);
                break;
        }
    }
    return partes.join(QLatin1Char(' '));
}

}  // namespace filtro

TF_FiltroGlobal::TF_FiltroGlobal(QWidget* parent)
    : QDialog(parent), Query1(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    setObjectName(QStringLiteral("F_FiltroGlobal"));
    const detail::ToolBarFrame frame = detail::buildToolBarFrame(this);
    setWindowTitle(QStringLiteral("Filtro"));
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

    setFixedSize(477, 348);
}

TF_FiltroGlobal::~TF_FiltroGlobal() { ui::releaseChildren(this); }

void TF_FiltroGlobal::buildCriterioPage() {
    auto* page = new QHBoxLayout(TabSheet1);
    page->setContentsMargins(6, 6, 6, 6);

    auto* left = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("Campos disponíveis"), TabSheet1);
    ListFieldWhere = new QListWidget(TabSheet1);
    ListFieldWhere->setObjectName(QStringLiteral("ListFieldWhere"));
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

    const auto connecta = [this](QToolButton* b, std::function<void()> acao) {
        ui::connectGuarded(b, &QToolButton::clicked, this, [acao = std::move(acao)] { acao(); });
    };
    const auto comparacao = [&](QToolButton*& b, const char* nome, const QString& texto, const QString& dica,
                                const QString& titulo, TermoCriterio termo) {
        b = botaoOperador(GroupBox1, nome, texto, dica, 45);
        connecta(b, [this, titulo, termo] { Expressao(titulo, termo); });
    };
    comparacao(SpeedButton3, "SpeedButton3", QStringLiteral("="), QStringLiteral("Igual"),
               QStringLiteral("Valor igual a"), TermoCriterio::Igual);
    comparacao(SpeedButton6, "SpeedButton6", QStringLiteral("<>"), QStringLiteral("Diferente"),
               QStringLiteral("Diferente de"), TermoCriterio::Diferente);
    comparacao(SpeedButton14, "SpeedButton14", QStringLiteral("<"), QStringLiteral("Menor"),
               QStringLiteral("Menor que"), TermoCriterio::Menor);
    comparacao(SpeedButton16, "SpeedButton16", QStringLiteral(">"), QStringLiteral("Maior"),
               QStringLiteral("Maior que"), TermoCriterio::Maior);
    comparacao(SpeedButton13, "SpeedButton13", QStringLiteral("<="), QStringLiteral("Menor ou Igual"),
               QStringLiteral("Menor ou igual a"), TermoCriterio::MenorOuIgual);
    comparacao(SpeedButton15, "SpeedButton15", QStringLiteral(">="), QStringLiteral("Maior ou Igual"),
               QStringLiteral("Maior ou igual a"), TermoCriterio::MaiorOuIgual);
    const QList<QToolButton*> comparacoes{SpeedButton3,  SpeedButton6,  SpeedButton14,
                                          SpeedButton16, SpeedButton13, SpeedButton15};
    for (int i = 0; i < comparacoes.size(); ++i) grid->addWidget(comparacoes[i], 0, i);

    SpeedButton7 = botaoOperador(GroupBox1, "SpeedButton7", QStringLiteral("Iniciado por"), QString(), 93);
    SpeedButton11 = botaoOperador(GroupBox1, "SpeedButton11", QStringLiteral("Contendo"), QString(), 93);
    SpeedButton10 =
        botaoOperador(GroupBox1, "SpeedButton10", QStringLiteral("Finalizado por"), QString(), 93);
    connecta(SpeedButton7, [this] { ExpressaoLike(1); });
    connecta(SpeedButton11, [this] { ExpressaoLike(2); });
    connecta(SpeedButton10, [this] { ExpressaoLike(3); });
    grid->addWidget(SpeedButton7, 1, 0, 1, 2);
    grid->addWidget(SpeedButton11, 1, 2, 1, 2);
    grid->addWidget(SpeedButton10, 1, 4, 1, 2);

    SpeedButton12 = botaoOperador(GroupBox1, "SpeedButton12", QStringLiteral("Período"), QString(), 93);
    connecta(SpeedButton12, [this] { ExpressaoPeriodo(); });
    const auto simbolo = [&](QToolButton*& b, const char* nome, const QString& texto, const QString& dica,
                             TermoCriterio termo) {
        b = botaoOperador(GroupBox1, nome, texto, dica, 45);
        connecta(b, [this, termo] { AdicionaSimbolo(termo); });
    };
    simbolo(SpeedButton9, "SpeedButton9", QStringLiteral("E"), QString(), TermoCriterio::E);
    simbolo(SpeedButton8, "SpeedButton8", QStringLiteral("OU"), QString(), TermoCriterio::OU);
    simbolo(SpeedButton4, "SpeedButton4", QStringLiteral("("), QStringLiteral("Abre Parênteses"),
            TermoCriterio::AbreParenteses);
    simbolo(SpeedButton5, "SpeedButton5", QStringLiteral(")"), QStringLiteral("Fecha Parênteses"),
            TermoCriterio::FechaParenteses);
    grid->addWidget(SpeedButton12, 2, 0, 1, 2);
    grid->addWidget(SpeedButton9, 2, 2);
    grid->addWidget(SpeedButton8, 2, 3);
    grid->addWidget(SpeedButton4, 2, 4);
    grid->addWidget(SpeedButton5, 2, 5);
    right->addWidget(GroupBox1);

    auto* linha = new QHBoxLayout;
    auto* criterio = new QLabel(QStringLiteral("Critério"), TabSheet1);
    SpeedButton1 = botaoOperador(TabSheet1, "SpeedButton1", QStringLiteral("&Limpar"), QString(), 75);
    SpeedButton2 = botaoOperador(TabSheet1, "SpeedButton2", QStringLiteral("&Restaurar"), QString(), 75);
    connecta(SpeedButton1, [this] { SpeedButton1Click(); });
    connecta(SpeedButton2, [this] { SpeedButton2Click(); });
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
}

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
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        detail::centreOnScreen(this);
    }
}

// ---------------------------------------------------------------------------------------------
// What the caller hands in and reads back

void TF_FiltroGlobal::setCriterio(const CriterioFiltro& criterio) {
    criterio_ = criterio;
    atualizaMemo();
}

QString TF_FiltroGlobal::ordenacao() const {
    QStringList itens;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) itens << ListFieldOrderSelect->item(i)->text();
    return filtro::textoOrdenacao(itens);
}

void TF_FiltroGlobal::setOrdenacao(const QString& ordenacao) {
    ListFieldOrderSelect->clear();
    ListFieldOrderSelect->addItems(filtro::itensOrdenacao(ordenacao));
}

QString TF_FiltroGlobal::Filtro(db::Query& MainTable, bool Oculto) {
    MTable = &MainTable;
    if (SQL_MAINTABLE.isEmpty()) SQL_MAINTABLE = MainTable.sqlText();

    // The main query's own parameters go on with their values. Only those of the base statement:
    // the current statement may still carry the parameters of an earlier criterion.
    const QStringList nomesBase = nomesParametros(SQL_MAINTABLE);
    parametrosPrincipais_.clear();
    for (int i = 0; i < MainTable.params().count(); ++i) {
        const db::Param& p = MainTable.params()[i];
        if (nomesBase.contains(p.name(), Qt::CaseInsensitive))
            parametrosPrincipais_.push_back({p.value(), p.name(), p.dataType()});
    }
    ParametersValues = parametrosPrincipais_;
    ParametersCount = static_cast<int>(ParametersValues.size());

    // A list whose last statement failed to open is closed and has no columns: they are read from
    // the base statement instead, without rows, so the user can still mend the filter here.
    const db::Query* origem = &MainTable;
    if (MainTable.fieldCount() == 0) {
        try {
            Query1->setSql(
                (QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral("\n) X where 1 = 0"))
                    .split(QLatin1Char('\n')));
            for (const ParametroFiltro& p : parametrosPrincipais_)
                if (db::Param* param = Query1->params().findParam(p.nome)) atribuiParametro(*param, p);
            Query1->open();
            origem = Query1.get();
        } catch (const std::exception&) {
            // No columns to offer; the check on OK tells the user what the database refuses.
            Query1->close();
        }
    }
    QStringList colunas;
    tiposColunas_.clear();
    for (int i = 0; i < origem->fieldCount(); ++i) {
        const db::Field& f = origem->field(i);
        colunas << f.fieldName();
        tiposColunas_.insert(f.fieldName().toUpper(), f.dataType());
    }
    Query1->close();
    ListFieldWhere->clear();
    ListFieldWhere->addItems(colunas);

    // An ordering handed in keeps only the columns the list has; those go to the chosen side only.
    QStringList escolhidas;
    for (int i = ListFieldOrderSelect->count() - 1; i >= 0; --i) {
        const QString nome = nomeDoItem(ListFieldOrderSelect->item(i)->text());
        if (!colunas.isEmpty() && !colunas.contains(nome, Qt::CaseInsensitive))
            delete ListFieldOrderSelect->takeItem(i);
        else
            escolhidas << nome;
    }
    ListFieldOrder->clear();
    for (const QString& c : colunas)
        if (!escolhidas.contains(c, Qt::CaseInsensitive)) ListFieldOrder->addItem(c);

    StrWhere = criterio_;
    atualizaMemo();

    if (Oculto) {
        if (!executaOk()) throw db::Abort();
        return ResultCommand;
    }
    PageControl1->setCurrentIndex(0);
    if (ui::interaction().showModal(*this) == QDialog::Accepted) return ResultCommand;
    // No new statement: only the query's own parameters go with the one it has, not the values of
    // a criterion whose check failed before the user gave up.
    ParametersValues = parametrosPrincipais_;
    ParametersCount = static_cast<int>(ParametersValues.size());
    return MTable->sqlText();
}

// ---------------------------------------------------------------------------------------------
// Criterion buttons

std::optional<QString> TF_FiltroGlobal::campoSelecionado() const {
    const QList<QListWidgetItem*> selecionados = ListFieldWhere->selectedItems();
    if (selecionados.isEmpty()) return std::nullopt;
    return selecionados.first()->text();
}

QString TF_FiltroGlobal::pedeValor(const QString& titulo) {
    return ui::interaction().inputText(this, titulo, QString(), QString()).value_or(QString());
}

db::FieldType TF_FiltroGlobal::tipoDaColuna(const QString& coluna) const {
    const db::FieldType t = tiposColunas_.value(coluna.toUpper(), db::FieldType::String);
    return t == db::FieldType::Unknown || t == db::FieldType::Blob ? db::FieldType::String : t;
}

bool TF_FiltroGlobal::converteValor(const QString& coluna, const QString& texto, QVariant& valor) {
    switch (tipoDaColuna(coluna)) {
        case db::FieldType::DateTime: {
            const QDate dia = QDate::fromString(texto.trimmed(), QStringLiteral("d/M/yyyy"));
            if (!dia.isValid()) {
                ui::interaction().message(this, ui::MessageIcon::Error,
                                          QStringLiteral("Data Inválida!\nEstilo válido : DD/MM/AAAA"),
                                          ui::Buttons::Ok);
                return false;
            }
            valor = QDateTime(dia, QTime(0, 0));
            return true;
        }
        case db::FieldType::Integer:
        case db::FieldType::Float:
            // Only a value left empty stands for null; blanks are no number, and the check on OK
            // says so.
            if (texto.isEmpty()) {
                valor = QVariant();
                return true;
            }
            try {
                valor = db::detail::parseFloat(texto);
            } catch (const db::ConversionError&) {
                // Kept as typed: the check on OK reads it as a number and refuses it there, with
                // the database's own words.
                valor = texto;
            }
            return true;
        default:
            valor = texto.isEmpty() ? QVariant() : QVariant(texto);
            return true;
    }
}

void TF_FiltroGlobal::adiciona(const ElementoCriterio& elemento) {
    criterio_.push_back(elemento);
    atualizaMemo();
}

void TF_FiltroGlobal::atualizaMemo() { MemoWhere->setPlainText(filtro::textoLegivel(criterio_)); }

void TF_FiltroGlobal::Expressao(const QString& titulo, TermoCriterio operador) {
    if (!ehComparacao(operador)) throw std::logic_error("Expressao takes a comparison");
    const QString texto = pedeValor(titulo);
    const std::optional<QString> coluna = campoSelecionado();
    if (!coluna) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Selecione um campo disponível!"), ui::Buttons::Ok);
        return;
    }
    if (texto.isEmpty()) return;
    QVariant valor;
    if (!converteValor(*coluna, texto, valor)) return;
    adiciona({operador, *coluna, tipoDaColuna(*coluna), valor, QVariant()});
}

void TF_FiltroGlobal::ExpressaoLike(int opcao) {
    static const TermoCriterio termos[] = {TermoCriterio::IniciadoPor, TermoCriterio::Contendo,
                                           TermoCriterio::FinalizadoPor};
    static const QString titulos[] = {QStringLiteral("Iniciado por"), QStringLiteral("Contendo"),
                                      QStringLiteral("Finalizado por")};
    if (opcao < 1 || opcao > 3) throw std::out_of_range("pattern kind " + std::to_string(opcao));
    const std::optional<QString> coluna = campoSelecionado();
    if (!coluna) throw std::runtime_error("Nenhum campo foi selecionado !");
    const QString texto = pedeValor(titulos[opcao - 1]);
    if (texto.isEmpty()) return;
    // Blanks alone still make a term: with nothing left between the wildcards it matches every
    // row that has a value in the column. The criterion keeps the trimmed text; the wildcards go
    // around it when the statement is built.
    adiciona({termos[opcao - 1], *coluna, db::FieldType::String, texto.trimmed(), QVariant()});
}

void TF_FiltroGlobal::ExpressaoPeriodo() {
    const std::optional<QString> coluna = campoSelecionado();
    if (!coluna) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Selecione um campo disponível!"), ui::Buttons::Ok);
        return;
    }
    QVariant inicio, fim;
    if (!converteValor(*coluna, pedeValor(QStringLiteral("Valor Inicial")), inicio)) return;
    if (!converteValor(*coluna, pedeValor(QStringLiteral("Valor Final")), fim)) return;
    adiciona({TermoCriterio::Periodo, *coluna, tipoDaColuna(*coluna), inicio, fim});
}

void TF_FiltroGlobal::AdicionaSimbolo(TermoCriterio simbolo) {
    switch (simbolo) {
        case TermoCriterio::E:
        case TermoCriterio::OU:
        case TermoCriterio::AbreParenteses:
        case TermoCriterio::FechaParenteses:
            adiciona({simbolo, QString(), db::FieldType::String, QVariant(), QVariant()});
            return;
        default:
            throw std::logic_error("AdicionaSimbolo takes a connector or a parenthesis");
    }
}

void TF_FiltroGlobal::SpeedButton1Click() {
    criterio_.clear();
    atualizaMemo();
}

void TF_FiltroGlobal::SpeedButton2Click() {
    criterio_ = StrWhere;
    atualizaMemo();
}

// ---------------------------------------------------------------------------------------------
// Ordering page

void TF_FiltroGlobal::B_adicionaClick() {
    const QList<QListWidgetItem*> selecionados = ListFieldOrder->selectedItems();
    if (selecionados.isEmpty()) return;
    QListWidgetItem* item = selecionados.first();
    ListFieldOrderSelect->addItem(item->text() + (ckDesc->isChecked() ? kDesc : QString()));
    delete ListFieldOrder->takeItem(ListFieldOrder->row(item));
}

void TF_FiltroGlobal::B_RemoveClick() {
    const QList<QListWidgetItem*> selecionados = ListFieldOrderSelect->selectedItems();
    if (selecionados.isEmpty()) return;
    QListWidgetItem* item = selecionados.first();
    ListFieldOrder->addItem(nomeDoItem(item->text()));
    delete ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item));
}

// ---------------------------------------------------------------------------------------------
// OK

bool TF_FiltroGlobal::executaOk() {
    const Condicao criterio = montaCondicao(criterio_, prefixoLivre(nomesParametros(SQL_MAINTABLE)));
    const QString textoCriterio = criterio.texto.trimmed();
    const QString extra = CONDICAO_EXTRA.trimmed();
    QString condicao;
    if (!textoCriterio.isEmpty() && !extra.isEmpty())
        condicao = QLatin1Char('(') + textoCriterio + QStringLiteral(") AND (") + extra + QLatin1Char(')');
    else if (!textoCriterio.isEmpty())
        condicao = QLatin1Char('(') + textoCriterio + QLatin1Char(')');
    else if (!extra.isEmpty())
        condicao = QLatin1Char('(') + extra + QLatin1Char(')');
    const QString ordem = ordenacao();

    // ") X" and what follows start new lines: a base statement that ends in a line comment must
    // not swallow them.
    const auto monta = [&](bool verificacao) {
        QString sql = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral("\n) X");
        if (!condicao.isEmpty())
            sql += QStringLiteral("\n where ") + condicao +
                   (verificacao ? QStringLiteral(" and 1 = 0") : QString());
        else if (verificacao)
            sql += QStringLiteral("\n where 1 = 0");
        if (!ordem.isEmpty())
            sql += QLatin1Char('\n') + kOrderByMarker + QStringLiteral(" order by ") + ordem;
        return sql;
    };

    ParametersValues = parametrosPrincipais_;
    ParametersValues.insert(ParametersValues.end(), criterio.parametros.begin(), criterio.parametros.end());
    ParametersCount = static_cast<int>(ParametersValues.size());

    try {
        Query1->setSql(monta(true).split(QLatin1Char('\n')));
        for (const ParametroFiltro& p : ParametersValues)
            if (db::Param* param = Query1->params().findParam(p.nome)) atribuiParametro(*param, p);
        // With "1 = 0" the database parses and checks the whole statement and returns no row.
        Query1->open();
        Query1->close();
    } catch (const std::exception& erro) {
        Query1->close();
        ui::interaction().message(
            this, ui::MessageIcon::Error,
            QStringLiteral("Erro no filtro!\nVerifique se o CRITÉRIO DE SELEÇÃO não possui "
                           "erros.\n") +
                QString::fromUtf8(erro.what()),
            ui::Buttons::Ok);
        return false;
    }
    ResultCommand = monta(false);
    return true;
}

void TF_FiltroGlobal::B_OKClick() {
    if (executaOk()) accept();
}

void TF_FiltroGlobal::B_CancelaClick() { reject(); }

}  // namespace framework
