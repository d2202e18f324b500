// The engine's statement table: the same Oracle statements, run by the same code on the embedded
// engine and on PostgreSQL, must give the same rows and fail with the same Oracle errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace {

using enginetest::Engine;
using enginetest::EngineTest;
using server::Binds;
using server::Value;

class StatementTable : public EngineTest {};

struct Case {
    const char* sql;
    const char* expected;
};

TEST_P(StatementTable, OracleBuiltinsAndRulesGiveOracleResults) {
    insertRows();
    const std::vector<Case> cases = {
        // Integer division is exact; dates move by days and parts of days.
        {"SELECT 7/2, 1 + 2 * 3 FROM DUAL", "3.5|7"},
        {"SELECT DATA + 1, DATA + 0.5, DATA - 1 FROM DUDEV.ENGINE_PROBE WHERE ID = 1",
         "D:2024-02-01 10:00:00|D:2024-01-31 22:00:00|D:2024-01-30 10:00:00"},
        {"SELECT DATE '2024-02-29' - DATE '2024-01-31' FROM DUAL", "29"},
        {"SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE DATA < DATE '2024-02-01'", "1"},
        // NVL, DECODE (NULL matches NULL), '' is NULL.
        {"SELECT NVL(NOME, '-'), NVL(VALOR, 0) FROM DUDEV.ENGINE_PROBE ORDER BY ID", "Alfa|7;beta|2.5;-|0"},
        {"SELECT DECODE(ID, 1, 'um', 2, 'dois', 'outro'), DECODE(NOME, NULL, 'vazio', NOME) "
         "FROM DUDEV.ENGINE_PROBE ORDER BY ID",
         "um|Alfa;dois|beta;outro|vazio"},
        {"SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE NOME = ''", "0"},
        {"SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE '' IS NULL", "3"},
        // || treats NULL as empty; numbers as Oracle writes them.
        {"SELECT NOME || NULL || ID || '/' || VALOR FROM DUDEV.ENGINE_PROBE WHERE ID = 2", "beta2/2.5"},
        {"SELECT NULL || '' FROM DUAL", "NULL"},
        // ADD_MONTHS keeps the last day of the month, LAST_DAY, TRUNC of dates and numbers.
        {"SELECT ADD_MONTHS(DATA, 1), ADD_MONTHS(DATA, -1) FROM DUDEV.ENGINE_PROBE WHERE ID = 1",
         "D:2024-02-29 10:00:00|D:2023-12-31 10:00:00"},
        {"SELECT ADD_MONTHS(DATA, 12), LAST_DAY(DATE '2023-02-10') FROM DUDEV.ENGINE_PROBE WHERE ID = 2",
         "D:2025-02-28 00:00:00|D:2023-02-28 00:00:00"},
        {"SELECT TRUNC(DATA), TRUNC(DATA, 'MM'), TRUNC(DATA, 'YYYY') FROM DUDEV.ENGINE_PROBE WHERE ID = 1",
         "D:2024-01-31 00:00:00|D:2024-01-01 00:00:00|D:2024-01-01 00:00:00"},
        {"SELECT TRUNC(-3.78, 1), TRUNC(3.78), TRUNC(1234, -2) FROM DUAL", "-3.7|3|1200"},
        // TO_CHAR with Oracle's pictures and sign position.
        {"SELECT TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI:SS') FROM DUDEV.ENGINE_PROBE WHERE ID = 1",
         "31/01/2024 10:00:00"},
        {"SELECT TO_CHAR(-1234.5, '9G999D00'), TO_CHAR(0.5, 'FM990D00'), TO_CHAR(12345, '999') FROM DUAL",
         "-1,234.50|0.50|####"},
        {"SELECT TO_CHAR(VALOR), TO_CHAR(0.25) FROM DUDEV.ENGINE_PROBE WHERE ID = 2", "2.5|.25"},
        // Texts: SUBSTR's start rules, LENGTH of nothing, INSTR, TRIM to nothing, REPLACE, UPPER.
        {"SELECT SUBSTR('abcdef', -3, 2), SUBSTR('abc', 0, 1), SUBSTR('abc', 5), SUBSTR('abc', 2, 0) FROM "
         "DUAL",
         "de|a|NULL|NULL"},
        {"SELECT LENGTH(''), LENGTH('ação'), INSTR('banana', 'na'), TRIM('  '), REPLACE('abc', 'b', 'x') "
         "FROM DUAL",
         "NULL|4|3|NULL|axc"},
        {"SELECT UPPER('ação'), LOWER(NOME) FROM DUDEV.ENGINE_PROBE WHERE ID = 1", "AÇÃO|alfa"},
        // Old-style outer joins, NULLs last ascending and first descending, MINUS, an inline view.
        {"SELECT P.ID, Q.NOME FROM DUDEV.ENGINE_PROBE P, DUDEV.ENGINE_PROBE Q WHERE Q.ID(+) = P.ID + 1 "
         "ORDER BY P.ID",
         "1|beta;2|NULL;3|NULL"},
        // The outer table written first, before two others: its condition reads a table joined
        // after it in the text.
        {"SELECT P.ID, Q.NOME FROM DUDEV.ENGINE_PROBE Q, DUDEV.ENGINE_PROBE P, DUAL D "
         "WHERE Q.ID(+) = P.ID + 1 AND D.DUMMY = 'X' ORDER BY P.ID",
         "1|beta;2|NULL;3|NULL"},
        // The outer-joined table's condition names the first of two other tables.
        {"SELECT P.ID, R.ID, Q.NOME FROM DUDEV.ENGINE_PROBE P, DUDEV.ENGINE_PROBE R, DUDEV.ENGINE_PROBE Q "
         "WHERE Q.ID(+) = P.ID + 1 AND R.ID = 3 ORDER BY P.ID",
         "1|3|beta;2|3|NULL;3|3|NULL"},
        {"SELECT NOME FROM DUDEV.ENGINE_PROBE ORDER BY NOME", "Alfa;beta;NULL"},
        {"SELECT NOME FROM DUDEV.ENGINE_PROBE ORDER BY NOME DESC", "NULL;beta;Alfa"},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE MINUS SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID = 2 ORDER BY 1",
         "1;3"},
        {"SELECT COUNT(*) FROM (SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID > 1)", "2"},
        // An unquoted name beyond ASCII is its upper case, as a quoted alias spells it.
        {"SELECT Código FROM (SELECT ID \"CÓDIGO\", NOME descrição FROM DUDEV.ENGINE_PROBE) "
         "WHERE código > 1 AND DESCRIÇÃO = 'beta'",
         "2"},
        {"SELECT SUM(VALOR), MAX(DATA), ROUND(AVG(VALOR), 2) FROM DUDEV.ENGINE_PROBE",
         "9.5|D:2024-02-29 00:00:00|4.75"},
        {"SELECT * FROM DUAL", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(rows(c.sql), c.expected);
        } catch (const server::DatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_P(StatementTable, BindsTakeTheTypeTheStatementGivesThem) {
    insertRows();
    const char* byId = "SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = :id";
    EXPECT_EQ(rows(byId, Binds().set("id", Value::integer(2))), "beta");
    EXPECT_EQ(rows(byId, Binds().set("id", Value::text("2"))), "beta");  // converted, as Oracle does
    EXPECT_EQ(rows("SELECT ID FROM DUDEV.ENGINE_PROBE WHERE DATA = :d",
                   Binds().set("d", Value::date("2024-02-29"))),
              "2");
    // A bind that only meets IS NULL, and the same bind compared with a column.
    const char* optional = "SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE (:nome IS NULL OR NOME = :nome)";
    EXPECT_EQ(rows(optional, Binds().set("nome", Value())), "3");
    EXPECT_EQ(rows(optional, Binds().set("nome", Value::text("Alfa"))), "1");
    // DECODE compares as = does: a bind met by a number column (and met elsewhere as well), a bind
    // as the subject of number searches, a text search value.
    const char* ranked =
        "SELECT ID, DECODE(ID, :id, 0, 1) FROM DUDEV.ENGINE_PROBE WHERE ID >= :id ORDER BY 2, 1";
    EXPECT_EQ(rows(ranked, Binds().set("id", Value::integer(2))), "2|0;3|1");
    EXPECT_EQ(rows(ranked, Binds().set("id", Value::text("2"))), "2|0;3|1");
    const char* chosen = "SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = DECODE(:e, 0, 1, :e)";
    EXPECT_EQ(rows(chosen, Binds().set("e", Value::integer(0))), "Alfa");
    EXPECT_EQ(rows(chosen, Binds().set("e", Value::text("2"))), "beta");
    EXPECT_EQ(rows("SELECT DECODE(ID, '1', 'um', 'outro') FROM DUDEV.ENGINE_PROBE ORDER BY ID"),
              "um;outro;outro");
    // A column of an inline view named after a number column of the schema is a number.
    EXPECT_EQ(rows("SELECT V.CODIGO_EMPRESA FROM (SELECT ID CODIGO_EMPRESA FROM DUDEV.ENGINE_PROBE) V "
                   "WHERE :e < 9 AND V.CODIGO_EMPRESA >= :e ORDER BY DECODE(V.CODIGO_EMPRESA, :e, 1, 0), 1",
                   Binds().set("e", Value::integer(2))),
              "3;2");
    // A bound date plus days, a bound number in arithmetic, an empty text bound is NULL.
    EXPECT_EQ(rows("SELECT :d + 1, :n * 2 FROM DUAL",
                   Binds().set("d", Value::date("2024-12-31")).set("n", Value::real(1.25))),
              "D:2025-01-01 00:00:00|2.5");
    EXPECT_EQ(
        rows("SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE NOME = :t", Binds().set("t", Value::text(""))),
        "0");
    try {
        rows(byId, Binds());
        ADD_FAILURE() << "a statement ran with a bind missing";
    } catch (const server::DatabaseError& e) {
        EXPECT_EQ(e.code(), 1008) << e.what();
    }
}

TEST_P(StatementTable, ColumnsAreNamedAsOracleNamesThem) {
    insertRows();
    auto stmt = session->prepare(
        "SELECT ID, NOME AS \"Nome\", VALOR VALOR_TOTAL, 1/2, COUNT(*) OVER (), \"NOME\" \"APELIDO\" FROM "
        "DUDEV.ENGINE_PROBE WHERE \"ID\" = 1 ORDER BY \"NOME\"");
    stmt->execute();
    // A name quoted in upper case is the unquoted name, as Oracle reads it.
    ASSERT_EQ(stmt->columnCount(), 6);
    EXPECT_EQ(stmt->columnName(5), "APELIDO");
    EXPECT_EQ(stmt->columnName(0), "ID");
    EXPECT_EQ(stmt->columnName(1), "Nome");
    EXPECT_EQ(stmt->columnName(2), "VALOR_TOTAL");
    EXPECT_EQ(stmt->columnName(3), "1/2");
    EXPECT_EQ(stmt->columnName(4), "COUNT(*)OVER()");
    // A table column says what it holds; an expression does not.
    EXPECT_EQ(stmt->declaredType(1), server::ValueType::Text);
    EXPECT_EQ(stmt->declaredType(3), server::ValueType::Null);
    ASSERT_TRUE(stmt->next());
    EXPECT_EQ(stmt->column(0), Value::integer(1));
    const server::ValueView view = stmt->columnView(1);
    EXPECT_EQ(view.type, server::ValueType::Text);
    EXPECT_EQ(view.bytes, "Alfa");
    EXPECT_FALSE(stmt->next());
}

TEST_P(StatementTable, SequencesNeverHandOutANumberTwice) {
    const auto first = session->prepare("SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL FROM DUAL");
    first->execute();
    ASSERT_TRUE(first->next());
    const std::int64_t a = first->column(0).asInteger();
    EXPECT_EQ(first->columnName(0), "NEXTVAL");
    session->begin();
    const std::int64_t b = std::stoll(rows("SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL FROM DUAL"));
    session->rollback();
    auto other = open();
    const std::int64_t c =
        std::stoll(rows(*other, "SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL FROM DUAL"));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);  // a rolled-back number is not handed out again
}

TEST_P(StatementTable, FailuresReadAsOracleErrors) {
    insertRows();
    struct Failure {
        const char* sql;
        int code;
    };
    const std::vector<Failure> failures = {
        {"INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME) VALUES (1, 'de novo')", 1},
        {"SELECT 1 / (ID - 1) FROM DUDEV.ENGINE_PROBE WHERE ID = 1", 1476},
        {"SELECT 1 + 'um' FROM DUAL", 1722},
        {"SELECT COUNT(*) FROM DUDEV.NAO_EXISTE", 942},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.sql);
        try {
            rows(f.sql);
            ADD_FAILURE() << "no error";
        } catch (const server::DatabaseError& e) {
            char oracle[16];
            std::snprintf(oracle, sizeof oracle, "ORA-%05d", f.code);
            EXPECT_EQ(std::string(e.what()).substr(0, 9), oracle) << e.what();
        }
    }
    // Constructs the translator does not know are refused by name, before anything runs.
    for (const char* sql : {"SELECT ROWNUM FROM DUAL", "SELECT ID FROM DUDEV.ENGINE_PROBE FOR UPDATE",
                            "SELECT TO_TIMESTAMP('2024', 'YYYY') FROM DUAL",
                            "SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID = 1 OR ROWNUM < 2"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(session->prepare(sql), server::UnsupportedConstruct);
    }
    // A missing table is named as the statement names it, not by the engine's own name for it.
    try {
        rows("SELECT COUNT(*) FROM dudev.nao_existe");
        ADD_FAILURE() << "no error";
    } catch (const server::DatabaseError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("ORA-00942: table or view does not exist: DUDEV.NAO_EXISTE (", 0), 0u)
            << message;
        EXPECT_EQ(message.find("__"), std::string::npos) << message;
    }
    // The session is still usable after every failure.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE"), "3");
}

