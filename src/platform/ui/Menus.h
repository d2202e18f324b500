#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace ui {

// Pop-up menus belong to a control or to a window, and so do their short-cut keys: the items of a
// control's menu answer their keys while the focus is in that control (or inside it), those of a
// window's own menu anywhere in the window. A right click on the owner opens the menu.
QMenu* createPopupMenu(QWidget* owner);

// Adds an item to a menu made by createPopupMenu. `onTrigger` runs through the guard, from a click
// on the item or from its short-cut key (an empty key sequence: none).
QAction* addMenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                     std::function<void()> onTrigger);
void addMenuSeparator(QMenu* menu);

}  // namespace ui
