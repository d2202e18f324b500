#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "framework/CriterioFiltro.h"
#include "platform/db/DataLink.h"

class QAction;
class QFrame;
class QKeyEvent;
class QMenu;
class QToolBar;
class QToolButton;

namespace db {
class Query;
}

namespace ui {
class DbGrid;
}

namespace framework {

class TF_Relatorio_Default;

namespace detail {
class KeyPreview;

// A pointer to a query the window does not own that lets go of the query when it is destroyed, so
// a derived window may free its queries before the list window's own clean-up runs.
class WatchedQuery : private db::DataLink {
  public:
    WatchedQuery() = default;
    ~WatchedQuery() override;
    WatchedQuery(const WatchedQuery&) = delete;
    // Points at the same query as `other`.
    WatchedQuery& operator=(const WatchedQuery& other) { return *this = other.get(); }

    WatchedQuery& operator=(db::Query* query);
    db::Query* get() const { return query_; }
    operator db::Query*() const { return query_; }
    db::Query* operator->() const { return query_; }

  private:
    void recordChanged(db::Field*) override {}
    void dataSetChanged() override {}
    void stateChanged() override {}
    void scrolled(int) override {}
    void updateData() override {}
    void dataSetDestroyed() override { query_ = nullptr; }

    db::Query* query_ = nullptr;
};
}  // namespace detail

// The base of the module's list windows: a grid over one main query, with a tool bar to create,
// change, delete, filter, print and close. When shown it reads the user's permissions and adapts
// its buttons; a click on a column title orders the list (OnCliqueTitulo); it prints the grid as a
// listing and can reload the current row from the database without reopening the list.
//
// A derived window assigns MainTable (and the grid to print) when it is created, lays out its
// controls in clientArea(), attaches B_Novo and extends B_AlteraClick / B_ExcluiClick; it extends
// FormShow by calling this one first.
//
// A derived window that connects its controls' signals to its own members (or to lambdas capturing
// `this`) calls ui::releaseChildren(this) as the first statement of its destructor
// (platform/ui/Teardown.h): its controls then go while the whole window is still alive.
class TF_EntryGrid2 : public QWidget {
    Q_OBJECT
  public:
    explicit TF_EntryGrid2(QWidget* parent = nullptr);
    ~TF_EntryGrid2() override;

    // --- the list's data
    detail::WatchedQuery MainTable;
    // The query filtering and ordering change; MainTable when still unassigned at show time.
    detail::WatchedQuery MainTableFiltro;
    // The statement of MainTableFiltro as it was when the window was shown: the unfiltered one.
    QString SQL_INICIAL_Filtro;
    // The selection criterion of the last accepted filter, as the filter dialog handed it back.
    CriterioFiltro ULTIMO_CRITERIO_Filtro;
    // The last ordering: the comma-separated ordering columns of the last filter, or the quoted
    // column name of the last title click.
    QString ULTIMO_ORDER_BY_Filtro;
    // The extra condition of the last filter applied without the dialog.
    QString ULTIMA_CONDICAO_EXTRA;
    // Permissions read at show time; true forbids.
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // The grid printed by B_Print: the first assigned of the three. Grid prints on the
    // first-generation listing, the other two on the second-generation one.
    ui::DbGrid* Grid = nullptr;
    ui::DbGrid* cxGridTV = nullptr;
    ui::DbGrid* cxGridBandTV = nullptr;

    // --- the frame
    QFrame* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Novo = nullptr;
    QToolButton* B_Altera = nullptr;
    QToolButton* B_Exclui = nullptr;
    QToolButton* B_Filtro = nullptr;
    QToolButton* B_Print = nullptr;
    QToolButton* B_Sair = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Altera1 = nullptr;
    QAction* Exclui1 = nullptr;
    QAction* Filtro1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Sair1 = nullptr;
    QAction* Permisses1 = nullptr;

    // Where derived windows lay out their controls, below the tool bar.
    QWidget* clientArea() const { return client_; }

    static constexpr int kToolButtonWidth = 67;

    // --- operations for derived windows
    void SetMaintableFiltro(db::Query* query) { MainTableFiltro = query; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
    const CriterioFiltro& GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    // Filters again without showing the dialog: the last criterion and ordering with `Condicao`, a
    // condition of the program's own, added by AND. A statement the database refuses is reported
    // and the call abandoned (db::Abort).
    void AplicaFiltro(const QString& Condicao);

    // Reloads the current row of MainTable (cached updates with an update object) from the
    // database: `pChaveUnica` names the column that identifies a row. The fresh values go through
    // the cache with a modify statement that changes no data of the module, so the row ends up
    // unmodified and showing what the database holds. A key that is gone leaves the row as it was;
    // a list with changes not yet saved is refused, and any failure leaves the row as it was.
    void AtualizaValueFields(const QString& pChaveUnica);

    // A title click of `grid` on `column`: orders the grid's query by that column, ascending and
    // descending in turn.
    void OnCliqueTitulo(ui::DbGrid* grid, int column);
    // Makes title clicks of `grid` run OnCliqueTitulo.
    void bindTitleClick(ui::DbGrid* grid);

    // The listing B_Print shows, built from the grid to print and titled after the window; null
    // when no grid to print is assigned.
    std::unique_ptr<TF_Relatorio_Default> CriaListagem();

    // --- event handlers
    virtual void FormShow();
    virtual void B_SairClick();
    virtual void B_PrintClick();
    // Shows the filter dialog over MainTableFiltro and re-runs it with what the dialog returns.
    virtual void B_FiltroClick();
    virtual void B_AlteraClick();
    virtual void B_ExcluiClick();
    void Novo1Click();
    void Altera1Click();
    void Exclui1Click();
    void Filtro1Click();
    void Imprime1Click();
    void Sair1Click();
    // Every key press meant for a control, before the control sees it; true consumes it.
    virtual bool FormKeyPress(QKeyEvent* key);

  protected:
    virtual void FormCreate() {}
    // Closes MainTable; runs when the window is destroyed.
    virtual void FormDestroy();
    void showEvent(QShowEvent* event) override;

  private:
    // Runs the filter dialog (shown or not) and, when its statement or values differ from the
    // query's, keeps its criterion and ordering and re-runs MainTableFiltro with them.
    void runFilter(const QString& condicao, bool oculto);
    QToolButton* addButton(const QString& objectName, const QString& caption, const QString& hint);

    QWidget* client_ = nullptr;
    detail::KeyPreview* keyPreview_ = nullptr;
    bool centred_ = false;
};

// Orders the query behind `grid` by the field of its column `column`, always ascending: the
// ordering tail of the statement is replaced, and a statement without one is wrapped once so that
// the ordering applies to whatever it selects. When the query is the filtered query of the list
// window the grid is in, that window remembers the column for its next filter. The rows shown stay
// until the ordered ones are ready. An ordering that fails leaves the query closed with its new
// statement, unless `desistiu` (asked then) tells that the person gave it up while it ran: the
// query then still holds the list it had, rows and current record alike.
void OrdenaPorColuna(ui::DbGrid* grid, int column, const std::function<bool()>& desistiu = {});

}  // namespace framework
