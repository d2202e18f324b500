/*
 * Lists purchase requisitions coloured by their stage and, when the configuration turns write-offs
 * on, writes them off or cancels write-offs by number. The free functions hold the rules apart
 * from the window: row colour, reading the typed numbers, building the statements and explaining
 * which numbers were left alone. FormShow reads the configuration first, because it decides which
 * of two list statements runs and which controls appear. Opening, filtering and sorting go through
 * rodaLista, which can be cancelled and then puts the former list back. Creating, altering and
 * deleting are handed to Detalhe, which works on the same query.
 */
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "frame/RotinasBanco.h"
#include "framework/TF_Global_Form.h"
#include "platform/db/Connection.h"
#include "platform/db/Conversions.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"
#include "requisitions/AuditoriaBaixa.h"
#include "requisitions/LongQueryWatch.h"
#include "requisitions/RequisitionStatements.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Historico_Baixas.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo_Legenda.h"

// The destructor sets this back to null only if it points to the window being destroyed, so
// closing one window does not drop the pointer to another.
TF_Solicitacao_Compra2_Novo* F_Solicitacao_Compra2_Novo = nullptr;

namespace requisitions {

namespace {

// Null and empty text count alike as empty. A zero does not: it has the text "0".
bool vazio(const QVariant& v) { return db::detail::isNullValue(v) || db::detail::toText(v).isEmpty(); }

// Reads an empty value as zero, so the colour rules can compare process and order numbers without
// a null check of their own.
double numero(const QVariant& v) { return vazio(v) ? 0.0 : db::detail::toFloat(v); }

// Oracle refuses an IN list of more than a thousand expressions.
constexpr int kInListMax = 1000;

}  // namespace

// The first rule that matches wins, so the order of the tests is part of the result. With
// write-off out of use, APROVADO "S" and no process gives green; the same row with process 12 and
// no order gives blue, and with process 12 and order 5 black. An invalid colour means that no rule
// gives the row a colour of its own.
QColor CorDaLinha(const LinhaSolicitacao& linha) {
    if (linha.selecionadaComFoco) return QColor(Qt::white);
    // Written off outranks the approval stages, but only while write-off is in use; otherwise a
    // stored date is ignored and the row keeps the colour of its stage.
    if (linha.baixaEmUso && !vazio(linha.dataBaixa)) return QColor(128, 128, 128);
    const QString aprovado = db::detail::toText(linha.aprovado);
    const bool semProcesso = numero(linha.numeroProcesso) == 0;
    if (aprovado == QLatin1String("N")) return QColor(255, 0, 0);
    // An approval date is enough even when the flag is not "S": "P" with a date and no process is
    // green. "N" was settled above, so a refused row stays red even if it has a date.
    if ((aprovado == QLatin1String("S") || !vazio(linha.dataAprovacao)) && semProcesso)
        return QColor(0, 128, 0);
    if (aprovado == QLatin1String("P") && vazio(linha.dataAprovacao)) return QColor(128, 0, 128);
    if (semProcesso) return {};
    // Here the row has a process number. A missing, zero or negative order number means that the
    // purchase is still running; a positive one means that it was ordered.
    return numero(linha.ordemCompra) <= 0 ? QColor(0, 0, 255) : QColor(0, 0, 0);
}

// Reads the typed list as a whole or not at all: the first bad item sets erro, empties numeros and
// ends the reading. "12, 15" gives 12 and 15, while "12,,15" is refused for its 2nd item. An empty
// text splits into one empty item and is refused too. Repeated numbers are kept as typed.
ListaSolicitacoes LeListaSolicitacoes(const QString& texto) {
    // A sign is let through on purpose of the messages: "-3" is then told apart as no requisition
    // number instead of no whole number. Being static, the pattern is built once.
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
    const QString dica =
        QStringLiteral(" Informe apenas números inteiros de solicitação separados por vírgula.");
    ListaSolicitacoes lista;
    const QStringList itens = texto.split(QLatin1Char(','));
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const QString item = itens[i].trimmed();
        if (item.isEmpty()) {
            lista.erro =
                QStringLiteral("Solicitação inválida na lista: o %1º item está vazio.").arg(i + 1) + dica;
        } else if (!inteiro.match(item).hasMatch()) {
            lista.erro =
                QStringLiteral("Solicitação inválida na lista: \"%1\" não é um número inteiro.").arg(item) +
                dica;
        } else {
            bool ok = false;
            // The pattern has already let through nothing but digits and a sign, so a conversion
            // that fails here means a value too large for 64 bits.
            const qint64 n = item.toLongLong(&ok);
            if (ok && n > 0) {
                lista.numeros.push_back(n);
                // Skips the common error exit below, which is reached only once erro has been set.
                continue;
            }
            // Requisitions are numbered from one: zero or a negative number names none of them.
            lista.erro =
                ok ? QStringLiteral("Solicitação inválida na lista: \"%1\" não é um número de solicitação.")
                             .arg(item) +
                         dica
                   : QStringLiteral("Solicitação inválida na lista: \"%1\" é um número grande demais.")
                             .arg(item) +
                         dica;
        }
        lista.numeros.clear();
        return lista;
    }
    return lista;
}

namespace {

// The requisitions that carry one of `count` numbers (:N0 ...), in IN lists Oracle accepts.
QString numerosListados(int count) {
    // An empty IN list is not valid SQL, so no numbers become a condition that no row meets.
    if (count == 0) return QStringLiteral("1 = 0");
    QStringList partes;
    // Cuts the parameters into blocks of kInListMax. For 2500 numbers the lists hold :N0 to :N999,
    // :N1000 to :N1999 and :N2000 to :N2499, joined by OR.
    for (int start = 0; start < count; start += kInListMax) {
        QStringList names;
        for (int i = start; i < std::min(count, start + kInListMax); ++i)
            names << QStringLiteral(":N%1").arg(i);
        partes << QStringLiteral("NUMERO_SOLICITACAO IN (") + names.join(QStringLiteral(", ")) +
                      QLatin1Char(')');
    }
    // The outer parentheses are needed because AND binds tighter than OR: without them the
    // conditions that callers append would restrict only the last block.
    return QLatin1Char('(') + partes.join(QStringLiteral("\n        OR ")) + QLatin1Char(')');
}

}  // namespace

