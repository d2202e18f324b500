/*
 * Runs a modal lookup over a SELECT passed to Open, which wraps it so that a condition and an
 * ordering can be exchanged without touching the caller's text. Open runs the wrapped statement
 * unfiltered, fills the search lists from the resulting columns and shows the dialog. A search
 * then swaps the condition and a title click the ordering, each starting from Query's current
 * text, so the two combine until the next Open wraps afresh.
 */
#include "lookup/TF_PesquisaGlobal2.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "framework/TF_Global_Form.h"
#include "lookup/PesquisaFrame.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"

lookup::TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace lookup {

namespace {

QRadioButton* caseButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : QDialog(parent), query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    ui::followLanguage(this);
    const PesquisaFrame frame =
        buildPesquisaFrame(*this, QStringLiteral("F_PesquisaGlobal2"), QSize(705, 440));
    ToolBar1 = frame.toolBar;
    B_OK = frame.ok;
    B_Cancela = frame.cancela;
    Query = query_.get();

    // The search area: column, operator and word on the first line, the letter-case modes and
    // the search button below them.
    Panel1 = new QWidget(frame.client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* search = new QGridLayout(Panel1);
    search->setContentsMargins(0, 0, 0, 0);
    search->setHorizontalSpacing(6);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);  // only the query's own columns
    ComboBox1->setMinimumWidth(160);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    // The item positions stand for operators: B_PesquisaClick hands chosenCondition this same
    // list, so both places must use one list in one order.
    for (Operator op : operatorsPesquisaGlobal2()) ComboBox2->addItem(operatorCaption(op));
    ComboBox2->setMinimumWidth(100);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = caseButton(QStringLiteral("&Maiúsculas"), QStringLiteral("RadioMaiuscula"), Panel1);
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = caseButton(QStringLiteral("Mi&núsculas"), QStringLiteral("RadioMinuscula"), Panel1);
    RadioIdentico = caseButton(QStringLiteral("&Idêntico"), QStringLiteral("RadioIdentico"), Panel1);
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setFocusPolicy(Qt::NoFocus);  // a click leaves the focus in the search word
    auto* modes = new QHBoxLayout;
    modes->addWidget(RadioMaiuscula);
    modes->addWidget(RadioMinuscula);
    modes->addWidget(RadioIdentico);
    modes->addStretch(1);
    modes->addWidget(B_Pesquisa);
    search->addWidget(ComboBox1, 0, 0);
    search->addWidget(ComboBox2, 0, 1);
    search->addWidget(Word_Search, 0, 2);
    search->setColumnStretch(2, 1);
    search->addLayout(modes, 1, 0, 1, 3);
    frame.layout->addWidget(Panel1);

    const PesquisaGrid grid = addPesquisaGrid(*this, frame, Query);
    DataSource1 = grid.source;
    DBGrid1 = grid.grid;

    // The window's menu (the grid's as well: a right click on the grid reaches the window) answers
    // F3 and Esc anywhere. Its Enter belongs to the grid alone: the search area answers Enter with
    // its own menu, and two items on one key anywhere in reach would leave Qt running neither.
    PopupMenu1 = ui::createPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = ui::addMenuItem(PopupMenu1, QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3),
                                 [this] { B_PesquisaClick(); });
    ui::addMenuSeparator(PopupMenu1);
    OK1 = ui::addMenuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(), [this] { B_OKClick(); });
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    OK1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Qt judges this context by the widgets that hold the action, so the grid must hold OK1 for
    // Enter to work there.
    DBGrid1->addAction(OK1);
    Cancela1 = ui::addMenuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                               [this] { B_CancelaClick(); });
    PopupMenu2 = ui::createPopupMenu(Panel1);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = ui::addMenuItem(PopupMenu2, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return),
                                 [this] { Localizar1Click(); });
    Localizar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});

    ui::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ui::connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(); });
    ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this,
                       [this](int column) { DBGrid1TitleClick(column); });
}

