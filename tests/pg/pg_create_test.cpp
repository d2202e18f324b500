#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QString>
#include <string>
#include <vector>

#include "PgCluster.h"
#include "PgConn.h"
#include "TempDir.h"
#include "fixture.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/Session.h"
#include "server/Users.h"
#include "server/pg/PgSchema.h"

namespace {

server::CreateOptions smallDemo() {
    server::CreateOptions options;
    options.demo.requisitions = 120;
    options.demo.movements = 400;
    options.demo.seed = 7;
    return options;
}

std::int64_t sqliteCount(sqlite3* db, const std::string& table) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &s, nullptr);
    const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}

// The demo on PostgreSQL is the embedded demo of the same options, row for row, with counters
// above its keys, owned by DUDEV and usable through DUDEV_USER.
TEST(PgCreateDatabase, CopiesTheDemoOfTheSameOptionsAndSetsTheCountersAboveItsKeys) {
    testsupport::PgScratchDatabase db;
    server::CreateOptions options = smallDemo();
    std::vector<std::string> stages;
    options.demo.progress = [&](const std::string& stage, double) {
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    };
    server::pg::createDatabase(db.uri(), options);
    EXPECT_EQ(stages.back(), "copying to PostgreSQL");

    TempDir dir;
    const std::string file = dir.file("same.db");
    server::createDatabase(file, smallDemo());
    sqlite3* embedded = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &embedded), SQLITE_OK);
    PgConn pg(db.uri());
    std::int64_t rows = 0;
    for (const auto& t : server::pg::schemaTables()) {
        const std::int64_t expected = sqliteCount(embedded, t.sqliteName);
        EXPECT_EQ(pg.value("SELECT count(*) FROM " + t.pgName), std::to_string(expected)) << t.pgName;
        rows += expected;
    }
    EXPECT_GT(rows, 1000);
    // The configuration row as the generator set it, still the only one.
    EXPECT_EQ(pg.rows("SELECT utiliza_baixa_solicit_compra, utiliza_lead_time FROM dudev.config_dudev"),
              (std::vector<PgConn::Row>{{"1", "1"}}));
    // Values come across unchanged: dates, decimals, texts with accents, blobs.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        embedded,
        "SELECT NUMERO_SOLICITACAO, DATA, QUANTIDADE, OBSERVACAO FROM DUDEV_MAT__SOLICITACAO_COMPRA "
        "WHERE OBSERVACAO IS NOT NULL ORDER BY ID_SOLICITACAO_COMPRA LIMIT 1",
        -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const std::string number = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    EXPECT_EQ(
        pg.rows("SELECT to_char(data, 'YYYY-MM-DD HH24:MI:SS'), quantidade::float8::text, observacao FROM "
                "dudev_mat.solicitacao_compra WHERE numero_solicitacao = $1 AND observacao IS NOT NULL "
                "ORDER BY id_solicitacao_compra LIMIT 1",
                {number}),
        (std::vector<PgConn::Row>{{reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(s, 3))}}));
    sqlite3_finalize(s);
    sqlite3_prepare_v2(embedded,
                       "SELECT hex(ANEXO) FROM DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS ORDER BY 1 LIMIT 1", -1,
                       &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(
        pg.value("SELECT upper(encode(anexo, 'hex')) FROM dudev_mat.solicitacao_compra_anexos ORDER BY 1 "
                 "LIMIT 1"),
        reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(embedded);

    for (const auto& st : server::pg::sequenceStatus(pg.get())) {
        EXPECT_FALSE(st.behind()) << st.name;
        EXPECT_TRUE(st.highestKey) << st.name;
    }
    EXPECT_GT(std::stoll(*pg.value("SELECT nextval('dudev_mat.sq_solicitacao_compra')")),
              std::stoll(*pg.value("SELECT max(numero_solicitacao) FROM dudev_mat.solicitacao_compra")));
    pg.exec(
        "INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao) VALUES (2099, 1)");
    EXPECT_TRUE(server::pg::structureProblems(pg.get()).empty());
    EXPECT_EQ(
        pg.value(
            "SELECT tableowner FROM pg_tables WHERE schemaname = 'dudev_mat' AND tablename = 'material'"),
        "dudev");
    EXPECT_EQ(
        pg.value("SELECT has_table_privilege('dudev_user', 'dudev_mat.solicitacao_compra', 'INSERT')::text"),
        "true");
    EXPECT_EQ(pg.value("SELECT has_table_privilege('dudev_user', 'dudev.engine_role', 'SELECT')::text"),
              "false");
    EXPECT_EQ(pg.value("SELECT count(*) FROM dudev.usuario WHERE usuario = 'DUDEV'"), "1");
    EXPECT_EQ(
        pg.value(
            "SELECT count(*) FROM dudev.engine_role WHERE name = 'DUDEV_USER' AND password_hash IS NULL"),
        "1");

    // The module's database is made once.
    EXPECT_THROW(server::pg::createDatabase(db.uri(), smallDemo()), server::DatabaseError);
}

TEST(PgCreateDatabase, AFailureLeavesNothingBehind) {
    testsupport::PgScratchDatabase db;
    {
        PgConn pg(db.uri());
        pg.exec("CREATE SCHEMA dudev_rh");  // in the way of the sixth schema
    }
    server::CreateOptions options = smallDemo();
    options.empty = true;
    options.rolePassword = "papel";
    EXPECT_THROW(server::pg::createDatabase(db.uri(), options), server::DatabaseError);
    PgConn pg(db.uri());
    EXPECT_EQ(pg.value("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'dudev%'"), "1");
    EXPECT_EQ(pg.value("SELECT to_regclass('public.dual') IS NULL"), "t");

    // Out of the way, it goes through: empty, the role's password kept hashed.
    pg.exec("DROP SCHEMA dudev_rh");
    server::pg::createDatabase(db.uri(), options);
    EXPECT_EQ(pg.value("SELECT count(*) FROM dudev_mat.solicitacao_compra"), "0");
    const auto hash = pg.value("SELECT password_hash FROM dudev.engine_role WHERE name = 'DUDEV_USER'");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(server::verifyPassword(*hash, "papel"));
    EXPECT_EQ(pg.value("SELECT dudev_mat.pkg_ordem_compra__quantidade_pendente(1, 1)"), "0");
}

}  // namespace

