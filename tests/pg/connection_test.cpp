// The engine is chosen by the database's name: a connection string is PostgreSQL, through the
// module's connection, the host's handle and the console alike.

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <sstream>
#include <string>
#include <vector>

#include "Console.h"
#include "EngineFixture.h"
#include "platform/db/Query.h"

namespace {

using enginetest::EngineTest;

TEST(EngineChoice, ConnectionStringsArePostgresAndPathsAreFiles) {
    for (const char* target : {"postgresql://u@host/db", "postgres:///db?host=/run/pg",
                               "host=server dbname=erp", "dbname=erp user=dudev", "service=erp"})
        EXPECT_TRUE(server::isConnectionString(target)) << target;
    for (const char* target :
         {"/var/lib/solicitacao/demo.db", "demo.db", "C:\\dados\\host=1.db", "dbname.db"})
        EXPECT_FALSE(server::isConnectionString(target)) << target;
}

class PgConnection : public ::testing::Test {
  protected:
    void SetUp() override {
        enginetest::preparePostgres(scratch.uri());
        auto session = server::Session::open(scratch.uri());
        session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (1, 'Alfa')");
        session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (2, 'Beta')");
    }
    testsupport::PgScratchDatabase scratch;
};

TEST_F(PgConnection, TheModuleOpensAndAdoptsSessionsOnTheServer) {
    db::Connection own(QStringLiteral("Pg_Own"));
    own.params() << QStringLiteral("SERVER NAME=%1").arg(QString::fromStdString(scratch.uri()));
    own.open();
    ASSERT_TRUE(own.session().isPostgres());
    db::Query q(QStringLiteral("Pg_Own"));
    q.setSql({QStringLiteral("SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = :ID")});
    q.paramByName(QStringLiteral("ID")).setAsFloat(2);
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Beta"));
    q.close();

    // The host's handle says it is a PostgreSQL session, and is taken for one.
    auto host = server::Session::open(scratch.uri());
    auto* handle = static_cast<SolicitacaoSessionHandle*>(host->handle());
    EXPECT_EQ(handle->kind, SOLICITACAO_HANDLE_KIND_POSTGRESQL);
    EXPECT_EQ(server::Session::fromHandle(handle), host.get());
    db::Connection adopted(QStringLiteral("Pg_Adopted"));
    adopted.adoptHandle(handle);
    EXPECT_EQ(&adopted.session(), host.get());
    // A handle whose kind does not match its engine is refused.
    handle->kind = SOLICITACAO_HANDLE_KIND_EMBEDDED;
    EXPECT_EQ(server::Session::fromHandle(handle), nullptr);
    handle->kind = SOLICITACAO_HANDLE_KIND_POSTGRESQL;
}

TEST_F(PgConnection, AConnectionStringMayNotCarryThePassword) {
    std::string uri = scratch.uri();
    uri.insert(uri.find('@'), ":segredo");
    try {
        server::Session::open(uri);
        ADD_FAILURE() << "a password in the connection string was taken";
    } catch (const server::DatabaseError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("PGPASSWORD"), std::string::npos) << message;
        EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
    }
}

// A list left open must not keep a transaction open on the server: once the session has been
// idle for a while, the read block ends and the cursor reads on from what the server kept.
TEST_F(PgConnection, AnIdleListEndsItsReadBlockAndReadsOn) {
    int argc = 1;
    char name[] = "pg_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    server::pg::setReadBlockIdleLimit(50);
    auto session = server::Session::open(scratch.uri());
    session->begin();
    for (int id = 3; id <= 600; ++id)
        session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (:id)",
                         server::Binds().set("id", server::Value::integer(id)));
    session->commit();
    auto list = session->prepare("SELECT ID FROM DUDEV.ENGINE_PROBE ORDER BY ID");
    list->execute();
    ASSERT_TRUE(list->next());
    PGconn* conn = session->postgres()->raw();
    EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_INTRANS);
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
    int rows = 1;
    while (list->next()) ++rows;
    EXPECT_EQ(rows, 600);
    server::pg::setReadBlockIdleLimit(2000);
}

