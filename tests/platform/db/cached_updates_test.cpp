// Cached updates on the requisition table, written through the row statements the list window's
// update object carries.

#include <QDateTime>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "platform/db/Errors.h"

namespace {

using db::DataSetState;
using db::Query;
using db::UpdateStatus;
using dbtest::lines;

// The ORDER BY matters to the tests: rows 1 to 10 come back in number order, so a requisition's
// number is also its starting position, which setRecNo, discardRows and numbersShown depend on.
const QStringList kSelect =
    lines({"SELECT * FROM DUDEV_MAT.SOLICITACAO_COMPRA", " ORDER BY NUMERO_SOLICITACAO"});

// Parameters are matched to fields by name. A plain name takes the field's current value, while an
// OLD_ prefix takes the value the row was read with, so a row can still be found after its key was
// edited.
db::UpdateSql requisitionStatements() {
    db::UpdateSql u;
    // Columns and values pair up by position, so both lists must change together.
    // CODIGO_OBJETO_CUSTO is fed from :CODIGO_OBJETO_CUSTO_ORCAMENTO, which therefore appears
    // twice: a row given 500 there stores 500 in both columns.
    u.insertSql = lines(
        {"INSERT /*PRG# 2073*/ INTO DUDEV_MAT.SOLICITACAO_COMPRA",
         "  (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_OBJETO_CUSTO, CODIGO_MATERIAL, ANO_PROCESSO,",
         "   NUMERO_PROCESSO, DATA, QUANTIDADE, PREVISAO_ENTREGA, APROVADO, AUTORIZANTE, MARCA, "
         "CODIGO_USUARIO,",
         "   TIPO, FORMA, CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_EMPENHO, OBSERVACAO, CODIGO_FUNCIONARIO,",
         "   USO_INTERNO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, DATA_APROVACAO, PRIORIDADE,",
         "   CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO)", "VALUES",
         "  (:ANO_SOLICITACAO, :NUMERO_SOLICITACAO, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :CODIGO_MATERIAL,",
         "   :ANO_PROCESSO, :NUMERO_PROCESSO, :DATA, :QUANTIDADE, :PREVISAO_ENTREGA, :APROVADO, "
         ":AUTORIZANTE,",
         "   :MARCA, :CODIGO_USUARIO, :TIPO, :FORMA, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :CODIGO_EMPENHO,",
         "   :OBSERVACAO, :CODIGO_FUNCIONARIO, :USO_INTERNO, :CODIGO_UNIDADE_MEDIDA, :CODIGO_EMPRESA,",
         "   :DATA_APROVACAO, :PRIORIDADE, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_ORDEM_SERVICO)"});
    // AUTORIZANTE, DATA_APROVACAO, ANO_PROCESSO and NUMERO_PROCESSO are not in the SET list, so
    // editing them in an existing row does not reach the table. The key is both assigned and
    // searched, hence the :OLD_ parameters in the WHERE.
    u.modifySql = lines(
        {"UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA SET",
         "  ANO_SOLICITACAO = :ANO_SOLICITACAO, NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO,",
         "  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_MATERIAL = :CODIGO_MATERIAL,",
         "  DATA = :DATA, QUANTIDADE = :QUANTIDADE, PREVISAO_ENTREGA = :PREVISAO_ENTREGA, APROVADO = "
         ":APROVADO,",
         "  MARCA = :MARCA, CODIGO_USUARIO = :CODIGO_USUARIO, TIPO = :TIPO, FORMA = :FORMA,",
         "  CODIGO_OBJETO_CUSTO_ORCAMENTO = :CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_EMPENHO = "
         ":CODIGO_EMPENHO,",
         "  OBSERVACAO = :OBSERVACAO, CODIGO_FUNCIONARIO = :CODIGO_FUNCIONARIO, USO_INTERNO = :USO_INTERNO,",
         "  CODIGO_UNIDADE_MEDIDA = :CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA = :CODIGO_EMPRESA,",
         "  PRIORIDADE = :PRIORIDADE, CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO,",
         "  SEQUENCIAL_ORDEM_SERVICO = :SEQUENCIAL_ORDEM_SERVICO",
         "WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"});
    u.deleteSql = lines(
        {"DELETE /*PRG# 2073*/ FROM DUDEV_MAT.SOLICITACAO_COMPRA",
         "WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"});
    return u;
}

// Starts each test with the ten requisitions open in cached mode. Changes are made through q,
// while count and text query the table itself, so a test can tell what is only cached from what
// was really written.
class CachedUpdatesTest : public dbtest::DatabaseTest {
  protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        q.setSql(kSelect);
        q.setCachedUpdates(true);
        q.setUpdateObject(&statements);
        q.open();
    }

