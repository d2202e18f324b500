#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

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
class LanguageDispatcher;
class Translation;
}  // namespace ui

namespace framework {

namespace detail {
class KeyPreview;

// The short-cut keys of a control's own menu, answered while the focus is in the control ahead of
// the same keys of its window's menu (Insert adds a row in a grid, and starts a new record
// elsewhere). Only enabled, visible items answer; other keys pass.
class ControlMenuKeys : public QObject {
  public:
    ControlMenuKeys(QWidget* control, QMenu* menu);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAction* itemFor(const QKeyEvent* key) const;
    QPointer<QMenu> menu_;
};
}  // namespace detail

// One control the read-only lock changed, with what it had before, so that the lock can be undone.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    // "TSpeedButton" (a tool button), "TMenuItem" (a menu action) or "TDBGrid" (a data grid).
    QString SavedClass;
    bool Enabled = false;   // buttons and menu items
    bool ReadOnly = false;  // grids
    // Entry 0 only: the window's show handler, taken away while the lock is on.
    std::function<void()> OnShow;
};

// The base of the windows that create, change, show or delete one record of a list window's main
// query. The list window keeps one instance and hands it its own query (cached updates, with an
// update object) for every operation; this window edits the query's current row in place and saves
// each record in a transaction of its own on the query's connection.
//
// A derived window that connects its controls' signals to its own members (or to lambdas capturing
// `this`) calls ui::releaseChildren(this) as the first statement of its destructor
// (platform/ui/Teardown.h): its controls then go while the whole window is still alive.
class TF_DetailGrid2 : public QWidget {
    Q_OBJECT
  public:
    // `dispatcher` switches the menu captions; by default the data module's, when there is one.
    explicit TF_DetailGrid2(QWidget* parent = nullptr, ui::LanguageDispatcher* dispatcher = nullptr);
    ~TF_DetailGrid2() override;

    // --- the frame (the same white tool bar as the small windows)
    QFrame* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QToolBar* ToolBar1 = nullptr;
    // Where derived windows lay out their controls, below the tool bar.
    QWidget* clientArea() const { return client_; }
    // A tool button like the window's own, for derived windows.
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint);

    QToolButton* B_Novo = nullptr;
    QToolButton* B_Grava = nullptr;
    QToolButton* B_Sair = nullptr;
    // The window's own menu: its short-cuts answer anywhere in the window.
    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Grava1 = nullptr;
    QAction* Sair1 = nullptr;
    // A menu for a derived window's grid: no actions here; attachPopupMenu2 gives it an owner.
    QMenu* PopupMenu2 = nullptr;
    QAction* Adiciona1 = nullptr;
    QAction* Modifica1 = nullptr;
    QAction* Exclui1 = nullptr;
    // Switches the menu captions with the language; null when no dispatcher was at hand.
    ui::Translation* siLang_F_DetailGrid2 = nullptr;

    // Makes `control` the owner of PopupMenu2: a right click there opens it and its short-cuts
    // answer while the focus is inside the control (ahead of the window's own menu).
    void attachPopupMenu2(QWidget* control);

    // --- state
    db::Query* MainTable = nullptr;
    QPointer<QWidget> FirstTabField;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Runs inside the save's transaction once the cached updates are written: true after a
    // deletion, false after a save.
    std::function<void(bool deleting)> OnCommit;
    std::function<void()> OnCancel;

    // Entry 0 keeps the show handler; entries 1..512 the locked controls.
    static constexpr int kSavedObjectsSize = 513;
    std::array<TSavedObject, kSavedObjectsSize> SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    // The window's show handler (FormShow unless replaced); run each time the window is shown.
    std::function<void()> OnShow;

    // --- the calling convention: each takes the caller's query itself
    // Inserts a record and edits it in the window shown modally; an unsaved insertion is cancelled
    // when the window closes.
    void NovoRegistro(db::Query& MTable);
    // Edits the current record in the window shown modally (locked read-only when the user may not
    // change records); unsaved changes are cancelled when the window closes.
    void AlteraRegistro(db::Query& MTable);
    // Shows the current record modally with saving and new records disabled.
    void ConsultaRegistro(db::Query& MTable);
    // After the user's confirmation deletes the current record and commits; no window is shown.
    void ExcluiRegistro(db::Query& MTable);

    // --- steps a derived window may override or call
    virtual void Novo();
    void Altera();
    virtual void Grava();
    void Cancela();
    // Finishes the input of the focused data-aware edit: its text goes into its field and its exit
    // handler runs once, so that a save sees what the person typed and checked.
    void ExecutaOnExit();

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();

  protected:
    virtual void FormCreate();
    virtual void FormShow();
    // Applies the read-only lock when it is due.
    virtual void FormActivate();
    // Decides whether the window may close now (asking to save unsaved changes).
    virtual bool FormClose();
    // Every key press meant for a control, before the control sees it; true consumes it.
    virtual bool FormKeyPress(QKeyEvent* key);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void LePermissoes();
    void lockControls();
    void unlockControls();
    void showAndSettle();

    QWidget* client_ = nullptr;
    detail::KeyPreview* keyPreview_ = nullptr;
    bool centred_ = false;
};

}  // namespace framework
