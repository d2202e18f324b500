/*
 * Runs a modal lookup over a statement the caller has already placed in Query. Open binds the
 * search word when WordSearch is set, opens the query, shows the dialog and copies the accepted
 * row into Results, where GetResults reads it. While the dialog is up, a search rebinds the value
 * and reopens the same statement, and a title click rewrites the ordering and carries the bound
 * values over.
 */
#include "lookup/TF_PesquisaGlobal.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "framework/TF_Global_Form.h"
#include "lookup/PesquisaFrame.h"
#include "lookup/PesquisaSql.h"
#include "platform/db/Errors.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"

lookup::TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace lookup {

namespace {

// Qt makes radio buttons with the same parent exclude each other, so passing Panel1 for all three
// is what keeps one mode checked at a time.
QRadioButton* modeButton(const QString& caption, const QString& name, const QString& hint, QWidget* parent) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    return button;
}

}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : QDialog(parent), query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    ui::followLanguage(this);
    const PesquisaFrame frame =
        buildPesquisaFrame(*this, QStringLiteral("F_PesquisaGlobal"), QSize(426, 336));
    ToolBar1 = frame.toolBar;
    B_OK = frame.ok;
    B_Cancela = frame.cancela;
    Query = query_.get();

    // The search area: the search mode on the first line, the word and its button on the second.
    Panel1 = new QWidget(frame.client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* search = new QGridLayout(Panel1);
    search->setContentsMargins(0, 0, 0, 0);
    search->setHorizontalSpacing(8);
    auto* modes = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 =
        modeButton(QStringLiteral("Conteúdo"), QStringLiteral("RadioButton1"),
                   QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"), Panel1);
    // Matches the mode bindSearchValue starts from. Open does not reset it, so a mode picked in
    // one use is still checked in the next.
    RadioButton1->setChecked(true);
    RadioButton2 = modeButton(QStringLiteral("Iniciado por"), QStringLiteral("RadioButton2"),
                              QStringLiteral("Considera o início do campo para executar a pesquisa"), Panel1);
    RadioButton3 = modeButton(QStringLiteral("Finalizado por"), QStringLiteral("RadioButton3"),
                              QStringLiteral("Considera o final do campo para executar a pesquisa"), Panel1);
    modes->addWidget(Label1);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch(1);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setAutoRaise(true);
    B_Pesquisa->setFocusPolicy(Qt::NoFocus);  // a click leaves the focus in the search word
    search->addLayout(modes, 0, 0, 1, 2);
    search->addWidget(Word_Search, 1, 0);
    search->addWidget(B_Pesquisa, 1, 1);
    frame.layout->addWidget(Panel1);

    const PesquisaGrid grid = addPesquisaGrid(*this, frame, Query);
    DataSource1 = grid.source;
    DBGrid1 = grid.grid;

    // The grid's menu answers F3, Enter and Esc only while the grid has the focus; Enter in the
    // search area belongs to the search area's menu.
    PopupMenu1 = ui::createPopupMenu(DBGrid1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = ui::addMenuItem(PopupMenu1, QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3),
                                 [this] { B_PesquisaClick(); });
    ui::addMenuSeparator(PopupMenu1);
    OK1 = ui::addMenuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return),
                          [this] { B_OKClick(); });
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = ui::addMenuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                               [this] { B_CancelaClick(); });
    PopupMenu2 = ui::createPopupMenu(Panel1);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = ui::addMenuItem(PopupMenu2, QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return),
                                 [this] { Pesquisar2Click(); });
    Pesquisar2->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});

    ui::connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ui::connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(); });
    ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this,
                       [this](int column) { DBGrid1TitleClick(column); });
}

// C++ destroys the member query_ before the QDialog base deletes its child widgets, so the
// children go first, while the query the grid and data source were built on still exists.
TF_PesquisaGlobal::~TF_PesquisaGlobal() { ui::releaseChildren(this); }

