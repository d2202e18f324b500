#include "framework/TF_DetailGrid2.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <stdexcept>

#include "frame/DataModule_Library.h"
#include "frame/RotinasBanco.h"
#include "framework/Permissoes.h"
#include "framework/TF_Global_Form.h"
#include "framework/TF_Single_Form.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"
#include "platform/ui/Translation.h"

namespace framework {

namespace {

const QString kSpeedButton = QStringLiteral("TSpeedButton");
const QString kMenuItem = QStringLiteral("TMenuItem");
const QString kDbGrid = QStringLiteral("TDBGrid");

// Qt's own helpers inside composite widgets (a tool bar's overflow button, say) are not the
// window's controls.
bool isQtInternal(const QObject* object) { return object->objectName().startsWith(QLatin1String("qt_")); }

// An item of one of the window's menus: not a separator, not a submenu's own action, not the
// action a tool bar keeps for a widget placed on it.
bool isMenuItem(const QAction* action) {
    if (action->isSeparator() || action->menu() || qobject_cast<const QWidgetAction*>(action)) return false;
    if (isQtInternal(action)) return false;
    const auto owners = action->associatedObjects();
    for (const QObject* owner : owners)
        if (qobject_cast<const QMenu*>(owner)) return true;
    return false;
}

// The class name the lock records for a control it handles; empty for anything else.
QString lockClassOf(const QObject* object) {
    if (isQtInternal(object)) return {};
    if (qobject_cast<const QToolButton*>(object)) return kSpeedButton;
    if (const auto* action = qobject_cast<const QAction*>(object))
        return isMenuItem(action) ? kMenuItem : QString();
    if (qobject_cast<const ui::DbGrid*>(object)) return kDbGrid;
    return {};
}

bool isEditing(const db::Query& query) {
    return query.state() == db::DataSetState::Edit || query.state() == db::DataSetState::Insert;
}

// Runs `action` when the scope ends, also when it is left by an exception.
template <typename F>
struct AtScopeEnd {
    F action;
    ~AtScopeEnd() { action(); }
};
template <typename F>
AtScopeEnd(F) -> AtScopeEnd<F>;

// The window's two roads to a new record: the button and its menu key.
void permiteNovo(TF_DetailGrid2& window, bool on) {
    window.B_Novo->setEnabled(on);
    window.Novo1->setEnabled(on);
}

}  // namespace

namespace detail {

ControlMenuKeys::ControlMenuKeys(QWidget* control, QMenu* menu) : QObject(control), menu_(menu) {}

QAction* ControlMenuKeys::itemFor(const QKeyEvent* key) const {
    if (!menu_) return nullptr;
    const QKeySequence pressed(key->keyCombination());
    const auto items = menu_->actions();
    for (QAction* item : items)
        if (item->isEnabled() && item->isVisible() && !item->shortcut().isEmpty() &&
            item->shortcut() == pressed)
            return item;
    return nullptr;
}

bool ControlMenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QAction* item = itemFor(key);
    if (!item) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, the key reaches the control as a key press instead of the window's menu.
        key->accept();
        return true;
    }
    ui::guard([item] { item->trigger(); });
    return true;
}

}  // namespace detail

