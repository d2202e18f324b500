#include "framework/TF_Single_Form.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "platform/ui/DbGrid.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"

namespace framework {

namespace detail {

KeyPreview::KeyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
    // Controls added later (by derived windows, or at run time) must be previewed as well, so the
    // filter watches the application rather than each control.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() { qApp->removeEventFilter(this); }

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key a control ignores travels on to its parents; only its first delivery, to the focused
    // control, is previewed.
    if (widget != QApplication::focusWidget() || widget->window() != window_) return false;
    bool consumed = false;
    const bool completed = ui::guard([&] { consumed = handler_(static_cast<QKeyEvent*>(event)); });
    // A handler that failed has shown its error; the key it was handling goes no further.
    return consumed || !completed;
}

bool isEnterKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool advanceGridColumn(QWidget* focused) {
    auto* grid = qobject_cast<ui::DbGrid*>(focused);
    if (!grid) return false;
    const int count = grid->columnCount();
    if (count > 0) grid->setSelectedIndex(grid->selectedIndex() < count - 1 ? grid->selectedIndex() + 1 : 0);
    return true;
}

bool isMemo(const QWidget* control) {
    return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

bool enterMovesToNextField(QKeyEvent* key) {
    if (!isEnterKey(key)) return false;
    QWidget* focused = QApplication::focusWidget();
    if (advanceGridColumn(focused)) return false;
    // A memo keeps Enter for its new line.
    if (isMemo(focused)) return false;
    ui::focusNextControl(focused);
    return true;
}

}  // namespace detail

TF_Single_Form::TF_Single_Form(QWidget* parent) : TF_Global_Form(parent) {
    setObjectName(QStringLiteral("F_Single_Form"));
    // Sizeable, with system menu and minimise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    B_Sair =
        addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Cerra la pantalla"));
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });

    // The window's own pop-up menu: its Esc short-cut answers anywhere in the window.
    PopupMenu3 = ui::createPopupMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = ui::addMenuItem(PopupMenu3, QStringLiteral("&Salir"), QKeySequence(Qt::Key_Escape),
                            [this] { Sair1Click(); });
    Sair1->setObjectName(QStringLiteral("Sair1"));

    keyPreview_ = new detail::KeyPreview(this, [this](QKeyEvent* key) { return FormKeyPress(key); });
    FormCreate();
}

// The preview calls back into this window: it goes before the window is half destroyed.
TF_Single_Form::~TF_Single_Form() { ui::releaseChildren(this); }

void TF_Single_Form::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form::FormKeyPress(QKeyEvent* key) {
    if (!detail::isEnterKey(key)) return false;
    QWidget* focused = QApplication::focusWidget();
    // In a grid Enter walks the columns, and the grid still gets the key.
    if (detail::advanceGridColumn(focused)) return false;
    ui::focusNextControl(focused);
    return true;
}

void TF_Single_Form::FormCreate() { QCoreApplication::processEvents(); }

}  // namespace framework
