#pragma once

class QObject;

namespace ui {

// Qt deletes a widget's children only in ~QWidget, after the destructors of every class derived
// from QWidget have run. A child being deleted can still emit (a grid's header reports its new
// geometry, a scroll bar its range) or send events to its filters, and a connection whose context
// is the widget is still alive then: the handler runs on an object whose own part is already gone.
//
// So every window that connects its children's signals to itself (its members, or lambdas
// capturing `this`), or filters their events, calls releaseChildren as the first statement of its
// destructor, in every class of the hierarchy that has such connections:
//
//     MyWindow::~MyWindow() {
//         ui::releaseChildren(this);
//         ...  // then whatever the members need; no child exists any more
//     }
//
// The children go while the whole window and its members are still alive, with their signals
// silenced. The most derived class's call does the work; the calls of the base classes' destructors
// find nothing left. A child's `destroyed` signal still reaches its watchers (Qt sends it even when
// signals are blocked), so views and guarded pointers let go of it as usual.
void releaseChildren(QObject* owner);

// For a widget built on a Qt class that keeps pointers to its own children (an item view and its
// headers, a combo box and its list): the same silencing, first thing in its destructor, but the
// children are left for Qt to delete.
void silenceChildren(QObject* owner);

}  // namespace ui