// Whoever runs a statement with this condition must bind N0 up to N(count - 1), one for each
// number.
QStringList BaixaCondicao(bool baixar, int count) {
    // Only requisitions of the companies the user may see (the rule of the company box), and only
    // those the action applies to: a write-off never re-stamps an earlier one's who and when.
    return {QStringLiteral(" WHERE ") + numerosListados(count),
            QStringLiteral("   AND DUDEV.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1"),
            baixar ? QStringLiteral("   AND DATA_BAIXA IS NULL")
                   : QStringLiteral("   AND DATA_BAIXA IS NOT NULL")};
}

// Date and user come from Oracle's SYSDATE and USER, so they are those of the database and its
// session, not of the workstation. Cancelling clears the two together, which makes the row
// eligible for a new write-off.
QStringList BaixaStatement(bool baixar, int count) {
    QStringList lines{QStringLiteral("UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA"),
                      baixar ? QStringLiteral("   SET DATA_BAIXA = SYSDATE, USUARIO_BAIXA = USER")
                             : QStringLiteral("   SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL")};
    return lines + BaixaCondicao(baixar, count);
}

// Leaves out the company and state conditions of BaixaCondicao and returns them as columns
// instead, so that NaoAlteradas can also explain the rows that the update passes over.
QStringList SituacaoBaixaStatement(int count) {
    return {QStringLiteral("SELECT /*PRG# 2073*/ NUMERO_SOLICITACAO,"),
            QStringLiteral("       DUDEV.PERMISSAO_EMPRESA(CODIGO_EMPRESA) PERMITIDA, DATA_BAIXA"),
            QStringLiteral("  FROM DUDEV_MAT.SOLICITACAO_COMPRA"),
            QStringLiteral(" WHERE ") + numerosListados(count)};
}

// Tells which typed numbers the action does not touch, and why. One number may come back on
// several rows, so it is reported only if none of them could be changed. When writing off, number
// 15 with one open and one written-off row, both permitted, is not reported; number 16 with just a
// written-off row is reported as JaNoEstado.
std::vector<NaoAlterada> NaoAlteradas(bool baixar, const std::vector<qint64>& numeros,
                                      const std::vector<EstadoSolicitacao>& encontradas) {
    struct Visto {
        bool existe = false, permitida = false, alvo = false;
    };
    // Gathers the rows by number: a flag set by one row stays set whatever the other rows of that
    // number say.
    std::map<qint64, Visto> vistos;
    for (const EstadoSolicitacao& e : encontradas) {
        Visto& v = vistos[e.numero];
        v.existe = true;
        // A row of a company the user may not see proves that the number exists and nothing more;
        // its state must not count.
        if (!e.permitida) continue;
        v.permitida = true;
        // A write-off aims at rows not yet written off, a cancellation at those already written
        // off, so the row is a target when its state differs from the one wanted.
        if (e.baixada != baixar) v.alvo = true;
    }
    std::vector<NaoAlterada> fora;
    std::set<qint64> ditos;
    for (const qint64 n : numeros) {
        // A number typed twice is reported once, at its first place in the typed order.
        if (!ditos.insert(n).second) continue;
        const Visto v = vistos.count(n) ? vistos.at(n) : Visto{};
        if (v.alvo) continue;
        // The reasons are tested from the most basic on: a number that was not found has no
        // permission flag either, and would otherwise be blamed on the company.
        fora.push_back({n, !v.existe      ? MotivoNaoAlterada::Inexistente
                           : !v.permitida ? MotivoNaoAlterada::OutraEmpresa
                                          : MotivoNaoAlterada::JaNoEstado});
    }
    return fora;
}

// Builds one line for each reason that has numbers, under a common heading, and returns an empty
// text when nothing was left out; baixa relies on that to show no message. With 25 unknown numbers
// the line names the first 20 and ends with "e mais 5".
QString MensagemNaoAlteradas(bool baixar, const std::vector<NaoAlterada>& fora) {
    if (fora.empty()) return {};
    // A long typed list names a few numbers of each reason and counts the rest.
    // The message is built from its pieces, so each piece is put in the person's language first.
    constexpr int kMostrados = 20;
    // The order of this table is the order of the lines in the message.
    const std::pair<MotivoNaoAlterada, QString> motivos[] = {
        {MotivoNaoAlterada::Inexistente, ui::translated(QStringLiteral("não existe(m)"))},
        {MotivoNaoAlterada::OutraEmpresa,
         ui::translated(QStringLiteral("de empresa que o usuário não pode acessar"))},
        {MotivoNaoAlterada::JaNoEstado, ui::translated(baixar ? QStringLiteral("já baixada(s)")
                                                              : QStringLiteral("não está(ão) baixada(s)"))}};
    QStringList linhas{ui::translated(baixar ? QStringLiteral("Solicitação(ões) não baixada(s):")
                                             : QStringLiteral("Baixa(s) não cancelada(s):"))};
    for (const auto& [motivo, texto] : motivos) {
        QStringList numeros;
        int total = 0;
        for (const NaoAlterada& n : fora) {
            if (n.motivo != motivo) continue;
            // Counting goes on past the limit, because the total is needed for the remainder named
            // below.
            if (++total <= kMostrados) numeros << QString::number(n.numero);
        }
        if (total == 0) continue;
        QString linha = QStringLiteral("- ") + numeros.join(QStringLiteral(", "));
        if (total > kMostrados)
            linha += QLatin1Char(' ') + ui::translated(QStringLiteral("e mais %1")).arg(total - kMostrados);
        linhas << linha + QStringLiteral(": ") + texto + QLatin1Char('.');
    }
    return linhas.join(QLatin1Char('\n'));
}

}  // namespace requisitions

namespace {

// The button's caption follows the current row: it is created with kBaixar, and
// Q_Solicitacao_CompraAfterScroll switches between the two.
const QString kBaixar = QStringLiteral("&Baixar");
const QString kCancelarBaixa = QStringLiteral("&Cancelar baixa");
const QString kTipoIncorreto = QStringLiteral("Tipo selecionado incorreto!! Selecione outro.");
const QString kSelecione = QStringLiteral("Selecione a(s) solicitação(ões) primeiro!");

void informa(QWidget* parent, const QString& text) {
    ui::interaction().message(parent, ui::MessageIcon::Information, text, ui::Buttons::Ok);
}

// The list statements take the state of a check box as the text "S" or "N".
QString sn(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("S") : QStringLiteral("N"); }

// A tool bar hides a button of its own only through the button's action.
void setToolVisible(QToolBar* toolBar, QWidget* button, bool visible) {
    for (QAction* a : toolBar->actions())
        if (toolBar->widgetForAction(a) == button) a->setVisible(visible);
}

}  // namespace

