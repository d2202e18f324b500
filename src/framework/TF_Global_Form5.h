#pragma once

#include <QWidget>

class QFrame;
class QToolBar;
class QToolButton;

namespace framework {

// The second generation of the tool-bar frame: the same white tool bar across the top, with a
// one-pixel separator panel as the tool bar's first item.
//
// A derived window that connects its controls' signals to its own members (or to lambdas capturing
// `this`) calls ui::releaseChildren(this) as the first statement of its destructor
// (platform/ui/Teardown.h): its controls then go while the whole window is still alive.
class TF_Global_Form5 : public QWidget {
    Q_OBJECT
  public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    QFrame* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel_Separator_1 = nullptr;

    // Where derived windows lay out their controls, below the tool bar.
    QWidget* clientArea() const { return client_; }

    // A flat tool button, bold navy text beside its glyph, that never takes the focus.
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* client_ = nullptr;
    bool centred_ = false;
};

}  // namespace framework
