// The module's entry points behind the exported functions: the session hand-over and the session
// table, the clock check of a modal opening, modal and modeless windows, and the release at exit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "DbFixture.h"
#include "frame/DataModule_Library.h"
#include "frame/RotinasBanco.h"
#include "frame/TF_Erro.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "module/EntryPoints.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ScriptedInteraction.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

namespace {

// The tolerance in seconds, 10800. The limit itself is still accepted; 10801 is not.
constexpr qint64 kThreeHours = 3 * 60 * 60;

// Asks Qt for its top-level widgets instead of looking at F_Solicitacao_Compra2_Novo, so a window
// left behind after that pointer was cleared is still found.
bool anyListWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TF_Solicitacao_Compra2_Novo*>(w)) return true;
    return false;
}

// The module keeps its windows, data module, clock and interaction in globals that outlive a test.
// Each test therefore works on its own copy of the database, and TearDown has to bring the globals
// back to their starting state.
class EntryPointsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("base.db");
        fixture::copyDatabase(dbtest::templateDatabase(), file);
        host = server::Session::open(file);
        // Starting from an empty table lets the tests count the session rows exactly after a
        // hand-over.
        host->execute("DELETE FROM dudev.dudev_session");
        // The company is set in the host's session alone. When EmpresaAtual() later answers 3, the
        // module must be working in that same session and not in a connection of its own.
        host->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(3); END;");
        ui::setInteraction(&script);
    }
    // The order matters: leftover list windows go first, while the data module still exists, then
    // the module's shared objects, and the host's session closes last because the module may be
    // attached to it until LibExit. Some tests have released the module themselves, so LibExit
    // must also cope with being called again.
    void TearDown() override {
        EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(u'\n').toStdString();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TF_Solicitacao_Compra2_Novo*>(w)) delete w;
        module::LibExit();
        // LibExit leaves this window standing, so it is deleted here; the pointer is cleared as
        // well, or the next test would find a dangling one. After a test that already freed it the
        // pointer is null and the delete does nothing.
        delete F_PesquisaGlobal5Report;
        F_PesquisaGlobal5Report = nullptr;
        // An empty function takes back the clock of the test, whose lambda would otherwise still
        // be asked in the next one.
        module::setLocalClock({});
        ui::setInteraction(nullptr);
        host.reset();
    }

    // Writes one row as the host would leave it: n_value gives the position in the hand-over and
    // c_value the text of the setting.
    void sessionRow(const std::string& name, std::int64_t order, const std::string& value) {
        server::Binds binds;
        binds.set("name", server::Value::text(name));
        binds.set("n_value", server::Value::integer(order));
        binds.set("c_value", server::Value::text(value));
        host->execute(
            "INSERT INTO dudev.dudev_session (name, n_value, c_value) VALUES (:name, :n_value, :c_value)",
            binds);
    }
    // Reads the first column of the first row without checking that there is one, so it suits
    // statements such as COUNT(*) that always return a row.
    std::int64_t count(const std::string& sql) {
        auto stmt = host->prepare(sql);
        stmt->execute();
        stmt->next();
        return stmt->column(0).asInteger();
    }

    // Opens the screen modally with this computer's clock `seconds` ahead of the server's (behind
    // when negative). The local clock is read from the server right after the module read it; a
    // run in which the server's second changed meanwhile is repeated, so the difference is exact.
    struct Opening {
        // Set only when text, icon and button all match the clock warning.
        bool warned = false;
        // Set when at least one modal window was opened.
        bool shown = false;
    };
    // Each attempt installs its own interaction in place of the fixture's script, so messages and
    // windows of a discarded attempt do not count towards the next. Exactness matters at the edge:
    // a drift of one second would turn an accepted 10800 into a refused 10801.
    Opening openModalWithClockAhead(qint64 seconds) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            ui::ScriptedInteraction local;
            ui::ScopedInteraction scoped(local);
            // Runs only if the screen really opens. The checks on the global pointer and on
            // visibility have to happen in here, because both are gone once the modal call
            // returns.
            local.modal([](QWidget& window) {
                EXPECT_EQ(&window, F_Solicitacao_Compra2_Novo);
                EXPECT_TRUE(window.isVisible());
                return 0;
            });
            module::setLocalClock([seconds] { return DataHoraServidor().addSecs(seconds); });
            const QDateTime before = DataHoraServidor();
            module::executa_solicitacao2(true);
            const QDateTime after = DataHoraServidor();
            // Equal readings before and after mean that the server stayed within one second for
            // the whole opening, the module's own reading included.
            if (before != after) continue;
            Opening o;
            for (const auto& m : local.messages())
                if (m.text == QString::fromUtf8(module::kRelogioDiferente) &&
                    m.icon == ui::MessageIcon::Warning && m.buttons == ui::Buttons::Ok)
                    o.warned = true;
            o.shown = !local.modalWindows().empty();
            // Catches any other message as well: a box with a different text or icon leaves warned
            // false, and then one message stands against the expected zero.
            EXPECT_EQ(local.messages().size(), o.warned ? 1u : 0u);
            EXPECT_EQ(F_Solicitacao_Compra2_Novo, nullptr) << "a modal opening frees its window";
            EXPECT_FALSE(anyListWindow());
            return o;
        }
        // Reached only after ten attempts that each crossed a change of second; the failure is
        // recorded so that the empty result is not taken for a real one.
        ADD_FAILURE() << "the server's clock never stood still for one opening";
        return {};
    }

    // Members are destroyed in reverse order, so a session still open at that point closes before
    // the directory holding its file goes.
    TempDir dir;
    std::string file;
    std::unique_ptr<server::Session> host;
    ui::ScriptedInteraction script;
};