// Puts the window together without opening any of its queries; that is left to FormShow, once the
// configuration is known. The plain statement set here is a starting point that FormShow may
// replace.
TF_Solicitacao_Compra2_Novo::TF_Solicitacao_Compra2_Novo(QWidget* parent) : TF_EntryGrid2(parent) {
    setObjectName(QStringLiteral("F_Solicitacao_Compra2_Novo"));
    setWindowTitle(QStringLiteral("Solicitação de Compra"));

    Q_Solicitacao_Compra.setSql(requisitions::plainListStatement());
    // This query serves as a holder for the write-off statement: FormShow copies its SQL into
    // Q_Solicitacao_Compra.
    Q_Bkp_Solicitacao_Compra.setSql(requisitions::writeOffListStatement());
    UpdateSQL1 = requisitions::requisitionUpdateSql();
    Q_Solicitacao_Compra.setCachedUpdates(true);
    Q_Solicitacao_Compra.setUpdateObject(&UpdateSQL1);
    DSQ_Solicitacao_Compra = new ui::DataSource(&Q_Solicitacao_Compra, this);

    // The union adds company 0 for "all", the same value that empresaEscolhida gives when nothing
    // is chosen. The other entries are limited to the companies the user has permission for.
    Q_Empresa.setSql({QStringLiteral("select /*PRG# 2073*/ codigo_empresa, "
                                     "'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social"),
                      QStringLiteral("  from dudev_fis.empresa"),
                      QStringLiteral(" where dudev.permissao_empresa(codigo_empresa) = 1"),
                      QStringLiteral("union"), QStringLiteral("select 0, '<Todos>' from dual"),
                      QStringLiteral("order by 2")});
    DSEmpresa = new ui::DataSource(&Q_Empresa, this);
    Q_Parametros.setSql(
        {QStringLiteral("SELECT /*PRG# 2073*/ UTILIZA_BAIXA_SOLICIT_COMPRA FROM DUDEV.CONFIG_DUDEV")});
    Q_Funcionario.setSql(
        {QStringLiteral("SELECT /*PRG# 2073*/ CODIGO_FUNCIONARIO, NOME, CODIGO_OBJETO_CUSTO"),
         QStringLiteral("  FROM DUDEV_RH.FUNCIONARIO"),
         QStringLiteral(" WHERE UPPER(USERNAME) = UPPER(:USUARIO)")});

    buildPanel();

    DBGrid1 = new ui::DbGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(
        QStringLiteral("Clique no registro e utilize Ctrl + A para seleção das solicitações"));
    DBGrid1->setDataSource(DSQ_Solicitacao_Compra);
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    DBGrid1->setMultiSelect(true);
    // FormShow retitles the CODIGO_EMPENHO column by its position, 11 counted from zero. A column
    // put in or moved before it needs that number changed as well.
    DBGrid1->setColumns(
        {{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 64},
         {QStringLiteral("TIPO"), QStringLiteral("Tipo"), 34},
         {QStringLiteral("DATA"), QStringLiteral("Data"), 88},
         {QStringLiteral("ID_SOLICITACAO_COMPRA"), QStringLiteral("Chave"), 60},
         {QStringLiteral("ANO_SOLICITACAO"), QStringLiteral("Ano"), 42},
         {QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Nº Solicitação"), 92},
         {QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("Código"), 56},
         {QStringLiteral("MATERIAL"), QStringLiteral("Material"), 220},
         {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 74},
         {QStringLiteral("UNIDADE_MEDIDA"), QStringLiteral("Und."), 60},
         {QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO"), QStringLiteral("Obj. de Custo"), 84},
         {QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Conta Contábil"), 92},
         {QStringLiteral("FAMILIA"), QStringLiteral("Família"), 120},
         {QStringLiteral("GRUPO"), QStringLiteral("Grupo"), 120},
         {QStringLiteral("DATA_APROVACAO"), QStringLiteral("Data Aprovação"), 112},
         {QStringLiteral("AUTORIZANTE"), QStringLiteral("Usuário Aprovação"), 130}});
    DBGrid1->setCellColorHook([this](const ui::CellInfo& cell) { return DBGrid1CellColor(cell); });
    ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this,
                       [this](int column) { DBGrid1TitleClick(column); });
    // Goes through the button rather than straight to B_AlteraClick, so that a double click does
    // nothing while altering is disabled.
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (B_Altera->isEnabled()) B_Altera->click();
    });
    Grid = DBGrid1;

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    buildToolBar();
    buildMenus();
    B_Print->setEnabled(true);

    // The save rules of the requisitions are these events; the list itself only follows the row.
    Q_Solicitacao_Compra.afterInsert = [this](db::Query& q) { Q_Solicitacao_CompraAfterInsert(q); };
    Q_Solicitacao_Compra.beforePost = [this](db::Query& q) { Q_Solicitacao_CompraBeforePost(q); };
    Q_Solicitacao_Compra.beforeDelete = [this](db::Query& q) { Q_Solicitacao_CompraBeforeDelete(q); };
    Q_Solicitacao_Compra.afterScroll = [this](db::Query& q) { Q_Solicitacao_CompraAfterScroll(q); };

    Q_Solicitacao_Compra.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(EmpresaAtual());
    MainTable = &Q_Solicitacao_Compra;
    Detalhe = new TF_Detalhe_Solicitacao_Compra2_Novo(this);
    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
    resize(kWidthWriteOff, 520);
}

TF_Solicitacao_Compra2_Novo::~TF_Solicitacao_Compra2_Novo() {
    // The company box closes its list when it is destroyed, after the queries of this window are
    // gone: it must not re-run the list then.
    QObject::disconnect(DBLookupComboBox1, nullptr, this, nullptr);
    // FormDestroy may have run already when the window closed; its flag then makes this call
    // return at once.
    FormDestroy();
    // Then the controls, silenced, while the window is still whole.
    ui::releaseChildren(this);
    if (F_Solicitacao_Compra2_Novo == this) F_Solicitacao_Compra2_Novo = nullptr;
}

