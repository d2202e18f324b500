/*
 * Checks the Oracle-style SQL functions that the server registers on SQLite connections, by
 * evaluating small expressions and comparing their rendered results. Most tests hand a table of
 * expressions and expected texts to checkCases, which sends each one through evaluate and compares
 * the two strings. The rendering carries the SQLite type, so an integer 2 and a real 2 count as
 * different answers. One database, one session and one in-memory connection are shared by the
 * whole suite, so sequence state carries over from one test to the next, and the connection has to
 * be closed before the session it was registered with.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <string>
#include <vector>

#include "TempDir.h"
#include "server/OracleFunctions.h"
#include "server/Schema.h"
#include "server/Session.h"

namespace {

// Runs "SELECT <expr>" on the connection and renders the single value: integers and reals as
// SQLite returns them (so a test sees whether a whole number stayed an integer), texts quoted,
// NULL as NULL, a failure as "error: <message>".
std::string evaluate(sqlite3* db, const std::string& expr) {
    // Nothing but SELECT is put in front, so an expression may bring its own FROM clause; the test
    // on sequence folding relies on that.
    const std::string sql = "SELECT " + expr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The message is copied into a string before the finalize, because SQLite owns the errmsg
        // buffer and a later call on the connection may overwrite it. Finalizing a null statement
        // is a harmless no-op, so this path needs no check.
        std::string message = "error: " + std::string(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return message;
    }
    std::string out;
    // Functions that reject their arguments while running report it here rather than at prepare. A
    // query that yields no row also takes this branch, so an expression has to produce at least
    // one row; rows after the first are not read.
    if (sqlite3_step(stmt) != SQLITE_ROW) {
        out = "error: " + std::string(sqlite3_errmsg(db));
    } else {
        switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_NULL:
                out = "NULL";
                break;
            case SQLITE_INTEGER:
                // Read as 64 bits, so large whole numbers such as sequence values or day counts
                // are not cut down to an int.
                out = "int " + std::to_string(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT: {
                char buf[64];
                // Fifteen significant digits hide the last bits of binary noise: MOD(1.1, 0.5) is
                // slightly more than 0.1 as a double, yet prints as "real 0.1". A whole number
                // returned as a real still shows the "real" prefix, so it cannot pass for an
                // integer.
                std::snprintf(buf, sizeof buf, "real %.15g", sqlite3_column_double(stmt, 0));
                out = buf;
                break;
            }
            default:
                // Texts and blobs both land here. The pointer belongs to the statement and dies
                // with it, so the bytes are copied before the finalize below.
                out = "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "'";
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

// The fixture's state is static because gtest builds a new fixture object for each test, while the
// database and the connections are set up once for the suite. A test that advances a sequence
// therefore changes what later tests see.
class FunctionsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        server::CreateOptions options;
        options.empty = true;
        server::createDatabase(dir->file("f.db"), options);
        // The unique_ptr gives up ownership because the static member is a raw pointer;
        // TearDownTestSuite deletes it.
        session = server::Session::open(dir->file("f.db")).release();
        // A bare connection with only the functions, to show they need nothing of the schema.
        sqlite3_open(":memory:", &bare);
        // The functions on the in-memory connection still work through this session: ORA_NEXTVAL
        // on bare advances a sequence although bare has no tables of its own. The session must
        // therefore outlive the connection.
        server::registerOracleFunctions(bare, *session);
    }
    static void TearDownTestSuite() {
        // The order is the reverse of the setup: first the connection whose functions were
        // registered with the session, then the session that has the database file open, and last
        // the directory that holds the file.
        sqlite3_close(bare);
        delete session;
        delete dir;
    }
    static TempDir* dir;
    static server::Session* session;
    static sqlite3* bare;
};

// Static members need a definition outside the class; they stay null until SetUpTestSuite fills
// them.
TempDir* FunctionsTest::dir = nullptr;
server::Session* FunctionsTest::session = nullptr;
sqlite3* FunctionsTest::bare = nullptr;

// Both members are plain pointers, so a Case does not own its texts; the tables below use string
// literals, which live as long as the program.
struct Case {
    const char* expr;
    const char* expected;  // exact rendering, or "error: ..." whose text must contain the rest
};

// Cases run in the order listed and on the same connection, which matters when an expression has
// side effects. EXPECT rather than ASSERT is used, so one wrong case does not hide the ones after
// it, and the expression is added to the failure message to tell them apart.
void checkCases(sqlite3* db, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string got = evaluate(db, c.expr);
        const std::string expected = c.expected;
        if (expected.starts_with("error: ")) {
            // The prefix "error: " is 7 characters long, so substr(7) leaves the text to look for.
            // With "error: NVL" any failure whose message contains NVL passes, while a normal
            // result fails even if it contains those letters.
            EXPECT_TRUE(got.starts_with("error: ") && got.find(expected.substr(7)) != std::string::npos)
                << c.expr << " gave " << got << ", expected an error containing " << expected.substr(7);
        } else {
            EXPECT_EQ(got, expected) << c.expr;
        }
    }
}

// DECODE compares its first argument with each search value in turn and returns the result beside
// the first match. Unlike SQL's =, it lets NULL match NULL, so DECODE(NULL, 1, 'one', NULL,
// 'null', 'other') passes over 1 and gives 'null'. An unpaired last argument is the default;
// without one, no match gives NULL. Numbers and numeric texts compare by value, so 5, 5.0 and '5'
// are equal, but 'a' and 'A' are not.
TEST_F(FunctionsTest, NvlAndDecode) {
    checkCases(bare, {
                         {"NVL(NULL, 5)", "int 5"},
                         {"NVL('', 'x')", "'x'"},  // '' is NULL
                         {"NVL(0, 5)", "int 0"},
                         {"NVL(2.5, 1)", "real 2.5"},
                         {"NVL(1)", "error: NVL"},
                         {"DECODE(5, 5.0, 'five', 'other')", "'five'"},
                         {"DECODE(5, '5', 'five', 'other')", "'five'"},
                         {"DECODE('5', 5, 'five', 'other')", "'five'"},
                         {"DECODE(5, 'x', 'five', 'other')", "'other'"},
                         {"DECODE('a', 'A', 1, 'a', 2)", "int 2"},
                         {"DECODE(NULL, 1, 'one', NULL, 'null', 'other')", "'null'"},
                         {"DECODE(NULL, 0, 'zero')", "NULL"},
                         {"DECODE(0, NULL, 'null', 'other')", "'other'"},
                         {"DECODE('', NULL, 'empty is null')", "'empty is null'"},
                         {"DECODE(3, 1, 'a', 2, 'b')", "NULL"},
                         {"DECODE(0, 0, 7, 9)", "int 7"},
                         {"DECODE(1, 2)", "error: DECODE"},
                     });
}

// TRUNC picks its meaning from the value: a text that reads as a date is cut to the unit of the
// format, the day by default, and a text such as '12.9' is treated as a number. Numbers are cut
// toward zero, so -5.7 gives -5, and a negative digit count clears places left of the point, so
// 1234.5 with -2 gives 1200. Results without a fraction come back as integers.
TEST_F(FunctionsTest, TruncOnDatesAndNumbers) {
    checkCases(bare,
               {
                   {"TRUNC('2024-02-29 13:45:10')", "'2024-02-29 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'MONTH')", "'2024-02-01 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'mon')", "'2024-02-01 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'MM')", "'2024-02-01 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'YYYY')", "'2024-01-01 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'YEAR')", "'2024-01-01 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'DD')", "'2024-02-29 00:00:00'"},
                   {"TRUNC('2024-02-29 13:45:10', 'WEEK')", "error: 'WEEK'"},
                   {"TRUNC('2024-02-29 13:45:10', NULL)", "NULL"},
                   {"TRUNC(NULL)", "NULL"},
                   {"TRUNC(5.7)", "int 5"},
                   {"TRUNC(-5.7)", "int -5"},
                   {"TRUNC(1.15, 1)", "real 1.1"},
                   {"TRUNC(1.19, 2)", "real 1.19"},  // decimal digits: 1.19 * 100 in binary would give 1.18
                   {"TRUNC(1234.5, -2)", "int 1200"},
                   {"TRUNC(-1234, -2)", "int -1200"},
                   {"TRUNC(7, -3)", "int 0"},
                   {"TRUNC('12.9')", "int 12"},
                   {"TRUNC('abc')", "error: TRUNC"},
                   {"TRUNC(1, 2, 3)", "error: TRUNC"},
               });
}

TEST_F(FunctionsTest, RoundOnDatesAndNumbers) {
    checkCases(bare, {
                         {"ROUND(9.995, 2)", "int 10"},  // the carry reaches the integer part
                         {"ROUND(-0.4)", "int 0"},
                         {"ROUND(999, -3)", "int 1000"},
                         {"ROUND(49, -2)", "int 0"},
                         {"ROUND(2.675, 2)", "real 2.68"},  // decimal digits, not 2.67499... in binary
                         {"ROUND('2.5')", "int 3"},
                         {"ROUND('abc')", "error: ORA-01722"},
                         {"ROUND(NULL, 2)", "NULL"},
                         // A date stays a date: to the day by default, at noon; a week from Sunday.
                         {"ROUND('2024-03-07 11:59:59')", "'2024-03-07 00:00:00'"},
                         {"ROUND('2024-03-07 12:00:00')", "'2024-03-08 00:00:00'"},
                         {"ROUND('2024-12-31 23:59:59', 'DD')", "'2025-01-01 00:00:00'"},
                         {"ROUND('2024-03-07 10:30:00', 'HH24')", "'2024-03-07 11:00:00'"},
                         {"ROUND('2024-03-06 11:00:00', 'DAY')", "'2024-03-03 00:00:00'"},
                         {"ROUND('2024-03-06 12:00:00', 'DAY')", "'2024-03-10 00:00:00'"},
                         {"TRUNC('2024-03-07 10:30:00', 'WW')", "'2024-03-04 00:00:00'"},
                         {"TRUNC('2024-03-07 10:30:00', 'CC')", "'2001-01-01 00:00:00'"},
                         {"ROUND('2024-03-07', 'SS')", "error: ORA-01821"},
                     });
}

// Reading is lenient about punctuation and missing leading zeros, so '7/3/2024' and '2024.03.07'
// are accepted, but values must be in range and agree with each other. 2024-03-07 is a Thursday,
// so 'Friday' beside it is refused. Day 060 of a leap year is 31 + 29, February 29th, and 12:05 AM
// is five past midnight. '1234.5' fails under '999D9' because the picture has three places before
// the point and the number needs four.
TEST_F(FunctionsTest, DatesReadByAPicture) {
    checkCases(bare, {
                         {"TO_DATE('7/3/2024', 'DD/MM/YYYY')", "'2024-03-07 00:00:00'"},
                         {"TO_DATE('07-MAR-2024', 'DD-MON-YYYY')", "'2024-03-07 00:00:00'"},
                         {"TO_DATE('2024.03.07 12:05 pm', 'YYYY-MM-DD HH:MI AM')", "'2024-03-07 12:05:00'"},
                         {"TO_DATE('2024-03-07 12:05 AM', 'YYYY-MM-DD HH:MI AM')", "'2024-03-07 00:05:00'"},
                         {"TO_DATE('2024-060', 'YYYY-DDD')", "'2024-02-29 00:00:00'"},
                         {"TO_DATE('24:00', 'HH24:MI')", "error: ORA-01850"},
                         {"TO_DATE('2024-13-01', 'YYYY-MM-DD')", "error: ORA-01843"},
                         {"TO_DATE('2024-ab-01', 'YYYY-MM-DD')", "error: ORA-01858"},
                         {"TO_DATE('Friday 2024-03-07', 'Day YYYY-MM-DD')", "error: ORA-01835"},
                         {"TO_DATE(NULL, 'YYYY')", "NULL"},
                         {"TO_NUMBER('1234.5', '999D9')", "error: ORA-01722"},
                         {"TO_NUMBER('12', '9X9')", "error: ORA-01481"},
                     });
}

// Positions count characters, not UTF-8 bytes: the second 'ção' in 'ação ação' starts at character
// 7, though at byte 9. NEXT_DAY looks strictly after the given date and keeps the time, so a
// Thursday asked for 'thu' gives the Thursday a week later. LEAST(2, 'x') fails because its first
// argument is a number and the others must convert to it. Removing every character leaves an empty
// text, which comes back as NULL.
TEST_F(FunctionsTest, TextFunctionsCountCharacters) {
    checkCases(bare, {
                         {"INSTR('ação ação', 'ção', 1, 2)", "int 7"},
                         {"INSTR('ação', 'x', -1)", "int 0"},
                         {"LPAD('é', 3, 'ã')", "'ããé'"},
                         {"RPAD('ação', 2)", "'aç'"},
                         {"REPLACE('aaa', 'a')", "NULL"},
                         {"REPLACE('abc', NULL, 'x')", "'abc'"},
                         {"GREATEST('a', 1)", "'a'"},  // the first one's kind: texts
                         {"LEAST(2, 'x')", "error: ORA-01722"},
                         {"NEXT_DAY('2024-03-07 10:00:00', 'thu')", "'2024-03-14 10:00:00'"},
                         {"NEXT_DAY('2024-03-07', 'quinta')", "error: ORA-01846"},
                         {"MOD(1.1, 0.5)", "real 0.1"},
                     });
}

// A date on the last day of its month stays on the last day: 2023-02-28 plus one month is March
// 31st, not the 28th. Otherwise the day is kept and cut to the length of the target month, so
// January 30th, 2024 becomes February 29th. Negative counts cross years: 13 months before January
// 2024 is December 2022. The time of day survives, and a date without a time gains midnight.
TEST_F(FunctionsTest, AddMonthsKeepsOraclesLastDayRule) {
    checkCases(bare, {
                         {"ADD_MONTHS('2024-01-31 10:20:30', 1)", "'2024-02-29 10:20:30'"},
                         {"ADD_MONTHS('2023-01-31 00:00:00', 1)", "'2023-02-28 00:00:00'"},
                         {"ADD_MONTHS('2023-02-28 08:00:00', 1)", "'2023-03-31 08:00:00'"},
                         {"ADD_MONTHS('2024-02-29 00:00:00', 12)", "'2025-02-28 00:00:00'"},
                         {"ADD_MONTHS('2024-03-15 00:00:00', -1)", "'2024-02-15 00:00:00'"},
                         {"ADD_MONTHS('2024-03-31 00:00:00', -1)", "'2024-02-29 00:00:00'"},
                         {"ADD_MONTHS('2024-01-15 00:00:00', -13)", "'2022-12-15 00:00:00'"},
                         {"ADD_MONTHS('2024-01-30 00:00:00', 1)", "'2024-02-29 00:00:00'"},
                         {"ADD_MONTHS('2024-04-30 00:00:00', 1)", "'2024-05-31 00:00:00'"},
                         {"ADD_MONTHS('2024-01-15', 1)", "'2024-02-15 00:00:00'"},
                         {"ADD_MONTHS(NULL, 1)", "NULL"},
                         {"ADD_MONTHS('2024-01-15 00:00:00', NULL)", "NULL"},
                         {"ADD_MONTHS('2024-02-30 00:00:00', 1)", "error: ADD_MONTHS"},
                         {"ADD_MONTHS('soon', 1)", "error: ADD_MONTHS"},
                         {"LAST_DAY('2024-02-10 17:30:00')", "'2024-02-29 17:30:00'"},
                         {"LAST_DAY('2023-02-10 00:00:00')", "'2023-02-28 00:00:00'"},
                         {"LAST_DAY('2023-12-01 00:00:00')", "'2023-12-31 00:00:00'"},
                         {"LAST_DAY(NULL)", "NULL"},
                         {"LAST_DAY(5)", "error: LAST_DAY"},
                         // The stock panel's previous month, on the 31st of March.
                         {"LAST_DAY(ADD_MONTHS('2024-03-31 09:00:00', -1))", "'2024-02-29 09:00:00'"},
                         {"ADD_MONTHS(TRUNC('2024-03-31 09:00:00', 'MONTH'), -1)", "'2024-02-01 00:00:00'"},
                     });
}

TEST_F(FunctionsTest, ToChar) {
    checkCases(bare, {
                         {"TO_CHAR(5, '09')", "' 05'"},
                         {"TO_CHAR(-5, '09')", "'-05'"},
                         {"TO_CHAR(12, '09')", "' 12'"},
                         {"TO_CHAR(123, '09')", "'###'"},
                         {"TO_CHAR(5, '999')", "'   5'"},
                         {"TO_CHAR(-5, '999')", "'  -5'"},
                         {"TO_CHAR(0, '999')", "'   0'"},
                         {"TO_CHAR(1234.567, '9G999D99')", "' 1,234.57'"},
                         {"TO_CHAR(34.5, '9G999D99')", "'    34.50'"},
                         {"TO_CHAR(0.5, '990.00')", "'   0.50'"},
                         {"TO_CHAR(2.675, '0.00')", "' 2.68'"},  // decimal rounding, half up
                         {"TO_CHAR(9.996, '9.99')", "'#####'"},
                         {"TO_CHAR(1.5, 'FM999.99')", "'1.5'"},
                         {"TO_CHAR(7, 'FM00')", "'07'"},
                         {"TO_CHAR('5', '09')", "' 05'"},
                         {"TO_CHAR(5, 'X9')", "error: TO_CHAR"},
                         {"TO_CHAR(NULL, '09')", "NULL"},
                         {"TO_CHAR('2024-03-07 09:05:04', 'DD/MM/YYYY')", "'07/03/2024'"},
                         {"TO_CHAR('2024-03-07 09:05:04', 'YYYY-MM-DD')", "'2024-03-07'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'HH24:MI:SS')", "'21:05:04'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'dd/mm/yyyy hh24:mi')", "'07/03/2024 21:05'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'YYYY')", "'2024'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'MM')", "'03'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'DD')", "'07'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'SS')", "'04'"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'DAY')", "'THURSDAY '"},
                         {"TO_CHAR('2024-03-07 21:05:04', 'DD/XX')", "error: date format not recognized: XX"},
                         {"TO_CHAR('hello', '09')", "error: TO_CHAR"},
                         {"TO_CHAR(0.5)", "'.5'"},
                         {"TO_CHAR(-0.5)", "'-.5'"},
                         {"TO_CHAR(2.0)", "'2'"},
                         {"TO_CHAR(15)", "'15'"},
                         {"TO_CHAR(1e20)", "'100000000000000000000'"},
                         {"TO_CHAR('2024-03-07 21:05:04')", "'2024-03-07 21:05:04'"},
                     });
}

// SUBSTR treats start 0 as 1 and counts a negative start from the end, so -3 in 'abcdef' begins at
// 'd'. A start outside the text or a length below 1 gives NULL rather than an empty text, and
// fractions are cut, so 2.9 and 1.9 act as 2 and 1. The second argument of LTRIM and RTRIM is a
// set of characters, not a prefix or suffix. Numbers are first written without a leading zero,
// which makes LENGTH(-0.5) the length of '-.5', 3.
TEST_F(FunctionsTest, TextFunctionsCountCharactersAndFoldUnicode) {
    checkCases(bare, {
                         {"UPPER('ção')", "'ÇÃO'"},
                         {"LOWER('ÁGUA É')", "'água é'"},
                         {"UPPER('abc')", "'ABC'"},
                         {"UPPER(NULL)", "NULL"},
                         {"UPPER(0.5)", "'.5'"},
                         {"TRIM('  a b  ')", "'a b'"},
                         {"TRIM('   ')", "NULL"},
                         {"TRIM(NULL)", "NULL"},
                         {"LTRIM('  ab  ')", "'ab  '"},
                         {"RTRIM('  ab  ')", "'  ab'"},
                         {"LTRIM('xxyab', 'xy')", "'ab'"},
                         {"RTRIM('ação!!', '!')", "'ação'"},
                         {"SUBSTR('ação', 2, 2)", "'çã'"},
                         {"SUBSTR('abcdef', 0, 2)", "'ab'"},
                         {"SUBSTR('abcdef', 1, 2)", "'ab'"},
                         {"SUBSTR('abcdef', -2)", "'ef'"},
                         {"SUBSTR('abcdef', -3, 2)", "'de'"},
                         {"SUBSTR('abcdef', -7)", "NULL"},
                         {"SUBSTR('abcdef', 7)", "NULL"},
                         {"SUBSTR('abcdef', 3, 0)", "NULL"},
                         {"SUBSTR('abcdef', 3, -1)", "NULL"},
                         {"SUBSTR('abcdef', 5, 10)", "'ef'"},
                         {"SUBSTR('abcdef', 2.9, 1.9)", "'b'"},
                         {"SUBSTR(12345, 2, 2)", "'23'"},
                         {"SUBSTR(NULL, 1)", "NULL"},
                         {"SUBSTR('abc', NULL)", "NULL"},
                         {"SUBSTR('abc', 'x')", "error: SUBSTR"},
                         {"SUBSTR('abc')", "error: SUBSTR"},
                         {"LENGTH('ação')", "int 4"},
                         {"LENGTH(NULL)", "NULL"},
                         {"LENGTH('')", "NULL"},
                         {"LENGTH(-0.5)", "int 3"},
                     });
}

// A NULL or empty part adds nothing, unlike SQLite's ||, where one NULL makes the whole result
// NULL. If no part contributes any text, the result is NULL.
TEST_F(FunctionsTest, ConcatSkipsNullsAndWritesOracleNumbers) {
    checkCases(bare,
               {
                   {"ORA_CONCAT('a', NULL, 'b')", "'ab'"},
                   {"ORA_CONCAT(NULL, NULL)", "NULL"},
                   {"ORA_CONCAT('', '')", "NULL"},
                   {"ORA_CONCAT('(', 5, ') ', 2.5, ' ', 0.5, ' ', -0.5, ' ', 2.0)", "'(5) 2.5 .5 -.5 2'"},
                   {"ORA_CONCAT('x')", "'x'"},
               });
}

// The ORA_CURRVAL case must run before this session draws from that sequence, since it expects the
// error for a sequence that has no current value yet. Drawing from the same sequence in an earlier
// test of the suite would break it.
TEST_F(FunctionsTest, SessionFunctions) {
    checkCases(bare, {
                         {"ORA_USER()", "'DUDEV'"},
                         {"ORA_USER(1)", "error: USER"},
                         {"ORA_NEXTVAL('NO_SUCH.SEQUENCE')", "error: ORA-02289"},
                         {"ORA_CURRVAL('DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS')", "error: ORA-08002"},
                         {"ORA_NEXTVAL(5)", "error: NEXTVAL"},
                     });
    // The name is given once in lower case and once in upper case; consecutive values show that
    // both spellings reach the same sequence.
    const std::string first = evaluate(bare, "ORA_NEXTVAL('dudev_mat.sq_solicitacao_compra_anexos')");
    const std::string second = evaluate(bare, "ORA_NEXTVAL('DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS')");
    // An ASSERT, because std::stoll below would throw on an error text.
    ASSERT_TRUE(first.starts_with("int ")) << first;
    // Only the step is checked, not the starting value: substr(4) drops "int ", so a first value
    // of "int 41" would require "int 42".
    EXPECT_EQ(second, "int " + std::to_string(std::stoll(first.substr(4)) + 1));
    EXPECT_EQ(evaluate(bare, "ORA_CURRVAL('DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS')"), second);

    // SYSDATE is the local clock in the stored form.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The clock is read on both sides of the call, each reading widened by a second, because the
    // stored form has no fraction: a call at 10:00:00.900 returns 10:00:00, which is earlier than
    // an exact reading taken just before it.
    const std::string now = evaluate(bare, "ORA_SYSDATE()");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // 19 characters of date and time plus the two quotes added by evaluate. The length has to hold
    // before substr(1, 19) can strip the quotes.
    ASSERT_EQ(now.size(), 21u) << now;
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(now.substr(1, 19)),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(parsed.isValid()) << now;
    EXPECT_GE(parsed.secsTo(after), 0);
    EXPECT_GE(before.secsTo(parsed), -1);
}

// A number added to a date counts days, with fractions resolved to seconds: a third of a day is
// 28800 seconds, 08:00, and 1.0 / 86400 is one second. The difference of two dates is an integer
// when it is whole and a real otherwise. Results outside the years 1 to 9999 are errors, and a sum
// of integers too large for 64 bits turns into a real instead of wrapping around.
TEST_F(FunctionsTest, DateArithmeticCountsDaysAndPartsOfADay) {
    checkCases(bare, {
                         {"ORA_ADD('2020-01-31 00:00:00', 1)", "'2020-02-01 00:00:00'"},
                         {"ORA_ADD(15, '2020-03-01 00:00:00')", "'2020-03-16 00:00:00'"},
                         {"ORA_ADD('2020-02-28 12:00:00', 0.5)", "'2020-02-29 00:00:00'"},
                         {"ORA_ADD('2020-03-01', 1.0 / 3)", "'2020-03-01 08:00:00'"},
                         {"ORA_SUBTRACT('2021-01-01 00:00:00', 1.0 / 86400)", "'2020-12-31 23:59:59'"},
                         {"ORA_SUBTRACT('2020-03-01 00:00:00', -366)", "'2021-03-02 00:00:00'"},
                         {"ORA_SUBTRACT('2020-03-24 00:00:00', '2020-03-01 00:00:00')", "int 23"},
                         {"ORA_SUBTRACT('2020-03-01 00:00:00', '2020-02-28 12:00:00')", "real 1.5"},
                         {"ORA_SUBTRACT('2020-02-28 12:00:00', '2020-03-01 00:00:00')", "real -1.5"},
                         {"ORA_SUBTRACT('0001-01-01 00:00:00', '9999-12-31 00:00:00')", "int -3652058"},
                         // Numbers, and texts that read as numbers, add as numbers.
                         {"ORA_ADD(2, 3)", "int 5"},
                         {"ORA_ADD(' 2 ', 0.5)", "real 2.5"},
                         {"ORA_SUBTRACT(9223372036854775807, -1)", "real 9.22337203685478e+18"},
                         {"ORA_ADD(NULL, '2020-01-01 00:00:00')", "NULL"},
                         {"ORA_SUBTRACT('2020-01-01 00:00:00', '')", "NULL"},
                         {"ORA_ADD('abc', 1)", "error: ORA-01722: invalid number"},
                         {"ORA_ADD('2020-02-30 00:00:00', 1)", "error: ORA-01722: invalid number"},
                         {"ORA_ADD('2020-01-01 00:00:00', '2020-01-02 00:00:00')",
                          "error: ORA-00975: date + date not allowed"},
                         {"ORA_SUBTRACT(1, '2020-01-01 00:00:00')", "error: ORA-00932"},
                         {"ORA_ADD('9999-12-31 00:00:00', 1)", "error: ORA-01841"},
                         {"ORA_SUBTRACT('0001-01-01 00:00:00', 1e300)", "error: ORA-01841"},
                     });
}

// ORA_NUMBER allows blanks around a number and exponents, but no comma as the decimal mark.
// ORA_DIVISOR converts in the same way and then returns the divisor unless it is zero, so it can
// wrap the right side of a division; NULL passes through and makes the quotient NULL.
TEST_F(FunctionsTest, ImplicitNumberConversionAndDivisor) {
    checkCases(bare, {
                         {"ORA_NUMBER(' 3101 ')", "int 3101"},
                         {"ORA_NUMBER('-2.50')", "real -2.5"},
                         {"ORA_NUMBER('1e3')", "int 1000"},
                         {"ORA_NUMBER(7.25)", "real 7.25"},
                         {"ORA_NUMBER('')", "NULL"},
                         {"ORA_NUMBER('abc')", "error: ORA-01722: invalid number"},
                         {"ORA_NUMBER('3,5')", "error: ORA-01722: invalid number"},
                         {"ORA_NUMBER(x'00')", "error: ORA-01722: invalid number"},
                         {"ORA_DIVISOR('4')", "int 4"},
                         {"ORA_DIVISOR(NULL)", "NULL"},
                         {"ORA_DIVISOR(0)", "error: ORA-01476: divisor is equal to zero"},
                         {"ORA_DIVISOR('0.0')", "error: ORA-01476: divisor is equal to zero"},
                         {"ORA_DIVISOR('x')", "error: ORA-01722: invalid number"},
                     });
}

TEST_F(FunctionsTest, TimeAndSequenceFunctionsAreNotFoldedIntoOneValue) {
    // A deterministic NEXTVAL would be evaluated once for the whole statement.
    const std::string got =
        evaluate(bare,
                 "COUNT(DISTINCT n) FROM (SELECT ORA_NEXTVAL('DUDEV_MAT.SQ_SOLICITACAO_COMPRA') n FROM "
                 "(SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3))");
    // The inner query has three rows, so one call per row draws three distinct values, whereas a
    // single shared call would leave a count of 1.
    EXPECT_EQ(got, "int 3");
}

// The other tests use the bare connection, where the test registers the functions itself; here
// Session::open must have done it. SQLite's own upper folds just ASCII letters, so 'ÇÃO' can come
// only from the replacement.
TEST_F(FunctionsTest, OverridesSqliteBuiltinsOnSessionConnections) {
    // The session's own connection carries the same functions; SQLite's substr would give 'abc'.
    checkCases(session->raw(), {
                                   {"SUBSTR('abc', 0, 2)", "'ab'"},
                                   {"UPPER('ção')", "'ÇÃO'"},
                                   {"ORA_USER()", "'DUDEV'"},
                               });
}

}  // namespace