// Oracle's own examples of its built-ins (SQL Language Reference) and the forms the module and
// the console use, read as Oracle reads them. Names of months and days are Oracle's defaults
// (AMERICAN), the session language of both engines.
TEST_P(StatementTable, BuiltinsAnswerAsOracleDocumentsThem) {
    insertRows();
    const std::vector<Case> cases = {
        {"SELECT ROUND(15.193, 1), ROUND(15.193, -1), ROUND(1.5), ROUND(-1.5), ROUND(1.005, 2) FROM DUAL",
         "15.2|20|2|-2|1.01"},
        // A date rounds to a date, never to the year SQLite's numeric ROUND makes of it.
        {"SELECT ROUND(DATE '2000-10-27', 'YEAR'), ROUND(DATE '2024-05-16', 'Q'), ROUND(DATA), ROUND(DATA, "
         "'MM') "
         "FROM DUDEV.ENGINE_PROBE WHERE ID = 1",
         "D:2001-01-01 00:00:00|D:2024-07-01 00:00:00|D:2024-01-31 00:00:00|D:2024-02-01 00:00:00"},
        {"SELECT TRUNC(15.79, 1), TRUNC(15.79, -1), TRUNC(DATE '2024-05-16', 'Q'), TRUNC(DATE '2024-05-16', "
         "'DAY'), "
         "TRUNC(DATE '2024-05-16', 'IW') FROM DUAL",
         "15.7|10|D:2024-04-01 00:00:00|D:2024-05-12 00:00:00|D:2024-05-13 00:00:00"},
        {"SELECT INSTR('CORPORATE FLOOR', 'OR', 3, 2), INSTR('CORPORATE FLOOR', 'OR', -3, 2), "
         "INSTR('CORPORATE FLOOR', 'OR', 3), INSTR('CORPORATE FLOOR', 'OR', 0) FROM DUAL",
         "14|2|5|0"},
        {"SELECT TO_CHAR(DATE '2024-09-04', 'Month DD, YYYY'), TO_CHAR(DATE '2024-09-04', 'fmDay, DD \"de\" "
         "MONTH'), "
         "TO_CHAR(DATE '2024-09-04', 'DY Mon mon D DDD Q WW') FROM DUAL",
         "September 04, 2024|Wednesday, 4 de SEPTEMBER|WED Sep sep 4 248 3 36"},
        {"SELECT TO_DATE('January 15, 1989, 11:00 A.M.', 'Month dd, YYYY, HH:MI A.M.'), "
         "TO_DATE('31/01/2024', 'DD/MM/YYYY'), TO_DATE('2024-01-31', 'YYYY-MM-DD'), "
         "TO_DATE('31/01/2024 13:45:10', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('2024-01-31') FROM DUAL",
         "D:1989-01-15 11:00:00|D:2024-01-31 00:00:00|D:2024-01-31 00:00:00|D:2024-01-31 13:45:10|"
         "D:2024-01-31 00:00:00"},
        {"SELECT TO_NUMBER('1,234.56', '9G999D99'), TO_NUMBER(' 42 '), TO_NUMBER('-7.5', '99D9') FROM DUAL",
         "1234.56|42|-7.5"},
        {"SELECT LPAD('Page 1', 15, '*.'), RPAD('abc', 6, 'xy'), LPAD('abc', 2), LPAD(7, 3, '0'), RPAD('x', "
         "0) "
         "FROM DUAL",
         "*.*.*.*.*Page 1|abcxyx|ab|007|NULL"},
        {"SELECT NVL2(NOME, 'tem', 'não'), NVL2(DATA, 1, 0), GREATEST('HARRY', 'HARRIOT', 'HAROLD'), "
         "LEAST('HARRY', 'HARRIOT', 'HAROLD'), GREATEST(1, '3.925', '2.4'), GREATEST(ID, NULL), "
         "CONCAT(CONCAT(NOME, ' é '), ID) FROM DUDEV.ENGINE_PROBE ORDER BY ID",
         "tem|1|HARRY|HAROLD|3.925|NULL|Alfa é 1;tem|1|HARRY|HAROLD|3.925|NULL|beta é 2;"
         "não|0|HARRY|HAROLD|3.925|NULL| é 3"},
        {"SELECT ROUND(MONTHS_BETWEEN(DATE '1995-02-02', DATE '1995-01-01'), 8), "
         "MONTHS_BETWEEN(DATE '2024-02-29', DATE '2024-01-31'), NEXT_DAY(DATE '2001-02-02', 'TUESDAY'), "
         "LEAST(DATA, DATE '2024-01-01') FROM DUDEV.ENGINE_PROBE WHERE ID = 1",
         "1.03225806|1|D:2001-02-06 00:00:00|D:2024-01-01 00:00:00"},
        {"SELECT MOD(11, 4), MOD(-11, 4), MOD(11, 0), ABS(-15), SIGN(-15), REPLACE('JACK and JUE', 'J', "
         "'BL'), "
         "REPLACE('abc', 'b') FROM DUAL",
         "3|-3|11|15|-1|BLACK and BLUE|ac"},
        {"SELECT TIMESTAMP '1997-01-31 09:26:50' + 1 FROM DUAL", "D:1997-02-01 09:26:50"},
        {"SELECT TRIM(LEADING '0' FROM '0012300'), TRIM(TRAILING '0' FROM '0012300'), TRIM('0' FROM "
         "'0012300'), "
         "TRIM(BOTH FROM '  a  '), LTRIM('xxyabc', 'xy'), RTRIM('abcyx', 'xy') FROM DUAL",
         "12300|00123|123|a|abc|abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(rows(c.sql), c.expected);
        } catch (const server::DatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // What Oracle refuses, refused with its error and, for a picture, the element it does not know.
    struct Failure {
        const char* sql;
        const char* message;  // what the message starts with, then holds
        const char* names;
    };
    const std::vector<Failure> failures = {
        {"SELECT ROUND(DATA, 'XX') FROM DUDEV.ENGINE_PROBE WHERE ID = 1", "ORA-01821", "XX"},
        {"SELECT TO_CHAR(DATA, 'DD/XX') FROM DUDEV.ENGINE_PROBE WHERE ID = 1", "ORA-01821", "XX"},
        {"SELECT TO_DATE('31/01/2024', 'DD/XX/YYYY') FROM DUAL", "ORA-01821", "XX"},
        {"SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01839", ""},
        {"SELECT TO_DATE('31/01/2024 10', 'DD/MM/YYYY') FROM DUAL", "ORA-01830", ""},
        {"SELECT INSTR('abc', 'b', 1, 0) FROM DUAL", "ORA-01428", ""},
        {"SELECT TO_NUMBER('12,3', '99D9') FROM DUAL", "ORA-01722", ""},
        {"SELECT ABS('x') FROM DUAL", "ORA-01722", ""},
        {"SELECT MAX(1, 2) FROM DUAL", "ORA-00909", ""},
        {"SELECT TRIM('ab' FROM 'aba') FROM DUAL", "ORA-30001", ""},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.sql);
        try {
            rows(f.sql);
            ADD_FAILURE() << "no error";
        } catch (const server::DatabaseError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(f.message, 0), 0u) << message;
            EXPECT_NE(message.find(f.names), std::string::npos) << message;
        }
    }
}

