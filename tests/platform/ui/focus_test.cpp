// Exit handlers, tab order, menus with their short-cut keys and the translation component: the
// window behaviour the old form library gave every control.

#include "platform/ui/Focus.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "platform/db/Errors.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"

namespace {

using db::DataSetState;

class FocusTest : public uitest::UiTest {};

// Three plain edits and a button, in this tab order.
struct Form {
    Form() {
        auto* layout = new QVBoxLayout(&window);
        for (QLineEdit** e : {&first, &second, &third}) {
            *e = new QLineEdit(&window);
            layout->addWidget(*e);
        }
        button = new QPushButton(QStringLiteral("&Grava"), &window);
        layout->addWidget(button);
        window.resize(240, 160);
    }
    QWidget window;
    QLineEdit* first;
    QLineEdit* second;
    QLineEdit* third;
    QPushButton* button;
};

TEST_F(FocusTest, ExitHandlersRunWhenTheFocusMovesInsideTheWindowOnly) {
    Form f;
    ASSERT_TRUE(uitest::showActive(f.window));
    std::vector<QWidget*> exits;
    ui::setOnExit(f.first, [&](QWidget* sender) { exits.push_back(sender); });
    f.first->setFocus();

    // Another window takes over (a lookup dialog, say) and gives the focus back: no exit.
    QDialog other;
    auto* otherEdit = new QLineEdit(&other);
    (void)otherEdit;
    ASSERT_TRUE(uitest::showActive(other));
    EXPECT_TRUE(exits.empty());
    other.close();
    ASSERT_TRUE(uitest::showActive(f.window));
    EXPECT_TRUE(f.first->hasFocus());
    EXPECT_TRUE(exits.empty());

    // Moving on inside the window is the exit, once.
    f.second->setFocus();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], f.first);
    f.third->setFocus();
    EXPECT_EQ(exits.size(), 1u) << "controls without a handler run nothing";
}

TEST_F(FocusTest, AHandlerThatRefusesPutsTheFocusBackWithoutOtherExits) {
    Form f;
    ASSERT_TRUE(uitest::showActive(f.window));
    int secondExits = 0;
    ui::setOnExit(f.first, [&](QWidget* sender) {
        ui::interaction().message(&f.window, ui::MessageIcon::Warning,
                                  QStringLiteral("Material não encontrado!"), ui::Buttons::Ok);
        sender->setFocus();
        throw db::Abort();
    });
    ui::setOnExit(f.second, [&](QWidget*) { ++secondExits; });
    f.first->setFocus();
    f.second->setFocus();
    EXPECT_TRUE(f.first->hasFocus());
    EXPECT_EQ(secondExits, 0) << "the focus passing back through the second edit is no exit of it";
    EXPECT_EQ(script.messageTexts(), QStringList{"Material não encontrado!"})
        << "Abort adds no second message";
}

TEST_F(FocusTest, ADialogOpenedByAnExitHandlerKeepsItsOwnExits) {
    Form f;
    ASSERT_TRUE(uitest::showActive(f.window));
    QDialog lookup;
    lookup.setObjectName(QStringLiteral("F_Lookup"));
    auto* search = new QLineEdit(&lookup);
    auto* list = new QLineEdit(&lookup);
    auto* layout = new QVBoxLayout(&lookup);
    layout->addWidget(search);
    layout->addWidget(list);
    int searchExits = 0;
    ui::setOnExit(search, [&](QWidget*) { ++searchExits; });
    ui::setOnExit(f.first, [&](QWidget*) { ui::interaction().showModal(lookup); });
    script.modal([&](QWidget&) {
        EXPECT_TRUE(uitest::showActive(lookup));
        search->setFocus();
        list->setFocus();
        return int(QDialog::Accepted);
    });
    f.first->setFocus();
    f.second->setFocus();
    EXPECT_EQ(script.modalWindows(), std::vector<QString>{"F_Lookup"});
    EXPECT_EQ(searchExits, 1);
}

