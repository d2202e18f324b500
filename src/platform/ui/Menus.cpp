#include "platform/ui/Menus.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/ui/Guard.h"

namespace ui {

namespace {

constexpr const char* kControlItem = "ui.controlMenuItem";
constexpr const char* kPopupOwner = "ui.popupMenuOwner";
constexpr const char* kBorrowed = "ui.borrowedMenuItem";

QList<QAction*> controlItems(const QWidget* control) {
    QList<QAction*> out;
    for (QAction* a : control->actions())
        if (a->property(kControlItem).toBool()) out << a;
    return out;
}

// The items of the controls under `hit`, up to and including `owner`, innermost first.
QList<QAction*> controlItemsFrom(const QWidget* hit, const QWidget* owner) {
    QList<QAction*> out;
    for (const QWidget* w = hit; w; w = w->parentWidget()) {
        out << controlItems(w);
        if (w == owner || w->isWindow()) break;
    }
    return out;
}

// Takes out of `menu` the items borrowed from controls the last time it opened.
void returnBorrowed(QMenu* menu) {
    for (QAction* a : menu->actions())
        if (a->property(kBorrowed).toBool()) {
            menu->removeAction(a);
            if (a->parent() == menu) delete a;  // the separator put before them
        }
}

}  // namespace

QMenu* createPopupMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    owner->setProperty(kPopupOwner, true);
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu, [owner, menu](const QPoint& at) {
        // Scroll areas (grids, memos) report the position in their viewport.
        const QWidget* origin = owner;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(owner)) origin = area->viewport();
        returnBorrowed(menu);
        const QWidget* hit = origin->childAt(at);
        const QList<QAction*> borrowed = controlItemsFrom(hit ? hit : origin, owner);
        if (!borrowed.isEmpty()) {
            QAction* separator = menu->addSeparator();
            separator->setProperty(kBorrowed, true);
            for (QAction* a : borrowed) {
                a->setProperty(kBorrowed, true);
                menu->addAction(a);
            }
        }
        menu->popup(origin->mapToGlobal(at));
    });
    return menu;
}

QAction* addMenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                     std::function<void()> onTrigger) {
    QWidget* owner = menu->parentWidget();
    auto* action = new QAction(caption, menu);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(owner && owner->isWindow() ? Qt::WindowShortcut
                                                              : Qt::WidgetWithChildrenShortcut);
        // A short-cut only works on an action added to a widget that is shown: the owner.
        if (owner) owner->addAction(action);
    }
    menu->addAction(action);
    if (onTrigger) connectGuarded(action, &QAction::triggered, menu, std::move(onTrigger));
    return action;
}

void addMenuSeparator(QMenu* menu) { menu->addSeparator(); }

QAction* addControlMenuItem(QWidget* control, const QString& caption, const QKeySequence& shortcut,
                            std::function<void()> onTrigger) {
    auto* action = new QAction(caption, control);
    action->setProperty(kControlItem, true);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    control->addAction(action);
    if (onTrigger) connectGuarded(action, &QAction::triggered, control, std::move(onTrigger));
    return action;
}

bool showControlMenu(QWidget* control, const QPoint& globalPos) {
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (w->property(kPopupOwner).toBool() && w->contextMenuPolicy() == Qt::CustomContextMenu)
            return false;
        if (w->isWindow()) break;
    }
    const QList<QAction*> items = controlItems(control);
    if (items.isEmpty()) return false;
    auto* menu = new QMenu(control);
    menu->setObjectName(QStringLiteral("ControlMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(items);
    menu->popup(globalPos);
    return true;
}

}  // namespace ui
