/*
 * Builds the shared tool-bar frame on a window and gives it one-time centring. The constructor
 * sets the window flags, has the frame builder install the layout and its widgets, then keeps the
 * returned pointers in the members that derived windows work with. Buttons are added later through
 * a helper that takes the bar as an argument, so it also serves windows outside this class.
 * Centring waits for the first show, when a derived constructor has already set up its contents.
 */
#include "framework/TF_Global_Form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Catalogue.h"
#include "platform/ui/Teardown.h"

namespace framework {

namespace detail {

namespace {

// Without autoFillBackground a plain child widget would let its parent's background show through,
// whatever its palette says.
void paintWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

ToolBarFrame buildToolBarFrame(QWidget* window) {
    window->setWindowTitle(QStringLiteral("<Inserir um Título>"));
    window->setFont(QFont(QStringLiteral("MS Sans Serif")));

    // This becomes the window's one top-level layout, so derived windows must put theirs on the
    // client area instead.
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    panel->setFixedHeight(TF_Global_Form::kToolBarHeight);
    paintWhite(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QWidget(panel);
    strip->setObjectName(QStringLiteral("Panel_TopToolBar"));
    strip->setFixedHeight(5);
    paintWhite(strip);

    auto* toolBar = new QToolBar(panel);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    // 26 + 3 = 29 here, plus the 5 strip and the 3 bevel, fills the panel's fixed 37 exactly;
    // change one height and the others must follow.
    toolBar->setFixedHeight(TF_Global_Form::kToolButtonHeight + 3);
    toolBar->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; spacing: 0px; }"));
    paintWhite(toolBar);

    auto* bevel = new QFrame(panel);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);

    column->addWidget(strip);
    column->addWidget(toolBar);
    column->addStretch(1);
    column->addWidget(bevel);

    auto* client = new QWidget(window);
    client->setObjectName(QStringLiteral("ClientArea"));

    outer->addWidget(panel);
    outer->addWidget(client, 1);
    // The order must match ToolBarFrame's fields: panel and bevel share a type, as do strip and
    // client, so a swap would still compile.
    return {panel, strip, bevel, toolBar, client};
}

QToolButton* addToolButton(QToolBar* toolBar, const QString& objectName, const QString& caption,
                           const QString& hint) {
    auto* button = new QToolButton(toolBar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Clicking a tool button must not take the focus from the edit the person is typing in.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedSize(TF_Global_Form::kToolButtonWidth, TF_Global_Form::kToolButtonHeight);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    QPalette palette = button->palette();
    // With no group given, setColor writes the active, inactive and disabled colours together, so
    // the disabled override must come after it.
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 128));  // navy
    // Only the enabled caption is navy: a forbidden action must look greyed out.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     palette.color(QPalette::Disabled, QPalette::WindowText));
    button->setPalette(palette);
    toolBar->addWidget(button);
    return button;
}

// Works on the frame rectangle, borders included, because move() places the frame's corner. A
// 400x300 frame on a 1920x1040 available area at the origin lands at (760, 370).
void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace detail

TF_Global_Form::TF_Global_Form(QWidget* parent) : QWidget(parent, Qt::Window) {
    ui::followLanguage(this);
    setObjectName(QStringLiteral("F_Global_Form"));
    // A single border: the frame keeps the size the window was designed with.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    const detail::ToolBarFrame frame = detail::buildToolBarFrame(this);
    Panel_ToolBar = frame.panel;
    Panel_TopToolBar = frame.topStrip;
    Bevel_Panel = frame.bevel;
    ToolBar1 = frame.toolBar;
    client_ = frame.client;
}

// A derived window's own members are already destroyed when this runs, so it cannot stand in for
// the call in the derived destructor.
TF_Global_Form::~TF_Global_Form() { ui::releaseChildren(this); }

QToolButton* TF_Global_Form::addToolButton(const QString& objectName, const QString& caption,
                                           const QString& hint) {
    return detail::addToolButton(ToolBar1, objectName, caption, hint);
}

void TF_Global_Form::B_SairClick() { close(); }

void TF_Global_Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; skipping
    // them and later shows keeps the position the user chose.
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        detail::centreOnScreen(this);
    }
}

}  // namespace framework
