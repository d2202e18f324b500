#pragma once

#include <QObject>
#include <functional>

#include "framework/TF_Global_Form.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace framework {

namespace detail {

// The window sees every key before its controls: the old forms' key preview. `handler` gets each
// key press meant for a control of `window` (the focused one) before that control does, and
// returns true to consume it. It runs through the guard.
class KeyPreview : public QObject {
  public:
    KeyPreview(QWidget* window, std::function<bool(QKeyEvent* key)> handler);
    ~KeyPreview() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    std::function<bool(QKeyEvent*)> handler_;
};

// Whether a key press is the Enter key (either of the keyboard's two).
bool isEnterKey(const QKeyEvent* key);

// Enter in a data grid: its selected column moves one to the right, from the last back to the first.
// Returns whether `focused` was a grid.
bool advanceGridColumn(QWidget* focused);

// Whether a control is a memo (a multi-line text editor, where Enter may start a new line).
bool isMemo(const QWidget* control);

// Enter as the second generation's windows take it: in a data grid it moves to the next column,
// in a memo it starts a new line, elsewhere it is consumed and the focus moves to the next
// control. Returns whether the key was consumed.
bool enterMovesToNextField(QKeyEvent* key);

}  // namespace detail

// The first generation's single window: the tool-bar frame with an exit button, Esc that closes
// the window from any control, and Enter that moves to the next field (also out of a memo).
class TF_Single_Form : public TF_Global_Form {
    Q_OBJECT
  public:
    explicit TF_Single_Form(QWidget* parent = nullptr);
    ~TF_Single_Form() override;

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    virtual void Sair1Click();
    // Every key press meant for a control, before the control sees it; true consumes it.
    virtual bool FormKeyPress(QKeyEvent* key);

  protected:
    // Lets the user-interface events that are waiting run before the window goes on.
    virtual void FormCreate();

  private:
    detail::KeyPreview* keyPreview_ = nullptr;
};

}  // namespace framework