// ROWNUM counts the rows FROM and WHERE give, before ORDER BY and aggregates see them.
TEST_P(StatementTable, RownumKeepsTheFirstRows) {
    insertRows();
    const std::vector<Case> cases = {
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ROWNUM <= 2", "1;2"},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE NOME IS NOT NULL AND ROWNUM < 2", "1"},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ROWNUM = 1 AND ID > 1", "2"},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ROWNUM = 2", ""},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ROWNUM > 1", ""},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ROWNUM >= 1 AND ID > 1", "2;3"},
        {"SELECT ID FROM DUDEV.ENGINE_PROBE WHERE (2 >= ROWNUM)", "1;2"},
        {"SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE ROWNUM < 3", "2"},
        // The first two of the view's order, then sorted the other way: not the last two.
        {"SELECT ID FROM (SELECT ID FROM DUDEV.ENGINE_PROBE ORDER BY ID) WHERE ROWNUM <= 2 ORDER BY ID DESC",
         "2;1"},
        {"SELECT P.ID FROM DUDEV.ENGINE_PROBE P WHERE ROWNUM <= 2 AND P.ID < 3 ORDER BY P.ID DESC", "2;1"},
        {"SELECT (SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID > 1 AND ROWNUM = 1) FROM DUAL", "beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(rows(c.sql), c.expected);
        } catch (const server::DatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    const char* bound = "SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID >= 2 AND ROWNUM <= :n";
    EXPECT_EQ(rows(bound, Binds().set("n", Value::integer(1))), "2");
    EXPECT_EQ(rows(bound, Binds().set("n", Value::text("5"))), "2;3");
    EXPECT_EQ(rows(bound, Binds().set("n", Value::integer(-1))), "");
    EXPECT_EQ(rows(bound, Binds().set("n", Value())), "");
}

