// The data module: logging in by itself from the settings, the after-connect statements, the
// company of the session, the translation file of the grids and the language dispatcher.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FrameSupport.h"
#include "frame/DataModule_Library.h"
#include "frame/GridLocalizer.h"
#include "frame/RotinasBanco.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "server/Session.h"
#include "server/Users.h"

using namespace frametest;

namespace {

// A data module whose settings point at a private copy of the small database.
struct SelfConnecting {
    CleanEnvironment env;
    TempDir host;
    std::string database = copyOfDatabase(host);

    explicit SelfConnecting(const std::optional<std::string>& rolePassword = frametest::rolePassword(),
                            const std::string& user = "COMPRADOR") {
        writeSettings(host, database, user, rolePassword);
    }
};

void setParam(db::Connection& c, const QString& name, const std::optional<QString>& value) {
    QStringList& params = c.params();
    params.erase(std::remove_if(params.begin(), params.end(),
                                [&](const QString& line) {
                                    return line.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0;
                                }),
                 params.end());
    if (value) params << name + u'=' + *value;
}

// The query that makes the connection log in, and what the session's company is afterwards.
double companyReadByFirstQuery() {
    db::Query q;
    q.setSql({QStringLiteral("select DUDEV.PKG_DUDEV.Get_Empresa EMPRESA from dual")});
    q.open();
    return q.fieldByName(QStringLiteral("EMPRESA")).asFloat();
}

TEST(AfterConnect, TheFirstQueryLogsInAndRunsTheThreeStatementsBeforeItself) {
    SelfConnecting s;
    TDataModule_Library dm(folderOf(s.host));
    ASSERT_FALSE(dm.Database1.connected());
    setParam(dm.Database1, QStringLiteral("DEFAULT COMPANY"), QStringLiteral("7"));

    EXPECT_EQ(companyReadByFirstQuery(), 7);
    ASSERT_TRUE(dm.Database1.connected());
    EXPECT_FALSE(dm.Database1.attached());
    const server::SessionState& state = dm.Database1.session().state();
    EXPECT_EQ(state.role, std::optional<std::string>("DUDEV_USER"));
    EXPECT_TRUE(state.nlsParametersSet);
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("COMPRADOR"));
}

TEST(AfterConnect, DefaultCompanyFromTheParameters) {
    struct Case {
        const char* name;
        std::optional<QString> value;  // none: no such parameter
        std::int64_t company;
    };
    const Case cases[] = {
        {"seven", QStringLiteral("7"), 7},
        {"not a number", QStringLiteral("abc"), 1},
        {"missing", std::nullopt, 1},
        {"empty", QString(), 1},
        {"blanks around", QStringLiteral(" 3 "), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelfConnecting s;
        TDataModule_Library dm(folderOf(s.host));
        setParam(dm.Database1, QStringLiteral("DEFAULT COMPANY"), c.value);
        dm.Database1.open();
        EXPECT_EQ(dm.Database1.session().state().company, c.company);
        EXPECT_EQ(EmpresaAtual(), c.company);
    }
}

TEST(AfterConnect, TheDesignTimeCompanyIsOne) {
    SelfConnecting s;
    TDataModule_Library dm(folderOf(s.host));
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("default company")), QStringLiteral("1"));
    EXPECT_EQ(companyReadByFirstQuery(), 1);
}

TEST(AfterConnect, AWrongRolePasswordStopsAtTheRoleAndReachesTheQueryWithoutThePassword) {
    const std::string wrong = "wrongSecret4711";
    SelfConnecting s(wrong);
    TDataModule_Library dm(folderOf(s.host));
    setParam(dm.Database1, QStringLiteral("DEFAULT COMPANY"), QStringLiteral("7"));

    std::string message;
    try {
        companyReadByFirstQuery();
        ADD_FAILURE() << "the query ran although the role could not be set";
    } catch (const db::DatabaseError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("ORA-01979"), std::string::npos) << message;
    EXPECT_EQ(message.find(wrong), std::string::npos) << message;
    EXPECT_EQ(message.find(rolePassword()), std::string::npos) << message;

    // The connection stays open; nothing after the role statement ran.
    ASSERT_TRUE(dm.Database1.connected());
    const server::SessionState& state = dm.Database1.session().state();
    EXPECT_FALSE(state.role.has_value());
    EXPECT_FALSE(state.nlsParametersSet);
    EXPECT_EQ(state.company, 0);
}

TEST(AfterConnect, ARoleNameThatIsNoPlainNameIsRefusedBeforeAnyStatement) {
    for (const char* role : {"DUDEV_USER IDENTIFIED BY x", "DUDEV_USER;", "1ROLE", "\"DUDEV_USER\""}) {
        SCOPED_TRACE(role);
        SelfConnecting s;
        EnvVar bad("SOLICITACAO_ROLE", std::string(role));
        TDataModule_Library dm(folderOf(s.host));
        EXPECT_THROW(dm.Database1.open(), db::DatabaseError);
        ASSERT_TRUE(dm.Database1.connected());
        EXPECT_FALSE(dm.Database1.session().state().role.has_value());
        EXPECT_FALSE(dm.Database1.session().state().nlsParametersSet);
    }
}