// Tells which languages the dispatcher announced.
struct Listener : ui::LanguageClient {
    // Keeps every announcement instead of the latest, so a language announced twice shows up as
    // two entries.
    std::vector<int> heard;
    void languageChanged(int language) override { heard.push_back(language); }
};

// Start-up alone opens no connection and leaves the language at 1; both change only with a
// hand-over. A second call must keep the existing objects, since other code may already hold
// pointers to them.
TEST_F(EntryPointsTest, StartUpCreatesTheSharedWindowsAndTheDataModuleOnce) {
    module::startUp();
    ASSERT_NE(F_PesquisaGlobal, nullptr);
    ASSERT_NE(F_PesquisaGlobal2, nullptr);
    ASSERT_NE(F_PesquisaGlobal5, nullptr);
    ASSERT_NE(F_PesquisaGlobal5Report, nullptr);
    ASSERT_NE(F_Erro, nullptr);
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_FALSE(DataModule_Library->Database1.connected());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);

    const auto* erro = F_Erro;
    const auto* dataModule = DataModule_Library;
    module::startUp();
    EXPECT_EQ(F_Erro, erro);
    EXPECT_EQ(DataModule_Library, dataModule);
}

// A hand-over reads the rows marked *BDE*, takes the marker off the name, lines them up by n_value
// as name=value and deletes them. In the first case the rows are stored as 3, 1, 2 and come out as
// SERVER NAME, USER NAME, LANGUAGE. The parameter keeps the value as written, while the language
// is read leniently: " 3 " stays " 3 " in the list but selects 3.
TEST_F(EntryPointsTest, DBSyncTakesTheSessionRowsAndTheirLanguage) {
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, std::int64_t, std::string>> rows;
        QStringList params;
        int language;
    };
    const std::vector<Case> cases = {
        {"rows in n_value order, LANGUAGE=2",
         {{"*BDE*LANGUAGE", 3, "2"}, {"*BDE*SERVER NAME", 1, "base.db"}, {"*BDE*USER NAME", 2, "COMPRADOR"}},
         {"SERVER NAME=base.db", "USER NAME=COMPRADOR", "LANGUAGE=2"},
         2},
        {"no LANGUAGE", {{"*BDE*USER NAME", 1, "COMPRADOR"}}, {"USER NAME=COMPRADOR"}, 1},
        {"lower-case language=3", {{"*BDE*language", 1, "3"}}, {"language=3"}, 3},
        {"LANGUAGE=x", {{"*BDE*LANGUAGE", 1, "x"}}, {"LANGUAGE=x"}, 1},
        // Numbers the module has no language for, and an empty value, fall back to Portuguese.
        {"LANGUAGE=4", {{"*BDE*LANGUAGE", 1, "4"}}, {"LANGUAGE=4"}, 1},
        {"LANGUAGE=0", {{"*BDE*LANGUAGE", 1, "0"}}, {"LANGUAGE=0"}, 1},
        {"LANGUAGE=-2", {{"*BDE*LANGUAGE", 1, "-2"}}, {"LANGUAGE=-2"}, 1},
        {"LANGUAGE empty", {{"*BDE*LANGUAGE", 1, ""}}, {"LANGUAGE="}, 1},
        {"LANGUAGE= 3 ", {{"*BDE*LANGUAGE", 1, " 3 "}}, {"LANGUAGE= 3 "}, 3},
        {"marker before and after the name", {{"*BDE*LANGUAGE*BDE*", 1, "2"}}, {"LANGUAGE=2"}, 2},
        {"empty table", {}, {}, 1},
    };
    // The dispatcher belongs to the data module, so that has to exist before a listener can be
    // registered.
    module::startUp();
    Listener listener;
    DataModule_Library->siLangDispatcher_Main.registerClient(&listener);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->execute("DELETE FROM dudev.dudev_session");
        for (const auto& [name, order, value] : c.rows) sessionRow(name, order, value);
        // The value 3 makes a mix-up visible: if the unmarked row were read, the cases that expect
        // 1 or 2 would end up with another language or an extra parameter.
        sessionRow("LANGUAGE", 0, "3");  // not part of the host's hand-over: left alone
        listener.heard.clear();

        // The same handle is handed over again for every case, so the parameters must be replaced
        // each time; the empty table has to clear what the case before it left.
        module::DBSync(host->handle());

        EXPECT_EQ(DataModule_Library->Database1.params(), c.params);
        EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), c.language);
        // Exactly one announcement per hand-over, even when the language does not change, as in
        // the run of cases that stay at 1.
        EXPECT_EQ(listener.heard, std::vector<int>{c.language});
        EXPECT_EQ(count("SELECT COUNT(*) FROM dudev.dudev_session WHERE name LIKE '*BDE*%'"), 0);
        // The one row left is the unmarked LANGUAGE row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM dudev.dudev_session"), 1);
        // The module works inside the host's session: its company is the host's.
        EXPECT_TRUE(DataModule_Library->Database1.attached());
        EXPECT_EQ(EmpresaAtual(), 3);
    }
    // The listener lives on this function's stack, while the dispatcher lasts until TearDown and
    // would keep a pointer to it.
    DataModule_Library->siLangDispatcher_Main.unregisterClient(&listener);
}

