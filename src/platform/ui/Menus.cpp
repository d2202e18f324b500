#include "platform/ui/Menus.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/ui/Guard.h"

namespace ui {

QMenu* createPopupMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu, [owner, menu](const QPoint& at) {
        // Scroll areas (grids, memos) report the position in their viewport.
        const QWidget* origin = owner;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(owner)) origin = area->viewport();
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

}  // namespace ui
