// A write that fails the online accounting posting leaves its inconsistency with the session, on
// both engines alike, however the failed write's transaction ends: the error window then writes
// the session's list with GRAVA_INCONSISTENCIA and reads it back from the table.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EngineFixture.h"
#include "PgCluster.h"
#include "TempDir.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/Session.h"
#include "server/pg/PgSchema.h"

namespace {

using enginetest::Engine;

server::CreateOptions smallDemo() {
    server::CreateOptions options;
    options.demo.requisitions = 30;
    options.demo.movements = 40;
    options.demo.seed = 11;
    return options;
}

// Rows as "|"-separated values, ";"-separated rows.
std::string rows(server::Session& session, const std::string& sql, const server::Binds& binds = {}) {
    auto stmt = session.prepare(sql);
    stmt->bindAll(binds);
    stmt->execute();
    std::string out;
    while (stmt->next()) {
        if (!out.empty()) out += ';';
        for (int i = 0; i < stmt->columnCount(); ++i) out += (i ? "|" : "") + stmt->column(i).asText();
    }
    return out;
}

// The same demo database on either engine, with the online posting on.
class PostingHandBack : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            target_ = dir_.file("demo.db");
            server::createDatabase(target_, smallDemo());
        } else {
            scratch_ = std::make_unique<testsupport::PgScratchDatabase>();
            target_ = scratch_->uri();
            server::pg::createDatabase(target_, smallDemo());
        }
        session = server::Session::open(target_);
        session->execute("UPDATE DUDEV.CONFIG_DUDEV SET CONTABILIZACAO_ONLINE = 1");
        auto first = session->prepare(
            "SELECT ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA FROM DUDEV_MAT.SOLICITACAO_COMPRA "
            "WHERE CODIGO_EMPRESA IS NOT NULL ORDER BY ANO_SOLICITACAO, NUMERO_SOLICITACAO");
        first->execute();
        ASSERT_TRUE(first->next());
        year = first->column(0).asInteger();
        number = first->column(1).asInteger();
        company = first->column(2).asInteger();
    }

    // Saves the requisition with a commitment no account of its company has; the CTB_ONLINE
    // error's text.
    std::string failedSave() {
        server::Binds binds;
        binds.set("ano", server::Value::integer(year)).set("numero", server::Value::integer(number));
        try {
            session->execute(
                "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPENHO = 987654 "
                "WHERE ANO_SOLICITACAO = :ano AND NUMERO_SOLICITACAO = :numero",
                binds);
        } catch (const server::DatabaseError& e) {
            return e.what();
        }
        return "(no error)";
    }

    // What the error window writes and lists: "empresa|chave|espécie|documento|descrição".
    std::string written() {
        session->execute("BEGIN DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
        std::string out =
            rows(*session,
                 "SELECT CODIGO_EMPRESA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO, "
                 "TRUNC(DATA) - TRUNC(SYSDATE) FROM DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO ORDER BY CHAVE");
        session->execute(
            "BEGIN DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; "
            "DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO; END;");
        return out;
    }

    std::string key() const { return std::to_string(year) + "/" + std::to_string(number); }

    std::unique_ptr<server::Session> session;
    std::int64_t year = 0, number = 0, company = 0;

  private:
    TempDir dir_;
    std::unique_ptr<testsupport::PgScratchDatabase> scratch_;
    std::string target_;
};

TEST_P(PostingHandBack, TheInconsistencyOutlivesTheFailedWriteHoweverItsTransactionEnds) {
    const std::string expected = std::to_string(company) + "|" + key() + "|SOLICITACAO COMPRA|" +
                                 std::to_string(number) +
                                 "|Não existe conta contábil para o empenho 987654 na empresa " +
                                 std::to_string(company) + " (solicitação de compra " + key() + ").|0";
    enum class End { Autocommit, Rollback, Commit, RollbackAfterReading };
    for (const End end : {End::Autocommit, End::Rollback, End::Commit, End::RollbackAfterReading}) {
        SCOPED_TRACE(static_cast<int>(end));
        if (end != End::Autocommit) session->begin();
        const std::string error = failedSave();
        EXPECT_NE(error.find("ORA-20100: CTB_ONLINE"), std::string::npos) << error;
        EXPECT_NE(error.find(key()), std::string::npos) << error;
        if (end == End::RollbackAfterReading) {
            // The transaction goes on after the failure; what it reads does not lose the list.
            EXPECT_EQ(rows(*session, "SELECT COUNT(*) FROM DUAL"), "1");
        }
        if (end == End::Commit) session->commit();
        if (end == End::Rollback || end == End::RollbackAfterReading) session->rollback();
        EXPECT_FALSE(session->inTransaction());
        EXPECT_EQ(written(), expected);
        // Written once: the list was emptied with the table.
        EXPECT_EQ(written(), "");
    }
    // The requisition itself was never changed.
    EXPECT_EQ(
        rows(*session,
             "SELECT NVL(CODIGO_EMPENHO, 0) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE ANO_SOLICITACAO = :a "
             "AND NUMERO_SOLICITACAO = :n",
             server::Binds().set("a", server::Value::integer(year)).set("n", server::Value::integer(number)))
            .find("987654"),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, PostingHandBack, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         enginetest::engineName);

}  // namespace