// The grid and data source were built on query_, which C++ destroys before the QDialog base would
// delete them, so they are released here first.
TF_PesquisaGlobal2::~TF_PesquisaGlobal2() { ui::releaseChildren(this); }

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style) {
    const QueryClosedAfter closeAfter(Query);

    Query->close();
    // Wrapping afresh drops the condition and ordering left in Query by the previous use.
    Query->setSql(wrapStatement(SQL));
    // Opened before the lists are filled, because the column names come from the open query; an
    // error here leaves Open before the window appears.
    Query->open();

    const bool searching = Style == pgWordSearch;
    Panel1->setVisible(searching);
    B_Pesquisa->setVisible(searching);
    // F3 works across the window, so hiding the panel is not enough: the search would otherwise
    // run with whatever the hidden lists hold.
    Pesquisar1->setEnabled(searching);
    if (searching) {
        ComboBox1->clear();
        for (int i = 0; i < Query->fieldCount(); ++i) ComboBox1->addItem(Query->field(i).fieldName());
        // Positions count from 1 and the list from 0: with four columns, 2 selects index 1, while
        // 0 or 5 gives -1, no selection.
        ComboBox1->setCurrentIndex(DefaultField >= 1 && DefaultField <= ComboBox1->count() ? DefaultField - 1
                                                                                           : -1);
        ComboBox2->setCurrentIndex(
            DefaultOperator >= 1 && DefaultOperator <= ComboBox2->count() ? DefaultOperator - 1 : -1);
    }
    // The search word of the previous use stays in its box, not applied until the person searches.

    if (ui::interaction().showModal(*this) != QDialog::Accepted) return {};
    // OK can be pressed with the query closed, after a search or title click whose open failed;
    // that counts as no row.
    if (!Query->active() || Query->isEmpty()) return {};
    return Query->field(ResultField - 1).value();
}

// Uses nothing of the dialog's state. StartingWith and CABO give LIKE :WordSearch with the value
// CABO%.
Comparison TF_PesquisaGlobal2::Predicado(Operator operador, const QString& valor) const {
    return predicate(operador, valor);
}

void TF_PesquisaGlobal2::B_OKClick() { ui::closeModal(this, QDialog::Accepted); }

void TF_PesquisaGlobal2::B_CancelaClick() { ui::closeModal(this, QDialog::Rejected); }

void TF_PesquisaGlobal2::B_PesquisaClick() {
    ui::WaitCursor wait;
    // Built before the query closes, so if this throws the present rows stay open. Column
    // Descrição, Containing, capitals and the word cabo give WHERE Upper("Descrição") LIKE
    // :WordSearch with the value %CABO%.
    const Condition condition =
        chosenCondition(*ComboBox1, *ComboBox2, operatorsPesquisaGlobal2(),
                        checkedLetterCase(*RadioMinuscula, *RadioIdentico), Word_Search->text());
    Query->close();
    // Each search replaces the one before instead of narrowing it, and the ordering is taken over
    // from the current text.
    Query->setSql(replaceCondition(Query->sql(), {condition.line}));
    // Has to follow setSql: it is the condition line that brings in :WordSearch, and a newly
    // wrapped statement need not contain it.
    Query->paramByName(QLatin1String(kWordSearchParam)).setAsString(condition.value);
    Query->open();
}

void TF_PesquisaGlobal2::Localizar1Click() {
    B_PesquisaClick();
    // Reached when the search did not throw; with the focus here the next Enter accepts the row
    // instead of searching again.
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int column) {
    const QString fieldName = DBGrid1->gridModel()->fieldNameOf(column);
    // A column without a field name gives nothing to order by, so the statement stays open as it
    // is.
    if (fieldName.isEmpty()) return;
    ui::WaitCursor wait;
    Query->close();
    // Unlike in the first generation, a second click on the same title orders ascending again.
    Query->setSql(replaceOrdering(Query->sql(), fieldName));  // the search value stays bound
    Query->open();
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    framework::detail::centreOnScreen(this);
    fitColumnsToData(*DBGrid1);
    // Open sets the panel's visibility before the dialog shows. isVisibleTo looks at the panel
    // within this dialog, not at whether the dialog itself is on screen yet.
    if (Panel1->isVisibleTo(this))
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::keyPressEvent(QKeyEvent* event) {
    // Esc cancels through the window's menu; the dialog's own handling would cancel a second time.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace lookup