    // The condition is pasted into the statement as it stands; "1 = 1" counts the whole table.
    std::int64_t count(const std::string& where) {
        return scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE " + where).asInteger();
    }
    // A null column reads as an empty string here, so an expected "" stands for a brand or process
    // year that was never filled. The row is looked up by number alone, without the year.
    std::string text(const std::string& column, int numero) {
        return scalar("SELECT " + column + " FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " +
                      std::to_string(numero))
            .asText();
    }

    // Scans from the first row and compares the cached value, so a row whose number was edited is
    // found under its new number. On success the cursor stays on the match; on failure it is left
    // at the end, which is why callers assert the result.
    bool locate(int numero) {
        q.first();
        for (; !q.eof(); q.next())
            if (q.fieldByName("NUMERO_SOLICITACAO").asInteger() == numero) return true;
        return false;
    }

    void set(const char* field, const QVariant& v) { q.fieldByName(QString::fromLatin1(field)).setValue(v); }

    // A new requisition as the detail window fills one.
    void appendRequisition(int numero) {
        // Fields not set below, such as ANO_PROCESSO and AUTORIZANTE, stay null and are inserted
        // as null.
        q.append();
        set("ANO_SOLICITACAO", 2020);
        set("NUMERO_SOLICITACAO", numero);
        set("CODIGO_OBJETO_CUSTO_ORCAMENTO", 500);
        set("CODIGO_MATERIAL", 10);
        set("DATA", QDateTime(QDate(2020, 5, 4), QTime(10, 11, 12)));
        set("QUANTIDADE", 4.5);
        set("PREVISAO_ENTREGA", QDateTime(QDate(2020, 5, 20), QTime(0, 0)));
        set("APROVADO", QStringLiteral("P"));
        set("MARCA", QStringLiteral("ACME"));
        set("TIPO", 1);
        set("FORMA", 1);
        set("CODIGO_EMPENHO", 3001);
        set("OBSERVACAO", QStringLiteral("Reposição urgente"));
        set("CODIGO_FUNCIONARIO", 100);
        set("CODIGO_UNIDADE_MEDIDA", QStringLiteral("M"));
        set("CODIGO_EMPRESA", 1);
        set("PRIORIDADE", 0);
        set("CODIGO_ALMOXARIFADO", 1);
        // In cached mode this only stores the row in memory. The cursor stays on it, and callers
        // rely on that when they check its status, edit it or delete it straight afterwards.
        q.post();
    }

    // Walks the cursor to the end, so a test must locate a row again before using its fields.
    std::vector<int> numbersShown() {
        std::vector<int> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back(static_cast<int>(q.fieldByName("NUMERO_SOLICITACAO").asInteger()));
        return out;
    }

    // Declared before q because q keeps a pointer to it: members are destroyed in reverse order,
    // so q goes first.
    db::UpdateSql statements = requisitionStatements();
    Query q;
};