TEST_F(FocusTest, AnExitHandlerCanBeDetachedAndAttachedAgain) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* marca = new ui::DbEdit(&source, QStringLiteral("MARCA"), &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(marca);
    layout->addWidget(other);
    ASSERT_TRUE(uitest::showActive(window));
    std::vector<QString> seen;
    marca->setOnExit([&](QWidget* sender) {
        EXPECT_EQ(sender, marca);
        seen.push_back(q->fieldByName("MARCA").asString());
    });

    // What the editing window does before a save: finish the input of the focused edit and run
    // its checks exactly once.
    marca->setFocus();
    marca->selectAll();
    QTest::keyClicks(marca, QStringLiteral("MAKITA"));
    {
        ui::DetachedExitHandler detached(marca);
        EXPECT_FALSE(ui::onExit(marca));
        marca->clearFocus();
        EXPECT_EQ(q->fieldByName("MARCA").asString(), "MAKITA") << "taking the focus away wrote the text";
        EXPECT_TRUE(seen.empty());
        detached.run();
        EXPECT_EQ(seen, std::vector<QString>{"MAKITA"});
        marca->setFocus();
    }
    EXPECT_TRUE(ui::onExit(marca));
    other->setFocus();
    EXPECT_EQ(seen.size(), 2u) << "attached again, the handler runs on the next exit";

    // A handler that raises while detached is attached again all the same.
    try {
        ui::DetachedExitHandler detached(marca);
        ui::setOnExit(marca, {});
        throw db::Abort();
    } catch (const db::Abort&) {
    }
    EXPECT_TRUE(ui::onExit(marca));
    EXPECT_FALSE(ui::takeOnExit(other));
}

TEST_F(FocusTest, FocusNextFollowsTheTabOrderSkippingWhatCannotTakeIt) {
    auto q = requisitions();
    ui::DataSource source(q.get());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* a = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    auto* hidden = new QLineEdit(&window);
    auto* label = new QLabel(QStringLiteral("Tipo"), &window);
    auto* tipo = new ui::DbRadioGroup(QStringLiteral("Tipo"), &source, QStringLiteral("TIPO"), &window);
    tipo->setItems({QStringLiteral("Estoque"), QStringLiteral("Aplicação Direta")},
                   {QStringLiteral("1"), QStringLiteral("2")});
    auto* readOnly = new ui::DbEdit(&source, QStringLiteral("MARCA"), &window);
    auto* b = new QLineEdit(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{a, disabled, hidden, label, tipo, readOnly, b})
        layout->addWidget(w);
    disabled->setEnabled(false);
    readOnly->setReadOnly(true);
    ASSERT_TRUE(uitest::showActive(window));
    hidden->hide();

    a->setFocus();
    ASSERT_TRUE(ui::focusNextControl(nullptr));
    EXPECT_TRUE(tipo->button(0)->hasFocus()) << "into the radio group, at its checked item";
    ASSERT_TRUE(ui::focusNextControl(nullptr));
    EXPECT_TRUE(readOnly->hasFocus()) << "read-only controls still take the focus";
    ASSERT_TRUE(ui::focusNextControl(readOnly));
    EXPECT_TRUE(b->hasFocus());
    ASSERT_TRUE(ui::focusNextControl(b));
    EXPECT_TRUE(a->hasFocus()) << "the order wraps around";
    ASSERT_TRUE(ui::focusNextControl(a, false));
    EXPECT_TRUE(b->hasFocus());

    tipo->setTabStop(false);
    a->setFocus();
    ASSERT_TRUE(ui::focusNextControl(a));
    EXPECT_TRUE(readOnly->hasFocus()) << "a group without tab stop is skipped";

    QWidget lonely;
    auto* only = new QLineEdit(&lonely);
    ASSERT_TRUE(uitest::showActive(lonely));
    only->setFocus();
    EXPECT_FALSE(ui::focusNextControl(only));
}

