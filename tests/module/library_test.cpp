// libsolicitacao.so as a host meets it: what its dynamic symbol table offers, loading and unloading
// it twice in one process, errors handed back instead of thrown, and the host program itself.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "fixture.h"
#include "server/Schema.h"
#include "server/Session.h"
#include "server/Users.h"
#include "solicitacao/solicitacao.h"

namespace {

// Both paths are macros set by the build, so the tests exercise the binaries of the same build
// tree.
const std::string kModule = SOLICITACAO_MODULE_PATH;
const QString kHost = QStringLiteral(SOLICITACAO_HOST_PATH);
// Goes into the fixture database and later to the host program as the role password, through the
// environment or solicitacao.ini; the uses have to agree for the module's own login to work.
constexpr const char* kRolePassword = "rolesecret1";
constexpr const char* kGerentePassword = "senha-do-gerente";

// The names of the symbols a shared object defines for others, read from its dynamic symbol table.
std::vector<std::string> definedDynamicSymbols(const std::string& path) {
    // A file that cannot be opened leaves the buffer empty, so it is caught by the size check
    // below.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("not an ELF file: " + path);
    // Headers and symbols are copied out with memcpy because an offset in a byte buffer need not
    // be aligned for the ELF structures.
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file: " + path);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), bytes.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    std::vector<std::string> names;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol section sh_link is the index of its string table, and each st_name
        // is an offset into that table.
        const char* strings = bytes.data() + sections.at(section.sh_link).sh_offset;
        // Only whole entries are read: with 24 bytes per Elf64_Sym, a section of 72 bytes gives
        // three.
        for (std::size_t at = section.sh_offset;
             at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are imports the library expects from others, and a zero name marks
            // entries such as the reserved first one.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0) continue;
            // Weak and unique symbols count too: inline functions, templates and their statics
            // leave a C++ library that way when they are not hidden.
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
            names.emplace_back(strings + symbol.st_name);
        }
    }
    // Table order is up to the linker, so the names are sorted by byte value; capitals come first,
    // which puts LibExit before executa_solicitacao2.
    std::sort(names.begin(), names.end());
    return names;
}

// The small database, built once per run; each test works on a copy.
const std::string& pristineDatabase() {
    // Declared before the path, so the directory exists when the lambda builds the database and
    // lives until the process ends. The lambda runs on the first call only.
    static TempDir dir;
    static const std::string file = [] {
        const std::string f = dir.file("fixture.db");
        fixture::buildSmallDatabase(f, kRolePassword);
        // Closed when the lambda returns, so no session holds the file when a test copies it.
        auto session = server::Session::open(f);
        server::UserSpec gerente;
        gerente.name = "GERENTE";
        gerente.password = kGerentePassword;
        // The runs that pass --company 2 as this user depend on 2 being in this list.
        gerente.companies = {1, 2, 3};
        server::saveUser(session->raw(), gerente);
        return f;
    }();
    return file;
}

// The module reports through a property of the application object it shares with the host. An
// unset property reads as an empty string, which the tests take as success.
QString errorText() { return qApp->property(SOLICITACAO_ERROR_PROPERTY).toString(); }

// Matches by class name through the meta-object, since the window's class lives in the module and
// is not known here. Hidden windows are passed over, and null means that none is showing.
QWidget* visibleListWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            QLatin1String(w->metaObject()->className()) == QLatin1String("TF_Solicitacao_Compra2_Novo"))
            return w;
    return nullptr;
}

// The module loaded with dlopen and its three functions.
struct Loaded {
    // Null once unloaded, which keeps the destructor from closing the library a second time.
    void* library = nullptr;
    SolicitacaoDBSyncFn dbSync = nullptr;
    SolicitacaoExecutaFn executa = nullptr;
    SolicitacaoLibExitFn libExit = nullptr;