// Takes one change of each kind through the whole cycle: row 3 modified, row 4 deleted, row 99
// inserted.
TEST_F(CachedUpdatesTest, InsertModifyDeleteAreWrittenOnlyWhenAppliedAndForgottenWhenCommitted) {
    ASSERT_TRUE(locate(3));
    q.edit();
    q.fieldByName("QUANTIDADE").setAsFloat(8);
    q.fieldByName("MARCA").setAsString(QStringLiteral("NOVA"));
    q.post();
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Modified);
    // Row 3 was read with a null brand, so its old value is an empty QVariant even after the new
    // one is posted.
    EXPECT_EQ(q.fieldByName("MARCA").oldValue(), QVariant());
    EXPECT_EQ(q.fieldByName("MARCA").asString(), "NOVA");

    ASSERT_TRUE(locate(4));
    q.deleteRecord();
    EXPECT_EQ(q.fieldByName("NUMERO_SOLICITACAO").asInteger(), 5)
        << "the next row takes the deleted one's place";
    appendRequisition(99);
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Inserted);
    EXPECT_TRUE(q.updatesPending());

    // Nothing reaches the table before the updates are applied.
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 99"), 0);
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 4"), 1);
    EXPECT_EQ(text("MARCA", 3), "");

    // The order matters. commitUpdates forgets what was pending, so it comes only after the
    // database commit has succeeded; called earlier, a failed commit would leave nothing to apply
    // again.
    db->startTransaction();
    q.applyUpdates();
    db->commit();
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());

    EXPECT_EQ(count("NUMERO_SOLICITACAO = 4"), 0);
    EXPECT_EQ(text("MARCA", 3), "NOVA");
    EXPECT_EQ(text("QUANTIDADE", 3), "8");
    EXPECT_EQ(text("AUTORIZANTE", 3), "GERENTE") << "the update statement leaves the approval data alone";
    EXPECT_EQ(text("CODIGO_OBJETO_CUSTO", 99), "500") << "taken from CODIGO_OBJETO_CUSTO_ORCAMENTO";
    EXPECT_EQ(text("QUANTIDADE", 99), "4.5");
    EXPECT_EQ(text("DATA", 99), "2020-05-04 10:11:12");
    EXPECT_EQ(text("OBSERVACAO", 99), "Reposição urgente");
    EXPECT_EQ(text("ANO_PROCESSO", 99), "");

    // Applied rows are ordinary rows again: what they hold is now what was read.
    ASSERT_TRUE(locate(3));
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Unmodified);
    EXPECT_EQ(q.fieldByName("MARCA").oldValue().toString(), "NOVA");
    EXPECT_FALSE(q.fieldByName("MARCA").isModified());
    // Ten rows, less the deleted 4, plus the inserted 99.
    EXPECT_EQ(q.recordCount(), 10);
}

// Leaves a modified, a deleted, an inserted and a half-edited row behind, then expects a single
// call to undo all four.
TEST_F(CachedUpdatesTest, CancelUpdatesRestoresEveryRowAndTouchesNothing) {
    ASSERT_TRUE(locate(3));
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("NOVA"));
    q.post();
    ASSERT_TRUE(locate(4));
    q.deleteRecord();
    appendRequisition(99);
    ASSERT_TRUE(locate(6));
    q.edit();
    q.fieldByName("QUANTIDADE").setAsFloat(1);  // an edit still in progress goes too

    q.cancelUpdates();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_FALSE(q.updatesPending());
    // Row 4 returns to its old place rather than to the end, and 99 is gone.
    EXPECT_EQ(numbersShown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(locate(3));
    EXPECT_TRUE(q.fieldByName("MARCA").isNull());
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Unmodified);
    EXPECT_EQ(count("1 = 1"), 10);
}