// A text compared with a bind whose type only its value tells: a number bound makes the text a
// number, as Oracle's comparison of a text with a number does.
TEST_P(StatementTable, ComputedTextMeetsTheBoundValuesType) {
    insertRows();
    const char* padded = "SELECT ID FROM DUDEV.ENGINE_PROBE WHERE '0' || ID = :n";
    EXPECT_EQ(rows(padded, Binds().set("n", Value::integer(2))), "2");
    EXPECT_EQ(rows(padded, Binds().set("n", Value::text("02"))), "2");
    EXPECT_EQ(rows(padded, Binds().set("n", Value::text("2"))), "");  // texts compare as texts
    EXPECT_EQ(rows("SELECT ID FROM DUDEV.ENGINE_PROBE WHERE TO_CHAR(VALOR) = :v",
                   Binds().set("v", Value::real(2.5))),
              "2");
    try {
        rows("SELECT ID FROM DUDEV.ENGINE_PROBE WHERE NVL(NOME, 'x') = :n",
             Binds().set("n", Value::integer(1)));
        ADD_FAILURE() << "a text that is no number met a number";
    } catch (const server::DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 9), "ORA-01722") << e.what();
    }
}

// A filter's statement reads a list through an inline view and compares its columns with binds:
// the view's select list tells a column holds numbers, so a bound text that is no number fails
// as it would against the column itself, instead of matching nothing.
TEST_P(StatementTable, InlineViewColumnsKeepTheirTypes) {
    insertRows();
    const char* filtered =
        "SELECT * FROM ( SELECT TO_NUMBER(ID) CODIGO, NOME FROM DUDEV.ENGINE_PROBE\n) X\n where ( \"CODIGO\" "
        "= "
        ":FILTRO_1 )";
    EXPECT_EQ(rows(filtered, Binds().set("FILTRO_1", Value::text("2"))), "2|beta");
    EXPECT_EQ(rows(filtered, Binds().set("FILTRO_1", Value::integer(2))), "2|beta");
    try {
        rows(filtered, Binds().set("FILTRO_1", Value::text("abc")));
        ADD_FAILURE() << "a text that is no number met a number column";
    } catch (const server::DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 9), "ORA-01722") << e.what();
    }
    // Through a * of a view over the view, and qualified.
    EXPECT_EQ(rows("SELECT Y.NOME FROM (SELECT * FROM (SELECT TO_NUMBER(ID) CODIGO, NOME FROM "
                   "DUDEV.ENGINE_PROBE)) Y WHERE Y.CODIGO BETWEEN :a AND :b",
                   Binds().set("a", Value::text("1")).set("b", Value::text("1.5"))),
              "Alfa");
}

