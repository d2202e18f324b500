#include "framework/TF_Global_Form5.h"

#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include "framework/TF_Global_Form.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/Teardown.h"

namespace framework {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QWidget(parent, Qt::Window) {
    ui::followLanguage(this);
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    const detail::ToolBarFrame frame = detail::buildToolBarFrame(this);
    Panel_ToolBar = frame.panel;
    Panel_TopToolBar = frame.topStrip;
    Bevel_Panel = frame.bevel;
    ToolBar1 = frame.toolBar;
    client_ = frame.client;

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, TF_Global_Form::kToolButtonHeight);
    ToolBar1->addWidget(Panel_Separator_1);
}

TF_Global_Form5::~TF_Global_Form5() { ui::releaseChildren(this); }

QToolButton* TF_Global_Form5::addToolButton(const QString& objectName, const QString& caption,
                                            const QString& hint) {
    QToolButton* button = detail::addToolButton(ToolBar1, objectName, caption, hint);
    // The glyph goes beside the caption: a glyph above it would not fit in the frame's 26 pixels.
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

void TF_Global_Form5::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        detail::centreOnScreen(this);
    }
}

}  // namespace framework
