// Locking and unlocking the controls of a panel: edits stay reachable but read-only, the other input
// controls are disabled, nested panels are reached, and the parts of compound controls are not
// locked one by one.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "UiTestSupport.h"
#include "frame/RotinasBanco.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"

namespace {

bool readOnly(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->isReadOnly();
    return false;
}

// The state a control is in, read without regard to its parents (a disabled panel disables its
// children on screen, but the routine must set each control itself).
struct State {
    bool enabled;
    bool readOnly;
    bool operator==(const State&) const = default;
};
State stateOf(QWidget* w) { return {!w->testAttribute(Qt::WA_ForceDisabled), readOnly(w)}; }

TEST(HabilitaControlesTest, LocksAndUnlocksEveryControlOfNestedPanels) {
    QWidget panel;
    auto* top = new QVBoxLayout(&panel);
    auto* edit = new QLineEdit(&panel);
    auto* dbEdit = new ui::DbEdit(&panel);
    auto* button = new QPushButton(QStringLiteral("OK"), &panel);
    auto* label = new QLabel(QStringLiteral("Rótulo"), &panel);
    auto* group = new QGroupBox(QStringLiteral("Grupo"), &panel);
    auto* inGroup = new QVBoxLayout(group);
    auto* memo = new ui::DbMemo(group);
    auto* check = new QCheckBox(QStringLiteral("Marca"), group);
    auto* date = new ui::DbDateEdit(group);
    auto* deeper = new QWidget(group);
    auto* inDeeper = new QVBoxLayout(deeper);
    auto* deepEdit = new QLineEdit(deeper);
    auto* deepTool = new QToolButton(deeper);
    auto* radio = new QRadioButton(QStringLiteral("Opção"), deeper);
    auto* grid = new ui::DbGrid(deeper);
    auto* dbCheck = new ui::DbCheckBox(deeper);
    auto* combo = new QComboBox(deeper);
    combo->setEditable(true);
    auto* spin = new QSpinBox(deeper);
    auto* lookup = new ui::DbLookupComboBox(deeper);
    auto* radioGroup = new ui::DbRadioGroup(deeper);
    // A scroll box holds its controls two levels down (its viewport, then its content).
    auto* scroll = new QScrollArea(deeper);
    auto* content = new QWidget;
    auto* scrolledEdit = new QLineEdit(content);
    auto* scrolledButton = new QPushButton(QStringLiteral("Mais"), content);
    auto* inContent = new QVBoxLayout(content);
    inContent->addWidget(scrolledEdit);
    inContent->addWidget(scrolledButton);
    scroll->setWidget(content);
    for (QWidget* w :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(dbEdit), static_cast<QWidget*>(button),
          static_cast<QWidget*>(label), static_cast<QWidget*>(group)})
        top->addWidget(w);
    for (QWidget* w :
         {static_cast<QWidget*>(memo), static_cast<QWidget*>(check), static_cast<QWidget*>(date), deeper})
        inGroup->addWidget(w);
    for (QWidget* w :
         {static_cast<QWidget*>(deepEdit), static_cast<QWidget*>(deepTool), static_cast<QWidget*>(radio),
          static_cast<QWidget*>(grid), static_cast<QWidget*>(dbCheck), static_cast<QWidget*>(combo),
          static_cast<QWidget*>(spin), static_cast<QWidget*>(lookup), static_cast<QWidget*>(radioGroup),
          static_cast<QWidget*>(scroll)})
        inDeeper->addWidget(w);

    struct Case {
        const char* name;
        QWidget* control;
        State locked;  // after HabilitaControles(panel, false)
    };
    const State readOnlyEnabled{true, true}, disabled{false, false}, untouched{true, false};
    const Case cases[] = {
        {"line edit", edit, readOnlyEnabled},
        {"data-aware edit", dbEdit, readOnlyEnabled},
        {"push button", button, disabled},
        {"label", label, untouched},
        {"plain group box", group, untouched},
        {"memo", memo, disabled},
        {"check box", check, disabled},
        {"date edit", date, disabled},  // a line edit underneath, but a date edit is switched off
        {"nested panel", deeper, untouched},
        {"nested edit", deepEdit, readOnlyEnabled},
        {"nested tool button", deepTool, disabled},
        {"nested radio button", radio, disabled},
        {"nested grid", grid, disabled},
        {"nested data-aware check box", dbCheck, disabled},
        {"combo box", combo, untouched},
        {"combo box's own edit", combo->lineEdit(), untouched},
        {"spin box", spin, disabled},
        {"data-aware lookup combo box", lookup, disabled},
        {"data-aware radio group", radioGroup, disabled},
        {"edit in a scroll box", scrolledEdit, readOnlyEnabled},
        {"button in a scroll box", scrolledButton, disabled},
    };

    HabilitaControles(&panel, false);
    for (const Case& c : cases) EXPECT_EQ(stateOf(c.control), c.locked) << c.name;
    // Read-only edits can still take the focus, so their text can be selected and copied.
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(deepEdit->isEnabled());

    HabilitaControles(&panel, true);
    for (const Case& c : cases) EXPECT_EQ(stateOf(c.control), untouched) << c.name;
}

}  // namespace
