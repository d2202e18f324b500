#pragma once

#include <functional>

class QWidget;

namespace ui {

// What a control runs when the person leaves it for another control of the same window (the old
// form library's OnExit). It does not run when the window merely loses activation (another window,
// a dialog or a menu takes over), and it does not run again for focus moves the handler itself
// makes (putting the focus back into a refused edit). It runs through the guard.
using ExitHandler = std::function<void(QWidget* sender)>;

// Sets the exit handler of `control`; an empty handler removes it.
void setOnExit(QWidget* control, ExitHandler handler);
ExitHandler onExit(const QWidget* control);
// Detaches the handler of `control` and returns it (empty when there was none).
ExitHandler takeOnExit(QWidget* control);

// Detaches a control's exit handler for a scope and attaches it again at its end, whatever happens
// meanwhile: for finishing the input of a control without running its checks twice. Finishing the
// focused edit before a save goes: detach; commitInput() (its error reaches the save); take the
// focus away; run(); and, after the scope, give the focus back.
class DetachedExitHandler {
  public:
    explicit DetachedExitHandler(QWidget* control);
    ~DetachedExitHandler();
    DetachedExitHandler(const DetachedExitHandler&) = delete;
    DetachedExitHandler& operator=(const DetachedExitHandler&) = delete;

    const ExitHandler& handler() const { return handler_; }
    // Runs the detached handler once with the control as sender; its errors reach the caller.
    void run() const;

  private:
    QWidget* control_;
    ExitHandler handler_;
};

// A control that holds input for a field and must write it before its exit handler runs. The data
// aware controls implement it; the focus tracking calls it when the focus leaves them inside their
// window, and the record-editing window when it finishes the input of the focused control.
class InputControl {
  public:
    virtual ~InputControl() = default;
    // Writes pending input into the field; raises (and keeps the input) when the field refuses it.
    virtual void commitInput() = 0;
};

// Moves the focus from `from` (the window's focused control when null) to the next control in tab
// order of the same window that takes focus by Tab and is visible and enabled; backwards when
// `forward` is false. Returns whether the focus moved.
bool focusNextControl(QWidget* from, bool forward = true);

namespace detail {
// Starts watching the application's focus changes (input controls need it even without handlers).
void ensureFocusTracking();
}  // namespace detail

}  // namespace ui
