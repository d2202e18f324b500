/*
 * Runs a modal lookup over a caller's SELECT and hands back one column of the row the person
 * accepts. Open wraps the statement, opens it, fills the search lists and blocks on the dialog.
 * While it is shown, a search rewrites only the condition of the statement held in Query and a
 * title click only its ordering, and both reopen it through openQuery. A search then ends in
 * acceptSingleRow, which closes the dialog when one row is left. The grid, the searches and Open
 * all work on the same Query and its current row, so Open takes the result before its closing
 * guard runs.
 */
#include "lookup/TF_PesquisaGlobal5.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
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
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"

lookup::TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace lookup {

namespace {

// The cast is unchecked, so the event must already be known to be a key event, as eventFilter
// ensures by testing the type first. The keypad modifier is masked out because the numeric Enter
// carries it; Shift+Enter or Ctrl+Enter still gives false.
bool isEnterKey(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The rows the database gives a row identifier under: an internal key the person never reads.
bool isRowIdentifier(const QString& name) {
    return name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The captions are built on the first call and keep the order of operatorsPesquisaGlobal5(). That
// order is a rule: the position of a caption plus 1 is the operator number used by Predicado and
// by the defaults given to Open.
const QStringList& TF_PesquisaGlobal5::operatorItems() {
    static const QStringList items = [] {
        QStringList out;
        for (Operator op : operatorsPesquisaGlobal5()) out << operatorCaption(op);
        return out;
    }();
    return items;
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : QDialog(parent), query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    ui::followLanguage(this);
    const PesquisaFrame frame =
        buildPesquisaFrame(*this, QStringLiteral("F_PesquisaGlobal5"), QSize(540, 438));
    ToolBar1 = frame.toolBar;
    B_OK = frame.ok;
    B_Cancela = frame.cancela;
    // A plain alias for the dialog's methods and derived classes; query_ keeps the ownership.
    Query = query_.get();

    B_Localiza =
        framework::detail::addToolButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                         QStringLiteral("Localiza um registro"));
    // The word starts empty, so the button starts disabled, and the textChanged handler below
    // switches it with the text. F3 and Enter call the search directly and do not depend on this
    // state.
    B_Localiza->setEnabled(false);

    clientLayout_ = frame.layout;

    // The search area: column, operator and word in a row, the case modes below them.
    Panel1 = new QWidget(frame.client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* search = new QGridLayout(Panel1);
    search->setContentsMargins(0, 0, 0, 0);
    search->setHorizontalSpacing(6);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);  // only its own items
    ComboBox1->setMinimumWidth(140);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    ComboBox2->addItems(operatorItems());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // The default mode. setSearchStatement passes only the other two buttons to checkedLetterCase,
    // so upper case is what remains when neither is checked. The shared parent makes the three
    // exclusive.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    auto* modes = new QHBoxLayout;
    modes->addWidget(RadioMaiuscula);
    modes->addWidget(RadioMinuscula);
    modes->addWidget(RadioIdentico);
    modes->addStretch(1);
    search->addWidget(ComboBox1, 0, 0);
    search->addWidget(ComboBox2, 0, 1);
    search->addWidget(Word_Search, 0, 2);
    search->setColumnStretch(2, 1);
    search->addLayout(modes, 1, 0, 1, 3);
    clientLayout_->addWidget(Panel1);

    const PesquisaGrid grid = addPesquisaGrid(*this, frame, Query);
    DataSource1 = grid.source;
    DBGrid1 = grid.grid;
    // Fitting a column to its contents reads the rows in view, never the whole list.
    DBGrid1->horizontalHeader()->setResizeContentsPrecision(0);

    // The window's menu (also the grid's: a right click on the grid reaches the window) answers
    // its keys anywhere; the search word's own menu is met first while the word has the focus.
    PopupMenu1 = ui::createPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Localizar1 = ui::addMenuItem(PopupMenu1, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3),
                                 [this] { B_LocalizaClick(); });
    ui::addMenuSeparator(PopupMenu1);
    OK1 = ui::addMenuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return),
                          [this] { B_OKClick(); });
    // Qt counts the main Return and the keypad Enter as different keys. This call replaces the
    // single shortcut given at creation, so both must be listed.
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = ui::addMenuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                               [this] { B_CancelaClick(); });
    PopupMenu2 = ui::createPopupMenu(Word_Search);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar2 = ui::addMenuItem(PopupMenu2, QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return),
                                 [this] { Localizar2Click(); });
    // Two menus answering Enter would make the key ambiguous to Qt, which then runs neither: the
    // search word keeps Enter for itself (eventFilter) and runs its own item.
    Word_Search->installEventFilter(this);

    ui::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    ui::connectGuarded(Word_Search, &QLineEdit::textChanged, this,
                       [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this,
                       [this](int column) { DBGrid1TitleClick(column); });
}

