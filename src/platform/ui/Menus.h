#pragma once

#include <QKeySequence>
#include <QPoint>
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

// An item a control brings to whatever pop-up menu opens over it: the menu of the window or of a
// control that holds it follows its own items with the control's while it is open over the control,
// and where no such menu exists the control shows a menu of its own items (showControlMenu). Its
// short-cut key answers while the focus is in the control. So a kind of control (the data grid)
// gives every window the same item without any code in the windows.
QAction* addControlMenuItem(QWidget* control, const QString& caption, const QKeySequence& shortcut,
                            std::function<void()> onTrigger);
// For the control's context-menu event: shows its own items at `globalPos` and returns true, or
// returns false (showing nothing) when a pop-up menu of the control or of a widget holding it
// will open instead and bring them.
bool showControlMenu(QWidget* control, const QPoint& globalPos);

}  // namespace ui