// Gives the fixture's role another password (the copy's owner may).
void setRolePassword(const std::string& database, const std::string& password) {
    auto owner = server::Session::open(database);
    server::saveRole(owner->raw(), "DUDEV_USER", password);
}

TEST(AfterConnect, ARealPasswordSetsTheRole) {
    for (const std::string password : {"Pa55-word", "two words", "p@ss;--'x/*", "ção#1"}) {
        SCOPED_TRACE(password);
        SelfConnecting s(std::nullopt);
        EnvVar secret("SOLICITACAO_ROLE_PASSWORD", password);
        setRolePassword(s.database, password);
        TDataModule_Library dm(folderOf(s.host));
        dm.Database1.open();
        const server::SessionState& state = dm.Database1.session().state();
        EXPECT_EQ(state.role, std::optional<std::string>("DUDEV_USER"));
        EXPECT_TRUE(state.nlsParametersSet);
    }
}

TEST(AfterConnect, ARolePasswordAQuotedPasswordCannotHoldIsRefusedWithoutShowingIt) {
    for (const std::string tail : {"\"x", "\" OR x", "\nx", "\rx"}) {
        const std::string odd = rolePassword() + tail;
        SelfConnecting s;
        EnvVar bad("SOLICITACAO_ROLE_PASSWORD", odd);
        TDataModule_Library dm(folderOf(s.host));
        try {
            dm.Database1.open();
            ADD_FAILURE() << "a role password a quoted password cannot hold was sent";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).find(rolePassword()), std::string::npos) << e.what();
        }
        const server::SessionState& state = dm.Database1.session().state();
        EXPECT_FALSE(state.role.has_value());
        EXPECT_FALSE(state.nlsParametersSet);
    }
}

TEST(Settings, TheEnvironmentWinsOverTheSettingsFile) {
    CleanEnvironment env;
    TempDir host;
    const std::string database = copyOfDatabase(host);
    // The file names another user, a missing database and a wrong role password.
    writeSettings(host, host.file("missing.db"), "GERENTE", std::string("notTheRolePassword"));
    EnvVar server("SOLICITACAO_DB_SERVER", database);
    EnvVar user("SOLICITACAO_DB_USER", std::string("COMPRADOR"));
    EnvVar role("SOLICITACAO_ROLE", std::string("DUDEV_USER"));
    EnvVar secret("SOLICITACAO_ROLE_PASSWORD", rolePassword());
    TDataModule_Library dm(folderOf(host));
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("SERVER NAME")), QString::fromStdString(database));
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("COMPRADOR"));
    EXPECT_EQ(dm.Database1.session().state().role, std::optional<std::string>("DUDEV_USER"));
}

TEST(Settings, NoSettingsAtAllLeaveTheAccountEmptyAndTheRoleDefault) {
    CleanEnvironment env;
    TempDir host;
    TDataModule_Library dm(folderOf(host));
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("SERVER NAME")), QString());
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("USER NAME")), QString());
    EXPECT_EQ(dm.Database1.paramValue(QStringLiteral("NET PROTOCOL")), QStringLiteral("TNS"));
    EXPECT_FALSE(dm.Database1.connected());
}

TEST(SetEmpresa, MakesTheCompanyTheSessionsCurrentOne) {
    SelfConnecting s;
    TDataModule_Library dm(folderOf(s.host));
    dm.SetEmpresa(3);
    EXPECT_EQ(EmpresaAtual(), 3);
    dm.SetEmpresa(2.9);  // the server keeps whole company codes
    EXPECT_EQ(EmpresaAtual(), 2);
}

TEST(SetEmpresa, PassesTheServersErrorOn) {
    CleanEnvironment env;
    TempDir host;
    writeSettings(host, host.file("missing.db"), "COMPRADOR", rolePassword());
    TDataModule_Library dm(folderOf(host));
    EXPECT_THROW(dm.SetEmpresa(1), db::DatabaseError);
}

// --- The grids' translation file ------------------------------------------------------------------

TEST(TranslationFile, AbsentLeavesTheGridsInTheirOwnLanguage) {
    CleanEnvironment env;
    TempDir host;
    TDataModule_Library dm(folderOf(host));
    EXPECT_FALSE(dm.cxLocalizer.active());
    EXPECT_EQ(dm.cxLocalizer.text(QStringLiteral("GridGroupByBox"), QStringLiteral("Group by")),
              QStringLiteral("Group by"));
}

