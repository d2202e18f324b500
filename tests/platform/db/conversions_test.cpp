// Field conversions as the old engine made them, for values that went through the engine and back.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>
#include <string>

#include "DbFixture.h"
#include "platform/db/Errors.h"

namespace {

using db::Query;
using dbtest::lines;

class ConversionsTest : public dbtest::DatabaseTest {
  protected:
    // The value selected back from the engine as a bound parameter.
    Query& roundTrip(const QVariant& v) {
        q.close();
        q.setSql(lines({"SELECT :V V FROM DUAL"}));
        q.paramByName("V").setValue(v);
        q.open();
        return q;
    }
    Query q;
};

template <typename T>
struct Expect {
    std::optional<T> value;  // empty: a ConversionError with `error` is expected
    const char* error = nullptr;
};

template <typename T, typename F>
void check(const Expect<T>& e, F read, const char* what) {
    SCOPED_TRACE(what);
    if (e.value) {
        EXPECT_EQ(read(), *e.value);
        return;
    }
    try {
        read();
        ADD_FAILURE() << "no conversion error";
    } catch (const db::ConversionError& err) {
        EXPECT_STREQ(err.what(), e.error);
    }
}

TEST_F(ConversionsTest, ValuesReadAsTextNumbersAndDates) {
    const QDateTime midnight(QDate(2020, 3, 16), QTime(0, 0));
    const QDateTime morning(QDate(2020, 3, 16), QTime(9, 30));
    struct Case {
        const char* what;
        QVariant in;
        QString asString;
        Expect<double> asFloat;
        Expect<qint64> asInteger;
        Expect<QDateTime> asDateTime;
    };
    const Case cases[] = {
        {"null", QVariant(), "", {0.0}, {0}, {QDateTime()}},
        {"a fraction", 2.5, "2.5", {2.5}, {2}, {QDateTime(QDate(1900, 1, 1), QTime(12, 0))}},
        {"half rounds to even", 3.5, "3.5", {3.5}, {4}, {QDateTime(QDate(1900, 1, 2), QTime(12, 0))}},
        {"no exponent",
         1e20,
         "100000000000000000000",
         {1e20},
         {{}, "'100000000000000000000' não é um número inteiro válido."},
         {{}, "'100000000000000000000' não é uma data e hora válida."}},
        {"shortest form", 0.1, "0.1", {0.1}, {0}, {QDateTime(QDate(1899, 12, 30), QTime(2, 24))}},
        {"a whole number", qlonglong(42), "42", {42.0}, {42}, {QDateTime(QDate(1900, 2, 10), QTime(0, 0))}},
        {"text",
         QStringLiteral("abc"),
         "abc",
         {{}, "'abc' não é um número válido."},
         {{}, "'abc' não é um número inteiro válido."},
         {{}, "'abc' não é uma data e hora válida."}},
        {"a decimal comma",
         QStringLiteral("12,5"),
         "12,5",
         {12.5},
         {{}, "'12,5' não é um número inteiro válido."},
         {{}, "'12,5' não é uma data e hora válida."}},
        {"blanks around a number",
         QStringLiteral(" 7 "),
         " 7 ",
         {7.0},
         {7},
         {{}, "' 7 ' não é uma data e hora válida."}},
        {"a date at midnight", midnight, "16/03/2020", {43906.0}, {43906}, {midnight}},
        {"a date with a time", morning, "16/03/2020 09:30:00", {43906.0 + 9.5 / 24}, {43906}, {morning}},
        {"a date typed",
         QStringLiteral("16/03/2020 09:30"),
         "16/03/2020 09:30",
         {{}, "'16/03/2020 09:30' não é um número válido."},
         {{}, "'16/03/2020 09:30' não é um número inteiro válido."},
         {morning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::Field& f = roundTrip(c.in).field(0);
        EXPECT_EQ(f.asString(), c.asString);
        EXPECT_EQ(f.isNull(), !c.in.isValid());
        check<double>(
            c.asFloat, [&] { return f.asFloat(); }, "asFloat");
        check<qint64>(
            c.asInteger, [&] { return f.asInteger(); }, "asInteger");
        check<QDateTime>(
            c.asDateTime, [&] { return f.asDateTime(); }, "asDateTime");
    }
    db::Field& bytes = roundTrip(QByteArray("\x42\x4D\x00\xFF", 4)).field(0);
    EXPECT_EQ(bytes.asBytes(), QByteArray("\x42\x4D\x00\xFF", 4));
    EXPECT_EQ(bytes.dataType(), db::FieldType::Blob);
}

TEST_F(ConversionsTest, TableColumnsHaveTheirTypeEvenWithoutRowsAndExpressionsLearnItFromAValue) {
    // No row matches: the declared columns still know what they hold, so a filter on an empty
    // list converts a typed date or number as a date or number.
    q.setSql(lines({"SELECT QUANTIDADE, DATA, MARCA, NUMERO_SOLICITACAO, NVL(MARCA, 'x') EXPR",
                    " FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE 1 = 0"}));
    q.open();
    EXPECT_EQ(q.fieldByName("QUANTIDADE").dataType(), db::FieldType::Float);
    EXPECT_EQ(q.fieldByName("DATA").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("MARCA").dataType(), db::FieldType::String);
    EXPECT_EQ(q.fieldByName("NUMERO_SOLICITACAO").dataType(), db::FieldType::Float);
    EXPECT_EQ(q.fieldByName("EXPR").dataType(), db::FieldType::String);
    q.close();
    q.setSql(lines({"SELECT 2 * 3 N FROM DUAL"}));
    q.open();
    EXPECT_EQ(q.fieldByName("N").dataType(), db::FieldType::Float);
}

TEST_F(ConversionsTest, AssignmentsConvertToTheFieldsType) {
    q.setSql(lines({"SELECT QUANTIDADE, DATA, MARCA, CODIGO_UNIDADE_MEDIDA FROM DUDEV_MAT.SOLICITACAO_COMPRA",
                    " WHERE NUMERO_SOLICITACAO = 1"}));
    q.setCachedUpdates(true);
    q.open();
    ASSERT_EQ(q.fieldByName("QUANTIDADE").dataType(), db::FieldType::Float);
    ASSERT_EQ(q.fieldByName("DATA").dataType(), db::FieldType::DateTime);
    ASSERT_EQ(q.fieldByName("MARCA").dataType(), db::FieldType::String);
    q.edit();
    struct Case {
        const char* field;
        QString typed;
        QVariant stored;    // invalid: null
        const char* error;  // a conversion error instead
    };
    const Case cases[] = {
        {"QUANTIDADE", "12,5", 12.5, nullptr},
        {"QUANTIDADE", " 3.25 ", 3.25, nullptr},
        {"QUANTIDADE", "", QVariant(), nullptr},
        {"QUANTIDADE", "doze", QVariant(), "'doze' não é um número válido."},
        {"DATA", "05/04/2020", QDateTime(QDate(2020, 4, 5), QTime(0, 0)), nullptr},
        {"DATA", "5/4/2020 8:07:09", QDateTime(QDate(2020, 4, 5), QTime(8, 7, 9)), nullptr},
        {"DATA", "31/02/2020", QVariant(), "'31/02/2020' não é uma data e hora válida."},
        {"MARCA", "Pirelli", QStringLiteral("Pirelli"), nullptr},
        {"MARCA", "", QVariant(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.typed.toStdString() + "'");
        db::Field& f = q.fieldByName(QString::fromLatin1(c.field));
        if (c.error) {
            try {
                f.setAsString(c.typed);
                ADD_FAILURE() << "accepted";
            } catch (const db::ConversionError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        f.setAsString(c.typed);
        EXPECT_EQ(f.value(), c.stored);
    }
    // A text column stores numbers as the text they print as.
    q.fieldByName("MARCA").setAsFloat(2.5);
    EXPECT_EQ(q.fieldByName("MARCA").value(), QVariant(QStringLiteral("2.5")));
    // The old value is the value as read, the new one what was assigned.
    EXPECT_EQ(q.fieldByName("MARCA").oldValue().toString(), "PIRELLI");
    EXPECT_TRUE(q.fieldByName("MARCA").isModified());
    q.fieldByName("MARCA").setAsString(QStringLiteral("PIRELLI"));
    EXPECT_FALSE(q.fieldByName("MARCA").isModified());
}

}  // namespace
