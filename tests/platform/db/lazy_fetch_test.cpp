// Rows come from the open cursor only as they are needed, and a cursor left open never gets in the
// way of the connection's writes.

#include <string>

#include "DbFixture.h"
#include "platform/db/Errors.h"

namespace {

using db::Query;
using dbtest::lines;

class LazyFetchTest : public dbtest::DatabaseTest {};

TEST_F(LazyFetchTest, AMillionRowResultOpensReadingOnlyWhatIsAskedFor) {
    Query q;
    q.setSql(lines({"WITH N (X) AS (SELECT 1 FROM DUAL UNION ALL SELECT X + 1 FROM N WHERE X < :LIMITE)",
                    "SELECT X, 'linha ' || X TEXTO FROM N"}));
    q.paramByName("LIMITE").setAsInteger(1000000);
    q.open();
    for (int i = 0; i < 4; ++i) q.next();
    EXPECT_EQ(q.recNo(), 5);
    EXPECT_EQ(q.fieldByName("TEXTO").asString(), "linha 5");
    EXPECT_LE(q.fetchedCount(), 8);
    EXPECT_FALSE(q.allFetched());

    // A grid asking for a row further down reads up to it, in a bounded chunk.
    EXPECT_EQ(q.valueAt(199, 0).toLongLong(), 200);
    EXPECT_GE(q.fetchedCount(), 200);
    EXPECT_LE(q.fetchedCount(), 1000);
    EXPECT_EQ(q.fetchMore(50), 50);
    EXPECT_EQ(q.recNo(), 5) << "reading ahead does not move the current row";

    q.last();
    EXPECT_TRUE(q.allFetched());
    EXPECT_EQ(q.recNo(), 1000000);
    EXPECT_EQ(q.fieldByName("X").asInteger(), 1000000);
    EXPECT_EQ(q.recordCount(), 1000000);
    EXPECT_EQ(q.valueAt(654320, 1).toString(), "linha 654321");
    // Each row is held in a few bytes, not a QVariant per value.
    EXPECT_LT(q.storageBytes(), std::size_t{64} * 1000000);
}

TEST_F(LazyFetchTest, AnOpenCursorDoesNotBlockAWriteAfterAnotherSessionChangedTheFile) {
    Query list;
    list.setSql(lines({"SELECT NUMERO_SOLICITACAO, APROVADO FROM DUDEV_MAT.SOLICITACAO_COMPRA",
                       " ORDER BY NUMERO_SOLICITACAO"}));
    list.open();
    ASSERT_FALSE(list.allFetched());

    // Another program approves requisition 9 while the list is open.
    auto other = server::Session::open(file);
    other->execute("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = 'S' WHERE NUMERO_SOLICITACAO = 9");

    db->startTransaction();
    Query insert;
    insert.setSql(lines({"INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO,",
                         " CODIGO_EMPRESA) VALUES (2020, 11, 1)"}));
    insert.execSql();
    db->commit();
    auto count = other->prepare("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA");
    count->execute();
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->column(0).asInteger(), 11) << "the write is committed for everyone";
    EXPECT_FALSE(list.allFetched()) << "a write does not read the rest of an open list";

    // The list shows the rows as they were when it was opened: not the other program's change,
    // and the new row not a second time when the grid scrolls down to where it sorts.
    EXPECT_EQ(list.recordCount(), 10);
    list.setRecNo(9);
    EXPECT_EQ(list.field(0).asInteger(), 9);
    EXPECT_EQ(list.field(1).asString(), "P");
}

}  // namespace