// Creates the controls of both forms of the panel. Those for write-offs exist in either case, so
// other methods may use them without a null check; FormShow decides whether they are seen.
void TF_Solicitacao_Compra2_Novo::buildPanel() {
    Panel1 = new QFrame(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedHeight(kPanelHeight);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Label_Empresa = label("Label_Empresa", QStringLiteral("Empresa"));
    DBLookupComboBox1 = new ui::DbLookupComboBox(Panel1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setListSource(&Q_Empresa, QStringLiteral("CODIGO_EMPRESA"),
                                     QStringLiteral("RAZAO_SOCIAL"));
    DBLookupComboBox1->setFixedWidth(250);
    Label_Empresa->setBuddy(DBLookupComboBox1);
    ui::connectGuarded(DBLookupComboBox1, &ui::DbLookupComboBox::closedUp, this,
                       [this] { DBLookupComboBox1CloseUp(); });

    Label_Situacao = label("Label_Situacao", QStringLiteral("Situação"));
    // The pointer to the member pointer lets a single loop create the box and store it in its
    // CheckBox member.
    struct Caixa {
        QCheckBox** box;
        const char* name;
        const char* text;
        QColor color;
        bool checked;
    };
    // The colours repeat those of CorDaLinha, so the boxes double as a key to the list; a change
    // in one place belongs in the other too. "Compradas" has no colour here and keeps the normal
    // text colour.
    const Caixa caixas[] = {
        {&CheckBox1, "CheckBox1", "Aguardando Aprovação", QColor(128, 0, 128), true},
        {&CheckBox2, "CheckBox2", "Aprovadas", QColor(0, 128, 0), true},
        {&CheckBox3, "CheckBox3", "Não Aprovadas", QColor(255, 0, 0), false},
        {&CheckBox4, "CheckBox4", "Em Compra", QColor(0, 0, 255), true},
        {&CheckBox5, "CheckBox5", "Compradas", QColor(), false},
        {&CheckBox6, "CheckBox6", "Baixadas", QColor(128, 128, 128), false},
    };
    auto* situacoes = new QGridLayout;
    situacoes->setContentsMargins(0, 0, 0, 0);
    situacoes->setHorizontalSpacing(12);
    situacoes->setVerticalSpacing(0);
    int i = 0;
    for (const Caixa& c : caixas) {
        auto* box = new QCheckBox(QString::fromUtf8(c.text), Panel1);
        box->setObjectName(QString::fromLatin1(c.name));
        box->setChecked(c.checked);
        if (c.color.isValid()) {
            QPalette palette = box->palette();
            palette.setColor(QPalette::WindowText, c.color);
            palette.setColor(QPalette::ButtonText, c.color);
            box->setPalette(palette);
        }
        *c.box = box;
        // Three boxes to a row: index 2 lands in row 0, column 2, and index 3 starts row 1.
        situacoes->addWidget(box, i / 3, i % 3);
        ++i;
    }

    b_executa = new QToolButton(Panel1);
    b_executa->setObjectName(QStringLiteral("b_executa"));
    b_executa->setToolTip(QStringLiteral("Executar consulta F9"));
    b_executa->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    b_executa->setIconSize(QSize(20, 20));
    b_executa->setFixedSize(30, 30);
    ui::connectGuarded(b_executa, &QToolButton::clicked, this, [this] { b_executaClick(); });

    Label_Tipo = label("Label_Tipo", QStringLiteral("Tipo"));
    Combo_Tipo = new QComboBox(Panel1);
    Combo_Tipo->setObjectName(QStringLiteral("Combo_Tipo"));
    Combo_Tipo->addItems({QStringLiteral("Baixar"), QStringLiteral("Cancelar")});
    Combo_Tipo->setFixedWidth(110);
    Label_Tipo->setBuddy(Combo_Tipo);
    Label_Solicitacao = label("Label_Solicitacao", QStringLiteral("Solicitação(ões)"));
    Edit_Solicitacao = new QLineEdit(Panel1);
    Edit_Solicitacao->setObjectName(QStringLiteral("Edit_Solicitacao"));
    Label_Solicitacao->setBuddy(Edit_Solicitacao);

    // Row 1: company, situations, run; row 2 (write-off only): action and the list of numbers.
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(8, 3, 8, 3);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(1);
    grid->addWidget(Label_Empresa, 0, 0);
    grid->addWidget(DBLookupComboBox1, 1, 0, Qt::AlignTop);
    grid->addWidget(Label_Situacao, 0, 1);
    grid->addLayout(situacoes, 1, 1, Qt::AlignTop);
    grid->addWidget(b_executa, 1, 2, Qt::AlignTop);
    grid->addWidget(Label_Tipo, 2, 0);
    auto* linhaBaixa = new QHBoxLayout;
    linhaBaixa->setSpacing(10);
    linhaBaixa->addWidget(Label_Solicitacao);
    linhaBaixa->addStretch(1);
    grid->addLayout(linhaBaixa, 2, 1, 1, 2);
    grid->addWidget(Combo_Tipo, 3, 0, Qt::AlignTop);
    grid->addWidget(Edit_Solicitacao, 3, 1, 1, 2, Qt::AlignTop);
    // Column 3 and row 4 hold nothing. They take up the spare space, so the controls stay together
    // at the top left when the window grows.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);
}

// Adds this window's buttons after those already on the tool bar. The write-off ones are created
// regardless and shown or hidden by FormShow.
void TF_Solicitacao_Compra2_Novo::buildToolBar() {
    auto add = [this](const char* name, const QString& caption, int width) {
        QToolButton* b =
            framework::detail::addToolButton(ToolBar1, QString::fromLatin1(name), caption, QString());
        b->setFixedSize(width, framework::TF_Global_Form::kToolButtonHeight);
        return b;
    };
    ToolBar1->addSeparator();
    b_legenda = add("b_legenda", QStringLiteral("&Legenda"), kToolButtonWidth);
    // Wide enough for either caption: it follows the current row.
    b_baixar = add("b_baixar", kBaixar, 112);
    // The separator is kept in a member so that FormShow can hide it together with the write-off
    // buttons.
    Divisor_LimparSolicitacoes = ToolBar1->addSeparator();
    Divisor_LimparSolicitacoes->setObjectName(QStringLiteral("Divisor_LimparSolicitacoes"));
    b_LimparSolicitacoes = add("b_LimparSolicitacoes", QStringLiteral("Limpar Solicitação(ões)"), 160);
    ui::connectGuarded(b_legenda, &QToolButton::clicked, this, [this] { b_legendaClick(); });
    ui::connectGuarded(b_baixar, &QToolButton::clicked, this, [this] { b_baixarClick(); });
    ui::connectGuarded(b_LimparSolicitacoes, &QToolButton::clicked, this,
                       [this] { b_LimparSolicitacoesClick(); });
}

void TF_Solicitacao_Compra2_Novo::buildMenus() {
    // F9 is one short-cut of the whole window, so that it answers in the grid and outside it alike.
    ui::addMenuSeparator(PopupMenu1);
    ExecutarConsulta1 =
        ui::addMenuItem(PopupMenu1, QStringLiteral("Executar Consulta"), QKeySequence(Qt::Key_F9), [this] {
            // The menu calls the method directly, not through the button, so the button's enabled
            // state has to be asked here.
            if (b_executa->isEnabled()) b_executaClick();
        });
    ExecutarConsulta1->setObjectName(QStringLiteral("ExecutarConsulta1"));
    HistoricoBaixas1 = ui::addMenuItem(PopupMenu1, requisitions::textosAuditoriaBaixa().menuHistorico,
                                       QKeySequence(), [this] { HistoricoBaixas1Click(); });
    HistoricoBaixas1->setObjectName(QStringLiteral("HistoricoBaixas1"));
    // Offered only over a requisition: with the list empty there is no history to show.
    ui::connectGuarded(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        HistoricoBaixas1->setEnabled(Q_Solicitacao_Compra.active() && !Q_Solicitacao_Compra.isEmpty());
    });

    // The menu outside the grid shows the keys the window's own items already answer.
    PopupMenu2 = ui::createPopupMenu(Panel1);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    ExecutarConsulta2 =
        ui::addMenuItem(PopupMenu2, QStringLiteral("Executar Consulta"), QKeySequence(), [this] {
            if (b_executa->isEnabled()) b_executaClick();
        });
    ExecutarConsulta2->setObjectName(QStringLiteral("ExecutarConsulta2"));
    ExecutarConsulta2->setShortcut(QKeySequence(Qt::Key_F9));
    Sair2 = ui::addMenuItem(PopupMenu2, QStringLiteral("Sair"), QKeySequence(), [this] { B_Sair->click(); });
    Sair2->setObjectName(QStringLiteral("Sair2"));
    Sair2->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
}

// Answers no when the configuration has not been read, has no row, or holds null or a value other
// than 1. The write-off features therefore stay off in doubt. The window asks this anew each time
// instead of keeping a copy.
bool TF_Solicitacao_Compra2_Novo::BaixaEmUso() const {
    if (!Q_Parametros.active()) return false;
    const db::Field* f = Q_Parametros.findField(QStringLiteral("UTILIZA_BAIXA_SOLICIT_COMPRA"));
    return f && Q_Parametros.recNo() > 0 && !f->isNull() && f->asFloat() == 1;
}

double TF_Solicitacao_Compra2_Novo::empresaEscolhida() const {
    const QVariant key = DBLookupComboBox1->keyValue();
    return db::detail::isNullValue(key) ? 0.0 : db::detail::toFloat(key);
}

// Box and parameter are paired by position, so caixas must keep the order of plainListSituations,
// and that list may not hold more than these five names. CheckBox6 is left out because its
// parameter BAIXADA belongs to the write-off statement; callers set it after checking that
// write-off is in use.
void TF_Solicitacao_Compra2_Novo::parametrosSituacao() {
    const QCheckBox* caixas[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
    const QStringList& nomes = requisitions::plainListSituations();
    for (int i = 0; i < nomes.size(); ++i)
        Q_Solicitacao_Compra.paramByName(nomes[i]).setAsString(sn(caixas[i]));
}

// Prepares the window anew each time it is shown. The order counts: the configuration chooses the
// statement, the statement decides which parameters exist, and both must be ready before the base
// class's FormShow runs inside rodaLista.
void TF_Solicitacao_Compra2_Novo::FormShow() {
    Combo_Tipo->setCurrentIndex(0);
    // Closed and opened again so that a changed configuration takes effect the next time the
    // window is shown.
    Q_Parametros.close();
    Q_Parametros.open();
    Q_Solicitacao_Compra.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(EmpresaAtual());
    parametrosSituacao();

    const bool baixa = BaixaEmUso();
    Panel1->setFixedHeight(baixa ? kPanelHeightWriteOff : kPanelHeight);
    for (QWidget* w : std::initializer_list<QWidget*>{Label_Tipo, Combo_Tipo, Label_Solicitacao,
                                                      Edit_Solicitacao, CheckBox6})
        w->setVisible(baixa);
    setToolVisible(ToolBar1, b_baixar, baixa);
    setToolVisible(ToolBar1, b_LimparSolicitacoes, baixa);
    HistoricoBaixas1->setVisible(baixa);
    Divisor_LimparSolicitacoes->setVisible(baixa);
    if (baixa) {
        // setSql keeps the values already given to the parameters of the same name.
        Q_Solicitacao_Compra.setSql(Q_Bkp_Solicitacao_Compra.sql());
        // Bound after the statement was swapped, since the plain list has no such parameter.
        Q_Solicitacao_Compra.paramByName(QStringLiteral("BAIXADA")).setAsString(sn(CheckBox6));
    } else if (Q_Solicitacao_Compra.params().findParam(QStringLiteral("BAIXADA"))) {
        // Write-off was in use when the window was shown before: the plain list again.
        Q_Solicitacao_Compra.setSql(requisitions::plainListStatement());
    }

    rodaLista([this] { TF_EntryGrid2::FormShow(); });

    Q_Empresa.close();
    Q_Empresa.open();
    // Brings the box in line with the company parameter set above, so that the list and the box
    // name the same company after each showing.
    DBLookupComboBox1->setKeyValue(EmpresaAtual());

    const bool planoUnificado = ValorConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toDouble() == 1;
    DBGrid1->setColumnTitle(11,
                            planoUnificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
}

// Runs its body once, whether the closing of the window or the destructor comes first. Detalhe
// goes before the list is closed because it works on that query, and its pointer is nulled so that
// nothing can reach the deleted window through it.
void TF_Solicitacao_Compra2_Novo::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    TF_EntryGrid2::FormDestroy();
    delete Detalhe;
    Detalhe = nullptr;
    Q_Solicitacao_Compra.close();
}

// Select-all pressed in the grid gathers the current requisition for a write-off. With the focus
// elsewhere the key goes on to the base class.
bool TF_Solicitacao_Compra2_Novo::FormKeyPress(QKeyEvent* key) {
    if (key->matches(QKeySequence::SelectAll) && QApplication::focusWidget() == DBGrid1) {
        DBGrid1CtrlA();
        return true;
    }
    return TF_EntryGrid2::FormKeyPress(key);
}

// Runs an action that reads the list so that a long statement can be cancelled without losing what
// was shown. It first copies the statement, parameters, row, filter and ordering, then runs the
// action under a watch. On success nothing more happens. An error that is not a cancellation goes
// on to the caller. After a cancellation the copies are put back and, if the list was open, it is
// kept as it stands or read again.
void TF_Solicitacao_Compra2_Novo::rodaLista(const std::function<void()>& action) {
    db::Query& q = Q_Solicitacao_Compra;
    // These are copies, not references, because the action may change the query and the filter
    // fields before it is cancelled.
    const QStringList sql = q.sql();
    const db::Params params = q.params();
    const bool aberta = q.active();
    const int linha = q.recNo();
    const framework::CriterioFiltro criterio = ULTIMO_CRITERIO_Filtro;
    const QString ordem = ULTIMO_ORDER_BY_Filtro;
    const QString extra = ULTIMA_CONDICAO_EXTRA;

    ui::WaitCursor wait;
    // While the statement runs the screen is repainted and timers run: the grid lets go of the
    // query from the moment it closes, so that nothing reads from a cursor still being stepped
    // (an ordering lets go of it itself, the list staying open until the ordered one is ready).
    const auto keptBeforeClose = q.beforeClose;
    // Replaces the query's own handler for the duration of the call; Devolve puts the former one
    // back.
    q.beforeClose = [this](db::Query&) { soltaGrade(); };
    // Its destructor runs on return, on cancellation and on an error alike, so the handler is
    // restored and a released grid gets its data source back in each case. It refers to
    // keptBeforeClose, which must therefore stay declared before it.
    struct Devolve {
        TF_Solicitacao_Compra2_Novo* w;
        const std::function<void(db::Query&)>& kept;
        ~Devolve() {
            w->consulta_ = nullptr;
            w->Q_Solicitacao_Compra.beforeClose = kept;
            if (w->gradeSolta_) w->DBGrid1->setDataSource(w->DSQ_Solicitacao_Compra);
            w->gradeSolta_ = false;
        }
    } devolve{this, keptBeforeClose};

    const QString texto = QStringLiteral("Consultando as solicitações de compra...");
    {
        // The inner block ends this watch before a second one is started for the re-read.
        requisitions::LongQueryWatch watch(this, texto);
        // Lets DBGrid1TitleClick ask, while the ordering is running, whether the person has
        // cancelled.
        consulta_ = &watch;
        try {
            action();
            return;
        } catch (...) {
            // The watch dies when this block is left, so the pointer to it must be dropped first.
            consulta_ = nullptr;
            if (!watch.cancelled()) throw;
        }
    }
    // Cancelled: the list it had before.
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    ULTIMA_CONDICAO_EXTRA = extra;
    // The rows may be kept only if the list was open before, is open now and still has the same
    // statement. A list closed by the action fails this test and is read again.
    if (aberta && q.active() && q.sql() == sql) {
        // Given up before the list was let go (an ordering): its rows, order and current row are
        // all still there, as long as the database kept the rest of its rows for it.
        try {
            // Fetching one more row tests whether the cursor survived the cancellation. If it did
            // not, the error is swallowed here and the list is read again below.
            if (!q.allFetched()) q.fetchMore(1);
            return;
        } catch (...) {
        }
    }
    // Read again (which may be cancelled in turn), on the row it was on.
    q.setSql(sql);
    // The statement goes in first and the saved parameters after it, so that they are set against
    // the statement they belong to.
    q.params() = params;
    // A list that was closed before stays closed; its statement and parameters are back in place
    // for the next run.
    if (!aberta) return;
    requisitions::LongQueryWatch watch(this, texto);
    try {
        q.open();
        if (linha > 0) q.setRecNo(linha);
    } catch (...) {
        // Cancelling the re-read as well is accepted without an error; other failures reach the
        // caller.
        if (!watch.cancelled()) throw;
    }
}

// Several closes during one run detach the grid once. The flag also tells Devolve whether there is
// anything to attach again.
void TF_Solicitacao_Compra2_Novo::soltaGrade() {
    if (gradeSolta_) return;
    DBGrid1->setDataSource(nullptr);
    gradeSolta_ = true;
}

// Runs the list with what the panel shows now: company, situations and, with write-off in use, the
// written-off box.
void TF_Solicitacao_Compra2_Novo::b_executaClick() {
    rodaLista([this] {
        // Closing inside the action sets off the beforeClose handler of rodaLista, which takes the
        // grid off the query before it is read again.
        Q_Solicitacao_Compra.close();
        Q_Solicitacao_Compra.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresaEscolhida());
        parametrosSituacao();
        if (BaixaEmUso()) {
            resize(kWidthWriteOff, height());
            Q_Solicitacao_Compra.paramByName(QStringLiteral("BAIXADA")).setAsString(sn(CheckBox6));
        }
        Q_Solicitacao_Compra.open();
    });
}

// Applies the new company alone. Situation boxes changed since the last run do not count until
// b_executaClick binds them.
void TF_Solicitacao_Compra2_Novo::DBLookupComboBox1CloseUp() {
    rodaLista([this] {
        Q_Solicitacao_Compra.close();
        Q_Solicitacao_Compra.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresaEscolhida());
        Q_Solicitacao_Compra.open();
    });
}