TEST_F(PgConnection, TheConsoleRunsStatementsOnTheServer) {
    std::istringstream in;
    std::ostringstream out, err;
    const std::vector<std::string> args = {
        "sql", scratch.uri(), "--bind", "id=int:1",
        "SELECT ID, NOME, NVL(VALOR, 0) V FROM DUDEV.ENGINE_PROBE WHERE ID >= :id ORDER BY ID"};
    ASSERT_EQ(runConsole(args, in, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "ID,NOME,V\r\n1,Alfa,0\r\n2,Beta,0\r\n");

    std::ostringstream translated;
    ASSERT_EQ(
        runConsole({"translate", "--postgresql", "SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL FROM DUAL"},
                   in, translated, err),
        0);
    EXPECT_NE(translated.str().find("nextval('dudev_mat.sq_solicitacao_compra')"), std::string::npos)
        << translated.str();
}

// What a session's connection holds on the server between statements: whether a transaction
// block is open and how many cursors.
struct ServerSide {
    bool inBlock = false;
    int cursors = 0;
};
ServerSide serverSide(server::Session& session) {
    PGconn* conn = session.postgres()->raw();
    ServerSide s;
    s.inBlock = PQtransactionStatus(conn) != PQTRANS_IDLE;
    PGresult* r = PQexec(conn, "SELECT COUNT(*) FROM pg_cursors");
    s.cursors = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    return s;
}

// Reading a result to its end leaves no cursor and no read block on the server, whatever its size
// against the batches it is fetched in; a query after a write, and a write after a query, see
// each other at once.
TEST_F(PgConnection, QueriesReadToTheirEndLeaveNothingOpenOnTheServer) {
    auto session = server::Session::open(scratch.uri());
    session->begin();
    for (int id = 3; id <= 600; ++id)
        session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (:id)",
                         server::Binds().set("id", server::Value::integer(id)));
    session->commit();
    auto list = session->prepare("SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID <= :n ORDER BY ID");
    for (int n : {0, 1, 63, 64, 65, 255, 320, 321, 600}) {
        SCOPED_TRACE(n);
        list->bind("n", server::Value::integer(n));
        list->execute();
        int rows = 0;
        while (list->next()) EXPECT_EQ(list->column(0), server::Value::integer(++rows));
        EXPECT_EQ(rows, n);
        const ServerSide after = serverSide(*session);
        EXPECT_FALSE(after.inBlock);
        EXPECT_EQ(after.cursors, 0);
    }
    auto nome = session->prepare("SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = 1");
    for (int i = 0; i < 20; ++i) {
        const std::string text = "nome " + std::to_string(i);
        session->execute("UPDATE DUDEV.ENGINE_PROBE SET NOME = :nome WHERE ID = 1",
                         server::Binds().set("nome", server::Value::text(text)));
        nome->execute();
        ASSERT_TRUE(nome->next());
        EXPECT_EQ(nome->column(0), server::Value::text(text));
        EXPECT_FALSE(nome->next());
    }
    auto other = server::Session::open(scratch.uri());
    auto seen = other->prepare("SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = 1");
    seen->execute();
    ASSERT_TRUE(seen->next());
    EXPECT_EQ(seen->column(0), server::Value::text("nome 19"));
}