// Row 3 gets a valid change and row 5 a duplicate key, so the apply fails halfway with one
// statement already executed.
TEST_F(CachedUpdatesTest, FailedApplyRolledBackKeepsEveryRowPendingAndCanBeAppliedAgain) {
    ASSERT_TRUE(locate(3));
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("X"));
    q.post();
    ASSERT_TRUE(locate(5));
    q.edit();
    q.fieldByName("NUMERO_SOLICITACAO").setAsInteger(2);  // the key of another requisition
    q.post();

    db->startTransaction();
    // applyUpdates lets the error out and leaves the transaction open; undoing the part already
    // written is the caller's job.
    EXPECT_THROW(q.applyUpdates(), db::DatabaseError);
    db->rollback();

    // The first row was written before the second failed; the rollback took it back.
    EXPECT_EQ(text("MARCA", 3), "");
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 5"), 1);
    EXPECT_TRUE(q.updatesPending());
    ASSERT_TRUE(locate(3));
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(q.fieldByName("MARCA").asString(), "X");

    // Fix the cause and try again: the row still knows the key it was read with.
    q.setRecNo(5);
    // The row is reached by position, since locate(2) would stop at the real requisition 2, which
    // comes earlier. Record numbers count from 1.
    ASSERT_EQ(q.fieldByName("NUMERO_SOLICITACAO").asInteger(), 2);
    // The failed apply must not replace this old value: the next UPDATE searches for 5, the number
    // still in the table.
    EXPECT_EQ(q.fieldByName("NUMERO_SOLICITACAO").oldValue().toLongLong(), 5);
    q.edit();
    q.fieldByName("NUMERO_SOLICITACAO").setAsInteger(55);
    q.post();
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Modified);

    db->startTransaction();
    // Both rows are written this time, because the rollback also undid the change to row 3 and it
    // stayed pending.
    q.applyUpdates();
    db->commit();
    q.commitUpdates();
    EXPECT_EQ(text("MARCA", 3), "X");
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 5"), 0);
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 55"), 1);
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(CachedUpdatesTest, ARowChangedMeanwhileFailsTheApplyInsteadOfVanishingSilently) {
    ASSERT_TRUE(locate(6));
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("X"));
    q.post();
    // Removes the row without q knowing, so the cached UPDATE will match nothing.
    host->execute("DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 6");

    db->startTransaction();
    try {
        q.applyUpdates();
        ADD_FAILURE() << "applying an update of a row that is gone succeeded";
    } catch (const db::DatabaseError& e) {
        // An UPDATE that matches no row is not an SQL error, so it has to be turned into an
        // exception explicitly. The whole message is compared, so rewording it breaks this test.
        EXPECT_STREQ(e.what(), "Registro não encontrado ou alterado por outro usuário.");
    }
    db->rollback();
    EXPECT_TRUE(q.updatesPending());
}