// After filtering, the company box follows the current row of the result, or shows 0 when no row
// was found.
void TF_Solicitacao_Compra2_Novo::B_FiltroClick() {
    rodaLista([this] { TF_EntryGrid2::B_FiltroClick(); });
    const bool linha = Q_Solicitacao_Compra.active() && !Q_Solicitacao_Compra.isEmpty();
    DBLookupComboBox1->setKeyValue(
        linha ? Q_Solicitacao_Compra.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value() : QVariant(0));
}

void TF_Solicitacao_Compra2_Novo::DBGrid1TitleClick(int column) {
    rodaLista([this, column] {
        // The ordering receives a test for cancellation; consulta_ is null while no watch is
        // running, hence the check before its use.
        framework::OrdenaPorColuna(DBGrid1, column, [this] { return consulta_ && consulta_->cancelled(); });
    });
}

// Values come from the cell's own row, not from the query's current row, because the grid paints
// many rows while the query stands on one.
QColor TF_Solicitacao_Compra2_Novo::DBGrid1CellColor(const ui::CellInfo& cell) const {
    requisitions::LinhaSolicitacao linha;
    linha.selecionadaComFoco = cell.selected && cell.focused;
    linha.baixaEmUso = BaixaEmUso();
    linha.dataBaixa = cell.value(QStringLiteral("DATA_BAIXA"));
    linha.aprovado = cell.value(QStringLiteral("APROVADO"));
    linha.dataAprovacao = cell.value(QStringLiteral("DATA_APROVACAO"));
    linha.numeroProcesso = cell.value(QStringLiteral("NUMERO_PROCESSO"));
    linha.ordemCompra = cell.value(QStringLiteral("ORDEM_COMPRA"));
    return requisitions::CorDaLinha(linha);
}

