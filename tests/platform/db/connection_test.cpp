// The shared connection: adopting the host's session, opening one of its own with the
// after-connect handler, transactions, and the datasets it knows.

#include <cstring>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "platform/db/Errors.h"

namespace {

using db::Connection;
using db::Query;
using dbtest::lines;

class ConnectionTest : public dbtest::DatabaseTest {};

TEST_F(ConnectionTest, RefusesAHandleThatIsNotALiveSessionWithoutTouchingIt) {
    Connection other(QStringLiteral("Outra"));
    SolicitacaoSessionHandle forged{SOLICITACAO_HANDLE_MAGIC, SOLICITACAO_HANDLE_KIND_EMBEDDED,
                                    reinterpret_cast<void*>(0x10)};
    unsigned char garbage[64];
    std::memset(garbage, 0xA5, sizeof garbage);
    std::unique_ptr<server::Session> gone = server::Session::open(file);
    const void* stale = gone->handle();
    gone.reset();
    for (const void* handle : {static_cast<const void*>(&forged), static_cast<const void*>(garbage),
                               static_cast<const void*>(nullptr), stale}) {
        try {
            other.adoptHandle(handle);
            ADD_FAILURE() << "a handle that is no session was attached";
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("not an open session"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(other.connected());
    }
}

TEST_F(ConnectionTest, ReleasingAnAdoptedHandleClosesTheDatasetsButNotTheHostsSession) {
    EXPECT_TRUE(db->attached());
    EXPECT_EQ(&Connection::byAlias(QStringLiteral("DATA_BASE")), db.get()) << "aliases ignore case";
    Query q(QStringLiteral("data_base"));
    q.setSql(lines({"SELECT NUMERO_SOLICITACAO FROM DUDEV_MAT.SOLICITACAO_COMPRA"}));
    q.open();
    db->close();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(db->connected());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA").asInteger(), 10)
        << "the host's session still works";

    try {
        Connection::byAlias(QStringLiteral("Nenhuma"));
        ADD_FAILURE() << "an unknown alias was found";
    } catch (const db::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Unknown database: Nenhuma");
    }
}

TEST_F(ConnectionTest, QueriesMayOutliveTheirConnection) {
    auto q = std::make_unique<Query>();
    q->setSql(lines({"SELECT NUMERO_SOLICITACAO FROM DUDEV_MAT.SOLICITACAO_COMPRA"}));
    q->beforeClose = [](Query&) { throw db::Abort(); };
    q->open();
    // Even a handler that refuses to let its query close cannot keep the statement past the session.
    db.reset();
    EXPECT_FALSE(q->active());
    q.reset();
}

TEST_F(ConnectionTest, TransactionsAreTheConnectionsAndRollbackUndoesTheirWrites) {
    Query q;
    q.setSql(lines({"DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = :N"}));
    q.paramByName("N").setAsInteger(9);
    EXPECT_FALSE(db->inTransaction());
    db->startTransaction();
    EXPECT_TRUE(db->inTransaction());
    EXPECT_THROW(db->startTransaction(), db::DatabaseError);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 1);
    db->rollback();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 9").asInteger(),
        1);
}

TEST_F(ConnectionTest, CommitAndRollbackWithoutATransactionSucceed) {
    for (const char* sql : {"COMMIT", "ROLLBACK"}) {
        Query q;
        q.setSql(lines({sql}));
        EXPECT_NO_THROW(q.execSql()) << sql;
        EXPECT_FALSE(db->inTransaction());
    }
    EXPECT_NO_THROW(db->commit());
    EXPECT_NO_THROW(db->rollback());

    // A statement ROLLBACK ends the connection's transaction like rollback() does.
    db->startTransaction();
    Query del;
    del.setSql(lines({"DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 9"}));
    del.execSql();
    Query rollback;
    rollback.setSql(lines({"ROLLBACK"}));
    rollback.execSql();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 9").asInteger(),
        1);
}

// No handle was ever attached: the first query opens a session from the parameters and the
// after-connect handler runs before the query itself, once per connection.
class OwnSessionTest : public dbtest::DatabaseTest {
  protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db.reset();  // the module was never handed the host's session
        own = std::make_unique<Connection>(QStringLiteral("Data_Base"));
        own->params() << QStringLiteral("SERVER NAME=%1").arg(QString::fromStdString(file))
                      << QStringLiteral("USER NAME=GERENTE") << QStringLiteral("DEFAULT COMPANY=3");
    }
    void TearDown() override {
        own.reset();
        DatabaseTest::TearDown();
    }
    std::unique_ptr<Connection> own;
};

TEST_F(OwnSessionTest, TheFirstQueryConnectsAndRunsTheHandlerFirst) {
    std::vector<std::string> log;
    own->setAfterConnect([&](Connection& c) {
        log.push_back("afterConnect");
        Query set;  // the handler's own query, on the connection being opened
        set.setSql(lines({"BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;"}));
        set.paramByName("empresa").setAsFloat(c.paramValue(QStringLiteral("default company")).toDouble());
        set.execSql();
    });
    EXPECT_FALSE(own->connected());
    Query q;
    q.setSql(lines({"select DUDEV.PKG_DUDEV.Get_Empresa EMPRESA, user \"USER\" from dual"}));
    q.afterOpen = [&](Query&) { log.push_back("afterOpen"); };
    q.open();
    EXPECT_EQ(log, (std::vector<std::string>{"afterConnect", "afterOpen"}));
    EXPECT_EQ(q.fieldByName("EMPRESA").asInteger(), 3);
    EXPECT_EQ(q.fieldByName("USER").asString(), "GERENTE");
    EXPECT_TRUE(own->connected());
    EXPECT_FALSE(own->attached());

    Query again;
    again.setSql(lines({"SELECT 1 X FROM DUAL"}));
    again.open();
    EXPECT_EQ(log.size(), 2u) << "the handler runs once per connection";

    // Closing a session of its own closes it; the next query connects again.
    own->close();
    EXPECT_FALSE(q.active());
    again.open();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(OwnSessionTest, AnErrorInTheHandlerReachesTheQueryAndTheSessionStaysOpen) {
    int runs = 0;
    own->setAfterConnect([&](Connection&) {
        ++runs;
        Query role;
        role.setSql(lines({"SET ROLE DUDEV_USER IDENTIFIED BY errada"}));
        role.execSql();
    });
    Query q;
    q.setSql(lines({"SELECT 1 X FROM DUAL"}));
    try {
        q.open();
        ADD_FAILURE() << "the handler's error was lost";
    } catch (const db::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-01979"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("errada"), std::string::npos) << "the password is never shown";
    }
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(own->connected());
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(OwnSessionTest, AWrongAccountIsRefusedAndNothingStaysConnected) {
    own->params() << QStringLiteral("PASSWORD=qualquer");
    own->params().replaceInStrings(QStringLiteral("USER NAME=GERENTE"), QStringLiteral("USER NAME=NINGUEM"));
    Query q;
    q.setSql(lines({"SELECT 1 X FROM DUAL"}));
    EXPECT_THROW(q.open(), db::DatabaseError);
    EXPECT_FALSE(own->connected());
}

}  // namespace