TEST_P(StatementTable, AFailedStatementInATransactionTakesOnlyItselfBack) {
    const char* sql =
        "INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME, DATA, VALOR) VALUES (:id, :nome, :data, :valor)";
    session->begin();
    insert(*session, sql, Value::integer(10), Value::text("a"), Value(), Value());
    EXPECT_THROW(insert(*session, sql, Value::integer(10), Value::text("b"), Value(), Value()),
                 server::DatabaseError);
    EXPECT_THROW(rows("SELECT 1 / 0 FROM DUAL"), server::DatabaseError);
    insert(*session, sql, Value::integer(11), Value::text("c"), Value(), Value());
    EXPECT_TRUE(session->inTransaction());
    session->commit();
    auto other = open();
    EXPECT_EQ(rows(*other, "SELECT ID, NOME FROM DUDEV.ENGINE_PROBE ORDER BY ID"), "10|a;11|c");

    session->begin();
    insert(*session, sql, Value::integer(12), Value::text("d"), Value(), Value());
    session->rollback();
    EXPECT_EQ(rows(*other, "SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE ID = 12"), "0");
    // A block does all its work or none of it.
    EXPECT_THROW(session->execute("BEGIN INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (13); "
                                  "INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (10); END;"),
                 server::DatabaseError);
    EXPECT_EQ(rows(*other, "SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE ID = 13"), "0");
    session->execute("BEGIN INSERT INTO DUDEV.ENGINE_PROBE (ID) VALUES (13); NULL; END;");
    EXPECT_EQ(rows(*other, "SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE WHERE ID = 13"), "1");
    EXPECT_EQ(session->execute("UPDATE DUDEV.ENGINE_PROBE SET VALOR = 1 WHERE ID >= 11"), 2);
}