// A query failing on a row of its first batch fails at execute; one failing further on fails
// when that row is fetched. Either way nothing is left open and the session goes on, in a
// transaction without losing what the transaction did before.
TEST_F(PgConnection, AQueryFailingInItsFirstBatchFailsAtExecute) {
    auto session = server::Session::open(scratch.uri());
    session->begin();
    for (int id = 3; id <= 600; ++id)
        session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (:id)",
                         server::Binds().set("id", server::Value::integer(id)));
    session->commit();
    auto count = [&] {
        auto c = session->prepare("SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE");
        c->execute();
        c->next();
        return c->column(0).asInteger();
    };
    struct Case {
        int failingId;
        bool atExecute;
    };
    for (bool inTransaction : {false, true})
        for (const Case& c : std::vector<Case>{{2, true}, {64, true}, {400, false}}) {
            SCOPED_TRACE(std::to_string(c.failingId) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) {
                session->begin();
                session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (1000 + :id)",
                                 server::Binds().set("id", server::Value::integer(c.failingId)));
            }
            auto q = session->prepare("SELECT 1 / (ID - :f) FROM DUDEV.ENGINE_PROBE ORDER BY ID");
            q->bind("f", server::Value::integer(c.failingId));
            if (c.atExecute) {
                EXPECT_THROW(q->execute(), server::DatabaseError);
            } else {
                q->execute();
                int rows = 0;
                try {
                    while (q->next()) ++rows;
                    ADD_FAILURE() << "no error";
                } catch (const server::DatabaseError& e) {
                    EXPECT_EQ(std::string(e.what()).substr(0, 9), "ORA-01476") << e.what();
                }
                EXPECT_EQ(rows, 64 + 256);  // the first batch and one more
            }
            EXPECT_EQ(session->inTransaction(), inTransaction);
            if (inTransaction) session->commit();
            const ServerSide after = serverSide(*session);
            EXPECT_FALSE(after.inBlock);
            EXPECT_EQ(after.cursors, 0);
        }
    EXPECT_EQ(count(), 600 + 3);
}

// A transaction's first statement may fail: the transaction goes on. Begun and ended with nothing
// in it, it leaves nothing open.
TEST_F(PgConnection, ATransactionsFirstStatementMayFail) {
    auto session = server::Session::open(scratch.uri());
    session->begin();
    session->commit();
    session->begin();
    session->rollback();
    EXPECT_FALSE(serverSide(*session).inBlock);
    session->begin();
    EXPECT_THROW(session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (1, 'de novo')"),
                 server::DatabaseError);
    session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (3, 'Gama')");
    session->commit();
    auto other = server::Session::open(scratch.uri());
    auto q = other->prepare("SELECT NOME FROM DUDEV.ENGINE_PROBE ORDER BY ID");
    q->execute();
    std::string names;
    while (q->next()) names += q->column(0).asText() + ";";
    EXPECT_EQ(names, "Alfa;Beta;Gama;");
}

// A query's text is parsed once per session and run again under its own cursor name: two open
// at once read apart, a number bound as text runs it as well, and one that failed to parse (its
// table missing) runs once the table is there.
TEST_F(PgConnection, AQueryTextRunsAgainAndTwiceAtOnce) {
    auto session = server::Session::open(scratch.uri());
    session->begin();
    for (int id = 3; id <= 600; ++id)
        session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (:id)",
                         server::Binds().set("id", server::Value::integer(id)));
    session->commit();
    const char* sql = "SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID > :id ORDER BY ID";
    auto a = session->prepare(sql);
    auto b = session->prepare(sql);
    a->bind("id", server::Value::integer(0));
    b->bind("id", server::Value::integer(300));
    a->execute();
    b->execute();
    for (int k = 1; k <= 300; ++k) {
        ASSERT_TRUE(a->next());
        ASSERT_TRUE(b->next());
        EXPECT_EQ(a->column(0), server::Value::integer(k));
        EXPECT_EQ(b->column(0), server::Value::integer(300 + k));
    }
    EXPECT_FALSE(b->next());
    a->close();
    b->bind("id", server::Value::text("598"));
    b->execute();
    int rows = 0;
    while (b->next()) ++rows;
    EXPECT_EQ(rows, 2);

    const char* later = "SELECT COUNT(*) FROM DUDEV.ENGINE_LATER";
    EXPECT_THROW(session->prepare(later)->execute(), server::DatabaseError);
    enginetest::pgCommand(session->postgres()->raw(), "CREATE TABLE dudev.engine_later (id int)");
    for (int run = 0; run < 2; ++run) {
        auto q = session->prepare(later);
        q->execute();
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->column(0), server::Value::integer(0));
    }
    const ServerSide after = serverSide(*session);
    EXPECT_FALSE(after.inBlock);
    EXPECT_EQ(after.cursors, 0);
}

}  // namespace
