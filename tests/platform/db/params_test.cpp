// Named parameters: found in the statement text, matched without regard to case, one value per
// name however often it appears, kept across a change of text.

#include <string>

#include "DbFixture.h"
#include "platform/db/Errors.h"

namespace {

using db::FieldType;
using db::Query;
using dbtest::lines;

class ParamsTest : public dbtest::DatabaseTest {};

const QStringList kByCompany = lines({
    "SELECT NUMERO_SOLICITACAO FROM DUDEV_MAT.SOLICITACAO_COMPRA S",
    " WHERE S.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,S.CODIGO_EMPRESA,:CODIGO_EMPRESA)",
    "   AND (:APROVADO = 'T' OR S.APROVADO = :aprovado)",
    " ORDER BY NUMERO_SOLICITACAO",
});

TEST_F(ParamsTest, ARepeatedNameIsOneParameterWithOneValue) {
    Query q;
    q.setSql(kByCompany);
    ASSERT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.params()[0].name(), "CODIGO_EMPRESA");
    EXPECT_EQ(q.params()[1].name(), "APROVADO");

    q.paramByName("codigo_empresa").setAsFloat(0);
    q.paramByName("Aprovado").setAsString(QStringLiteral("T"));
    q.open();
    EXPECT_EQ(q.recordCount(), 10) << "company 0 is every company";
    q.close();
    q.paramByName("CODIGO_EMPRESA").setAsInteger(2);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0).asInteger(), 7);
    q.close();
    q.paramByName("CODIGO_EMPRESA").setAsInteger(1);
    q.paramByName("APROVADO").setAsString(QStringLiteral("N"));
    q.open();
    EXPECT_EQ(q.recordCount(), 2) << "requisitions 3 and 10";
}

TEST_F(ParamsTest, ValuesSurviveANewTextWhileTheirNamesRemain) {
    Query q;
    q.setSql(kByCompany);
    q.paramByName("CODIGO_EMPRESA").setAsInteger(2);
    q.paramByName("APROVADO").setAsString(QStringLiteral("T"));
    q.open();
    ASSERT_TRUE(q.active());

    // Changing the text closes the query; the company stays, the new name has no value yet.
    q.setSql(lines({"SELECT NUMERO_SOLICITACAO FROM DUDEV_MAT.SOLICITACAO_COMPRA",
                    " WHERE CODIGO_EMPRESA = :codigo_empresa AND NUMERO_SOLICITACAO > :MINIMO"}));
    EXPECT_FALSE(q.active());
    ASSERT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.paramByName("CODIGO_EMPRESA").dataType(), FieldType::Integer);
    EXPECT_EQ(q.paramByName("CODIGO_EMPRESA").value().toLongLong(), 2);
    EXPECT_FALSE(q.paramByName("MINIMO").bound());
    EXPECT_EQ(q.params().findParam(QStringLiteral("APROVADO")), nullptr);
    try {
        q.paramByName("APROVADO");
        ADD_FAILURE() << "a parameter the statement does not name was found";
    } catch (const db::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parâmetro 'APROVADO' não encontrado.");
    }
    try {
        q.open();
        ADD_FAILURE() << "opened with a parameter never given a value";
    } catch (const db::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "No value for parameter 'MINIMO'");
    }
    EXPECT_FALSE(q.active());

    // A null given on purpose is a value.
    q.paramByName("MINIMO").setValue(QVariant());
    q.open();
    EXPECT_TRUE(q.isEmpty());
    q.close();
    q.paramByName("MINIMO").setAsFloat(0);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_THROW(q.paramByName("OUTRO"), db::DatabaseError);
}

TEST_F(ParamsTest, TextTheEngineCannotTranslateStillShowsItsParameters) {
    Query q;
    // CONNECT BY is refused by the engine, but the parameters of the text are still listed, and
    // names inside strings and comments are not parameters.
    q.setSql(lines(
        {"SELECT LEVEL, ':NAO' FROM DUAL -- :TAMPOUCO", " /* :NEM */ CONNECT BY LEVEL <= :n AND :X = :N"}));
    ASSERT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.params()[0].name(), "N");
    EXPECT_EQ(q.params()[1].name(), "X");
    q.paramByName("N").setAsInteger(3);
    q.paramByName("X").setAsInteger(3);
    EXPECT_THROW(q.open(), db::DatabaseError);
    EXPECT_FALSE(q.active());
}

TEST_F(ParamsTest, TypedTextIsBoundAsTheParametersType) {
    // The filter dialog hands values as typed text with the type of the column they compare with.
    Query q;
    q.setSql(lines({"SELECT :Q + 1 N, :D D FROM DUAL"}));
    q.paramByName("Q").setValue(QStringLiteral("2,5"));
    q.paramByName("Q").setDataType(FieldType::Float);
    q.paramByName("D").setValue(QStringLiteral("16/03/2020"));
    q.paramByName("D").setDataType(FieldType::DateTime);
    q.open();
    EXPECT_DOUBLE_EQ(q.field(0).asFloat(), 3.5);
    EXPECT_EQ(q.field(1).dataType(), FieldType::DateTime);
    EXPECT_EQ(q.field(1).asString(), "16/03/2020");

    q.close();
    q.paramByName("Q").setValue(QStringLiteral("x"));
    q.paramByName("Q").setDataType(FieldType::Float);
    EXPECT_THROW(q.open(), db::ConversionError);
}

TEST_F(ParamsTest, ExecSqlRunsAStatementAndCountsItsRows) {
    Query q;
    q.setSql(lines({"UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET MARCA = :MARCA WHERE CODIGO_EMPRESA = :E"}));
    q.paramByName("MARCA").setAsString(QStringLiteral("X"));
    q.paramByName("E").setAsFloat(1);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 9);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE MARCA = 'X'").asInteger(), 9);

    // A statement that returns no rows cannot be opened.
    EXPECT_THROW(q.open(), db::DatabaseError);
    EXPECT_FALSE(q.active());
}

}  // namespace