// A list without the DATA_BAIXA column gives a null field here, and the button keeps its write-off
// caption.
void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraAfterScroll(db::Query& query) {
    const db::Field* dataBaixa = query.findField(QStringLiteral("DATA_BAIXA"));
    b_baixar->setText(dataBaixa && !dataBaixa->isNull() ? kCancelarBaixa : kBaixar);
}

// Moves the current requisition from the list into the box of numbers. Gathering 12 and then 15
// leaves "12,15" in the box, the form that LeListaSolicitacoes reads.
void TF_Solicitacao_Compra2_Novo::DBGrid1CtrlA() {
    if (!Q_Solicitacao_Compra.active() || Q_Solicitacao_Compra.isEmpty()) return;
    // Read before the rows are discarded, since the query's current row can change with them.
    aux = Q_Solicitacao_Compra.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asString();
    // The gathered rows leave the list shown only; a later save must never delete them.
    Q_Solicitacao_Compra.discardRows(DBGrid1->selectedRows());
    // Nothing gathered yet (the box held only typed text): the list starts with this number
    // rather than with an empty item.
    if (!Edit_Solicitacao->text().isEmpty() && !soma.isEmpty())
        soma += QLatin1Char(',') + aux;
    else
        soma = aux;
    Edit_Solicitacao->setText(soma);
}

