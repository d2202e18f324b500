#include "framework/TF_EntryGrid2.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "framework/Permissoes.h"
#include "framework/TF_FiltroGlobal.h"
#include "framework/TF_Global_Form.h"
#include "framework/TF_Listagem.h"
#include "framework/TF_Listagem5.h"
#include "framework/TF_Single_Form.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/report/Render.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/WaitCursor.h"

namespace framework {

namespace detail {

WatchedQuery::~WatchedQuery() {
    if (query_) query_->removeLink(this);
}

WatchedQuery& WatchedQuery::operator=(db::Query* query) {
    if (query == query_) return *this;
    if (query_) query_->removeLink(this);
    query_ = query;
    if (query_) query_->addLink(this);
    return *this;
}

}  // namespace detail

namespace {

const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
const QString kAscending = QStringLiteral(" ASC /* ORDER ASC */");
const QString kDescending = QStringLiteral(" DESC /* ORDER DESC */");

// Puts the ordering tail for `column` of `grid` on the statement of the grid's query and reopens
// it. With `alternate`, a column already in ascending order turns descending and any other
// ordering starts ascending; without it the ordering carries no direction. The list shown stays
// until the ordered one is ready; if the ordering fails, the query is left closed with the new
// statement, unless `givenUp` says the person gave it up: then it keeps the list it had.
void orderGrid(ui::DbGrid* grid, int column, bool alternate, const std::function<bool()>& givenUp = {}) {
    ui::WaitCursor wait;
    if (!grid) return;
    db::Query* query = grid->dataSet();
    QString fieldName = grid->gridModel()->fieldNameOf(column);
    if (!query || fieldName.isEmpty()) return;

    const QString quoted =
        QLatin1Char('"') + fieldName.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    QString text = query->sqlText();
    QString direction;
    if (alternate)
        direction =
            text.contains(QStringLiteral("ORDER BY ") + quoted + kAscending) ? kDescending : kAscending;

    // The tail of an earlier ordering goes; a statement never ordered here is wrapped, so that its
    // own ORDER BY (or a UNION) cannot clash with the one added.
    if (const qsizetype marker = text.indexOf(kOrderByMarker); marker >= 0) {
        text.truncate(marker);
    } else {
        text = QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") X");
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    lines << kOrderByMarker << QStringLiteral("ORDER BY ") + quoted + direction;

    // The next filter dialog starts with this ordering. Stored before the reopen: a statement
    // that fails to open still carries the new ordering.
    if (auto* list = qobject_cast<TF_EntryGrid2*>(grid->window());
        list && list->MainTableFiltro.get() == query)
        list->ULTIMO_ORDER_BY_Filtro = quoted;

    // The grid lets go of the query while the ordered statement runs (a long one lets the screen
    // be repainted meanwhile): nothing may read from the query's cursor while another one steps.
    struct Devolve {
        ui::DbGrid* grid;
        ui::DataSource* source;
        ~Devolve() { grid->setDataSource(source); }
    } devolve{grid, grid->dataSource()};
    grid->setDataSource(nullptr);
    try {
        query->openReplacing(lines);
    } catch (...) {
        if (!givenUp || !givenUp()) query->setSql(lines);  // closes the query
        throw;
    }
}

// Runs a listing on the target the print job names.
void printListing(TF_Relatorio_Default& listing, const ui::PrintJob& job, QWidget* parent) {
    switch (job.target) {
        case ui::PrintTarget::Preview:
            listing.preview(parent);
            break;
        case ui::PrintTarget::Pdf:
            listing.writePdf(job.pdfFile);
            break;
        case ui::PrintTarget::Printer: {
            QPrinter printer(QPrinter::HighResolution);
            report::print(listing.report(), printer);
            break;
        }
    }
}

// A key column's name goes into statement text: only a plain identifier may.
bool isPlainIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    return identifier.match(name).hasMatch();
}

}  // namespace

