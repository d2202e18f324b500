#pragma once

#include "framework/TF_Global_Form5.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace framework {

namespace detail {
class KeyPreview;
}

// The second generation's single window: the exit button with its glyph, Esc that closes the window
// from any control, and Enter that moves to the next field except in a memo, where it starts a new
// line.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
  public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    virtual void B_SairClick();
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