TF_DetailGrid2::TF_DetailGrid2(QWidget* parent, ui::LanguageDispatcher* dispatcher)
    : QWidget(parent, Qt::Window) {
    ui::followLanguage(this);
    setObjectName(QStringLiteral("F_DetailGrid2"));
    // Centred, with system menu and minimise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    const detail::ToolBarFrame frame = detail::buildToolBarFrame(this);
    Panel_ToolBar = frame.panel;
    Panel_TopToolBar = frame.topStrip;
    Bevel_Panel = frame.bevel;
    ToolBar1 = frame.toolBar;
    client_ = frame.client;

    B_Novo = addToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                           QStringLiteral("Grava e insere um novo registro"));
    B_Novo->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    B_Grava = addToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                            QStringLiteral("Grava e fecha a tela"));
    B_Grava->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    B_Sair =
        addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, [this] { B_GravaClick(); });
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });

    PopupMenu1 = ui::createPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = ui::addMenuItem(PopupMenu1, QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert),
                            [this] { Novo1Click(); });
    Novo1->setObjectName(QStringLiteral("Novo1"));
    Grava1 = ui::addMenuItem(PopupMenu1, QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S),
                             [this] { Grava1Click(); });
    Grava1->setObjectName(QStringLiteral("Grava1"));
    Sair1 = ui::addMenuItem(PopupMenu1, QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape),
                            [this] { Sair1Click(); });
    Sair1->setObjectName(QStringLiteral("Sair1"));

    // Its items only answer their keys once a derived window gives the menu a control to live on.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // The short-cuts are shown in the menu; the control the menu is attached to answers them.
    const auto item = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
        QAction* action = PopupMenu2->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    Adiciona1 = item("Adiciona1", QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    Modifica1 = item("Modifica1", QStringLiteral("&Modifica"), QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = item("Exclui1", QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    if (!dispatcher && DataModule_Library) dispatcher = &DataModule_Library->siLangDispatcher_Main;
    if (dispatcher) {
        siLang_F_DetailGrid2 = new ui::Translation(*dispatcher, this);
        siLang_F_DetailGrid2->setObjectName(QStringLiteral("siLang_F_DetailGrid2"));
        siLang_F_DetailGrid2->addCaption(
            Novo1, {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
        siLang_F_DetailGrid2->addCaption(
            Sair1, {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
        siLang_F_DetailGrid2->addCaption(
            Adiciona1, {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")});
        siLang_F_DetailGrid2->addCaption(
            Exclui1, {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    }

    keyPreview_ = new detail::KeyPreview(this, [this](QKeyEvent* key) { return FormKeyPress(key); });
    FormCreate();
}

// The preview calls back into this window: it goes before the window is half destroyed.
TF_DetailGrid2::~TF_DetailGrid2() { ui::releaseChildren(this); }

QToolButton* TF_DetailGrid2::addToolButton(const QString& objectName, const QString& caption,
                                           const QString& hint) {
    QToolButton* button = detail::addToolButton(ToolBar1, objectName, caption, hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

void TF_DetailGrid2::attachPopupMenu2(QWidget* control) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, PopupMenu2,
                     [this, control](const QPoint& at) {
                         // Scroll areas (grids) report the position in their viewport.
                         const QWidget* origin = control;
                         if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
                             origin = area->viewport();
                         PopupMenu2->popup(origin->mapToGlobal(at));
                     });
    control->installEventFilter(new detail::ControlMenuKeys(control, PopupMenu2));
}

void TF_DetailGrid2::FormCreate() {
    OnCommit = [](bool) {};
    OnCancel = [] {};
    OnShow = [this] { FormShow(); };
    SavedObjectsCount = 0;
}

// --- the calling convention ---------------------------------------------------------------------

void TF_DetailGrid2::LePermissoes() {
    const Permissoes permissoes = framework::LePermissoes();
    NO_Insert = permissoes.NO_Insert;
    NO_Update = permissoes.NO_Update;
    NO_Delete = permissoes.NO_Delete;
}

void TF_DetailGrid2::showAndSettle() {
    ui::interaction().showModal(*this);
    // Whatever the person left unsaved goes with the window.
    if (MainTable && isEditing(*MainTable)) MainTable->cancel();
}

void TF_DetailGrid2::NovoRegistro(db::Query& MTable) {
    LePermissoes();
    unlockControls();
    permiteNovo(*this, !NO_Insert);
    MainTable = &MTable;
    SaveObjectsNow = false;
    Novo();
    showAndSettle();
}

void TF_DetailGrid2::AlteraRegistro(db::Query& MTable) {
    MainTable = &MTable;
    LePermissoes();
    if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
    SaveObjectsNow = NO_Update;
    Altera();
    showAndSettle();
}

void TF_DetailGrid2::ConsultaRegistro(db::Query& MTable) {
    MainTable = &MTable;
    // Given back as they were, so that a read-only lock still in place stays in place.
    struct Kept {
        QPointer<QObject> control;
        bool enabled;
    };
    const std::array<Kept, 4> kept{{{B_Grava, B_Grava->isEnabled()},
                                    {B_Novo, B_Novo->isEnabled()},
                                    {Grava1, Grava1->isEnabled()},
                                    {Novo1, Novo1->isEnabled()}}};
    const auto setEnabled = [](QObject* control, bool on) {
        if (auto* widget = qobject_cast<QWidget*>(control)) widget->setEnabled(on);
        if (auto* action = qobject_cast<QAction*>(control)) action->setEnabled(on);
    };
    for (const Kept& k : kept) setEnabled(k.control, false);
    AtScopeEnd restore{[&] {
        for (const Kept& k : kept)
            if (k.control) setEnabled(k.control, k.enabled);
    }};
    showAndSettle();
}

void TF_DetailGrid2::ExcluiRegistro(db::Query& MTable) {
    if (ui::interaction().message(this, ui::MessageIcon::Question, QStringLiteral("Deseja excluir registro?"),
                                  ui::Buttons::YesNo) != ui::Answer::Yes)
        return;
    MainTable = &MTable;
    db::Connection& connection = MainTable->connection();
    if (!connection.inTransaction()) connection.startTransaction();
    try {
        MainTable->deleteRecord();
        MainTable->applyUpdates();
        OnCommit(true);
        if (connection.inTransaction()) connection.commit();
    } catch (...) {
        if (connection.inTransaction()) connection.rollback();
        Cancela();
        throw;
    }
    MainTable->commitUpdates();
}

// --- steps ----------------------------------------------------------------------------------------

void TF_DetailGrid2::Novo() { MainTable->insert(); }

void TF_DetailGrid2::Altera() { MainTable->edit(); }

void TF_DetailGrid2::Cancela() { MainTable->cancelUpdates(); }

void TF_DetailGrid2::Grava() {
    ExecutaOnExit();
    db::Connection& connection = MainTable->connection();
    if (!connection.inTransaction()) connection.startTransaction();
    try {
        // A record already posted (a save whose write failed before) only needs writing again.
        if (isEditing(*MainTable)) MainTable->post();
        MainTable->applyUpdates();
        OnCommit(false);
        if (connection.inTransaction()) connection.commit();
    } catch (...) {
        if (connection.inTransaction()) connection.rollback();
        // The person's input stays in the window, to be corrected and saved again.
        Altera();
        throw;
    }
    MainTable->commitUpdates();
}

void TF_DetailGrid2::ExecutaOnExit() {
    auto* edit = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
    if (!edit || edit->window() != this) return;
    QPointer<ui::DbEdit> alive(edit);
    // Declared first, so that it runs after the handler is attached again.
    AtScopeEnd refocus{[&] {
        if (alive && alive->isVisible() && alive->isEnabled() && alive->focusPolicy() != Qt::NoFocus)
            alive->setFocus(Qt::OtherFocusReason);
    }};
    ui::DetachedExitHandler detached(edit);
    edit->commitInput();
    edit->clearFocus();
    detached.run();
}

// --- handlers -------------------------------------------------------------------------------------

void TF_DetailGrid2::B_NovoClick() {
    // Reached by a key or a window that enabled the button again: a user who may not insert is
    // given no new record, and the current one is not saved on the way.
    if (NO_Insert) throw db::Abort();
    Grava();
    Novo();
    if (OnShow) OnShow();
}

void TF_DetailGrid2::B_GravaClick() {
    Grava();
    close();
}

void TF_DetailGrid2::B_SairClick() { close(); }

void TF_DetailGrid2::Novo1Click() { B_Novo->click(); }

void TF_DetailGrid2::Grava1Click() { B_Grava->click(); }

void TF_DetailGrid2::Sair1Click() { B_Sair->click(); }

void TF_DetailGrid2::FormShow() {
    // A field that cannot take the focus now is passed over: the window opens all the same.
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid2::FormActivate() {
    if (!SaveObjectsNow) return;
    raise();
    lockControls();
    SaveObjectsNow = false;
}

bool TF_DetailGrid2::FormClose() {
    if (!MainTable || NO_Update || !MainTable->cachedUpdates()) return true;
    // What is being typed counts as a change: Esc right after typing must not lose it unasked.
    // Input its field refuses is a change as well; saving it shows why it is refused.
    bool refusedInput = false;
    QWidget* focused = QApplication::focusWidget();
    if (auto* input = dynamic_cast<ui::InputControl*>(focused); input && focused->window() == this) {
        try {
            input->commitInput();
        } catch (const std::exception&) {
            refusedInput = true;
        }
    }
    if (!refusedInput && !MainTable->updatesPending() && !RegistroAlterado(MainTable)) return true;
    switch (ui::interaction().message(this, ui::MessageIcon::Question,
                                      QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                      ui::Buttons::YesNoCancel)) {
        case ui::Answer::Yes:
            Grava();
            return true;
        case ui::Answer::No:
            Cancela();
            return true;
        default:
            return false;
    }
}

bool TF_DetailGrid2::FormKeyPress(QKeyEvent* key) { return detail::enterMovesToNextField(key); }

// --- the read-only lock ---------------------------------------------------------------------------

void TF_DetailGrid2::lockControls() {
    // A lock still in place from an earlier call is undone first: the table must keep the states
    // from before any lock, or undoing it later would leave the controls locked for good.
    unlockControls();

    const QList<QObject*> components = findChildren<QObject*>();
    QList<QObject*> locked;
    for (QObject* component : components) {
        if (component == B_Sair || component == Sair1) continue;
        if (!lockClassOf(component).isEmpty()) locked << component;
    }
    // The table has a fixed size; a window with more controls than it holds is refused rather
    // than left half locked (the person may not change records), and it closes.
    if (locked.size() > kSavedObjectsSize - 1) {
        SaveObjectsNow = false;
        close();
        throw std::length_error(QStringLiteral("A tela tem %1 controles a bloquear; o limite é %2.")
                                    .arg(locked.size())
                                    .arg(kSavedObjectsSize - 1)
                                    .toStdString());
    }

    SavedObjects[0] = TSavedObject{};
    SavedObjects[0].OnShow = std::move(OnShow);
    OnShow = nullptr;
    SavedObjectsCount = 1;
    for (QObject* component : locked) {
        TSavedObject& entry = SavedObjects[static_cast<std::size_t>(SavedObjectsCount++)];
        entry = TSavedObject{};
        entry.SavedObject = component;
        entry.SavedClass = lockClassOf(component);
        if (auto* button = qobject_cast<QToolButton*>(component)) {
            entry.Enabled = button->isEnabled();
            button->setEnabled(false);
        } else if (auto* action = qobject_cast<QAction*>(component)) {
            entry.Enabled = action->isEnabled();
            action->setEnabled(false);
        } else if (auto* grid = qobject_cast<ui::DbGrid*>(component)) {
            entry.ReadOnly = grid->isReadOnly();
            grid->setReadOnly(true);
        }
    }
}

void TF_DetailGrid2::unlockControls() {
    for (int i = 0; i < SavedObjectsCount; ++i) {
        TSavedObject& entry = SavedObjects[static_cast<std::size_t>(i)];
        if (i == 0) {
            OnShow = entry.OnShow;
            continue;
        }
        QObject* control = entry.SavedObject;
        if (!control) continue;
        if (entry.SavedClass == kSpeedButton || entry.SavedClass == kMenuItem) {
            if (auto* widget = qobject_cast<QWidget*>(control)) widget->setEnabled(entry.Enabled);
            if (auto* action = qobject_cast<QAction*>(control)) action->setEnabled(entry.Enabled);
        } else if (entry.SavedClass == kDbGrid) {
            if (auto* grid = qobject_cast<ui::DbGrid*>(control)) grid->setReadOnly(entry.ReadOnly);
        }
    }
    SavedObjectsCount = 0;
}

// --- Qt events ------------------------------------------------------------------------------------

bool TF_DetailGrid2::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) ui::guard([this] { FormActivate(); });
    return handled;
}

void TF_DetailGrid2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!centred_) {
        centred_ = true;
        detail::centreOnScreen(this);
    }
    if (OnShow) ui::guard([this] { OnShow(); });
    // After the show handler, which may enable every button of the window.
    if (NO_Insert) permiteNovo(*this, false);
}

void TF_DetailGrid2::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    ui::guard([&] { mayClose = FormClose(); });
    if (mayClose)
        QWidget::closeEvent(event);
    else
        event->ignore();
}

}  // namespace framework