namespace {

// A hosted server gives no superuser: the database's owner with the right to create roles makes the
// module's database all the same.
TEST(PgCreateDatabase, TheDatabaseOwnerMayCreateItWithoutBeingSuperuser) {
    testsupport::PgScratchDatabase db;
    const std::string creator = "criador_" + std::to_string(::getpid());
    PgConn admin(db.uri());
    admin.exec("CREATE ROLE " + creator + " LOGIN CREATEROLE");
    admin.exec("ALTER DATABASE " + db.name() + " OWNER TO " + creator);
    const std::string uri = db.uri();
    const std::string asCreator = uri.substr(0, uri.find("://") + 3) + creator + uri.substr(uri.find('@'));

    server::CreateOptions options = smallDemo();
    options.empty = true;
    server::pg::createDatabase(asCreator, options);
    PgConn pg(asCreator);
    EXPECT_EQ(pg.value("SELECT rolsuper::text FROM pg_roles WHERE rolname = current_user"), "false");
    EXPECT_EQ(pg.value("SELECT tableowner FROM pg_tables WHERE schemaname = 'dudev_mat' AND tablename = "
                       "'solicitacao_compra'"),
              "dudev");
    EXPECT_TRUE(server::pg::structureProblems(pg.get()).empty());

    admin.exec("REASSIGN OWNED BY " + creator + " TO postgres");
    admin.exec("ALTER DATABASE " + db.name() + " OWNER TO postgres");
    admin.exec("DROP OWNED BY " + creator);
    admin.exec("DROP ROLE " + creator);
}

}  // namespace