// Each hand-over sets the language of the windows already open: the lookup dialogs and the error
// window made at start-up switch at once and back.
TEST_F(EntryPointsTest, EachHandOverSwitchesTheOpenWindowsLanguage) {
    module::startUp();
    struct Step {
        const char* language;
        const char* errorTitle;
        const char* lookupTitle;
    };
    // Start-up leaves the language at 1, so the order 3, 2, 1 makes every step a real change and
    // ends where it began.
    const Step steps[] = {
        {"3", "Message", "Search "}, {"2", "Mensaje", "Búsqueda "}, {"1", "Mensagem", "Pesquisa "}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.language);
        host->execute("DELETE FROM dudev.dudev_session");
        sessionRow("*BDE*LANGUAGE", 1, step.language);
        module::DBSync(host->handle());
        EXPECT_EQ(F_Erro->windowTitle(), QString::fromUtf8(step.errorTitle));
        EXPECT_EQ(F_PesquisaGlobal->windowTitle(), QString::fromUtf8(step.lookupTitle));
    }
}

TEST_F(EntryPointsTest, AHandleThatIsNoLiveSessionIsRefused) {
    // Magic and kind are right and the pointer leads to a live session, yet this structure was not
    // given out by that session. Plausible fields must not be enough.
    SolicitacaoSessionHandle forged{SOLICITACAO_HANDLE_MAGIC, SOLICITACAO_HANDLE_KIND_EMBEDDED, host.get()};
    SolicitacaoSessionHandle otherKind = *host->handle();
    otherKind.kind = 7;
    SolicitacaoSessionHandle badMagic = *host->handle();
    badMagic.magic = 0x12345678u;
    // The session closes at the end of the inner block, so this pointer outlives what it was taken
    // from.
    SolicitacaoSessionHandle* dead = nullptr;
    {
        auto closed = server::Session::open(file);
        dead = closed->handle();
    }
    const std::vector<std::pair<const char*, SolicitacaoSessionHandle*>> handles = {
        {"null", nullptr},
        {"forged copy", &forged},
        {"wrong kind", &otherKind},
        {"wrong magic", &badMagic},
        {"closed session", dead}};
    for (const auto& [what, handle] : handles) {
        SCOPED_TRACE(what);
        // A catch instead of EXPECT_THROW gives access to the message, which must name the reason.
        // An exception of another type is not caught here and fails the test.
        try {
            module::DBSync(handle);
            ADD_FAILURE() << "accepted";
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("not an open session"), std::string::npos) << e.what();
        }
        // A refused hand-over must leave no connection behind. The test never calls startUp(), so
        // it also relies on DBSync having created the data module before it refuses.
        EXPECT_FALSE(DataModule_Library->Database1.connected());
    }
    // The host's own handle still works afterwards.
    EXPECT_NO_THROW(module::DBSync(host->handle()));
    EXPECT_TRUE(DataModule_Library->Database1.attached());
}