    Loaded() {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a later call;
        // RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
        library = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) throw std::runtime_error(dlerror());
        // dlsym gives null for a missing name, and the constructor lets that pass; the load test
        // asserts on all three pointers.
        dbSync = reinterpret_cast<SolicitacaoDBSyncFn>(dlsym(library, "DBSync"));
        executa = reinterpret_cast<SolicitacaoExecutaFn>(dlsym(library, "executa_solicitacao2"));
        libExit = reinterpret_cast<SolicitacaoLibExitFn>(dlsym(library, "LibExit"));
    }
    // The function pointers keep their old addresses after this and must not be called again.
    int unload() {
        const int rc = dlclose(library);
        library = nullptr;
        return rc;
    }
    // Covers tests that leave early on a failed ASSERT, before reaching unload().
    ~Loaded() {
        if (library) dlclose(library);
    }
};

// Gives each test its own copy of the database and an open session on it, which plays the part of
// the host's connection and can be handed to dbSync.
class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("base.db");
        fixture::copyDatabase(pristineDatabase(), file);
        host = server::Session::open(file);
        host->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(1); END;");
    }
    // Meant for queries such as COUNT(*) that yield one row, as only the first column of the first
    // row is read.
    std::int64_t count(const std::string& sql) {
        auto stmt = host->prepare(sql);
        stmt->execute();
        stmt->next();
        return stmt->column(0).asInteger();
    }

    // Members are destroyed in reverse order, so the session closes before the directory holding
    // its file goes away.
    TempDir dir;
    std::string file;
    std::unique_ptr<server::Session> host;
};

// Compares the whole list, so an extra symbol leaking out fails the test just as a missing one
// does.
TEST(LibrarySymbols, TheLibraryExportsExactlyItsThreeFunctions) {
    EXPECT_EQ(definedDynamicSymbols(kModule),
              (std::vector<std::string>{"DBSync", "LibExit", "executa_solicitacao2"}));
}

// The second round repeats everything in the same process and against the same session, so state
// left behind by the first load would show up there.
TEST_F(LibraryTest, LoadedTwiceInOneProcessEachLoadRunsAndUnloadsCleanly) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        server::Binds binds;
        binds.set("v", server::Value::text("2"));
        // Inserted in each round because dbSync consumes the row: the count after the call has to
        // be zero again.
        host->execute(
            "INSERT INTO dudev.dudev_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 9, :v)",
            binds);

        Loaded module;
        ASSERT_TRUE(module.dbSync && module.executa && module.libExit);
        // The outer arguments are odd values here and zeros in the error test; the call has to
        // succeed with either.
        module.dbSync(0xDEADBEEF, host->handle(), 0xFFFFFFFF);
        EXPECT_EQ(errorText(), QString());
        EXPECT_EQ(count("SELECT COUNT(*) FROM dudev.dudev_session WHERE name LIKE '*BDE*%'"), 0);

        // Modeless: shown at once; the person closing it ends neither the window's memory nor the
        // application.
        module.executa(0, 0);
        EXPECT_EQ(errorText(), QString());
        // QPointer turns null when the widget is destroyed, which lets the test see the window
        // being freed without touching a dangling pointer.
        QPointer<QWidget> modeless = visibleListWindow();
        ASSERT_FALSE(modeless.isNull());
        // The signal would fire if the module's window counted as the application's last one; a
        // host that quits on it would then end along with the window.
        bool quitAsked = false;
        const auto quitWatch =
            QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { quitAsked = true; });
        // The loop needs its own way out, as closing the window is expected not to end it: the
        // close runs on the first pass and the timer quits after 300 ms.
        QTimer end;
        QObject::connect(&end, &QTimer::timeout, qApp, &QCoreApplication::quit);
        QTimer::singleShot(0, modeless.data(), [&] { modeless->close(); });
        end.start(300);
        QCoreApplication::exec();
        end.stop();
        // The lambda refers to a local of this round, so it must not stay connected beyond it.
        QObject::disconnect(quitWatch);
        // Carries out any deleteLater still pending, so the check on the pointer does not depend
        // on when the loop stopped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(modeless.isNull());
        EXPECT_FALSE(quitAsked);

        // Modal: a person closes it; the call returns then, the window freed.
        QTimer closer;
        QPointer<QWidget> modal;
        // executa blocks while the modal window is open, so the closing has to come from a timer
        // that fires inside the window's own event loop. It tries every 20 ms because the window
        // may not be up at the first tick.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if ((modal = QApplication::activeModalWidget())) modal->close();
        });
        closer.start(20);
        // With 0x01 the call runs the window modally; with 0, as above, it returns at once and
        // leaves the window open.
        module.executa(0, 0x01);
        closer.stop();
        EXPECT_EQ(errorText(), QString());
        EXPECT_TRUE(modal.isNull());
        EXPECT_EQ(visibleListWindow(), nullptr);

        // Comes before unload(), while the module's code is still mapped.
        module.libExit();
        EXPECT_EQ(errorText(), QString());
        // dlclose returns 0 on success.
        EXPECT_EQ(module.unload(), 0);
    }
}

