#include "framework/TF_Single_Form5.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "framework/TF_Single_Form.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"

namespace framework {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    B_Sair =
        addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });

    // The window's own pop-up menu: its Esc short-cut answers anywhere in the window.
    PopupMenu3 = ui::createPopupMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = ui::addMenuItem(PopupMenu3, QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape),
                            [this] { Sair1Click(); });
    Sair1->setObjectName(QStringLiteral("Sair1"));

    keyPreview_ = new detail::KeyPreview(this, [this](QKeyEvent* key) { return FormKeyPress(key); });
    FormCreate();
}

// The preview calls back into this window: it goes before the window is half destroyed.
TF_Single_Form5::~TF_Single_Form5() { ui::releaseChildren(this); }

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form5::FormKeyPress(QKeyEvent* key) { return detail::enterMovesToNextField(key); }

void TF_Single_Form5::FormCreate() { QCoreApplication::processEvents(); }

}  // namespace framework