TEST_F(EntryPointsTest, AfterDBSyncErrorsGoToTheErrorWindowAndPostingErrorsToTheInconsistencies) {
    module::DBSync(host->handle());

    QString memo;
    // The text is copied while the window is open. The cast relies on the next modal window being
    // the error window, which the list of window names at the end confirms.
    script.modal([&](QWidget& window) {
        memo = static_cast<TF_Erro&>(window).Memo1->toPlainText();
        return 0;
    });
    // The engine's text for a duplicate key is replaced by a message for the person at the screen;
    // the memo must hold that message alone.
    ui::reportError(db::DatabaseError("ORA-00001: unique constraint (DUDEV_FIS.PK_EMPRESA) violated"));
    EXPECT_EQ(memo, QStringLiteral("Registro já cadastrado."));

    // Company 1 has no account for commitment 3006: the online posting fails inside the engine,
    // and the error window hands over to the inconsistencies window.
    host->execute("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO");
    // Online posting has to be switched on first, so that the update below triggers the posting
    // and fails inside it.
    host->execute("UPDATE DUDEV.CONFIG_DUDEV SET CONTABILIZACAO_ONLINE = 1");
    script.modal([](QWidget&) { return 0; });
    db::Query update;
    update.setSql({QStringLiteral(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPENHO = 3006 WHERE NUMERO_SOLICITACAO = 1")});
    // guard() catches the error, reports it and answers false, so the failed update does not leave
    // the test as an exception.
    EXPECT_FALSE(ui::guard([&] { update.execSql(); }));
    // F_Erro is in the list once, from the duplicate key above. The posting error adds only the
    // inconsistencies window and opens no second error window.
    EXPECT_EQ(script.modalWindows(),
              (std::vector<QString>{QStringLiteral("F_Erro"),
                                    QStringLiteral("F_ProcessarContabilizacaoInconsistencia")}));
}

TEST_F(EntryPointsTest, AModalOpeningChecksTheClocksWithinThreeHoursEitherWay) {
    module::DBSync(host->handle());
    struct Case {
        qint64 ahead;
        bool shown;
    };
    // Both limits are tried from both sides: 10800 seconds ahead or behind opens the screen, 10801
    // either way does not.
    for (const Case c : {Case{kThreeHours, true}, Case{-kThreeHours, true}, Case{kThreeHours + 1, false},
                         Case{-kThreeHours - 1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.ahead);
        const Opening o = openModalWithClockAhead(c.ahead);
        EXPECT_EQ(o.shown, c.shown);
        // Warning and window exclude each other: a refused opening explains itself, and an
        // accepted one stays silent.
        EXPECT_EQ(o.warned, !c.shown);
    }
}

// The clock warning speaks the language of the hand-over, like every other box of the module.
TEST_F(EntryPointsTest, TheClockWarningIsInTheHandedOverLanguage) {
    const std::pair<const char*, QString> cases[] = {
        {"2", QStringLiteral("La fecha/hora del servidor es muy diferente de la de este equipo.")},
        {"3", QStringLiteral("The server's date/time is very different from this computer's.")},
        {"1", QString::fromUtf8(module::kRelogioDiferente)}};
    for (const auto& [language, expected] : cases) {
        SCOPED_TRACE(language);
        // The table needs no clearing between the languages, because each hand-over removes the
        // marked rows it has read.
        sessionRow("*BDE*LANGUAGE", 1, language);
        module::DBSync(host->handle());
        ui::ScriptedInteraction local;
        ui::ScopedInteraction scoped(local);
        // A day apart: far past the tolerance whatever second the server is in.
        module::setLocalClock([] { return DataHoraServidor().addDays(1); });
        module::executa_solicitacao2(true);
        // An assertion that ends the test, since the next line reads the first message.
        ASSERT_EQ(local.messages().size(), 1u);
        EXPECT_EQ(local.messages()[0].text.toStdString(), expected.toStdString());
        EXPECT_TRUE(local.modalWindows().empty());
    }
}

// QPointer turns null by itself when its widget is destroyed, which proves the freeing. Comparing
// the addresses of the two windows would not, because the second may be given the memory of the
// first.
TEST_F(EntryPointsTest, EachModalOpeningHasAFreshWindowThatIsGoneAfterwards) {
    module::DBSync(host->handle());
    std::vector<QPointer<QWidget>> windows;
    for (int i = 0; i < 2; ++i)
        script.modal([&](QWidget& window) {
            windows.emplace_back(&window);
            return 0;
        });
    module::executa_solicitacao2(true);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_EQ(F_Solicitacao_Compra2_Novo, nullptr);
    module::executa_solicitacao2(true);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[1].isNull());
    EXPECT_FALSE(anyListWindow());
}

TEST_F(EntryPointsTest, AModelessWindowOpensWhateverTheClocksAndClosingItNeverEndsTheApplication) {
    module::DBSync(host->handle());
    // Two days apart would stop a modal opening; here no message may appear, because the modeless
    // way does not compare the clocks.
    module::setLocalClock([] { return DataHoraServidor().addDays(2); });
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);

    module::executa_solicitacao2(false);
    // A pointer of the test's own is needed: the global is cleared on closing and could not tell
    // whether the window was freed.
    QPointer<TF_Solicitacao_Compra2_Novo> window = F_Solicitacao_Compra2_Novo;
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(window->Q_Solicitacao_Compra.active());

    // Qt ends its application only from inside the application's event loop: close the windows
    // there, and let a timer end the loop when nothing else did.
    const auto closeInsideTheEventLoop = [](QWidget* w) {
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, qApp, &QCoreApplication::quit);
        // The zero delay puts the close into the first round of the event loop. The window is the
        // timer's context object, so the call is dropped if the window is destroyed before.
        QTimer::singleShot(0, w, [w] { w->close(); });
        end.start(300);
        QCoreApplication::exec();
        // Deletion on close is only posted as an event, and the loop may end before it is
        // delivered; without this line the window could still be alive when the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    closeInsideTheEventLoop(window.data());
    EXPECT_TRUE(window.isNull()) << "a closed modeless window is freed";
    EXPECT_EQ(F_Solicitacao_Compra2_Novo, nullptr);
    EXPECT_EQ(lastWindowClosed.count(), 0);

    // The same check sees a window that does end the application.
    auto* plain = new QWidget;
    // Closing frees this window too, so the test must not delete it.
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();
    closeInsideTheEventLoop(plain);
    EXPECT_EQ(lastWindowClosed.count(), 1);
}

TEST_F(EntryPointsTest, AnErrorWhileCreatingTheWindowLeavesNoWindow) {
    // Never handed a session and given no settings, the module cannot reach a database.
    module::startUp();
    EXPECT_THROW(module::executa_solicitacao2(false), db::DatabaseError);
    EXPECT_EQ(F_Solicitacao_Compra2_Novo, nullptr);
    // Looks past the global pointer: a window that was built halfway and forgotten would leave the
    // pointer null and still be found here.
    EXPECT_FALSE(anyListWindow());
}

TEST_F(EntryPointsTest, LibExitFreesTheSharedObjectsInOrderAndKeepsTheMultiSelectionLookup) {
    module::DBSync(host->handle());
    std::vector<QString> freed;
    // The signals are connected in another order than the one expected below, so the list can only
    // reflect the order of release. The class name is taken now because destroyed() is sent from
    // the QObject destructor, when metaObject() no longer gives the derived class.
    for (QObject* o :
         std::initializer_list<QObject*>{F_PesquisaGlobal5, F_Erro, F_PesquisaGlobal, F_PesquisaGlobal2})
        QObject::connect(
            o, &QObject::destroyed,
            [&freed, name = QString::fromLatin1(o->metaObject()->className())] { freed.push_back(name); });
    QPointer<QWidget> report = F_PesquisaGlobal5Report;

    module::LibExit();

    EXPECT_EQ(freed,
              (std::vector<QString>{
                  QStringLiteral("lookup::TF_PesquisaGlobal"), QStringLiteral("lookup::TF_PesquisaGlobal2"),
                  QStringLiteral("lookup::TF_PesquisaGlobal5"), QStringLiteral("TF_Erro")}));
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    // Errors no longer go to the freed error window: the plain message shows them.
    ui::reportError(std::runtime_error("depois do fim"));
    // With F_Erro gone the report has to fall back to a message box instead of using a freed
    // window.
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, QStringLiteral("depois do fim"));
    EXPECT_FALSE(report.isNull());
    // The window that stays must also remain reachable through its global; the fixture deletes it
    // through that pointer afterwards.
    EXPECT_EQ(F_PesquisaGlobal5Report, report.data());
    // The host's session outlives the module's release.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUAL"), 1);
}

}  // namespace