TEST_F(LibraryTest, ErrorsReachTheHostAsTextAndNothingEscapes) {
    Loaded module;
    // No session handed over and no settings of its own: the window cannot read its company.
    module.executa(0, 0);
    // The failure has to arrive as text in the property; an exception leaving executa would end
    // the test here instead. No half-built window may remain either.
    EXPECT_TRUE(errorText().contains(QStringLiteral("SERVER NAME"))) << errorText().toStdString();
    EXPECT_EQ(visibleListWindow(), nullptr);

    // Carries the right magic and kind and the address of a live session, yet it is not the handle
    // that session gives out, so matching fields must not be enough.
    SolicitacaoSessionHandle forged{SOLICITACAO_HANDLE_MAGIC, SOLICITACAO_HANDLE_KIND_EMBEDDED, host.get()};
    for (SolicitacaoSessionHandle* handle : {static_cast<SolicitacaoSessionHandle*>(nullptr), &forged}) {
        module.dbSync(0, handle, 0);
        EXPECT_TRUE(errorText().contains(QStringLiteral("not an open session"))) << errorText().toStdString();
    }
    // Every call starts clean, and the host's own handle is taken.
    module.dbSync(0, host->handle(), 0);
    // The loop above left an error in the property, so an empty text shows that a successful call
    // clears it.
    EXPECT_EQ(errorText(), QString());
    module.libExit();
    EXPECT_EQ(errorText(), QString());
}

// The host program run as a person runs it, offscreen.
class HostTest : public LibraryTest {
  protected:
    // A status of -1 means there was no normal exit: the program did not start, crashed or ran out
    // of time.
    struct Run {
        int status = -1;
        QString err;
    };
    // Starts the program in a controlled environment, waits for it to end and returns its exit
    // code and error output. The program defaults to the built host; one test passes a copy placed
    // elsewhere.
    Run runHost(const QStringList& args, const QMap<QString, QString>& extraEnv = {},
                const QString& program = kHost) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings from the developer's own shell would change the outcome, so they are dropped.
        // keys() returns a separate list, which makes removing during the loop valid.
        for (const QString& name : env.keys())
            if (name.startsWith(QStringLiteral("SOLICITACAO_"))) env.remove(name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Qt prints a warning when the runtime directory is open to other users, and some tests
        // count the lines of error output; hence a private one with mode 0700.
        const std::string runtime = dir.file("runtime");
        QDir().mkpath(QString::fromStdString(runtime));
        ::chmod(runtime.c_str(), 0700);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        // Applied last, so a test can override what is set above.
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it) env.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        // The program sees end of file on its standard input instead of waiting for someone to
        // type.
        process.closeWriteChannel();
        // Also false when the program could not be started. After two minutes it is killed and
        // waited for, and the default Run with status -1 is returned.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // The exit code has no meaning after a crash, so -1 stands in for it.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    // Drops blank lines and the propagateSizeHints notice that Qt's offscreen platform prints,
    // leaving what the host itself wrote.
    static QStringList hostLines(const QString& err) {
        QStringList lines;
        for (const QString& line : err.split(u'\n'))
            if (!line.trimmed().isEmpty() && !line.contains(QStringLiteral("propagateSizeHints")))
                lines << line;
        return lines;
    }
    // A picture of a window with something on it: many colours, not one flat fill.
    static void expectPicture(const QString& path) {
        // A missing or unreadable file gives a null image. The ASSERT leaves only this helper; the
        // calling test is marked failed but goes on.
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GT(image.width(), 300);
        EXPECT_GT(image.height(), 200);
        QSet<QRgb> colours;
        // Every third pixel both ways is enough: an image of 301 by 201 gives 101 * 67 = 6767
        // samples, and a flat fill would yield a single colour.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 10);
    }
    QString db() const { return QString::fromStdString(file); }
    // Only builds a path in the test's directory; nothing is created, so it also serves for files
    // that must not exist.
    QString picture(const char* name) const { return QString::fromStdString(dir.file(name)); }
};