QVariant TF_PesquisaGlobal::Open() {
    const QueryClosedAfter closeAfter(Query);

    // Without a word search F3 must not work: it would reach bindSearchValue, which asks for a
    // parameter the caller's statement need not contain.
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    Query->close();
    // The empty word lists every row whose searched column is filled.
    if (WordSearch) bindSearchValue();
    Query->open();

    if (ui::interaction().showModal(*this) != QDialog::Accepted) return {};
    // The query can be closed here although the person pressed OK: B_PesquisaClick closes it
    // first, and a failing open leaves it so. Returning now also keeps Results from the earlier
    // accepted row.
    if (!Query->active() || Query->isEmpty()) return {};
    // ResultField counts from 1 and field() from 0, so ResultField 3 reads field(2).
    QVariant result = Query->field(ResultField - 1).value();
    // Resized to this statement's column count, so after a row of four columns GetResults takes 1
    // to 4.
    Results.assign(static_cast<std::size_t>(Query->fieldCount()), QVariant());
    for (int i = 0; i < Query->fieldCount(); ++i)
        Results[static_cast<std::size_t>(i)] = Query->field(i).value();
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const {
    // An index of 0 passes the second test, so the first is needed to keep 0 - 1 from becoming a
    // huge position. Results is empty until a row is accepted, and until then every index throws.
    if (index < 1 || static_cast<std::size_t>(index) > Results.size())
        throw db::DatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    return Results[static_cast<std::size_t>(index - 1)];
}

void TF_PesquisaGlobal::B_OKClick() { ui::closeModal(this, QDialog::Accepted); }

void TF_PesquisaGlobal::B_CancelaClick() { ui::closeModal(this, QDialog::Rejected); }

// Needs a statement that has the WordSearch parameter. A typed cabo becomes %CABO% by content,
// CABO% as a beginning and %CABO as an ending. The escape check reads the statement anew each
// time, because the caller can change it between uses.
void TF_PesquisaGlobal::bindSearchValue() {
    SearchMode mode = SearchMode::Content;
    if (RadioButton2->isChecked()) mode = SearchMode::StartsWith;
    if (RadioButton3->isChecked()) mode = SearchMode::EndsWith;
    // Only the value is bound: the word never becomes statement text.
    Query->paramByName(QLatin1String(kWordSearchParam))
        .setAsString(
            firstGenerationSearchValue(Word_Search->text(), mode, wordSearchIsEscaped(Query->sqlText())));
}

// The value has to be bound before open runs the statement. The text is left alone, so an ordering
// chosen by a title click survives the search.
void TF_PesquisaGlobal::B_PesquisaClick() {
    ui::WaitCursor wait;
    Query->close();
    bindSearchValue();
    Query->open();
}

void TF_PesquisaGlobal::Pesquisar2Click() {
    B_PesquisaClick();
    // If the search throws, the focus stays in the search word; otherwise the next Enter reaches
    // the grid's menu and accepts the row.
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column) {
    db::Query* query = DBGrid1->dataSet();
    if (!query) return;
    const QString fieldName = DBGrid1->gridModel()->fieldNameOf(column);
    if (fieldName.isEmpty()) return;
    ui::WaitCursor wait;

    // The text and the values are both copied before the statement changes; the failure branch
    // needs them to bring back the earlier list.
    const QStringList previous = query->sql();
    const db::Params kept = query->params();
    const QString statement = previous.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QString ordered = toggleTitleOrdering(statement, fieldName);
    try {
        query->setSql(ordered.split(QLatin1Char('\n')));
        // Gives the new statement the values already bound, the search word included, so the same
        // search is listed in the new order.
        query->params().assignValues(kept);
        query->close();
        query->open();
    } catch (const db::Abort&) {
        // Abort passes on without the message, so its handler has to stay ahead of the general
        // one.
        throw;
    } catch (const std::exception&) {
        ui::interaction().message(this, ui::MessageIcon::Error, QStringLiteral("Erro no filtro!"),
                                  ui::Buttons::Ok);
        query->setSql(previous);
        query->params().assignValues(kept);
        query->close();
        query->open();
        // The person has seen the message, so Abort replaces the original error; it is thrown
        // after the old statement is open again.
        throw db::Abort();
    }
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    framework::detail::centreOnScreen(this);
    fitColumnsToData(*DBGrid1);
    if (WordSearch && Panel1->isVisibleTo(this))
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal::keyPressEvent(QKeyEvent* event) {
    // Esc cancels only through the grid's menu; a dialog's own Esc would cancel from anywhere.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace lookup