TEST_F(FocusTest, MenuShortcutsBelongToTheirControlOrToTheWholeWindow) {
    Form f;
    auto* grid = f.second;  // the control that carries a menu of its own
    int controlItem = 0, windowItem = 0;
    QMenu* controlMenu = ui::createPopupMenu(grid);
    QAction* executa = ui::addMenuItem(controlMenu, QStringLiteral("Executar Consulta"),
                                       QKeySequence(Qt::Key_F9), [&] { ++controlItem; });
    QMenu* windowMenu = ui::createPopupMenu(&f.window);
    ui::addMenuItem(windowMenu, QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), [&] { ++windowItem; });
    ui::addMenuSeparator(windowMenu);
    ui::addMenuItem(windowMenu, QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape),
                    [&] { throw db::DatabaseError("falhou ao sair"); });
    EXPECT_EQ(windowMenu->actions().size(), 3);
    ASSERT_TRUE(uitest::showActive(f.window));

    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_F9);
    EXPECT_EQ(controlItem, 0) << "outside its control the item's key does nothing";
    QTest::keyClick(f.first, Qt::Key_Insert);
    EXPECT_EQ(windowItem, 1);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(controlItem, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(windowItem, 2) << "the window's menu answers everywhere in it";

    executa->setEnabled(false);
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(controlItem, 1) << "a disabled item ignores its key";

    // An item's handler runs through the guard.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(errorTexts(), QStringList{"falhou ao sair"});
}

TEST_F(FocusTest, TheTranslationComponentSwitchesCaptionsWithTheLanguage) {
    ui::LanguageDispatcher dispatcher(
        {QStringLiteral("Português"), QStringLiteral("Español"), QStringLiteral("English")});
    QWidget window;
    window.setWindowTitle(QStringLiteral("Detalhe"));
    QMenu menu(&window);
    QAction* novo = menu.addAction(QStringLiteral("&Novo"));
    QAction* grava = menu.addAction(QStringLiteral("&Grava"));
    QAction* sair = menu.addAction(QStringLiteral("&Sair"));
    QPushButton button(QStringLiteral("&Sair"), &window);
    {
        ui::Translation t(dispatcher, &window);
        t.addCaption(novo, {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
        t.addCaption(sair, {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
        t.addCaption(&window, {{}, {}, QStringLiteral("Detail")});
        t.addProperty(&button, "toolTip", {QStringLiteral("Fechar a tela"), {}, QStringLiteral("Close")});
        EXPECT_EQ(button.toolTip(), "Fechar a tela");

        dispatcher.setActiveLanguage(2);
        EXPECT_EQ(novo->text(), "&Nuevo");
        EXPECT_EQ(sair->text(), "&Salir");
        EXPECT_EQ(grava->text(), "&Grava") << "no entry: stays in Portuguese";
        EXPECT_EQ(window.windowTitle(), "Detalhe") << "an empty text keeps the original";
        EXPECT_EQ(button.toolTip(), "");

        dispatcher.setActiveLanguage(3);
        EXPECT_EQ(sair->text(), "E&xit");
        EXPECT_EQ(window.windowTitle(), "Detail");
        EXPECT_EQ(button.toolTip(), "Close");
        dispatcher.setActiveLanguage(1);
        EXPECT_EQ(sair->text(), "&Sair");
        EXPECT_EQ(window.windowTitle(), "Detalhe");

        // A component made while another language is active starts in it.
        dispatcher.setActiveLanguage(3);
        ui::Translation late(dispatcher);
        late.addCaption(grava, {QStringLiteral("&Grava"), QStringLiteral("&Graba"), QStringLiteral("&Save")});
        EXPECT_EQ(grava->text(), "&Save");
    }
    EXPECT_EQ(dispatcher.clientCount(), 0);
}

}  // namespace