// Clears soma along with the box; otherwise a number typed next and a further Ctrl+A would bring
// the former numbers back.
void TF_Solicitacao_Compra2_Novo::b_LimparSolicitacoesClick() {
    Edit_Solicitacao->clear();
    soma.clear();
}

void TF_Solicitacao_Compra2_Novo::b_legendaClick() {
    TF_Solicitacao_Compra2_Novo_Legenda legenda(this);
    ui::interaction().showModal(legenda);
}

// Starts the action only if the chosen type suits the current row: "Baixar" wants a row not
// written off, "Cancelar" one that is. Other pairs get the message about the wrong type. With an
// empty list the row counts as not written off, so typed numbers can still be written off. Which
// requisitions change depends on the box of numbers, not on this row.
void TF_Solicitacao_Compra2_Novo::b_baixarClick() {
    if (!BaixaEmUso()) return;
    bool linhaBaixada = false;
    if (Q_Solicitacao_Compra.active() && !Q_Solicitacao_Compra.isEmpty())
        linhaBaixada = !Q_Solicitacao_Compra.fieldByName(QStringLiteral("DATA_BAIXA")).isNull();
    // By position: the captions are in the person's language.
    const int tipo = Combo_Tipo->currentIndex();
    if (tipo == 0 && !linhaBaixada) {
        baixa(true);
    } else if (tipo == 1) {
        if (!linhaBaixada) {
            informa(this, kTipoIncorreto);
            return;
        }
        baixa(false);
    } else {
        informa(this, kTipoIncorreto);
    }
}

