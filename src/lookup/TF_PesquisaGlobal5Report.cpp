/*
 * Extends the one-row lookup with a check box per row and a filter on an active/inactive column,
 * and returns the chosen values as a list of texts. Open reads parametrosPesquisa, opens the
 * caller's statement once to learn its columns, maps them onto a fixed set of grid columns and
 * shows the dialog. Showing it queues a first search, which takes the same path as the later ones.
 * Marks are edits of the flag field in Query; markRows and the double click write them, and
 * collectResult reads them back after acceptance, before Open's guards close the query and reset
 * the parameters.
 */
#include "lookup/TF_PesquisaGlobal5Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <vector>

#include "lookup/PesquisaFrame.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"

lookup::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace lookup {

namespace {

// The flag values as text. Marks are written and compared with them, and the situation condition
// inserts them unquoted, so there they act as numbers.
const QString kChecked = QStringLiteral("1");
const QString kUnchecked = QStringLiteral("0");
// The selection flag's name, used only to keep that column out of the search list; the marking
// code finds the flag by its position, field 0.
const QString kSelectionFlag = QStringLiteral("SEL");
const QString kActiveDefault = QStringLiteral("ATIVO");
const QColor kSelectedBackground(10, 36, 106);

// A flag column holds 1 or 0, as a number or as text, depending on how the caller wrote it.
bool isOne(const QVariant& value) {
    // "1" and "1.0" both count as one. A null value becomes an empty text, which does not convert,
    // so it counts as not active.
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok && number == 1.0;
}

// Lets the controls follow the query again at the end of a scope that walked its rows unseen.
class QuietWalk {
  public:
    // The destructor enables the source again even when the walk throws. It does so without
    // looking at the earlier state, so two of these must not be nested on one source.
    explicit QuietWalk(ui::DataSource* source) : source_(source) { source_->setEnabled(false); }
    ~QuietWalk() { source_->setEnabled(true); }
    // A copy would switch the source back on while the first object's walk is still running.
    QuietWalk(const QuietWalk&) = delete;
    QuietWalk& operator=(const QuietWalk&) = delete;

  private:
    ui::DataSource* source_;
};

QPushButton* markingButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(caption);
    // The marks belong to the grid: clicking a button leaves the focus there.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// The base constructor has already built the query, the grid and the signal connections. Its
// handlers call virtual methods, so the search button, F3 and the double click reach the overrides
// below without being connected again.
TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : TF_PesquisaGlobal5(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);
    cxGrid1DBTableView1 = DBGrid1;
    // The selection marks are edits of the cached rows only: nothing is ever applied.
    Query->setCachedUpdates(true);

    pnlAtivo = new QWidget(DBGrid1->parentWidget());
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* situation = new QHBoxLayout(pnlAtivo);
    situation->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    situation->addWidget(chkAtivos);
    situation->addWidget(chkInativos);
    situation->addStretch(1);
    // Index 1 puts the filter after the layout's first entry instead of at the end, where the
    // marking buttons go.
    clientLayout()->insertWidget(1, pnlAtivo);

    pnlMultiplasSelecao = new QWidget(DBGrid1->parentWidget());
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* marks = new QHBoxLayout(pnlMultiplasSelecao);
    marks->setContentsMargins(0, 0, 0, 0);
    b_SelecionarTodos = markingButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                      QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = markingButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                     QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = markingButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                      QStringLiteral("Inverter Seleção"));
    marks->addWidget(b_SelecionarTodos);
    marks->addWidget(b_DesmarcarTodos);
    marks->addWidget(b_InverterSelecao);
    marks->addStretch(1);
    clientLayout()->addWidget(pnlMultiplasSelecao);

    // The check-box column is the only one a click may change.
    DBGrid1->setReadOnly(false);
    // Every search rebuilds the statement from the caller's text, so the list keeps the caller's
    // order and the titles do not re-order it.
    DBGrid1->horizontalHeader()->setSectionsClickable(false);
    QPalette palette = DBGrid1->palette();
    // Both groups are set so that the selected row keeps its colours when the window is not the
    // active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kSelectedBackground);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    DBGrid1->setPalette(palette);
    // The order matters: a selected cell stays white on the dark highlight even in an inactive
    // row. Otherwise a row whose active column is not 1, null included, is red. The hook reads
    // activeField_ on each call, so it follows the current use.
    DBGrid1->setCellColorHook([this](const ui::CellInfo& cell) -> QColor {
        if (cell.selected) return Qt::white;
        if (activeFilterShown() && !isOne(cell.value(activeField_))) return Qt::red;
        return Qt::black;
    });

    // clicked is emitted for the person's clicks but not for setChecked, so the reset of both
    // boxes in showEvent does not start searches of its own.
    ui::connectGuarded(chkAtivos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    ui::connectGuarded(chkInativos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    ui::connectGuarded(b_SelecionarTodos, &QPushButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    ui::connectGuarded(b_DesmarcarTodos, &QPushButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    ui::connectGuarded(b_InverterSelecao, &QPushButton::clicked, this, [this] { b_InverterSelecaoClick(); });
}

// Runs while this class's members still exist: the grid's colour hook reads activeField_, which is
// gone by the time the base destructor starts.
TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() { ui::releaseChildren(this); }

// The caller's SELECT becomes the derived table T, so the conditions can name its result columns
// whatever its inner structure; it must therefore be valid inside the parentheses. The text is
// read afresh for each search, so parametrosPesquisa has to stay unchanged while the dialog is up.
QStringList TF_PesquisaGlobal5Report::baseStatement() const {
    return {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
            whereMarker(), orderByMarker()};
}

// No value means the person gave up or an error came before acceptance; an empty list means the
// dialog was accepted with no rows or no marks. Callers can tell the two apart.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    // However the use ends, the next caller starts from the defaults and a closed query.
    struct ResetAfter {
        TF_PesquisaGlobal5Report* dialog;
        ~ResetAfter() {
            dialog->parametrosPesquisa = TParametrosPesquisa();
            dialog->activeField_.clear();
        }
    } resetAfter{this};
    const QueryClosedAfter closeAfter(Query);

    std::optional<QStringList> result;
    try {
        // A reference, so the default name set below lands in parametrosPesquisa itself;
        // resetAfter removes it again.
        TParametrosPesquisa& p = parametrosPesquisa;
        multiple_ = p.utilizaMultiplasSelecao;
        resultField_ = p.ResultField.value_or(1);
        pnlMultiplasSelecao->setVisible(multiple_);
        // Callers that list an ATIVO column (or anything containing the word) get the filter without asking.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(kActiveDefault))
            p.nomeCampoAtivo = kActiveDefault;
        activeField_ = p.nomeCampoAtivo;
        pnlAtivo->setVisible(activeFilterShown());

        Query->close();
        Query->setSql(baseStatement());
        // This opening has no condition. It supplies the field list on which the grid columns, the
        // search list and the filter depend; the queued first search then replaces its rows.
        Query->open();
        columnNames_.clear();
        for (int i = 0; i < Query->fieldCount(); ++i) columnNames_ << Query->field(i).fieldName();
        bindColumns();

        QStringList searchable;
        for (const QString& name : columnNames_)
            if (name.compare(activeField_, Qt::CaseInsensitive) != 0 &&
                name.compare(kSelectionFlag, Qt::CaseInsensitive) != 0)
                searchable << name;
        // DefaultField counts in this shortened list, not in the statement. For the columns SEL,
        // A, B, ATIVO the list is A, B, so the default 2 selects B.
        fillSearchLists(searchable, p.DefaultField.value_or(2), p.DefaultOperator.value_or(3));
        // Many columns keep widths of their own, fitted to the rows after each search; a few share
        // the view's width.
        fitColumns_ = searchable.size() > 3;
        QHeaderView* titles = DBGrid1->horizontalHeader();
        titles->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
        for (int i = 1; i <= kDataColumns; ++i)
            titles->setSectionResizeMode(i, fitColumns_ ? QHeaderView::Interactive : QHeaderView::Stretch);

        if (ui::interaction().showModal(*this) != QDialog::Accepted) return result;
        // The list exists before anything is collected, so an accepted dialog yields a list even
        // without rows, and an error halfway keeps the values gathered so far.
        result.emplace();
        collectResult(*result);
    } catch (const std::exception&) {
        // The caller asked for a list and gets none, or what was collected before the error: the
        // lookup ends quietly, as the caller's own code expects.
    }
    return result;
}

// The grid gets the same eleven columns for every statement: the check box at 0, data at 1 to 9,
// the active column at 10. Unused ones are hidden instead of left out, so the constants in the
// header stay valid. Fields beyond the nine data columns are not shown.
void TF_PesquisaGlobal5Report::bindColumns() {
    const db::Field* active = activeFilterShown() ? Query->findField(activeField_) : nullptr;
    // The columns shown: all but the active one, which the caller lists last.
    const int shown = Query->fieldCount() - (active ? 1 : 0);
    std::vector<ui::GridColumn> columns;

    ui::GridColumn check;
    // Without multiple selection no field is the flag, so the column stays unbound as well as
    // hidden.
    if (multiple_) check.fieldName = Query->field(0).fieldName();
    check.checkedValue = kChecked;
    check.uncheckedValue = kUnchecked;
    check.postOnCheck = true;
    check.width = 24;
    check.visible = multiple_;
    check.alignment = Qt::AlignCenter;
    columns.push_back(check);

    for (int view = 1; view <= kDataColumns; ++view) {
        // With multiple selection field 0 is already the check box, so data starts at field 1. For
        // SEL, A, B, ATIVO, shown is 3: views 1 and 2 show A and B, view 3 is bound to ATIVO but
        // hidden, and views 4 to 9 have no field.
        const int source = multiple_ ? view : view - 1;
        ui::GridColumn c;
        c.readOnly = true;
        c.visible = source < shown;
        if (source < Query->fieldCount()) {
            c.fieldName = Query->field(source).fieldName();
            c.title = c.fieldName;
            if (db::Field& f = Query->field(source);
                f.dataType() == db::FieldType::Integer || f.dataType() == db::FieldType::Float)
                c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        c.width = 100;
        columns.push_back(c);
    }

    ui::GridColumn activeColumn;
    activeColumn.fieldName = active ? active->fieldName() : QString();
    activeColumn.readOnly = true;
    activeColumn.visible = false;
    columns.push_back(activeColumn);
    DBGrid1->setColumns(std::move(columns));
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Every use starts with active rows only, and the queued search below reads these boxes, so
    // they must be set before it runs.
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    // The first search runs once the window is up, so that a one-row list can accept it and end
    // the modal loop that showing it started.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The person may have closed the dialog before the queued call arrives. The guard is
            // needed because this call does not come through connectGuarded, and an exception must
            // not pass through Qt's event loop.
            if (isVisible()) ui::guard([this] { B_LocalizaClick(); });
        },
        Qt::QueuedConnection);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    const bool actives = chkAtivos->isChecked();
    const bool inactives = chkInativos->isChecked();
    // With neither box ticked no row could match, so the current list is left as it is.
    if (activeFilterShown() && !actives && !inactives) {
        ui::interaction().message(this, ui::MessageIcon::Information,
                                  QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                                  ui::Buttons::Ok);
        return;
    }
    ui::WaitCursor wait;
    QStringList situation;
    // Only one ticked box adds a condition; both ticked means no restriction. A row with a null in
    // the active column therefore appears only with both ticked, since null equals neither 1 nor
    // 0.
    if (activeFilterShown() && actives != inactives) {
        // The column is written as the query itself names it, never as the caller spelt it.
        qsizetype found = -1;
        for (qsizetype i = 0; i < columnNames_.size() && found < 0; ++i)
            if (columnNames_[i].compare(activeField_, Qt::CaseInsensitive) == 0) found = i;
        if (found < 0)
            throw db::DatabaseError(
                QStringLiteral("Campo '%1' não encontrado.").arg(activeField_).toStdString());
        // Only "Ativos" ticked compares the column with 1, only "Inativos" with 0. The line begins
        // with AND because it continues the search condition.
        situation << QStringLiteral(" AND %1 = %2 ")
                         .arg(quoteIdentifier(columnNames_[found]), actives ? kChecked : kUnchecked);
    }
    // Built from the caller's text and not from Query->sql(): the situation line is appended, so
    // reusing the current statement would pile up one line per search.
    setSearchStatement(baseStatement(), situation);
    openQuery();
    if (fitColumns_)
        for (int i = 1; i <= kDataColumns; ++i)
            if (!DBGrid1->isColumnHidden(i)) DBGrid1->resizeColumnToContents(i);
    // This also holds for the first, queued search, so a list that starts with a single matching
    // row is accepted without any action by the person.
    acceptSingleRow();
}

void TF_PesquisaGlobal5Report::collectResult(QStringList& into) {
    if (!Query->active() || Query->isEmpty()) return;
    // Counts over all fields of the statement, SEL included: with multiple selection, 2 is the
    // first data column and 1 would return the flag itself.
    const int column = resultField_ - 1;
    // The current row is the answer here, so it is read before anything moves the cursor.
    if (!multiple_) {
        into << Query->field(column).asString();
        return;
    }
    Query->first();
    // No second row: the only one is returned whether it is marked or not, which also covers
    // acceptSingleRow closing the dialog before any mark could be set.
    if (Query->moveBy(1) == 0) {
        into << Query->field(column).asString();
        return;
    }
    QuietWalk quiet(DataSource1);
    for (Query->first(); !Query->eof(); Query->next())
        if (Query->field(0).asString() == kChecked) into << Query->field(column).asString();
}

void TF_PesquisaGlobal5Report::markRows(Mark how) {
    if (!multiple_ || !Query->active() || Query->isEmpty()) return;
    // A pending edit is posted first, because the walk leaves the current row.
    if (Query->state() != db::DataSetState::Browse) Query->post();
    // Remembered so that the person finds the same row current afterwards. It is restored while
    // the controls are still detached, so the grid does not show the walk.
    const int current = Query->recNo();
    QuietWalk quiet(DataSource1);
    db::Field& flag = Query->field(0);
    for (Query->first(); !Query->eof(); Query->next()) {
        const bool marked = flag.asString() == kChecked;
        const bool mark = how == Mark::Set ? true : how == Mark::Clear ? false : !marked;
        // Only rows whose flag changes are edited. For flags 1, 0, 1, Set edits the second row
        // alone, Clear the first and third, and Invert all three.
        if (mark == marked) continue;
        Query->edit();
        flag.setAsString(mark ? kChecked : kUnchecked);
        Query->post();
    }
    Query->setRecNo(current);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() { markRows(Mark::Set); }

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() { markRows(Mark::Clear); }

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() { markRows(Mark::Invert); }

void TF_PesquisaGlobal5Report::DBGrid1DblClick() {
    // The row is marked before accepting, since with several rows collectResult returns only
    // marked ones. Rows marked earlier stay marked and are returned with it.
    if (multiple_ && Query->active() && !Query->isEmpty()) {
        Query->edit();
        Query->field(0).setAsString(kChecked);
        Query->post();
    }
    B_OKClick();
}

}  // namespace lookup
