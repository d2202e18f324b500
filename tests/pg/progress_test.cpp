// A session's progress handler on both engines: called while a long statement runs, and able to
// interrupt it with the same Oracle error, leaving the session and its transaction usable.

#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"

namespace {

using enginetest::Engine;
using enginetest::EngineTest;

class Progress : public EngineTest {
  protected:
    // Enough rows that counting the three-way product of the table takes seconds on either engine
    // when nothing interrupts it.
    void fillProbe() {
        session->begin();
        for (int id = 1; id <= 400; ++id)
            session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (:id, 'x')",
                             server::Binds().set("id", server::Value::integer(id)));
        session->commit();
    }
    static constexpr const char* kLong =
        "SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE A, DUDEV.ENGINE_PROBE B, DUDEV.ENGINE_PROBE C "
        "WHERE A.NOME = B.NOME AND B.NOME = C.NOME";
};

TEST_P(Progress, TheHandlerInterruptsALongReadWithOra01013AndTheTransactionGoesOn) {
    fillProbe();
    int calls = 0;
    session->setProgressHandler([&] { return ++calls >= 5; });

    // Outside a transaction, and inside one whose write is kept.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        calls = 0;
        if (inTransaction) {
            session->begin();
            session->execute("INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (1000, 'kept')");
        }
        try {
            rows(kLong);
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const server::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("ORA-01013: user requested cancel of current operation", 0),
                      0u)
                << e.what();
        }
        EXPECT_GE(calls, 5);
        EXPECT_EQ(session->inTransaction(), inTransaction);
        if (inTransaction) session->commit();
    }

    // Without the handler the session reads as before.
    session->setProgressHandler({});
    calls = 0;
    EXPECT_EQ(rows("SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = 1000"), "kept");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE"), "401");
    EXPECT_EQ(calls, 0);
}

// The first rows come at once (4000 of them, more than one batch of a PostgreSQL cursor); what
// follows them takes long, and is waited for, and interrupted, as the caller moves on through the
// rows.
TEST_P(Progress, ALongWaitForLaterRowsIsInterruptedToo) {
    fillProbe();
    int read = 0;
    session->setProgressHandler([&] { return read >= 1; });
    auto stmt = session->prepare(
        std::string(
            "SELECT A.ID FROM DUDEV.ENGINE_PROBE A, DUDEV.ENGINE_PROBE B WHERE B.ID <= 10 UNION ALL ") +
        kLong);
    stmt->execute();
    try {
        while (stmt->next()) ++read;
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const server::DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-01013: user requested cancel of current operation", 0), 0u)
            << e.what();
    }
    EXPECT_GE(read, 1);
    EXPECT_LE(read, 4000);
    session->setProgressHandler({});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE"), "400");
}

INSTANTIATE_TEST_SUITE_P(Engines, Progress, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         enginetest::engineName);

}  // namespace
