// The host program on a PostgreSQL database: the session it hands the module is the user it names,
// so the screen shows that user's companies.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

#include "PgCluster.h"
#include "TempDir.h"
#include "platform/db/Connection.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/Session.h"
#include "server/pg/PgSchema.h"
#include "server/pg/PgSession.h"

namespace {

const QString kHost = QStringLiteral(SOLICITACAO_HOST_PATH);

struct HostRun {
    int status = -1;
    QStringList lines;  // of standard error, without the offscreen platform's notices
};

HostRun runHost(const TempDir& dir, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QStringLiteral("SOLICITACAO_"))) env.remove(name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const std::string runtime = dir.file("runtime");
    QDir().mkpath(QString::fromStdString(runtime));
    ::chmod(runtime.c_str(), 0700);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(kHost, args);
    process.closeWriteChannel();
    HostRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    for (const QString& line : QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n'))
        if (!line.trimmed().isEmpty() && !line.contains(QStringLiteral("propagateSizeHints")) &&
            !line.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            run.lines << line;
    return run;
}

// The scratch database's connection string without the role it names, so the session logs in as
// the user the host is given.
std::string withoutRole(std::string uri) {
    const auto scheme = uri.find("://");
    const auto at = uri.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at < uri.find('/', scheme + 3))
        uri.erase(scheme + 3, at - scheme - 2);
    return uri;
}

// The list window's company combo reads DUDEV.PERMISSAO_EMPRESA, which on PostgreSQL asks for the
// companies of the role the session logged in as. A connection string naming another role (the
// cluster's superuser, which has no companies) used to open the screen under the host's --user
// with an empty combo; the host now refuses it, naming both, and opens as the user it names.
TEST(PgHost, OpensTheScreenAsTheUserItNamesAndRefusesAnotherRole) {
    testsupport::PgScratchDatabase db;
    server::CreateOptions options;
    options.demo.requisitions = 30;
    options.demo.movements = 60;
    server::pg::createDatabase(db.uri(), options);
    TempDir dir;

    const std::string asDudev = withoutRole(db.uri());
    ASSERT_NE(asDudev, db.uri());
    {
        auto session = server::Session::open(asDudev);
        EXPECT_EQ(session->user(), "DUDEV");
        auto companies = session->prepare(
            "SELECT COUNT(*) FROM DUDEV_FIS.EMPRESA WHERE DUDEV.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1");
        companies->execute();
        ASSERT_TRUE(companies->next());
        EXPECT_EQ(companies->column(0).asInteger(), 3) << "DUDEV sees the demo's three companies";
        auto superuser = server::Session::open(db.uri());
        EXPECT_EQ(superuser->user(), "POSTGRES");
    }

    // The module's own login (SERVER NAME and USER NAME) refuses the same mismatch.
    for (const bool named : {true, false}) {
        db::Connection own(QStringLiteral("Pg_Own_Login"));
        own.params()
            << QStringLiteral("SERVER NAME=%1").arg(QString::fromStdString(named ? db.uri() : asDudev))
            << QStringLiteral("USER NAME=dudev");
        if (named) {
            try {
                own.open();
                ADD_FAILURE() << "the module went on as POSTGRES under the name DUDEV";
            } catch (const server::DatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("entra como POSTGRES, não como o usuário DUDEV"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_FALSE(own.connected());
        } else {
            own.open();
            EXPECT_EQ(own.session().user(), "DUDEV");
        }
    }

    const QString picture = QString::fromStdString(dir.file("lista.png"));
    HostRun run = runHost(dir, {QStringLiteral("--db"), QString::fromStdString(db.uri()),
                                QStringLiteral("--user"), QStringLiteral("DUDEV"),
                                QStringLiteral("--modeless"), QStringLiteral("--screenshot"), picture});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1) << run.lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.lines[0].contains(QStringLiteral("como POSTGRES, não como DUDEV")))
        << run.lines[0].toStdString();
    EXPECT_FALSE(QFile::exists(picture));

    run = runHost(dir, {QStringLiteral("--db"), QString::fromStdString(asDudev), QStringLiteral("--modeless"),
                        QStringLiteral("--screenshot"), picture});
    EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.lines.isEmpty()) << run.lines.join(u'\n').toStdString();
    const QImage image(picture);
    EXPECT_FALSE(image.isNull());

    // Without --user, the role the connection string names is the user (DUDEV has no password on a
    // server, so defaulting to it there would only fail).
    const std::string comprador = "comprador_" + std::to_string(::getpid());
    {
        auto admin = server::Session::open(db.uri());
        server::UserSpec user;
        user.name = comprador;
        user.password = "senha-do-comprador";
        user.companies = {1};
        server::pg::createUser(admin->postgres()->raw(), user);
    }
    const std::string asComprador =
        db.uri().substr(0, db.uri().find("://") + 3) + comprador + db.uri().substr(db.uri().find('@'));
    const QString own = QString::fromStdString(dir.file("comprador.png"));
    run = runHost(dir, {QStringLiteral("--db"), QString::fromStdString(asComprador),
                        QStringLiteral("--modeless"), QStringLiteral("--screenshot"), own});
    EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_FALSE(QImage(own).isNull());
    testsupport::pgExecute(db.uri(), "DROP OWNED BY " + comprador + "; DROP ROLE " + comprador);
}

}  // namespace