namespace {

// Two hosts hand their parameters over at the same moment: each module takes its own rows only.
TEST(PgCreateDatabase, EachSessionTakesOnlyTheSessionRowsItLeft) {
    testsupport::PgScratchDatabase db;
    server::CreateOptions options = smallDemo();
    options.empty = true;
    server::pg::createDatabase(db.uri(), options);
    // As DUDEV, the table's owner: the rule holds for it too.
    const std::string uri = db.uri();
    const std::string asDudev = uri.substr(0, uri.find("://") + 3) + "dudev" + uri.substr(uri.find('@'));
    auto first = server::Session::open(asDudev);
    auto second = server::Session::open(asDudev);
    const char* leave =
        "INSERT INTO dudev.dudev_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 1, :v)";
    auto language = [](server::Session& s) {
        auto q = s.prepare("select * from dudev.dudev_session where name like '*BDE*%' order by n_value");
        q->execute();
        std::string values;
        while (q->next()) values += q->column(2).asText() + ";";
        return values;
    };
    server::Binds two, three;
    two.set("v", server::Value::text("2"));
    three.set("v", server::Value::text("3"));
    first->execute(leave, two);
    second->execute(leave, three);
    EXPECT_EQ(language(*first), "2;");
    first->execute("delete dudev.dudev_session where name like '*BDE*%'");
    EXPECT_EQ(language(*second), "3;") << "the other session's delete left these rows alone";
    EXPECT_EQ(language(*first), "");
    // A later session sees nothing of the others' rows, even those still there.
    auto third = server::Session::open(asDudev);
    EXPECT_EQ(language(*third), "");
    PgConn admin(db.uri());
    EXPECT_EQ(admin.value("SELECT count(*) FROM dudev.dudev_session"), "1");
}

std::int64_t nextRequisition(server::Session& session) {
    auto stmt = session.prepare("SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL FROM DUAL");
    stmt->execute();
    EXPECT_TRUE(stmt->next());
    return stmt->column(0).asInteger();
}

// A site moving its embedded file to PostgreSQL keeps every row, its configuration, the role's
// password hash and the numbers already handed out; its users become login roles, whose passwords
// PostgreSQL asks for anew (the embedded hashes are no SCRAM verifiers). A role of a user's name the
// cluster already has is kept as it is.
TEST(PgCreateDatabase, FromAnEmbeddedFileKeepsItsRowsUsersAndCounters) {
    TempDir dir;
    const std::string file = dir.file("site.db");
    fixture::buildSmallDatabase(file, "role-secret");
    const std::string withPassword = "SITIO_" + std::to_string(::getpid());
    const std::string existing = "ANTIGO_" + std::to_string(::getpid());
    std::int64_t drawn = 0;
    {
        auto site = server::Session::open(file);
        server::saveUser(site->raw(), {withPassword, "senha-do-sitio", false, true, false, {1, 3}});
        server::saveUser(site->raw(), {existing, std::nullopt, false, false, false, {2}});
        // Numbers drawn and never stored: PostgreSQL must not hand them out again.
        for (int i = 0; i < 5; ++i) drawn = nextRequisition(*site);
    }
    testsupport::PgScratchDatabase db;
    PgConn admin(db.uri());
    admin.exec("CREATE ROLE " + QString::fromStdString(existing).toLower().toStdString() +
               " LOGIN PASSWORD 'ja-existia' CONNECTION LIMIT 3");

    std::vector<std::string> stages;
    server::pg::createDatabaseFrom(db.uri(), file, [&](const std::string& stage, double) {
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    });
    EXPECT_EQ(stages, std::vector<std::string>{"copying to PostgreSQL"});

    sqlite3* embedded = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &embedded, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Every row but the session table's, which belong to the sessions that left them.
    for (const auto& t : server::pg::schemaTables())
        EXPECT_EQ(admin.value("SELECT count(*) FROM " + t.pgName),
                  t.sqliteName == "DUDEV__DUDEV_SESSION"
                      ? "0"
                      : std::to_string(sqliteCount(embedded, t.sqliteName)))
            << t.pgName;
    sqlite3_close_v2(embedded);
    EXPECT_EQ(admin.rows("SELECT utiliza_baixa_solicit_compra, utiliza_lead_time, data_solicitacao_compra "
                         "FROM dudev.config_dudev"),
              (std::vector<PgConn::Row>{{"0", "1", "0"}}));
    const auto hash = admin.value("SELECT password_hash FROM dudev.engine_role WHERE name = 'DUDEV_USER'");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(server::verifyPassword(*hash, "role-secret"));
    EXPECT_TRUE(server::pg::structureProblems(admin.get()).empty());

    // Every user a login role of the module, rights and companies as in the file.
    for (const std::string user :
         {"COMPRADOR", "GERENTE", "CONSULTA", withPassword.c_str(), existing.c_str()}) {
        const std::string role = QString::fromStdString(user).toLower().toStdString();
        EXPECT_EQ(admin.value("SELECT rolcanlogin::text FROM pg_roles WHERE rolname = $1", {role}), "true")
            << user;
        EXPECT_EQ(admin.value("SELECT pg_has_role($1, 'dudev_user', 'MEMBER')::text", {role}), "true")
            << user;
    }
    EXPECT_EQ(
        admin.rows("SELECT no_insert, no_update, no_delete, senha_hash FROM dudev.usuario WHERE usuario = $1",
                   {withPassword}),
        (std::vector<PgConn::Row>{{"0", "1", "0", std::nullopt}}));
    EXPECT_EQ(admin.value("SELECT string_agg(codigo_empresa::text, ',' ORDER BY codigo_empresa) FROM "
                          "dudev.usuario_empresa WHERE usuario = $1",
                          {withPassword}),
              "1,3");
    EXPECT_EQ(admin.value("SELECT (rolpassword IS NULL)::text FROM pg_authid WHERE rolname = $1",
                          {QString::fromStdString(withPassword).toLower().toStdString()}),
              "true");
    EXPECT_EQ(admin.value("SELECT rolconnlimit::text || (rolpassword IS NOT NULL)::text FROM pg_authid WHERE "
                          "rolname = $1",
                          {QString::fromStdString(existing).toLower().toStdString()}),
              "3true");

    // The module opens it as one of the site's users; the next number follows those drawn.
    server::SessionOptions options;
    options.user = "COMPRADOR";
    const std::string uri = db.uri();
    auto session =
        server::Session::open(uri.substr(0, uri.find("://") + 3) + uri.substr(uri.find('@') + 1), options);
    EXPECT_EQ(session->user(), "COMPRADOR");
    session->execute("SET ROLE DUDEV_USER IDENTIFIED BY \"role-secret\"");
    EXPECT_EQ(nextRequisition(*session), drawn + 1);

    // A file that is no requisition database, or none at all, is refused before anything is made.
    testsupport::PgScratchDatabase other;
    EXPECT_THROW(server::pg::createDatabaseFrom(other.uri(), dir.file("missing.db")), server::DatabaseError);
    const std::string notOurs = dir.file("other.db");
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(notOurs.c_str(), &foreign), SQLITE_OK);
    sqlite3_exec(foreign, "CREATE TABLE T (X)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(foreign);
    EXPECT_THROW(server::pg::createDatabaseFrom(other.uri(), notOurs), server::DatabaseError);
    PgConn empty(other.uri());
    EXPECT_EQ(empty.value("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'dudev%'"), "0");
}

}  // namespace
