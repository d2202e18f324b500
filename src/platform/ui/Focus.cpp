#include "platform/ui/Focus.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHash>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QWidget>

#include "platform/ui/Guard.h"

namespace ui {

namespace {

// Watches every focus change of the application and runs the exit handlers. Qt tells a focus
// change after the old control lost the focus, so a control refused by its handler is given the
// focus back; focus changes made while a handler runs are not exits of their own.
class FocusTracker : public QObject {
  public:
    FocusTracker() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, &FocusTracker::focusChanged);
    }

    static FocusTracker& instance() {
        // One per application object (tests create theirs once, the host keeps its own).
        static QPointer<FocusTracker> tracker;
        if (!tracker) tracker = new FocusTracker;
        return *tracker;
    }

    void set(QWidget* control, ExitHandler handler) {
        if (!handler) {
            take(control);
            return;
        }
        if (!watched_.contains(control)) {
            watched_.insert(control);
            connect(control, &QObject::destroyed, this, [this, control] {
                handlers_.remove(control);
                watched_.remove(control);
            });
        }
        handlers_.insert(control, std::move(handler));
    }

    ExitHandler get(const QWidget* control) const { return handlers_.value(const_cast<QWidget*>(control)); }

    ExitHandler take(QWidget* control) { return handlers_.take(control); }

  private:
    void focusChanged(QWidget* old, QWidget* now) {
        if (!old) return;
        QWidget* window = old->window();
        // Focus moves a handler makes in its own window are not exits; a dialog it opens is
        // another window and keeps its own exits.
        if (busy_.contains(window)) return;
        const bool sameWindow = now && now->window() == window;
        // Code that takes the focus away (clearFocus) inside the active window: the input is
        // finished, but no other control was entered, so it is no exit.
        const bool cleared = !now && window->isActiveWindow();
        if (!sameWindow && !cleared) return;

        busy_.insert(window);
        struct Done {
            QSet<QWidget*>& busy;
            QWidget* window;
            ~Done() { busy.remove(window); }
        } done{busy_, window};

        QPointer<QWidget> sender(old);
        if (auto* input = dynamic_cast<InputControl*>(old)) {
            if (!guard([input] { input->commitInput(); })) {
                if (sender && sender->isVisible() && sender->isEnabled())
                    sender->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (!sameWindow || !sender) return;
        const ExitHandler handler = get(sender);
        if (handler) guard([&] { handler(sender); });
    }

    QHash<QWidget*, ExitHandler> handlers_;
    QSet<QWidget*> watched_;
    QSet<QWidget*> busy_;  // windows whose exit handler (or input commit) is running
};

// A radio button that Tab skips: another button of its exclusive group holds the choice.
bool skippedRadio(QWidget* w) {
    auto* radio = qobject_cast<QRadioButton*>(w);
    if (!radio || radio->isChecked()) return false;
    if (QButtonGroup* group = radio->group()) return group->exclusive() && group->checkedButton();
    if (!radio->autoExclusive() || !radio->parentWidget()) return false;
    const auto siblings = radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (QRadioButton* other : siblings)
        if (other != radio && other->autoExclusive() && other->isChecked()) return true;
    return false;
}

}  // namespace

namespace detail {
void ensureFocusTracking() { FocusTracker::instance(); }
}  // namespace detail

void setOnExit(QWidget* control, ExitHandler handler) {
    if (!control) return;
    FocusTracker::instance().set(control, std::move(handler));
}

ExitHandler onExit(const QWidget* control) { return FocusTracker::instance().get(control); }

ExitHandler takeOnExit(QWidget* control) { return FocusTracker::instance().take(control); }

DetachedExitHandler::DetachedExitHandler(QWidget* control)
    : control_(control), handler_(takeOnExit(control)) {}

DetachedExitHandler::~DetachedExitHandler() {
    if (handler_) setOnExit(control_, handler_);
}

void DetachedExitHandler::run() const {
    if (handler_) handler_(control_);
}

bool focusNextControl(QWidget* from, bool forward) {
    QWidget* start = from ? from : QApplication::focusWidget();
    if (!start) return false;
    QWidget* window = start->window();
    QWidget* w = start;
    // The focus chain is a ring; the guard only protects against a chain broken by a widget being
    // re-parented while we walk it.
    for (int steps = 0; steps < 100000; ++steps) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) return false;
        if (w->window() != window || w->focusProxy()) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
        if (skippedRadio(w)) continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

}  // namespace ui