namespace {

TEST_F(EntryPointsTest, AtUnloadWhatTheModuleStillHasIsFreedAndTheHostsWindowsStay) {
    module::DBSync(host->handle());
    module::executa_solicitacao2(false);
    // The variable shares its name with the namespace, but a name in front of "::" is looked up
    // among namespaces and types only, so the module:: call below still compiles as meant.
    const std::vector<QPointer<QObject>> module = {F_Solicitacao_Compra2_Novo, F_PesquisaGlobal5Report,
                                                   F_Erro, F_PesquisaGlobal};
    // It has to be a plain QWidget: a subclass defined in this program would have its code in the
    // same image as anyListWindow and count as the module's. It also lives on the stack, so a
    // release that deleted it would break the test run.
    QWidget hostWindow;  // Qt's own class: its code is not the module's
    hostWindow.show();

    // Here the test program is the image the module's code lives in.
    module::releaseApplicationObjects(reinterpret_cast<const void*>(&anyListWindow));

    // No LibExit came before, so the release has to deal with an open list window and with the
    // multi-selection lookup that LibExit would keep.
    for (const auto& object : module) EXPECT_TRUE(object.isNull());
    EXPECT_EQ(F_Solicitacao_Compra2_Novo, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_TRUE(hostWindow.isVisible());
    // The host's session is only let go of, never closed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUAL"), 1);
}

}  // namespace