TF_EntryGrid2::TF_EntryGrid2(QWidget* parent) : QWidget(parent, Qt::Window) {
    ui::followLanguage(this);
    setObjectName(QStringLiteral("F_EntryGrid2"));
    const detail::ToolBarFrame frame = detail::buildToolBarFrame(this);
    Panel_ToolBar = frame.panel;
    Panel_TopToolBar = frame.topStrip;
    Bevel_Panel = frame.bevel;
    ToolBar1 = frame.toolBar;
    client_ = frame.client;

    B_Novo =
        addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = addButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                         QStringLiteral("Altera o registro corrente"));
    B_Exclui = addButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                         QStringLiteral("Exclui o registro corrente"));
    ToolBar1->addSeparator();
    B_Filtro =
        addButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"));
    B_Print = addButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                        QStringLiteral("Imprime relatório de conferência"));
    ToolBar1->addSeparator();
    B_Sair = addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    // A derived window that can print enables it.
    B_Print->setEnabled(false);

    ui::connectGuarded(B_Altera, &QToolButton::clicked, this, [this] { B_AlteraClick(); });
    ui::connectGuarded(B_Exclui, &QToolButton::clicked, this, [this] { B_ExcluiClick(); });
    ui::connectGuarded(B_Filtro, &QToolButton::clicked, this, [this] { B_FiltroClick(); });
    ui::connectGuarded(B_Print, &QToolButton::clicked, this, [this] { B_PrintClick(); });
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });

    // The window's own pop-up menu, so that its short-cut keys answer anywhere in the window.
    PopupMenu1 = ui::createPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, const QString& caption, const QKeySequence& key,
                       std::function<void()> action) {
        QAction* a = ui::addMenuItem(PopupMenu1, caption, key, std::move(action));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Novo1 = item("Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), [this] { Novo1Click(); });
    Altera1 = item("Altera1", QStringLiteral("&Altera"), QKeySequence(Qt::ALT | Qt::Key_Return),
                   [this] { Altera1Click(); });
    Exclui1 = item("Exclui1", QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                   [this] { Exclui1Click(); });
    ui::addMenuSeparator(PopupMenu1);
    Filtro1 = item("Filtro1", QStringLiteral("&Filtro"), QKeySequence(Qt::CTRL | Qt::Key_F),
                   [this] { Filtro1Click(); });
    Imprime1 = item("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                    [this] { Imprime1Click(); });
    ui::addMenuSeparator(PopupMenu1);
    Sair1 =
        item("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::ALT | Qt::Key_F4), [this] { Sair1Click(); });
    ui::addMenuSeparator(PopupMenu1);
    Permisses1 = item("Permisses1", QStringLiteral("Permissões"), QKeySequence(), [] {});

    keyPreview_ = new detail::KeyPreview(this, [this](QKeyEvent* key) { return FormKeyPress(key); });
    FormCreate();
}

TF_EntryGrid2::~TF_EntryGrid2() {
    ui::releaseChildren(this);
    ui::guard([this] { FormDestroy(); });
}

QToolButton* TF_EntryGrid2::addButton(const QString& objectName, const QString& caption,
                                      const QString& hint) {
    // Captions only: "&Visualiza" and "&Imprime" fill the 67 pixels without a glyph beside them.
    QToolButton* button = detail::addToolButton(ToolBar1, objectName, caption, hint);
    button->setFixedSize(kToolButtonWidth, TF_Global_Form::kToolButtonHeight);
    return button;
}

void TF_EntryGrid2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!centred_) {
        centred_ = true;
        detail::centreOnScreen(this);
    }
    ui::guard([this] { FormShow(); });
}

void TF_EntryGrid2::FormShow() {
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->sqlText();
    QCoreApplication::processEvents();

    // Permissions are never cached: each showing asks the server again.
    const Permissoes permissoes = LePermissoes();
    NO_Insert = permissoes.NO_Insert;
    NO_Update = permissoes.NO_Update;
    NO_Delete = permissoes.NO_Delete;

    B_Novo->setEnabled(!NO_Insert);
    // Without the right to change, the same button still opens the record, read-only.
    B_Altera->setEnabled(true);
    B_Altera->setText(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->setEnabled(!NO_Delete);
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());

    if (MainTable) MainTable->open();
}

void TF_EntryGrid2::FormDestroy() {
    if (MainTable) MainTable->close();
}

bool TF_EntryGrid2::FormKeyPress(QKeyEvent* key) {
    if (!detail::isEnterKey(key)) return false;
    // In a list window Enter always walks the controls, out of grids and memos too.
    ui::focusNextControl(QApplication::focusWidget());
    return true;
}

void TF_EntryGrid2::B_SairClick() { close(); }

void TF_EntryGrid2::B_FiltroClick() { runFilter(ULTIMA_CONDICAO_EXTRA, false); }

void TF_EntryGrid2::AplicaFiltro(const QString& Condicao) { runFilter(Condicao, true); }

void TF_EntryGrid2::runFilter(const QString& condicao, bool oculto) {
    db::Query* query = MainTableFiltro ? MainTableFiltro.get() : MainTable.get();
    if (!query) return;
    const QString anterior = query->sqlText();

    QString novo;
    CriterioFiltro criterio;
    QString ordenacao;
    QString extra;
    std::vector<ParametroFiltro> parametros;
    {
        TF_FiltroGlobal dialogo(this);
        dialogo.SQL_MAINTABLE = SQL_INICIAL_Filtro;
        // Saved filters belong to the list window they were saved in.
        dialogo.NomeLista =
            objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
        dialogo.setCriterion(ULTIMO_CRITERIO_Filtro);
        dialogo.CONDICAO_EXTRA = condicao;
        dialogo.setOrdering(ULTIMO_ORDER_BY_Filtro);
        novo = dialogo.Filtro(*query, oculto);
        parametros.assign(dialogo.ParametersValues.begin(),
                          dialogo.ParametersValues.begin() + dialogo.ParametersCount);
        dialogo.ParametersValues.clear();
        criterio = dialogo.criterion();
        ordenacao = dialogo.ordering();
        extra = dialogo.CONDICAO_EXTRA;
    }

    // Values are parameters, so a criterion that only changes a value gives the same text: the
    // list is left alone only when the values are the ones it already runs with, too.
    const auto mesmosValores = [&] {
        for (const ParametroFiltro& p : parametros) {
            const db::Param* atual = query->params().findParam(p.nome);
            if (!atual || atual->dataType() != p.tipo || atual->value() != p.valor) return false;
        }
        return true;
    };
    if (novo.toLower() == anterior.toLower() && mesmosValores()) return;

    // Kept before the query runs: a statement that fails to open still is the last filter.
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordenacao;
    if (oculto) ULTIMA_CONDICAO_EXTRA = extra;
    ui::WaitCursor wait;
    query->setSql(novo.split(QLatin1Char('\n')));
    for (const ParametroFiltro& p : parametros) assignParameter(query->paramByName(p.nome), p);
    query->open();
}

void TF_EntryGrid2::B_AlteraClick() {}

void TF_EntryGrid2::B_ExcluiClick() {}

void TF_EntryGrid2::Novo1Click() { B_Novo->click(); }
void TF_EntryGrid2::Altera1Click() { B_Altera->click(); }
void TF_EntryGrid2::Exclui1Click() { B_Exclui->click(); }
void TF_EntryGrid2::Filtro1Click() { B_Filtro->click(); }
void TF_EntryGrid2::Imprime1Click() { B_Print->click(); }
void TF_EntryGrid2::Sair1Click() { B_Sair->click(); }

std::unique_ptr<TF_Relatorio_Default> TF_EntryGrid2::CriaListagem() {
    std::unique_ptr<TF_Relatorio_Default> listing;
    if (Grid) {
        auto first = std::make_unique<TF_Listagem>();
        first->CriaRelatorio(*Grid);
        listing = std::move(first);
    } else if (cxGridTV || cxGridBandTV) {
        auto second = std::make_unique<TF_Listagem5>();
        // A table view prints every column; a banded view only the ones it shows.
        if (cxGridTV)
            second->CriaRelatorio(TF_Listagem5::TableView{*cxGridTV});
        else
            second->CriaRelatorio(TF_Listagem5::BandedTableView{*cxGridBandTV});
        listing = std::move(second);
    } else {
        return nullptr;
    }
    listing->setTitulo(QStringLiteral("Listagem ") + windowTitle());
    return listing;
}

void TF_EntryGrid2::B_PrintClick() {
    const std::unique_ptr<TF_Relatorio_Default> listing = CriaListagem();
    if (!listing) return;
    ui::interaction().printReport(listing->title(), ui::PrintTarget::Preview,
                                  [&](const ui::PrintJob& job) { printListing(*listing, job, this); });
}

void TF_EntryGrid2::OnCliqueTitulo(ui::DbGrid* grid, int column) { orderGrid(grid, column, true); }

void TF_EntryGrid2::bindTitleClick(ui::DbGrid* grid) {
    ui::connectGuarded(grid, &ui::DbGrid::titleClicked, this,
                       [this, grid](int column) { OnCliqueTitulo(grid, column); });
}

void OrdenaPorColuna(ui::DbGrid* grid, int column, const std::function<bool()>& desistiu) {
    orderGrid(grid, column, false, desistiu);
}

void TF_EntryGrid2::AtualizaValueFields(const QString& pChaveUnica) {
    if (!MainTable) throw db::DatabaseError("A lista não possui consulta principal.");
    db::UpdateSql* update = MainTable->updateObject();
    if (!update) throw db::DatabaseError("A consulta principal da lista não permite gravação.");
    if (!isPlainIdentifier(pChaveUnica) || !MainTable->findField(pChaveUnica))
        throw db::DatabaseError("Campo '" + pChaveUnica.toStdString() + "' não encontrado.");
    const db::Field& key = MainTable->fieldByName(pChaveUnica);
    // The reload goes through the cache, and applying it writes every pending row with the
    // harmless statement: changes of the person not yet saved would be reported as saved and lost.
    if (MainTable->state() == db::DataSetState::Edit || MainTable->state() == db::DataSetState::Insert ||
        MainTable->updatesPending())
        throw db::DatabaseError(
            "A lista possui alterações não gravadas. Grave ou cancele as alterações antes de atualizar o "
            "registro.");

    // Whatever happens below, the update object leaves with the statement it came with.
    const QStringList keptModify = update->modifySql;
    struct Restore {
        db::UpdateSql* update;
        const QStringList& sql;
        ~Restore() { update->modifySql = sql; }
    } restore{update, keptModify};

    db::Query fresh(MainTable->databaseName());
    fresh.setSql({QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral(" )"),
                  QStringLiteral(" WHERE ") + pChaveUnica + QStringLiteral(" = :pChaveUnica")});
    db::Params& params = fresh.params();
    const db::Params& listParams = MainTable->params();
    for (int k = 0; k < params.count(); ++k) {
        db::Param& param = params[k];
        if (param.name().compare(QStringLiteral("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            param.setValue(key.value());
            param.setDataType(key.dataType());
        } else if (k < listParams.count()) {
            // The unfiltered statement's parameters come first, in the list's own order.
            param.setValue(listParams[k].value());
            param.setDataType(listParams[k].dataType());
        }
    }
    fresh.open();
    if (fresh.isEmpty()) return;

    // The row is written back through the cache so that it ends up unmodified; the statement that
    // carries it touches DUAL alone, never the module's data.
    update->modifySql = QStringList{QStringLiteral("UPDATE DUAL SET DUMMY = DUMMY")};
    try {
        MainTable->edit();
        const int count = std::min(MainTable->fieldCount(), fresh.fieldCount());
        for (int i = 0; i < count; ++i) MainTable->field(i).setValue(fresh.field(i).value());
        MainTable->applyUpdates();
    } catch (...) {
        // Nothing was pending before: undoing every change leaves the row as the list showed it,
        // and no fresh value waits to go out later through the list's own modify statement.
        MainTable->cancelUpdates();
        throw;
    }
    MainTable->commitUpdates();
}

}  // namespace framework