// The children go while query_ is still alive. Left to the QObject base they would be deleted
// after the members, and the grid would outlast the query it shows.
TF_PesquisaGlobal5::~TF_PesquisaGlobal5() { ui::releaseChildren(this); }

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    // Declared first so that it acts on every way out, exceptions included. The returned QVariant
    // is built before local objects are destroyed, so the value is read while the query is still
    // open.
    const QueryClosedAfter closeAfter(Query);

    style_ = Style;
    Query->close();
    Query->setSql(wrapStatement(SQL, OrderField));
    openQuery();
    // Each column as wide as its data on the first page; searches keep the widths.
    fitColumnsToData(*DBGrid1);

    // The other styles only show the list: the search panel, the tool button and the menu item
    // with F3 are all turned off together. The dialog is reused, so each of them is set on every
    // call, not just when hiding.
    const bool searching = Style == pgWordSearch;
    Panel1->setVisible(searching);
    // A tool bar shows an added widget through its action, so the action carrying B_Localiza is
    // looked up and hidden instead of the button.
    for (QAction* item : ToolBar1->actions())
        if (ToolBar1->widgetForAction(item) == B_Localiza) item->setVisible(searching);
    Localizar1->setEnabled(searching);
    if (searching) {
        QStringList names;
        for (int i = 0; i < Query->fieldCount(); ++i) names << Query->field(i).fieldName();
        fillSearchLists(names, DefaultField, DefaultOperator);
        // The row identifier may be the default column, so it leaves only after the selection.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (isRowIdentifier(ComboBox1->itemText(i))) ComboBox1->removeItem(i);
    }

    if (ui::interaction().showModal(*this) != QDialog::Accepted) return {};
    // Accepting an empty list gives the same null value as giving up.
    if (!Query->active() || Query->isEmpty()) return {};
    // ResultField counts from 1 over the query's fields, not over the visible grid columns: 2
    // reads field(1), and a hidden row identifier can still be returned.
    return Query->field(ResultField - 1).value();
}

// Turns 1-based defaults into list indexes. With four names, 4 selects index 3, while 0 or 5
// selects nothing. Only the column list is refilled, because the operators are the same for every
// use.
void TF_PesquisaGlobal5::fillSearchLists(const QStringList& names, int defaultField, int defaultOperator) {
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // A default outside a list leaves that list without a selection.
    ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= names.size() ? defaultField - 1 : -1);
    ComboBox2->setCurrentIndex(
        defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor) {
    // A caption that is not in the list gives -1, hence operator number 0, which matches no
    // operator and ends in the exception below.
    const int position = operatorItems().indexOf(operador);
    const std::optional<Operator> op = operatorAt(operatorsPesquisaGlobal5(), position + 1);
    if (!op) throw db::DatabaseError(QStringLiteral("Operador inválido: %1").arg(operador).toStdString());
    const Comparison comparison = predicate(*op, valor);
    // The statement may not contain the parameter yet, for example before the first search; the
    // comparison text is still returned then, with nothing bound.
    if (db::Param* word = Query->params().findParam(QString::fromLatin1(kWordSearchParam)))
        word->setAsString(comparison.value);
    return comparison.text;
}

