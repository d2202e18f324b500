// The frame every small window of the module inherits: Enter walks the fields (and a grid's
// columns), Esc and the exit button close the window, tool buttons leave the focus where it was,
// and the consultation window orders its grid by a title click.

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "UiTestSupport.h"
#include "framework/TF_Consult_Form5.h"
#include "framework/TF_Global_Form.h"
#include "framework/TF_Single_Form.h"
#include "framework/TF_Single_Form5.h"
#include "platform/db/Errors.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"

namespace {

// Adds a single key helper to the shared fixture. ConsultTitleClickTest derives from this class in
// turn, so a change here reaches the title-click tests as well.
class BaseWindowsTest : public uitest::UiTest {
  protected:
    // Sends a key to the control that has the focus, as the keyboard would.
    static void press(Qt::Key key) {
        // The focused control is looked up at the moment of the call instead of being passed in,
        // so a key lands wherever the previous one moved the focus. That is what lets a run of
        // presses walk a window.
        QWidget* focused = QApplication::focusWidget();
        // A fatal assertion returns from this helper alone: the calling test carries on after the
        // failure, so later failures in the same test may simply follow from this one.
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key);
    }
};

// The controls a derived window would put in its client area, in this tab order: an edit, a memo,
// another edit and a grid over the fixture's requisitions.
struct Controls {
    // The widgets take the client area as parent and die with the window, so this struct holds
    // plain pointers that must not be used after that. The query is not owned; the tests declare
    // it before the window so that it is destroyed later.
    Controls(QWidget* client, db::Query* query) {
        auto* layout = new QVBoxLayout(client);
        first = new QLineEdit(client);
        // The object names are part of the contract: the Esc test finds its controls through
        // findChild with "first", "memo" and "grid".
        first->setObjectName(QStringLiteral("first"));
        memo = new QPlainTextEdit(client);
        memo->setObjectName(QStringLiteral("memo"));
        second = new QLineEdit(client);
        second->setObjectName(QStringLiteral("second"));
        source = new ui::DataSource(query, client);
        grid = new ui::DbGrid(client);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setDataSource(source);
        // The column order fixes the indices used further down: 0 is NUMERO_SOLICITACAO, 1 is
        // MARCA and 2 is TIPO. Adding or moving a column changes the expected walk of the grid
        // test and the columns that clickTitle hits.
        grid->setColumns({{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número")},
                          {QStringLiteral("MARCA"), QStringLiteral("Marca")},
                          {QStringLiteral("TIPO"), QStringLiteral("Tipo")}});
        // Qt's default tab order follows the order in which sibling widgets are created, so the
        // statements above set it; this loop stacks the controls on screen in the same order.
        for (QWidget* w : std::initializer_list<QWidget*>{first, memo, second, grid}) layout->addWidget(w);
    }
    QLineEdit* first;
    QPlainTextEdit* memo;
    QLineEdit* second;
    ui::DataSource* source;
    ui::DbGrid* grid;
};

// A window of one of the single classes, with the controls above in its client area.
struct AnyWindow {
    QString name;
    // A factory and not an instance, because the tests close their windows and need a fresh one
    // for each round. Deleting through QWidget works since its destructor is virtual.
    std::function<std::unique_ptr<QWidget>()> make;
    // clientArea() is not a QWidget member, so the lambda casts back to the concrete class. Call
    // it only with a window that came from make of the same entry; with another class the
    // static_cast would be undefined behaviour.
    std::function<QWidget*(QWidget&)> client;
    // True when Enter in a memo inserts a line break, false when it moves on to the next field as
    // in a one-line edit.
    bool memoKeepsEnter;
};

// The order of the entries matters: the test of captions and hints picks them by index 0, 1 and 2
// to pair them with their words.
std::vector<AnyWindow> singleWindows() {
    return {
        {QStringLiteral("TF_Single_Form"), [] { return std::make_unique<framework::TF_Single_Form>(); },
         [](QWidget& w) { return static_cast<framework::TF_Single_Form&>(w).clientArea(); }, false},
        {QStringLiteral("TF_Single_Form5"), [] { return std::make_unique<framework::TF_Single_Form5>(); },
         [](QWidget& w) { return static_cast<framework::TF_Single_Form5&>(w).clientArea(); }, true},
        {QStringLiteral("TF_Consult_Form5"), [] { return std::make_unique<framework::TF_Consult_Form5>(); },
         [](QWidget& w) { return static_cast<framework::TF_Consult_Form5&>(w).clientArea(); }, true},
    };
}

// Runs the same key sequence on the three single windows; they part only at the memo, where
// memoKeepsEnter selects the expected outcome.
TEST_F(BaseWindowsTest, EnterMovesToTheNextFieldAndOnlyTheSecondGenerationMemoKeepsIt) {
    auto query = requisitions();
    for (const AnyWindow& kind : singleWindows()) {
        SCOPED_TRACE(kind.name.toStdString());
        auto window = kind.make();
        Controls c(kind.client(*window), query.get());
        window->resize(420, 420);
        // Qt reports keyboard focus only inside the active window, so without this the focus
        // checks below would fail for a reason that has nothing to do with the key rules.
        ASSERT_TRUE(uitest::showActive(*window));

        c.first->setFocus();
        QTest::keyClicks(c.first, QStringLiteral("abc"));
        press(Qt::Key_Return);
        EXPECT_EQ(c.first->text(), QStringLiteral("abc"));  // the key was consumed, not typed
        ASSERT_TRUE(c.memo->hasFocus());

        QTest::keyClicks(c.memo, QStringLiteral("linha"));
        press(Qt::Key_Enter);  // the numeric keypad's key counts as well
        // After typing "linha", Enter gives either "linha\n" with the focus still in the memo, or
        // an unchanged "linha" with the focus in the second edit.
        if (kind.memoKeepsEnter) {
            EXPECT_TRUE(c.memo->hasFocus());
            EXPECT_EQ(c.memo->toPlainText(), QStringLiteral("linha\n"));
        } else {
            EXPECT_TRUE(c.second->hasFocus());
            EXPECT_EQ(c.memo->toPlainText(), QStringLiteral("linha"));
        }

        // Other keys pass unchanged: Tab still moves on by itself.
        c.second->setFocus();
        // The focus was put on the second edit first because the two branches above leave it in
        // different places, and a QPlainTextEdit by default takes Tab as text.
        press(Qt::Key_Tab);
        EXPECT_TRUE(c.grid->hasFocus());
    }
}

TEST_F(BaseWindowsTest, EnterInAGridWalksItsColumnsAndWrapsToTheFirst) {
    auto query = requisitions();
    for (const AnyWindow& kind : singleWindows()) {
        SCOPED_TRACE(kind.name.toStdString());
        auto window = kind.make();
        Controls c(kind.client(*window), query.get());
        window->resize(420, 420);
        ASSERT_TRUE(uitest::showActive(*window));
        c.grid->setFocus();
        c.grid->setSelectedIndex(0);
        // Remembered so that the walk can be shown to stay on its row: wrapping goes back to the
        // first column, not down to the next record.
        const int row = c.grid->currentIndex().row();

        std::vector<int> visited;
        // Four presses over three columns starting at 0 give 1, 2, 0, 1. The third shows the wrap
        // and the fourth that the walk goes on normally after it.
        for (int i = 0; i < 4; ++i) {
            press(Qt::Key_Return);
            visited.push_back(c.grid->selectedIndex());
        }
        EXPECT_EQ(visited, (std::vector<int>{1, 2, 0, 1}));
        EXPECT_TRUE(c.grid->hasFocus());  // the focus stays in the grid
        EXPECT_EQ(c.grid->currentIndex().row(), row);
    }
}

// Esc ends the life of the window under test, so a new window is built for each pairing of class
// and starting control.
TEST_F(BaseWindowsTest, EscClosesTheWindowFromAnyControl) {
    auto query = requisitions();
    for (const AnyWindow& kind : singleWindows()) {
        for (const char* control : {"first", "memo", "grid"}) {
            SCOPED_TRACE(kind.name.toStdString() + " from " + control);
            auto window = kind.make();
            Controls c(kind.client(*window), query.get());
            window->resize(420, 420);
            ASSERT_TRUE(uitest::showActive(*window));
            // The result is used without a null check: the names in the loop must match the object
            // names set in Controls.
            window->findChild<QWidget*>(QLatin1String(control))->setFocus();
            press(Qt::Key_Escape);
            EXPECT_FALSE(window->isVisible());
        }
    }
}

// TF_Consult_Form5 takes the branch that casts to TF_Single_Form5, so that branch relies on the
// consultation window deriving from it.
TEST_F(BaseWindowsTest, TheExitButtonClosesAndToolButtonsLeaveTheFocusInTheEdit) {
    auto query = requisitions();
    for (const AnyWindow& kind : singleWindows()) {
        SCOPED_TRACE(kind.name.toStdString());
        auto window = kind.make();
        Controls c(kind.client(*window), query.get());
        // A tool button of the derived window's own, with no action yet.
        QToolButton* other = kind.name == QStringLiteral("TF_Single_Form")
                                 ? static_cast<framework::TF_Single_Form&>(*window).addToolButton(
                                       QStringLiteral("b_outro"), QStringLiteral("&Outro"), QString())
                                 : static_cast<framework::TF_Single_Form5&>(*window).addToolButton(
                                       QStringLiteral("b_outro"), QStringLiteral("&Outro"), QString());
        window->resize(420, 420);
        ASSERT_TRUE(uitest::showActive(*window));
        c.second->setFocus();
        // The button has no action yet, so the click can affect nothing but the focus, which is
        // what the next line checks.
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_TRUE(c.second->hasFocus());

        // The window is held as a plain QWidget here, so the exit button is reached by its object
        // name and not through a member.
        auto* exit = window->findChild<QToolButton*>(QStringLiteral("B_Sair"));
        ASSERT_NE(exit, nullptr);
        QTest::mouseClick(exit, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    }
}

// A derived window whose exit refuses: the first time with an error, then silently.
class RefusingExit : public framework::TF_Single_Form5 {
  public:
    // The counter is raised before either throw, so refused calls are counted too. Call one
    // carries a text to display, while later calls throw db::Abort, for which the test expects no
    // message.
    void B_SairClick() override {
        if (refusals++ == 0) throw std::runtime_error("Há alterações não gravadas");
        throw db::Abort();
    }
    int refusals = 0;
};

// Esc is the first call and the button click the second. A count of 2 shows that both ways of
// leaving end in the same virtual B_SairClick.
TEST_F(BaseWindowsTest, AnExitHandlerThatRefusesShowsItsErrorOnceAndKeepsTheWindowOpen) {
    RefusingExit window;
    auto* edit = new QLineEdit(window.clientArea());
    window.resize(300, 200);
    ASSERT_TRUE(uitest::showActive(window));
    edit->setFocus();
    press(Qt::Key_Escape);
    QTest::mouseClick(window.B_Sair, Qt::LeftButton);
    EXPECT_EQ(window.refusals, 2);
    // Two refusals but one text: the std::runtime_error is reported and db::Abort is not. The
    // accented letters match only if what() is decoded as UTF-8.
    EXPECT_EQ(errorTexts(), QStringList{QStringLiteral("Há alterações não gravadas")});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(BaseWindowsTest, TheExitButtonAndMenuItemSpeakTheirGenerationsWords) {
    // The words are plain char literals, so they go through fromUtf8 before a comparison;
    // otherwise the accents in other captions of this test would depend on the conversion used.
    struct Case {
        AnyWindow window;
        const char* hint;
        const char* menuCaption;
    };
    const std::vector<AnyWindow> kinds = singleWindows();
    const Case cases[] = {
        {kinds[0], "Cerra la pantalla", "&Salir"},
        {kinds[1], "Fechar a tela", "&Sair"},
        {kinds[2], "Fechar a janela", "&Sair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.name.toStdString());
        auto window = c.window.make();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("<Inserir um Título>"));
        auto* exit = window->findChild<QToolButton*>(QStringLiteral("B_Sair"));
        ASSERT_NE(exit, nullptr);
        // The caption on the button is the same in the three classes; what differs is the hint and
        // the caption of the menu item.
        EXPECT_EQ(exit->text(), QStringLiteral("&Sair"));
        EXPECT_EQ(exit->toolTip(), QString::fromUtf8(c.hint));
        auto* item = window->findChild<QAction*>(QStringLiteral("Sair1"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf8(c.menuCaption));
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_Escape));
    }

    framework::TF_Consult_Form5 consult;
    const std::pair<QToolButton*, const char*> buttons[] = {
        {consult.B_Localiza, "&Localizar|Localiza um registro"},
        {consult.b_detalhe, "&Detalhes|Exibir detalhes do item selecionado"},
        {consult.b_imprime, "&Imprime|Imprimir os dados da consulta"},
        {consult.b_grafico, "&Gráfico|Exibir o gráfico da consulta"},
    };
    // Caption and hint are joined with a bar so that one comparison covers both, as in
    // "&Imprime|Imprimir os dados da consulta".
    for (const auto& [button, words] : buttons)
        EXPECT_EQ(button->text() + u'|' + button->toolTip(), QString::fromUtf8(words));
}

// The counterpart of the tests above: on TF_Global_Form Enter leaves the focus alone and Esc
// leaves the window open. Key rules belong to the single windows, so moving them down into this
// class breaks the test.
TEST_F(BaseWindowsTest, ThePlainFrameHasNoKeyRules) {
    auto query = requisitions();
    framework::TF_Global_Form window;
    Controls c(window.clientArea(), query.get());
    window.resize(420, 420);
    ASSERT_TRUE(uitest::showActive(window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("<Inserir um Título>"));
    c.first->setFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(c.first->hasFocus());
    press(Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // With no key to close the frame, the handler is called directly to show that closing itself
    // already works at this level.
    window.B_SairClick();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(BaseWindowsTest, LocalizarTakesTheFocusFromEveryControlAndWritesTheEditsInput) {
    auto query = requisitions();
    framework::TF_Consult_Form5 window;
    Controls c(window.clientArea(), query.get());
    auto* marca = new ui::DbEdit(window.clientArea());
    marca->bind(c.source, QStringLiteral("MARCA"));
    // Uses the layout that Controls installed on the client area, so Controls must be built before
    // this line or layout() would return null.
    window.clientArea()->layout()->addWidget(marca);
    window.resize(420, 460);
    ASSERT_TRUE(uitest::showActive(window));
    // isVisible() is false for any child of a hidden window, so these two checks mean something
    // only after showActive.
    EXPECT_FALSE(window.b_grafico->isVisible());
    EXPECT_TRUE(window.b_detalhe->isVisible());

    marca->setFocus();
    QTest::keyClicks(marca, QStringLiteral("X"));
    // The typed X is still in the edit at this point. Taking the focus away is what makes the
    // bound edit write its text to the field before the search would look at it.
    QTest::mouseClick(window.B_Localiza, Qt::LeftButton);
    QWidget* focused = QApplication::focusWidget();
    // Either no focused control or the window itself is accepted. The streamed name is evaluated
    // only on failure, and a null pointer passes the check, so it is not dereferenced here.
    EXPECT_TRUE(focused == nullptr || focused == &window) << focused->objectName().toStdString();
    // Checks the ending and not the whole value, so the test does not depend on the brand in the
    // current record or on whether the X was added to it or replaced it.
    EXPECT_TRUE(query->fieldByName(QStringLiteral("MARCA")).asString().endsWith(QLatin1Char('X')));
}

class ConsultTitleClickTest : public BaseWindowsTest {
  protected:
    // The form is declared before the controls because the constructor needs its client area; the
    // grid must exist before bindTitleClick can be given it.
    struct Window {
        explicit Window(db::Query* query) {
            c = std::make_unique<Controls>(form.clientArea(), query);
            form.bindTitleClick(c->grid);
            form.resize(420, 420);
        }
        framework::TF_Consult_Form5 form;
        std::unique_ptr<Controls> c;
    };

    static void clickTitle(ui::DbGrid* grid, int column) {
        QHeaderView* header = grid->horizontalHeader();
        // Aims at the middle of the title, for example 100 + 80 / 2 = 140 for a section starting
        // at 100 and 80 wide. Near a border the header could take the press as a column resize.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        // A header is a scroll area, so its mouse events arrive at the viewport; the position is
        // therefore in viewport coordinates.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
};

TEST_F(ConsultTitleClickTest, TitleClicksReplaceTheOrderingAndReopenTheQuery) {
    // A statement without the markers.
    auto query = std::make_unique<db::Query>();
    query->setSql(
        dbtest::lines({"SELECT NUMERO_SOLICITACAO, MARCA, TIPO", "FROM DUDEV_MAT.SOLICITACAO_COMPRA"}));
    query->open();
    const QStringList original = query->sql();
    Window w(query.get());
    ASSERT_TRUE(uitest::showActive(w.form));

    clickTitle(w.c->grid, 1);
    // A statement without markers gets both of them appended, then the ordering line; the original
    // lines stay untouched in front.
    QStringList expected = original;
    expected << QStringLiteral("/* Clausula WHERE */") << QStringLiteral("/* Clausula ORDER BY */")
             << QStringLiteral("ORDER BY \"MARCA\"");
    EXPECT_EQ(query->sql(), expected);

    clickTitle(w.c->grid, 2);
    // Built again from the original and not from the previous result: a second click must replace
    // the MARCA ordering, not add a line after it.
    expected = original;
    expected << QStringLiteral("/* Clausula WHERE */") << QStringLiteral("/* Clausula ORDER BY */")
             << QStringLiteral("ORDER BY \"TIPO\"");
    EXPECT_EQ(query->sql(), expected);
    EXPECT_EQ(query->sql().filter(QStringLiteral("Clausula ORDER BY")).size(), 1);
    ASSERT_TRUE(query->active());
    // No override cursor may remain after the click; one left on Qt's stack would keep showing
    // over the whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(ConsultTitleClickTest, TheQueryComesBackInTheClickedColumnsOrder) {
    db::Query query;
    query.setSql(dbtest::lines({"SELECT NUMERO_SOLICITACAO, MARCA, TIPO FROM DUDEV_MAT.SOLICITACAO_COMPRA",
                                "/* Clausula WHERE */", "WHERE 1 = 1", "/* Clausula ORDER BY */",
                                "ORDER BY NUMERO_SOLICITACAO DESC"}));
    query.open();
    Window w(&query);
    ASSERT_TRUE(uitest::showActive(w.form));

    clickTitle(w.c->grid, 0);
    EXPECT_EQ(query.sql().mid(0, 3), dbtest::lines({"SELECT NUMERO_SOLICITACAO, MARCA, TIPO FROM "
                                                    "DUDEV_MAT.SOLICITACAO_COMPRA",
                                                    "/* Clausula WHERE */", "WHERE 1 = 1"}));
    // Comparing the whole rest of the list also shows that the old DESC line is gone and that
    // nothing follows the new one.
    EXPECT_EQ(query.sql().mid(3),
              dbtest::lines({"/* Clausula ORDER BY */", "ORDER BY \"NUMERO_SOLICITACAO\""}));
    ASSERT_TRUE(query.active());
    std::vector<qint64> numbers;
    for (query.first(); !query.eof(); query.next())
        numbers.push_back(query.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
    // A list of none or one is sorted by definition, so the order check below needs at least two
    // rows to prove anything.
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
}

TEST_F(ConsultTitleClickTest, AFailedReopenReachesTheErrorWindowAndRestoresTheCursor) {
    // The ordering marker sits inside a sub-select: cutting from it drops the closing parenthesis.
    db::Query query;
    query.setSql(dbtest::lines({"SELECT NUMERO_SOLICITACAO, MARCA, TIPO FROM (",
                                " SELECT NUMERO_SOLICITACAO, MARCA, TIPO FROM DUDEV_MAT.SOLICITACAO_COMPRA",
                                " /* Clausula ORDER BY */", " ORDER BY NUMERO_SOLICITACAO)"}));
    query.open();
    Window w(&query);
    ASSERT_TRUE(uitest::showActive(w.form));

    clickTitle(w.c->grid, 1);
    EXPECT_EQ(errorTexts().size(), 1);
    // The new statement stays in the query after the failure; the old text is not put back, and
    // the dataset is left closed.
    EXPECT_EQ(query.sql().constLast(), QStringLiteral("ORDER BY \"MARCA\""));
    EXPECT_FALSE(query.active());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.form.isVisible());
}

}  // namespace