TEST(TranslationFile, TheSecondLanguageOfTheFileOrItsLast) {
    struct Case {
        const char* name;
        std::string file;
        int selected;
        const char* text;  // of key K
    };
    const Case cases[] = {
        {"three languages", "[0]\nK=zero\n[1]\nK=um\n[2]\nK=dois\n", 1, "um"},
        {"sections out of order", "; ordered by index\n[7]\nK=sete\n[3]\nK=três\n", 1, "sete"},
        {"one language: clamped", "[0]\nK = só um \n", 0, "só um"},
        {"junk lines and escapes", "K=before any section\n[0]\nnot a pair\n[1]\n# c\nK=a\\nb\n", 1, "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanEnvironment env;
        TempDir host;
        writeFile(host.file("traducaodevexpress.ini"), c.file);
        TDataModule_Library dm(folderOf(host));
        EXPECT_TRUE(dm.cxLocalizer.active());
        EXPECT_EQ(dm.cxLocalizer.selectedLanguage(), c.selected);
        EXPECT_EQ(dm.cxLocalizer.text(QStringLiteral("K"), QStringLiteral("built in")),
                  QString::fromUtf8(c.text));
        EXPECT_EQ(dm.cxLocalizer.text(QStringLiteral("Other"), QStringLiteral("built in")),
                  QStringLiteral("built in"));
    }
}

TEST(TranslationFile, AFileWithoutLanguagesChangesNoText) {
    CleanEnvironment env;
    TempDir host;
    writeFile(host.file("traducaodevexpress.ini"), "K=no section\n");
    TDataModule_Library dm(folderOf(host));
    EXPECT_EQ(dm.cxLocalizer.languageCount(), 0);
    EXPECT_EQ(dm.cxLocalizer.text(QStringLiteral("K"), QStringLiteral("built in")),
              QStringLiteral("built in"));
}

TEST(TranslationFile, AnUnreadableFileFailsTheCreation) {
    CleanEnvironment env;
    TempDir host;
    // A folder by that name exists but cannot be read as a file (the tests may run as root, for
    // whom no file permission keeps a file unreadable).
    std::filesystem::create_directory(host.file("traducaodevexpress.ini"));
    try {
        TDataModule_Library dm(folderOf(host));
        ADD_FAILURE() << "the data module was created";
    } catch (const frame::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("traducaodevexpress.ini"), std::string::npos) << e.what();
    }
}

// --- The language dispatcher ----------------------------------------------------------------------

struct Listener : ui::LanguageClient {
    std::vector<int> heard;
    ui::LanguageDispatcher* leaveOnNotice = nullptr;
    ui::LanguageClient* other = nullptr;
    void languageChanged(int language) override {
        heard.push_back(language);
        if (leaveOnNotice) leaveOnNotice->unregisterClient(other ? other : this);
    }
};

TEST(LanguageDispatcher, ThreeLanguagesWithPortugueseActive) {
    CleanEnvironment env;
    TempDir host;
    TDataModule_Library dm(folderOf(host));
    ui::LanguageDispatcher& d = dm.siLangDispatcher_Main;
    EXPECT_EQ(d.languageCount(), 3);
    EXPECT_EQ(d.activeLanguage(), 1);
    EXPECT_EQ(d.languageName(1), QStringLiteral("Portuguese"));
    EXPECT_EQ(d.languageName(2), QStringLiteral("Spanish"));
    EXPECT_EQ(d.languageName(3), QStringLiteral("English"));
}

TEST(LanguageDispatcher, SettingTheLanguageTellsEveryRegisteredClient) {
    ui::LanguageDispatcher d(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    Listener a, b, gone;
    d.registerClient(&a);
    d.registerClient(&b);
    d.registerClient(&b);  // once is enough
    d.registerClient(&gone);
    d.unregisterClient(&gone);

    d.setActiveLanguage(3);
    d.setActiveLanguage(3);
    d.setActiveLanguage(2);
    EXPECT_EQ(a.heard, (std::vector<int>{3, 3, 2}));
    EXPECT_EQ(b.heard, (std::vector<int>{3, 3, 2}));
    EXPECT_TRUE(gone.heard.empty());
    EXPECT_EQ(d.activeLanguage(), 2);
}

TEST(LanguageDispatcher, ALanguageOutOfRangeIsRefusedAndChangesNothing) {
    ui::LanguageDispatcher d(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    Listener a;
    d.registerClient(&a);
    d.setActiveLanguage(3);
    for (int bad : {0, 4, -1}) EXPECT_THROW(d.setActiveLanguage(bad), std::out_of_range) << bad;
    EXPECT_EQ(d.activeLanguage(), 3);
    EXPECT_EQ(a.heard, std::vector<int>{3});
    EXPECT_THROW(ui::LanguageDispatcher({QStringLiteral("Portuguese")}, 2), std::out_of_range);
}

TEST(LanguageDispatcher, AClientLeavingDuringANoticeIsNotToldAgain) {
    ui::LanguageDispatcher d(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    Listener first, second;
    first.leaveOnNotice = &d;
    first.other = &second;  // the first one's notice closes the second one
    d.registerClient(&first);
    d.registerClient(&second);
    d.setActiveLanguage(2);
    EXPECT_EQ(first.heard, std::vector<int>{2});
    EXPECT_TRUE(second.heard.empty());
    EXPECT_FALSE(d.isRegistered(&second));
}

}  // namespace
