#pragma once

#include <QWidget>

class QFrame;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace framework {

// The frame the module's smaller windows share: a white tool bar across the top, above the
// window's own controls. Derived windows put their controls in clientArea() and their buttons in
// ToolBar1 (addToolButton makes them look like the rest).
//
// A derived window that connects its controls' signals to its own members (or to lambdas capturing
// `this`) calls ui::releaseChildren(this) as the first statement of its destructor
// (platform/ui/Teardown.h): its controls then go while the whole window is still alive.
class TF_Global_Form : public QWidget {
    Q_OBJECT
  public:
    explicit TF_Global_Form(QWidget* parent = nullptr);
    ~TF_Global_Form() override;

    QFrame* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QToolBar* ToolBar1 = nullptr;

    // Where derived windows lay out their controls, below the tool bar.
    QWidget* clientArea() const { return client_; }

    // A flat tool bar button with bold navy text that never takes the focus, so that clicking it
    // leaves the focus (and any input not yet written) in the control the person was using.
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint);

    // Closes the window; the single windows' exit button runs it.
    virtual void B_SairClick();

    static constexpr int kToolBarHeight = 37;
    static constexpr int kToolButtonWidth = 70;
    static constexpr int kToolButtonHeight = 26;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* client_ = nullptr;
    bool centred_ = false;
};

// Builds the tool-bar frame on `window`; shared by both generations of the frame, which differ only
// in what they add.
namespace detail {
struct ToolBarFrame {
    QFrame* panel;
    QWidget* topStrip;
    QFrame* bevel;
    QToolBar* toolBar;
    QWidget* client;
};
ToolBarFrame buildToolBarFrame(QWidget* window);
QToolButton* addToolButton(QToolBar* toolBar, const QString& objectName, const QString& caption,
                           const QString& hint);
// Moves a window to the centre of the screen it is on.
void centreOnScreen(QWidget* window);
}  // namespace detail

}  // namespace framework