void TF_PesquisaGlobal5::setSearchStatement(const QStringList& sql, const QStringList& trailing) {
    const Condition condition =
        chosenCondition(*ComboBox1, *ComboBox2, operatorsPesquisaGlobal5(),
                        checkedLetterCase(*RadioMinuscula, *RadioIdentico), Word_Search->text());
    Query->setSql(replaceCondition(sql, {condition.line}) + trailing);
    // Bound after setSql because the parameter comes in with the condition line just written. The
    // value comes from the condition, not straight from the edit field, since the operator and
    // case mode shape it.
    Query->paramByName(QString::fromLatin1(kWordSearchParam)).setAsString(condition.value);
}

// Shared by Open, the searches and the title clicks, so that every reopening leaves the first page
// loaded and the row identifiers hidden.
void TF_PesquisaGlobal5::openQuery() {
    Query->open();
    // The first page is read at once rather than when the view next lays itself out, so that what
    // the search found (one row, several, none) can be judged right away.
    if (ui::GridModel* rows = DBGrid1->gridModel(); rows->canFetchMore(QModelIndex()))
        rows->fetchMore(QModelIndex());
    // Done after each opening, because the columns are known only then. Hiding leaves the field in
    // the query.
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        if (isRowIdentifier(DBGrid1->gridModel()->fieldNameOf(i))) DBGrid1->setColumnHidden(i, true);
}

void TF_PesquisaGlobal5::acceptSingleRow() {
    if (!Query->active() || Query->isEmpty()) return;
    Query->first();
    // moveBy returns how far the cursor really went. With one row it returns 0 and the cursor
    // stays on the row Open will read; with three it returns 1, and the cursor goes back to the
    // first row below. This tells one row from several without counting the list.
    if (Query->moveBy(1) == 0) {
        B_OKClick();
        return;
    }
    Query->first();
}

// Ends the modal loop inside Open, which then reads whichever row is current.
void TF_PesquisaGlobal5::B_OKClick() { ui::closeModal(this, QDialog::Accepted); }

void TF_PesquisaGlobal5::B_CancelaClick() { ui::closeModal(this, QDialog::Rejected); }

void TF_PesquisaGlobal5::B_LocalizaClick() {
    ui::WaitCursor wait;
    // Starts from the statement as it stands, not from the caller's text, so an ordering chosen by
    // a title click survives the search.
    setSearchStatement(Query->sql());
    openQuery();
    acceptSingleRow();
}

void TF_PesquisaGlobal5::Localizar2Click() {
    B_LocalizaClick();
    // The search may have accepted a single row and closed the dialog, in which case there is no
    // grid to move to.
    if (isVisible()) DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::DBGrid1DblClick() { B_OKClick(); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    const QString name = DBGrid1->gridModel()->fieldNameOf(column);
    // A grid column without a field has no name to order by, and a closed query has no list to
    // re-order.
    if (name.isEmpty() || !Query->active()) return;
    ui::WaitCursor wait;
    Query->setSql(replaceOrdering(Query->sql(), name));  // the search value stays bound
    // acceptSingleRow is not called here: a new order does not change which rows are found.
    openQuery();
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // the focus must then stay where the person left it.
    if (event->spontaneous()) return;
    if (style_ == pgWordSearch) {
        Word_Search->setFocus();
        // The word of an earlier use stays in the field, and selecting it lets typing replace it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

bool TF_PesquisaGlobal5::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Word_Search) {
        // Qt offers a key as ShortcutOverride before it tries the shortcuts. Accepting it here
        // keeps OK1 from taking Enter and makes the key come back as the ordinary KeyPress handled
        // next.
        if (event->type() == QEvent::ShortcutOverride && isEnterKey(event)) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isEnterKey(event)) {
            Localizar2->trigger();
            // Consumed, so that the key does not travel on to QDialog, where Enter may press a
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lookup