// Writes off the numbers in the box, or cancels their write-off. The list is checked, the person
// confirms and gives a reason, and only then is the database touched: the state of the numbers is
// read, the audit rows are written and the requisitions updated in one transaction. Afterwards the
// person learns what was changed and which numbers were left alone. Leaving at any earlier point
// keeps the box as it was.
void TF_Solicitacao_Compra2_Novo::baixa(bool baixar) {
    if (Edit_Solicitacao->text().trimmed().isEmpty()) {
        informa(this, kSelecione);
        return;
    }
    // Every number is checked before anything is asked or sent: an item that is no number would
    // match nothing and the write-off would be reported as done.
    const requisitions::ListaSolicitacoes lista = requisitions::LeListaSolicitacoes(Edit_Solicitacao->text());
    if (!lista.erro.isEmpty()) {
        ui::interaction().message(this, ui::MessageIcon::Warning, lista.erro, ui::Buttons::Ok);
        return;
    }
    const QString pergunta = baixar ? QStringLiteral("Deseja baixar o(s) registro(s) selecionado(s) ?")
                                    : QStringLiteral("Deseja cancelar a(s) baixa(s) deste(s) registro(s) ?");
    if (ui::interaction().message(this, ui::MessageIcon::Question, pergunta, ui::Buttons::YesNo) !=
        ui::Answer::Yes) {
        informa(this, baixar ? QStringLiteral("Registro(s) não baixado(s)!")
                             : QStringLiteral("Baixa(s) cancelada(s)!"));
        return;
    }
    // Cancelled here, nothing is done and the list stays in the box.
    const std::optional<QString> motivo = requisitions::PedeMotivoBaixa(this, baixar);
    if (!motivo) return;
    // Declared outside the block because the messages are shown after it, when the watch and the
    // queries are gone and the transaction is over.
    std::vector<requisitions::NaoAlterada> fora;
    qint64 alteradas = 0;
    {
        const int count = static_cast<int>(lista.numeros.size());
        db::Query leitura;
        leitura.setSql(requisitions::SituacaoBaixaStatement(count));
        db::Query auditoria;
        auditoria.setSql(requisitions::AuditoriaBaixaStatement(baixar, count));
        auditoria.paramByName(QStringLiteral("ACAO"))
            .setAsString(
                QString(QLatin1Char(baixar ? requisitions::kAcaoBaixa : requisitions::kAcaoCancelamento)));
        db::Param& textoMotivo = auditoria.paramByName(QStringLiteral("MOTIVO"));
        textoMotivo.setDataType(db::FieldType::String);
        textoMotivo.setAsString(*motivo);
        db::Query q;
        q.setSql(requisitions::BaixaStatement(baixar, count));
        // The three statements name their parameters alike, so one pass binds the same number to
        // all of them. They must be built with the same count.
        for (int i = 0; i < count; ++i) {
            const QString nome = QStringLiteral("N%1").arg(i);
            const qint64 numero = lista.numeros[static_cast<std::size_t>(i)];
            leitura.paramByName(nome).setAsInteger(numero);
            q.paramByName(nome).setAsInteger(numero);
            auditoria.paramByName(nome).setAsInteger(numero);
        }
        // The audit rows and the write-off are committed together or not at all. Before writing,
        // the connection reads what the open list has not read yet: on a long list that takes a
        // while. Cancelled there or in a statement, nothing was changed.
        requisitions::LongQueryWatch watch(this, QStringLiteral("Gravando..."));
        db::Connection& conexao = q.connection();
        // A transaction already open belongs to whoever started it: it is neither committed nor
        // rolled back here.
        const bool propria = !conexao.inTransaction();
        try {
            if (propria) conexao.startTransaction();
            // What each number names, read inside the transaction that changes it, so that the
            // person is told which numbers were left alone and why.
            std::vector<requisitions::EstadoSolicitacao> encontradas;
            leitura.open();
            for (; !leitura.eof(); leitura.next())
                encontradas.push_back({leitura.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger(),
                                       leitura.fieldByName(QStringLiteral("PERMITIDA")).asFloat() == 1,
                                       !leitura.fieldByName(QStringLiteral("DATA_BAIXA")).isNull()});
            leitura.close();
            // Judged from the states read before the update; afterwards the changed rows would
            // look as if they had already been in the wanted state.
            fora = requisitions::NaoAlteradas(baixar, lista.numeros, encontradas);
            // The audit rows go in before the update, while the requisitions are still in the
            // state the action applies to.
            auditoria.execSql();
            q.execSql();
            // Counts rows, not typed numbers: a number carried by two requisitions adds 2.
            alteradas = q.rowsAffected();
            if (propria) conexao.commit();
        } catch (...) {
            // Undone before asking about the cancellation, so that cancelling leaves no half-made
            // change either. The inTransaction test covers a failure in starting the transaction,
            // when there is nothing to roll back.
            if (propria && conexao.inTransaction()) conexao.rollback();
            if (!watch.cancelled()) throw;
            // Cancelled by the person: no message is needed, and the numbers stay in the box for
            // another try.
            return;
        }
    }
    // The box keeps the list when nothing was changed, for the person to correct it.
    if (alteradas > 0) {
        Edit_Solicitacao->clear();
        informa(this, baixar ? QStringLiteral("Registro(s) baixado(s)!!")
                             : QStringLiteral("Registro(s) cancelado(s)!!"));
    }
    // Can follow a success message: of 12 and 99, where just 12 could be written off, the person
    // is told of the success and then why 99 was left out.
    QString naoAlteradas = requisitions::MensagemNaoAlteradas(baixar, fora);
    // Changed meanwhile by another session between the reading and the writing: still no silence.
    if (alteradas == 0 && naoAlteradas.isEmpty())
        naoAlteradas = baixar ? QStringLiteral("Nenhuma solicitação foi baixada.")
                              : QStringLiteral("Nenhuma baixa foi cancelada.");
    if (!naoAlteradas.isEmpty())
        ui::interaction().message(this, ui::MessageIcon::Warning, naoAlteradas, ui::Buttons::Ok);
}

void TF_Solicitacao_Compra2_Novo::HistoricoBaixas1Click() {
    // The menu item is disabled over an empty list, but only when the menu opens, so the method
    // checks for itself.
    if (!Q_Solicitacao_Compra.active() || Q_Solicitacao_Compra.isEmpty()) {
        informa(this, requisitions::textosAuditoriaBaixa().semSolicitacao);
        return;
    }
    // Released when it closes and when reading its list fails alike.
    const auto janela = std::make_unique<TF_Historico_Baixas>(this);
    // The key is passed as a raw value so that a null reaches abre as null instead of turning into
    // zero.
    janela->abre(Q_Solicitacao_Compra.fieldByName(QStringLiteral("ID_SOLICITACAO_COMPRA")).value(),
                 Q_Solicitacao_Compra.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asString(),
                 Q_Solicitacao_Compra.fieldByName(QStringLiteral("ANO_SOLICITACAO")).asString());
    ui::interaction().showModal(*janela);
}

void TF_Solicitacao_Compra2_Novo::B_NovoClick() {
    situacao = QStringLiteral("N");
    Detalhe->NovoRegistro(Q_Solicitacao_Compra);
}

// The check for an empty list comes before situacao is set, so a refused attempt leaves the former
// mode in place.
void TF_Solicitacao_Compra2_Novo::B_AlteraClick() {
    TF_EntryGrid2::B_AlteraClick();
    // With no requisition listed the detail window would start a new one instead, without year
    // and number, that can never be saved.
    if (!Q_Solicitacao_Compra.active() || Q_Solicitacao_Compra.isEmpty()) {
        informa(this, kSelecione);
        return;
    }
    situacao = QStringLiteral("A");
    releLinhaAtual();  // the window's locks follow the row as stored now, not as listed
    Detalhe->AlteraRegistro(Q_Solicitacao_Compra);
}

// Detalhe receives the list's own query, so a deletion made through it meets the beforeDelete
// handler set in the constructor.
void TF_Solicitacao_Compra2_Novo::B_ExcluiClick() {
    TF_EntryGrid2::B_ExcluiClick();
    Detalhe->ExcluiRegistro(Q_Solicitacao_Compra);
}