TEST_F(HostTest, OpensTheScreenOnTheDatabaseAndLeavesAPicture) {
    host.reset();  // the host program opens its own session
    const Run run =
        runHost({QStringLiteral("--db"), db(), QStringLiteral("--screenshot"), picture("modal.png")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(hostLines(run.err).isEmpty()) << run.err.toStdString();
    expectPicture(picture("modal.png"));
    // The module took the session rows the host left.
    host = server::Session::open(file);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dudev.dudev_session WHERE name LIKE '*BDE*%'"), 0);
}

TEST_F(HostTest, AUserWithAPasswordOpensItModelesslyOrWithTheModulesOwnLogin) {
    host.reset();
    const QMap<QString, QString> password = {{QStringLiteral("SOLICITACAO_DB_PASSWORD"), kGerentePassword}};
    // The name is given in lower case although the user was saved as GERENTE, so the login has to
    // accept either.
    Run run = runHost(
        {QStringLiteral("--db"), db(), QStringLiteral("--user"), QStringLiteral("gerente"),
         QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--company"), QStringLiteral("2"),
         QStringLiteral("--modeless"), QStringLiteral("--screenshot"), picture("modeless.png")},
        password);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    expectPicture(picture("modeless.png"));

    // Without the sync the module opens its own session, which needs the role password besides the
    // user's.
    QMap<QString, QString> ownLogin = password;
    ownLogin.insert(QStringLiteral("SOLICITACAO_ROLE_PASSWORD"), kRolePassword);
    run = runHost({QStringLiteral("--db"), db(), QStringLiteral("--user"), QStringLiteral("GERENTE"),
                   QStringLiteral("--no-sync"), QStringLiteral("--screenshot"), picture("no-sync.png")},
                  ownLogin);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    expectPicture(picture("no-sync.png"));
}

// Without DBSync the module logs in from solicitacao.ini beside the host, and the host puts in the
// environment (which wins over the file) only what its own command line gives; the language and
// the company, which only DBSync hands over, are refused there rather than ignored.
TEST_F(HostTest, WithoutDBSyncTheSettingsFileGivesWhatTheCommandLineDoesNot) {
    host.reset();
    // A host of its own beside its settings file (the module is still found in the build tree).
    const QString folder = QString::fromStdString(dir.file("erp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/solicitacao-host");
    ASSERT_TRUE(QFile::copy(kHost, program));
    // Rewrites the whole file on each call. The QFile closes as the lambda returns, so the
    // contents are on disk before the host starts.
    const auto settings = [&](const QString& password) {
        QFile ini(folder + QStringLiteral("/solicitacao.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[database]\nserver=%1\nuser=GERENTE\npassword=%2\nrole_password=%3\n")
                      .arg(db(), password, QString::fromLatin1(kRolePassword))
                      .toUtf8());
    };
    // No demo database where the host would look for one by default.
    const QMap<QString, QString> env = {
        {QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir.file("vazio"))}};

    settings(QString::fromLatin1(kGerentePassword));
    // No --db here: the database path, like the user and both passwords, can only come from the
    // file.
    Run run = runHost({QStringLiteral("--no-sync"), QStringLiteral("--screenshot"), picture("ini.png")}, env,
                      program);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    expectPicture(picture("ini.png"));

    // The file's user is the one that logs in (DUDEV, which needs no password, would get in).
    settings(QStringLiteral("errada"));
    run = runHost({QStringLiteral("--db"), db(), QStringLiteral("--no-sync"), QStringLiteral("--screenshot"),
                   picture("wrong.png")},
                  env, program);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    // The file's password is wrong this time, and Oracle's code for a refused login must reach the
    // error output.
    EXPECT_TRUE(run.err.contains(QStringLiteral("ORA-01017"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("errada"))) << "the password is never shown";
    EXPECT_FALSE(QFile::exists(picture("wrong.png")));
    // ... unless the command line names another.
    run = runHost({QStringLiteral("--user"), QStringLiteral("DUDEV"), QStringLiteral("--no-sync"),
                   QStringLiteral("--screenshot"), picture("dudev.png")},
                  env, program);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    expectPicture(picture("dudev.png"));

    for (const char* option : {"--language", "--company"}) {
        run = runHost({QStringLiteral("--no-sync"), QString::fromLatin1(option), QStringLiteral("2"),
                       QStringLiteral("--screenshot"), picture("never.png")},
                      env, program);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_TRUE(run.err.contains(QStringLiteral("--language e --company valem só com DBSync")))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(picture("never.png")));
    }
}

// The engine's clock setting moves the server's clock for real: a modal screen refuses a server
// more than three hours ahead, and a modeless one opens whatever the difference.
TEST_F(HostTest, AServerClockFarFromTheLocalOneKeepsTheModalScreenClosed) {
    // The fixture's own session rows ask for Spanish; the host's Portuguese is the one meant here.
    host->execute("DELETE FROM dudev.dudev_session");
    // Released after the delete, so the host program opens a database that already lacks those
    // rows.
    host.reset();
    const auto shifted = [](const char* seconds) {
        return QMap<QString, QString>{
            {QStringLiteral("SOLICITACAO_SERVER_CLOCK_OFFSET"), QString::fromLatin1(seconds)}};
    };
    // 10801 seconds is 3 * 3600 + 1, one second past the limit.
    Run run = runHost({QStringLiteral("--db"), db(), QStringLiteral("--screenshot"), picture("ahead.png")},
                      shifted("10801"));
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("Data/hora do servidor é muito diferente do computador local.")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(picture("ahead.png")));

    // 10790 seconds behind is ten short of three hours, so the modal screen still opens.
    run = runHost({QStringLiteral("--db"), db(), QStringLiteral("--screenshot"), picture("behind.png")},
                  shifted("-10790"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    expectPicture(picture("behind.png"));

    // 259200 seconds is three days, far outside the limit that a modal screen applies.
    run = runHost({QStringLiteral("--db"), db(), QStringLiteral("--modeless"), QStringLiteral("--screenshot"),
                   picture("days.png")},
                  shifted("-259200"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    expectPicture(picture("days.png"));
}

// Each case has one thing wrong, and all must end alike: status 1, a single prefixed line and no
// picture.
TEST_F(HostTest, AWrongPasswordUserOrFileEndsWithOneLineAndStatusOne) {
    host.reset();
    struct Case {
        const char* what;
        QStringList args;
        QMap<QString, QString> env;
    };
    const std::vector<Case> cases = {
        {"wrong password",
         {QStringLiteral("--db"), db(), QStringLiteral("--user"), QStringLiteral("GERENTE")},
         {{QStringLiteral("SOLICITACAO_DB_PASSWORD"), QStringLiteral("errada")}}},
        {"password needed and none given",
         {QStringLiteral("--db"), db(), QStringLiteral("--user"), QStringLiteral("GERENTE")},
         {}},
        {"unknown user",
         {QStringLiteral("--db"), db(), QStringLiteral("--user"), QStringLiteral("NINGUEM")},
         {}},
        {"missing file", {QStringLiteral("--db"), picture("nao-existe.db")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args = c.args;
        args << QStringLiteral("--screenshot") << picture("never.png");
        const Run run = runHost(args, c.env);
        EXPECT_EQ(run.status, 1);
        const QStringList lines = hostLines(run.err);
        // Has to be an ASSERT, because the checks below index the first line.
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("solicitacao-host: "))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("errada"))) << "the password is never shown";
        EXPECT_FALSE(QFile::exists(picture("never.png")));
    }
}

}  // namespace