// Checks how repeated edits merge: the status and old values go back to the row's origin, not to
// the previous post.
TEST_F(CachedUpdatesTest, AnInsertedRowEditedAgainStaysInsertedWithNullOldValues) {
    appendRequisition(99);
    q.edit();
    // The 4.5 already posted does not count as an old value, because the row was never read from
    // the table.
    EXPECT_TRUE(q.fieldByName("QUANTIDADE").oldValue().isNull());
    EXPECT_TRUE(q.fieldByName("QUANTIDADE").isModified());
    q.fieldByName("QUANTIDADE").setAsFloat(7);
    q.post();
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Inserted);

    // A modified row edited again keeps the values it was read with.
    ASSERT_TRUE(locate(3));
    q.edit();
    q.fieldByName("NUMERO_SOLICITACAO").setAsInteger(33);
    q.post();
    q.edit();
    q.fieldByName("NUMERO_SOLICITACAO").setAsInteger(34);
    q.post();
    // The number went 3, 33, 34 in the cache alone. An old value of 33 would make the UPDATE
    // search for a row the table never held.
    EXPECT_EQ(q.fieldByName("NUMERO_SOLICITACAO").oldValue().toLongLong(), 3);

    db->startTransaction();
    q.applyUpdates();
    db->commit();
    q.commitUpdates();
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 99"), 1);
    EXPECT_EQ(text("QUANTIDADE", 99), "7");
    EXPECT_EQ(count("NUMERO_SOLICITACAO IN (3, 33)"), 0);
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 34"), 1);

    // Deleting a row inserted in the cache leaves nothing to write.
    appendRequisition(100);
    // The insert and the delete cancel out, so no DELETE is kept for a row the table has never
    // seen.
    q.deleteRecord();
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(CachedUpdatesTest, EventsFireInOrderAndARefusingBeforePostWritesNothing) {
    // Logs only updateData, the notification a post sends to its links before beforePost runs; the
    // other overrides are empty because the base requires or allows them without interest here.
    struct Recorder : db::DataLink {
        std::vector<std::string>* log;
        explicit Recorder(std::vector<std::string>* l) : log(l) {}
        void recordChanged(db::Field*) override {}
        void dataSetChanged() override {}
        void stateChanged() override {}
        void scrolled(int) override {}
        void updateData() override { log->push_back("updateData"); }
        void dataSetDestroyed() override {}
    };
    std::vector<std::string> log;
    Recorder link(&log);
    q.addLink(&link);
    // Builds a handler that appends its name to the shared log, so the order of entries is the
    // order of the events.
    auto record = [&](const char* name) { return [&log, name](Query&) { log.push_back(name); }; };
    q.afterInsert = record("afterInsert");
    q.afterPost = record("afterPost");
    q.beforeDelete = record("beforeDelete");
    q.afterDelete = record("afterDelete");
    q.afterScroll = record("afterScroll");
    q.beforeEdit = record("beforeEdit");
    q.afterCancel = record("afterCancel");
    // Captured by reference below, so setting it to false later lets the same handler accept
    // posts.
    bool refuse = true;
    q.beforePost = [&](Query&) {
        log.push_back("beforePost");
        if (refuse) throw db::Abort();
    };

    q.append();
    q.fieldByName("ANO_SOLICITACAO").setAsInteger(2020);
    q.fieldByName("NUMERO_SOLICITACAO").setAsInteger(99);
    EXPECT_THROW(q.post(), db::Abort);
    EXPECT_EQ(q.state(), DataSetState::Insert) << "a refused row stays in the window as typed";
    EXPECT_EQ(q.fieldByName("NUMERO_SOLICITACAO").asInteger(), 99);
    EXPECT_FALSE(q.updatesPending());
    q.cancel();

    // Without cached updates the row would have been written at once: still nothing.
    q.setCachedUpdates(false);
    q.append();
    q.fieldByName("ANO_SOLICITACAO").setAsInteger(2020);
    q.fieldByName("NUMERO_SOLICITACAO").setAsInteger(99);
    EXPECT_THROW(q.post(), db::Abort);
    q.cancel();
    // The refusal comes before the INSERT is executed, even in the mode where post writes
    // directly.
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 99"), 0);
    q.setCachedUpdates(true);

    log.clear();
    refuse = false;
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("X"));
    q.post();
    q.edit();
    q.cancel();
    q.next();
    q.deleteRecord();
    // By call: edit and post give the first four entries, edit and cancel the next two, next() one
    // afterScroll, and the delete the last three, its scroll coming from the cursor landing on
    // another row. Cancelling an edit does not scroll.
    EXPECT_EQ(log, (std::vector<std::string>{"beforeEdit", "updateData", "beforePost", "afterPost",
                                             "beforeEdit", "afterCancel", "afterScroll", "beforeDelete",
                                             "afterDelete", "afterScroll"}));

    log.clear();
    q.append();
    q.cancel();
    // Unlike a cancelled edit, a cancelled append scrolls twice: once onto the new row and once
    // back off it.
    EXPECT_EQ(log, (std::vector<std::string>{"afterInsert", "afterScroll", "afterCancel", "afterScroll"}));

    // A refusing before-delete keeps the row.
    const int before = q.recordCount();
    q.beforeDelete = [](Query&) { throw db::Abort(); };
    EXPECT_THROW(q.deleteRecord(), db::Abort);
    EXPECT_EQ(q.recordCount(), before);
    // The link is local to this test while q is a fixture member that outlives it, so it must be
    // detached before the body ends.
    q.removeLink(&link);
}

