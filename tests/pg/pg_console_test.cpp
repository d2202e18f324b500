#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Console.h"
#include "PgCluster.h"
#include "PgConn.h"
#include "TempDir.h"

// The console's create, user, check and backup on a PostgreSQL connection string.

namespace {

struct ConsoleRun {
    int code;
    std::string out;
    std::string err;
};

ConsoleRun console(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runConsole(args, in, out, err);
    return {code, out.str(), err.str()};
}

TEST(PgConsole, CreateCheckUserAndBackup) {
    testsupport::PgScratchDatabase db;
    ConsoleRun r = console({"create", db.uri(), "--requisitions", "40", "--movements", "80", "--seed", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "created PostgreSQL database " + db.name() + "\n");
    EXPECT_NE(r.err.find("copying to PostgreSQL 100%"), std::string::npos) << r.err;

    r = console({"check", db.uri()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(db.name() + ": structure ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sequence DUDEV_MAT.SQ_SOLICITACAO_COMPRA: last "), std::string::npos) << r.out;

    // A counter set back below the stored numbers, a second configuration row slipped in past the
    // rule and a routine dropped are all reported.
    PgConn pg(db.uri());
    pg.exec("SELECT setval('dudev_mat.sq_solicitacao_compra', 1)");
    pg.exec("ALTER TABLE dudev.config_dudev DISABLE TRIGGER USER");
    pg.exec("INSERT INTO dudev.config_dudev DEFAULT VALUES");
    pg.exec("DROP FUNCTION dudev.permissao_empresa");
    r = console({"check", db.uri()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("SQ_SOLICITACAO_COMPRA: last 1, highest key "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("BEHIND"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DUDEV.CONFIG_DUDEV holds 2 rows"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("missing routine dudev.permissao_empresa"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("missing routine dudev_mat"), std::string::npos) << r.out;

    // A user: its password from standard input, kept by PostgreSQL as a verifier.
    const std::string name = "COMPRADOR_" + std::to_string(::getpid());
    r = console({"user", db.uri(), name, "--no-delete", "--company", "2"}, "senha do comprador\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pg.value("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = lower($1)", {name}),
              "SCRAM-SHA-256$");
    EXPECT_EQ(
        pg.rows("SELECT u.no_delete, e.codigo_empresa FROM dudev.usuario u JOIN dudev.usuario_empresa e "
                "USING (usuario) WHERE usuario = $1",
                {name}),
        (std::vector<PgConn::Row>{{"1", "2"}}));

    // The backup is pg_dump's custom format; an existing destination is never overwritten.
    TempDir dir;
    const std::string dest = dir.file("copia.dump");
    r = console({"backup", db.uri(), dest});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream dump(dest, std::ios::binary);
    std::string magic(5, '\0');
    dump.read(magic.data(), 5);
    EXPECT_EQ(magic, "PGDMP");
    EXPECT_FALSE(std::filesystem::exists(dest + ".part"));
    r = console({"backup", db.uri(), dest});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("will not overwrite"), std::string::npos) << r.err;

    const std::string role = "comprador_" + std::to_string(::getpid());
    pg.exec("DROP OWNED BY " + role);
    pg.exec("DROP ROLE " + role);
}

// The connection string of `uri` logging in as `role`.
std::string asRole(const std::string& uri, const std::string& role) {
    return uri.substr(0, uri.find("://") + 3) + role + uri.substr(uri.find('@'));
}

// A hosted server gives no superuser: the administrator that owns the database and may create
// roles backs it up and restores the copy into a fresh database of its own. The session table's
// rows stay out of the copy (they belong to live sessions, which a restored database has none
// of), and its rule still hides each session's rows from the others after the restore.
TEST(PgConsole, TheDatabaseOwnerBacksUpAndRestoresWithoutBeingSuperuser) {
    testsupport::PgScratchDatabase db;
    testsupport::PgScratchDatabase fresh;
    const std::string admin = "administrador_" + std::to_string(::getpid());
    PgConn cluster(db.uri());
    cluster.exec("CREATE ROLE " + admin + " LOGIN CREATEROLE");
    cluster.exec("ALTER DATABASE " + db.name() + " OWNER TO " + admin);
    cluster.exec("ALTER DATABASE " + fresh.name() + " OWNER TO " + admin);

    ConsoleRun r = console(
        {"create", asRole(db.uri(), admin), "--requisitions", "25", "--movements", "50", "--seed", "9"});
    ASSERT_EQ(r.code, 0) << r.err;
    {
        PgConn dudev(asRole(db.uri(), "dudev"));
        dudev.exec(
            "INSERT INTO dudev.dudev_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 1, '3')");
    }
    TempDir dir;
    const std::string dest = dir.file("site.dump");
    r = console({"backup", asRole(db.uri(), admin), dest});
    ASSERT_EQ(r.code, 0) << r.err;

    QProcess restore;
    restore.start(QStringLiteral("pg_restore"),
                  {QStringLiteral("--no-password"), QStringLiteral("--exit-on-error"),
                   QStringLiteral("--dbname=") + QString::fromStdString(asRole(fresh.uri(), admin)),
                   QString::fromStdString(dest)});
    ASSERT_TRUE(restore.waitForFinished(120000));
    ASSERT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();

    PgConn original(db.uri()), copy(fresh.uri());
    for (const char* table : {"dudev_mat.solicitacao_compra", "dudev_mat.movimento_estoque", "dudev.usuario"})
        EXPECT_EQ(copy.value(std::string("SELECT count(*) FROM ") + table),
                  original.value(std::string("SELECT count(*) FROM ") + table))
            << table;
    EXPECT_EQ(copy.value("SELECT count(*) FROM dudev.dudev_session"), "0");
    EXPECT_EQ(
        copy.value(
            "SELECT relforcerowsecurity::text FROM pg_class WHERE oid = 'dudev.dudev_session'::regclass"),
        "true");
    r = console({"check", asRole(fresh.uri(), admin)});
    EXPECT_EQ(r.code, 0) << r.out << r.err;

    for (const auto& name : {db.name(), fresh.name()})
        cluster.exec("ALTER DATABASE " + name + " OWNER TO postgres");
    for (const auto& uri : {db.uri(), fresh.uri()}) {
        PgConn each(uri);
        each.exec("REASSIGN OWNED BY " + admin + " TO postgres");
        each.exec("DROP OWNED BY " + admin);
    }
    cluster.exec("DROP ROLE " + admin);
}

// On the server as on a file: a user is made once, and a change touches only what it names: the
// role's password (its verifier) stays unless a new one is asked for, and the module's own roles
// are never changed through this command.
TEST(PgConsole, UserIsCreatedOnceAndChangedOnlyWhereNamed) {
    testsupport::PgScratchDatabase db;
    ASSERT_EQ(console({"create", db.uri(), "--empty"}).code, 0);
    PgConn pg(db.uri());
    const std::string name = "ALMOXARIFE_" + std::to_string(::getpid());
    const std::string role = "almoxarife_" + std::to_string(::getpid());
    const auto state = [&] {
        return pg.rows(
            "SELECT u.no_insert || ',' || u.no_update || ',' || u.no_delete, (SELECT "
            "string_agg(codigo_empresa::text, "
            "',' ORDER BY codigo_empresa) FROM dudev.usuario_empresa e WHERE e.usuario = u.usuario), "
            "a.rolpassword, "
            "a.rolcanlogin::text FROM dudev.usuario u JOIN pg_authid a ON a.rolname = lower(u.usuario) WHERE "
            "u.usuario = $1",
            {name});
    };
    ConsoleRun r =
        console({"user", db.uri(), name, "--no-update", "--company", "1", "--company", "2"}, "senha-1\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto created = state();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0][0], "0,1,0");
    EXPECT_EQ(created[0][1], "1,2");
    const std::optional<std::string> verifier = created[0][2];
    ASSERT_TRUE(verifier);
    EXPECT_EQ(verifier->rfind("SCRAM-SHA-256$", 0), 0u);

    r = console({"user", db.uri(), name, "--company", "3"}, "senha-2\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("already exists (change it with --change)"), std::string::npos) << r.err;
    EXPECT_EQ(state(), created);

    r = console(
        {"user", db.uri(), name, "--change", "--company", "3", "--remove-company", "1", "--no-delete"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto changed = state();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0][0], "0,1,1");
    EXPECT_EQ(changed[0][1], "2,3");
    EXPECT_EQ(changed[0][2], verifier) << "the password was not named";

    r = console({"user", db.uri(), name, "--change", "--password"}, "senha-2\n");
    ASSERT_EQ(r.code, 0) << r.err;
    changed = state();
    EXPECT_NE(changed[0][2], verifier);
    r = console({"user", db.uri(), name, "--change", "--no-password"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(state()[0][2], std::nullopt);

    const auto dudev = pg.rows(
        "SELECT rolcanlogin::text, rolinherit::text, rolpassword FROM pg_authid WHERE rolname = 'dudev'");
    for (const std::string owner : {"DUDEV", "dudev_user"}) {
        r = console({"user", db.uri(), owner, "--change", "--no-insert"});
        EXPECT_EQ(r.code, 2) << owner;
        EXPECT_NE(r.err.find("the module's own role"), std::string::npos) << r.err;
    }
    r = console({"user", db.uri(), "DUDEV"}, "outra\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(
        pg.rows(
            "SELECT rolcanlogin::text, rolinherit::text, rolpassword FROM pg_authid WHERE rolname = 'dudev'"),
        dudev);

    pg.exec("DROP OWNED BY " + role);
    pg.exec("DROP ROLE " + role);
}

// A database the module's was never created in is not sound.
TEST(PgConsole, CheckOfADatabaseWithoutTheSchemaFails) {
    testsupport::PgScratchDatabase db;
    const ConsoleRun r = console({"check", db.uri()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("missing table dudev_mat.solicitacao_compra"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SQ_SOLICITACAO_COMPRA: last none, highest key none: ok"), std::string::npos)
        << r.out;
}

// A password on the command line is refused before anything connects, and never echoed.
TEST(PgConsole, APasswordInTheConnectionStringIsRefused) {
    const std::string uri = testsupport::pgClusterUri();
    for (const std::string& target :
         {uri + "&password=segredo123", std::string("host=/tmp dbname=x password=segredo123")})
        for (const auto& args : std::vector<std::vector<std::string>>{{"check", target},
                                                                      {"create", target, "--empty"},
                                                                      {"backup", target, "/tmp/never.dump"},
                                                                      {"user", target, "FULANO"}}) {
            const ConsoleRun r = console(args);
            EXPECT_EQ(r.code, 2) << args[0] << " " << target;
            EXPECT_NE(r.err.find("PGPASSWORD"), std::string::npos) << r.err;
            EXPECT_EQ((r.out + r.err).find("segredo123"), std::string::npos);
        }
}

// A site's embedded file moved by the console: its rows on the server, the users told to set their
// passwords again; --from takes a file and nothing else, and only towards PostgreSQL.
TEST(PgConsole, CreateFromAnEmbeddedFile) {
    TempDir dir;
    const std::string file = dir.file("site.db");
    ConsoleRun r = console({"create", file, "--requisitions", "30", "--movements", "60", "--seed", "5"});
    ASSERT_EQ(r.code, 0) << r.err;
    testsupport::PgScratchDatabase db;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"create", db.uri(), "--from", file, "--empty"},
                                               {"create", db.uri(), "--requisitions", "3", "--from", file},
                                               {"create", dir.file("other.db"), "--from", file}}) {
        r = console(args);
        EXPECT_EQ(r.code, 2) << args.size();
        EXPECT_NE(r.err.find("--from moves a file to a PostgreSQL database"), std::string::npos) << r.err;
    }
    r = console({"create", db.uri(), "--from", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "created PostgreSQL database " + db.name() + " from " + file +
            " (set the users' passwords again with: solicitacao-db user URI NAME --change --password)\n");
    PgConn pg(db.uri());
    EXPECT_EQ(pg.value("SELECT count(*) FROM dudev_mat.solicitacao_compra"), "30");
    r = console({"check", db.uri()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
}

}  // namespace