TEST_P(StatementTable, CursorsReadOnWhileTheSessionWrites) {
    const char* sql =
        "INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME, DATA, VALOR) VALUES (:id, :nome, :data, :valor)";
    session->begin();
    for (int i = 1; i <= 1000; ++i)
        insert(*session, sql, Value::integer(i), Value::text("n" + std::to_string(i)), Value(),
               Value::integer(i));
    session->commit();

    auto list = session->prepare("SELECT ID FROM DUDEV.ENGINE_PROBE ORDER BY ID");
    list->execute();
    auto second = session->prepare("SELECT ID FROM DUDEV.ENGINE_PROBE WHERE ID > 990 ORDER BY ID");
    second->execute();
    std::int64_t read = 0;
    std::int64_t sum = 0;
    for (; read < 10 && list->next(); ++read) sum += list->column(0).asInteger();
    ASSERT_TRUE(second->next());
    EXPECT_EQ(second->column(0), Value::integer(991));
    // A write that commits on its own while both cursors are open.
    EXPECT_EQ(session->execute("UPDATE DUDEV.ENGINE_PROBE SET NOME = 'x' WHERE ID = 5"), 1);
    auto other = open();
    EXPECT_EQ(rows(*other, "SELECT NOME FROM DUDEV.ENGINE_PROBE WHERE ID = 5"), "x");
    // A transaction begun, written in and ended, committed and rolled back, with both still open.
    for (int i = 0; i < 100 && list->next(); ++i, ++read) sum += list->column(0).asInteger();
    session->begin();
    session->execute("DELETE FROM DUDEV.ENGINE_PROBE WHERE ID = 6");
    auto inside = session->prepare("SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE");
    inside->execute();
    session->commit();
    ASSERT_TRUE(inside->next());
    EXPECT_EQ(inside->column(0), Value::integer(999));
    session->begin();
    session->execute("DELETE FROM DUDEV.ENGINE_PROBE WHERE ID = 7");
    session->rollback();
    EXPECT_EQ(rows(*other, "SELECT COUNT(*) FROM DUDEV.ENGINE_PROBE"), "999");
    while (list->next()) {
        ++read;
        sum += list->column(0).asInteger();
    }
    EXPECT_EQ(read, 1000);
    EXPECT_EQ(sum, 500500);
    int rest = 0;
    while (second->next()) ++rest;
    EXPECT_EQ(rest, 9);
    // A cursor closed half-way and run again starts over.
    list->execute();
    ASSERT_TRUE(list->next());
    EXPECT_EQ(list->column(0), Value::integer(1));
    list->close();
    EXPECT_FALSE(session->inTransaction());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, StatementTable, ::testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         enginetest::engineName);

}  // namespace