// In direct mode post and deleteRecord run their statements themselves, leaving nothing to apply.
TEST_F(CachedUpdatesTest, WithoutCachedUpdatesTheRowIsWrittenAtOnceOrRefusedWithoutAnUpdateObject) {
    q.setCachedUpdates(false);
    ASSERT_TRUE(locate(3));
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("JA"));
    q.post();
    EXPECT_EQ(text("MARCA", 3), "JA");
    EXPECT_FALSE(q.updatesPending());
    q.deleteRecord();
    EXPECT_EQ(count("NUMERO_SOLICITACAO = 3"), 0);

    // edit() still succeeds without an update object; the refusal comes only at post.
    q.setUpdateObject(nullptr);
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("NAO"));
    try {
        q.post();
        ADD_FAILURE() << "a query without update object accepted a post";
    } catch (const db::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Não é possível alterar um conjunto de dados somente leitura.");
    }
    // The failed post keeps the row in edit state, so the typed value is not lost.
    EXPECT_EQ(q.state(), DataSetState::Edit);
}

// Only the modify statement is replaced, with a parameter that matches no field either directly or
// after the OLD_ prefix.
TEST_F(CachedUpdatesTest, AnUpdateParameterNamingNoFieldIsNamedInTheError) {
    db::UpdateSql wrong = statements;
    wrong.modifySql = lines({"UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET MARCA = :MARCA_NOVA",
                             " WHERE NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"});
    q.setUpdateObject(&wrong);
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("X"));
    // Applying in edit state posts the row first.
    try {
        q.applyUpdates();
        ADD_FAILURE() << "applied with a parameter that names no field";
    } catch (const db::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("MARCA_NOVA"), std::string::npos) << e.what();
    }
    // The implicit post had already succeeded when the statement failed, so editing is over but
    // the change is still pending.
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Modified);
}

TEST_F(CachedUpdatesTest, DiscardedRowsLeaveTheResultOnlyAndNeverReachTheDatabase) {
    ASSERT_TRUE(locate(4));
    // Indexes count from 0 and refer to positions before anything is removed. Taking them out one
    // at a time in this order would go wrong: with index 1 gone, index 3 would be row 5 instead of
    // row 4.
    q.discardRows({1, 3, 2, 99, -1});  // rows 2, 3 and 4; the others do not exist
    std::vector<qint64> left;
    for (q.first(); !q.eof(); q.next()) left.push_back(q.fieldByName("NUMERO_SOLICITACAO").asInteger());
    EXPECT_EQ(left, (std::vector<qint64>{1, 5, 6, 7, 8, 9, 10}));
    // Discarding is not deleting: no DELETE is queued for these rows.
    EXPECT_FALSE(q.updatesPending());
    // A later save writes only what was changed; the discarded rows stay in the database.
    ASSERT_TRUE(locate(5));
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("NOVA"));
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(count("NUMERO_SOLICITACAO IN (2, 3, 4)"), 3);
    EXPECT_EQ(text("MARCA", 5), "NOVA");

    // A row with a change not yet saved is not taken out, and nothing else is either.
    q.edit();
    q.fieldByName("MARCA").setAsString(QStringLiteral("OUTRA"));
    // Index 0 is requisition 1, which has no change; the open edit on another row is enough to
    // refuse the call.
    EXPECT_THROW(q.discardRows({0}), db::DatabaseError) << "editing";
    q.post();
    // recNo counts from 1 and discardRows from 0, hence the subtraction: row 5 is now second, so
    // its index is 1. Index 0 could be removed by itself, but the call is all or nothing and the
    // count stays at 7.
    EXPECT_THROW(q.discardRows({0, q.recNo() - 1}), db::DatabaseError) << "row 5 holds a change";
    EXPECT_EQ(q.recordCount(), 7);
}

}  // namespace
