// Oracle's rules on dates, numbers and names that SQLite does not share, run through a session on
// three requisitions whose answers are worked out by hand:
//
//   number  DATA                 PREVISAO_ENTREGA     QUANTIDADE  CODIGO_EMPENHO  DATA_BAIXA
//   1       2020-03-01 09:30:00  2020-03-24 00:00:00  10          3101            -
//   2       2020-03-02 00:00:00  2020-03-10 00:00:00  5           3102            2020-03-20 15:00:00
//   3       2020-03-03 00:00:00  -                    7           -               2020-03-05 10:00:00

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/Session.h"

namespace {

using server::Binds;
using server::Value;

// Unlike a suite-wide setup, SetUp builds a new database file for each test, so a test may update
// or insert rows without disturbing the answers of another.
class OracleRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string file = dir_.file("rules.db");
        server::CreateOptions options;
        options.empty = true;
        server::createDatabase(file, options);
        session_ = server::Session::open(file);
        const std::string insert =
            "insert into dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, data, "
            "previsao_entrega, quantidade, codigo_empenho, data_baixa) values (2020, :n, :d, :p, :q, :e, :b)";
        // A null pointer becomes a default Value, which is stored as NULL; the rows below use it
        // for the dates shown as "-" in the table above.
        const auto date = [](const char* text) { return text ? Value::date(text) : Value(); };
        struct Row {
            int number;
            const char* data;
            const char* forecast;
            int quantity;
            // An optional rather than 0 for a missing number, since NULL and 0 behave differently
            // in comparisons and in nvl.
            std::optional<int> commitment;
            const char* writtenOff;
        };
        const Row rows[] = {
            {1, "2020-03-01 09:30:00", "2020-03-24 00:00:00", 10, 3101, nullptr},
            {2, "2020-03-02 00:00:00", "2020-03-10 00:00:00", 5, 3102, "2020-03-20 15:00:00"},
            {3, "2020-03-03 00:00:00", nullptr, 7, std::nullopt, "2020-03-05 10:00:00"},
        };
        for (const Row& r : rows) {
            Binds b;
            b.set("n", Value::integer(r.number))
                .set("d", date(r.data))
                .set("p", date(r.forecast))
                .set("q", Value::integer(r.quantity))
                .set("e", r.commitment ? Value::integer(*r.commitment) : Value())
                .set("b", date(r.writtenOff));
            session_->execute(insert, b);
        }
    }

    // The rows of a query, each as its values' texts joined by '|', NULL as "~".
    std::vector<std::string> rows(const std::string& sql, const Binds& binds = {}) {
        // The order matters: the parameters are bound before execute, and next is called before
        // the columns of each row are read.
        auto stmt = session_->prepare(sql);
        stmt->bindAll(binds);
        stmt->execute();
        std::vector<std::string> out;
        while (stmt->next()) {
            std::string row;
            for (int i = 0; i < stmt->columnCount(); ++i) {
                const Value v = stmt->column(i);
                // The right operand is a std::string, which is what makes the + a concatenation;
                // the separator is left out before the first column.
                row += (i ? "|" : "") + (v.isNull() ? std::string("~") : v.asText());
            }
            out.push_back(row);
        }
        return out;
    }
    // A result of no rows or several becomes a text such as "(3 rows)", so a comparison fails with
    // the count in its message instead of reading a missing row.
    std::string one(const std::string& sql, const Binds& binds = {}) {
        const auto all = rows(sql, binds);
        return all.size() == 1 ? all.front() : "(" + std::to_string(all.size()) + " rows)";
    }

    // The message of the failure, or "(no error)".
    std::string failure(const std::string& sql, const Binds& binds = {}) {
        // An error can surface while preparing, binding, executing or fetching, so all four steps
        // are inside the try and a query is read to its end. An update or insert has no rows to
        // fetch, hence the isQuery test. Exceptions of other types are not caught and fail the
        // test.
        try {
            auto stmt = session_->prepare(sql);
            stmt->bindAll(binds);
            stmt->execute();
            while (stmt->isQuery() && stmt->next()) {
            }
        } catch (const server::DatabaseError& e) {
            return e.what();
        }
        return "(no error)";
    }

    // What SQLite plans for the statement as the engine runs it.
    std::string plan(const std::string& sql) {
        // The translated SQL is copied into a string because the prepared statement is a temporary
        // that is gone after this line. Just the first step is looked at, which suits single
        // statements but not blocks.
        const std::string step = session_->prepare(sql)->translation().steps.at(0);
        sqlite3_stmt* stmt = nullptr;
        // The translated text is prepared on the session's own connection, where the schema and
        // the registered functions are known. EXPLAIN QUERY PLAN describes the statement without
        // running it, so the parameters may stay unbound and an update changes nothing.
        EXPECT_EQ(
            sqlite3_prepare_v2(session_->raw(), ("EXPLAIN QUERY PLAN " + step).c_str(), -1, &stmt, nullptr),
            SQLITE_OK)
            << step;
        std::string out;
        // Column 3 of the plan output holds the readable detail. The null test is needed because a
        // failed EXPECT above does not stop the function.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
        sqlite3_finalize(stmt);
        return out;
    }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the database is closed before its directory is removed.
    TempDir dir_;
    std::unique_ptr<server::Session> session_;
};

// Builds a set with a single parameter, enough for most queries here; those with two fill a Binds
// themselves.
Binds bind(const char* name, Value v) {
    Binds b;
    b.set(name, std::move(v));
    return b;
}

TEST_F(OracleRulesTest, ADatePlusOrMinusDaysIsADateAndTheDifferenceOfDatesIsDays) {
    const char* from = " from dudev_mat.solicitacao_compra where numero_solicitacao = 1";
    EXPECT_EQ(one(std::string("select previsao_entrega - trunc(data)") + from), "23");
    // Without trunc the 09:30 counts: 9.5 / 24 is about 0.3958 of a day, and 23 less that is
    // 22.604166666666668.
    EXPECT_EQ(one(std::string("select previsao_entrega - data") + from), "22.604166666666668");
    EXPECT_EQ(one(std::string("select data + 0.5, data - 1, 2 + trunc(data)") + from),
              "2020-03-01 21:30:00|2020-02-29 09:30:00|2020-03-03 00:00:00");
    // Both functions keep the 09:30, so the differences are whole: March 1st to April 1st is 31
    // days, and March 1st to the 31st is 30.
    EXPECT_EQ(one(std::string("select add_months(data, 1) - data, last_day(data) - data") + from), "31|30");
    // From midnight on the 2nd to 15:00 on the 20th is 18 days and 15 / 24, that is 18.625.
    EXPECT_EQ(one("select data_baixa - data from dudev_mat.solicitacao_compra where numero_solicitacao = 2"),
              "18.625");
    // A parameter bound as a date computes as one, and so does a number bound for the days.
    EXPECT_EQ(one("select :d + 15 from dual", bind("d", Value::date("2020-03-01"))), "2020-03-16 00:00:00");
    // 2020 is a leap year, so February 1st to March 1st is 29 days.
    EXPECT_EQ(one("select trunc(data) - :d" + std::string(from), bind("d", Value::date("2020-02-01"))), "29");
    EXPECT_EQ(one("select data - :n" + std::string(from), bind("n", Value::real(0.25))),
              "2020-03-01 03:30:00");
    // A date the text cannot type (a column of a subquery) is known by its value.
    EXPECT_EQ(one("select x.d + 1, x.q - 1 from (select data d, quantidade q" + std::string(from) + ") x"),
              "2020-03-02 09:30:00|9");
    EXPECT_EQ(one("select date '2020-12-31' + 1 from dual"), "2021-01-01 00:00:00");
    const std::string yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate).toStdString();
    EXPECT_EQ(one("select trunc(sysdate) - 1 from dual"), yesterday + " 00:00:00");
}

TEST_F(OracleRulesTest, AWrittenOffQuantityIsLeftOutOnlyAfterTheBaseDate) {
    // 1 is not written off (10), 2 only after the base date (5), 3 before it (0): Oracle gives 15.
    EXPECT_EQ(one("select sum(decode(sign(trunc(s.data_baixa) - :p_data_base), 1, s.quantidade, -1, 0, "
                  "0, 0, s.quantidade)) from dudev_mat.solicitacao_compra s",
                  bind("p_data_base", Value::date("2020-03-10"))),
              "15");
    // Here -1 has no pair of its own and falls to the default: row 1 has a NULL sign and gives 10,
    // row 2 gives 0, row 3 gives 7, together 17.
    EXPECT_EQ(one("select sum(decode(sign(trunc(s.data_baixa) - :p_data_base), 1, 0, s.quantidade)) "
                  "from dudev_mat.solicitacao_compra s",
                  bind("p_data_base", Value::date("2020-03-10"))),
              "17");
}

TEST_F(OracleRulesTest, DateArithmeticOracleRefusesFailsWithItsError) {
    EXPECT_EQ(failure("select data + data from dudev_mat.solicitacao_compra"),
              "ORA-00975: date + date not allowed");
    // rfind with position 0 can match only at the start of the message, so this tests the error
    // code and leaves the rest of the wording free.
    EXPECT_EQ(failure("select 1 - data from dudev_mat.solicitacao_compra").rfind("ORA-00932", 0), 0u);
    EXPECT_EQ(failure("select data * 2 from dudev_mat.solicitacao_compra").rfind("ORA-00932", 0), 0u);
    // A bound text that is neither a date nor a number is not computed on.
    EXPECT_EQ(failure("select data - :t from dudev_mat.solicitacao_compra", bind("t", Value::text("abc"))),
              "ORA-01722: invalid number");
    EXPECT_EQ(failure("select :d + :e from dual",
                      [] {
                          Binds b;
                          b.set("d", Value::date("2020-01-01")).set("e", Value::date("2020-01-02"));
                          return b;
                      }()),
              "ORA-00975: date + date not allowed");
}

TEST_F(OracleRulesTest, TextMeetingANumberIsConvertedOrFailsAndChangesNothing) {
    const std::string writeOff =
        "update dudev_mat.solicitacao_compra set data_baixa = sysdate "
        "where numero_solicitacao in (:a, :b)";
    Binds bad;
    bad.set("a", Value::text("1")).set("b", Value::text("abc"));
    EXPECT_EQ(failure(writeOff, bad), "ORA-01722: invalid number");
    // Row 1 is the only one with no write-off date. Had the failed update reached it through the
    // valid "1" before meeting "abc", the count would be 0.
    EXPECT_EQ(one("select count(*) from dudev_mat.solicitacao_compra where data_baixa is null"), "1");
    Binds good;
    good.set("a", Value::text("1")).set("b", Value::text(" 2 "));
    // Two rows match, 1 and 2, because " 2 " converts despite its blanks; row 2 counts although it
    // already had a date.
    EXPECT_EQ(session_->execute(writeOff, good), 2);

    EXPECT_EQ(failure("select 1 from dudev_mat.solicitacao_compra where \"CODIGO_MATERIAL\" = 'abc'"),
              "ORA-01722: invalid number");
    EXPECT_EQ(failure("select quantidade + 'abc' from dudev_mat.solicitacao_compra"),
              "ORA-01722: invalid number");
    EXPECT_EQ(failure("select quantidade from dudev_mat.solicitacao_compra where quantidade * :f > 0",
                      bind("f", Value::text("x"))),
              "ORA-01722: invalid number");

    // A text given to a number column is stored as the number, never as text.
    const std::string insert =
        "insert into dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, "
        "quantidade) values ('2020', :n, :q)";
    Binds typed;
    // The first attempt has to fail without leaving a row behind, since one() below accepts
    // exactly one row with number 4. The second attempt replaces q and keeps n: 2.5 * 2 is 5, and
    // '2020' stored as a number plus 1 is 2021.
    typed.set("n", Value::text("4")).set("q", Value::text("abc"));
    EXPECT_EQ(failure(insert, typed), "ORA-01722: invalid number");
    typed.set("q", Value::text(" 2.5"));
    EXPECT_EQ(session_->execute(insert, typed), 1);
    EXPECT_EQ(one("select quantidade * 2, ano_solicitacao + 1 from dudev_mat.solicitacao_compra "
                  "where numero_solicitacao = 4"),
              "5|2021");

    // Inside expressions the conversion happens as well.
    const char* matches[] = {
        "nvl(codigo_empenho, 0) = '3101'", "codigo_empenho + 0 = '3101'",
        "to_char(codigo_empenho) = 3101",  "'3101' = codigo_empenho",
        "codigo_empenho in ('3101')",      "codigo_empenho between '3100' and 3101",
        "quantidade * '2' = 20",           "codigo_empenho = :t",
    };
    // Each condition must pick row 1 alone, the one with 3101 and quantity 10. Row 2 has 3102,
    // just past the upper bound of the between, and row 3 has NULL, which nvl turns into 0. The
    // parameter t is passed each time although a single condition names it, so bindAll has to
    // accept names the statement does not use.
    for (const char* condition : matches)
        EXPECT_EQ(rows(std::string("select numero_solicitacao from dudev_mat.solicitacao_compra where ") +
                           condition,
                       bind("t", Value::text("3101"))),
                  std::vector<std::string>{"1"})
            << condition;
}

// SQLite can search an index only if the indexed column stands bare in the comparison, so the
// conversion to a number must be applied to the parameter, not to the column. Wrapping the column
// in a function would still give the right rows but through a full scan. The expected fragments
// are SQLite's own plan wording, including the index names.
TEST_F(OracleRulesTest, AColumnComparedWithAParameterKeepsItsIndex) {
    EXPECT_NE(plan("select 1 from dudev_mat.solicitacao_compra where numero_solicitacao = :n")
                  .find("INDEX IX_SOLICITACAO_COMPRA_NUMERO (NUMERO_SOLICITACAO=?)"),
              std::string::npos);
    EXPECT_NE(plan("update dudev_mat.solicitacao_compra set data_baixa = sysdate "
                   "where numero_solicitacao in (:a, :b)")
                  .find("INDEX IX_SOLICITACAO_COMPRA_NUMERO (NUMERO_SOLICITACAO=?)"),
              std::string::npos);
    EXPECT_NE(plan("select 1 from dudev_mat.solicitacao_compra s where s.codigo_empresa = :e")
                  .find("INDEX IX_SOLICITACAO_COMPRA_EMPRESA (CODIGO_EMPRESA=?)"),
              std::string::npos);
    // A text literal against the integer primary key must still become a direct rowid lookup.
    EXPECT_NE(plan("select 1 from dudev_mat.solicitacao_compra s where s.id_solicitacao_compra = '7'")
                  .find("USING INTEGER PRIMARY KEY (rowid=?)"),
              std::string::npos);
}

TEST_F(OracleRulesTest, ADivisionByZeroFailsEvenInsideABlock) {
    EXPECT_EQ(failure("select 1/0 from dual"), "ORA-01476: divisor is equal to zero");
    // Row 1 has quantity 10, so its divisor is 0. SQLite by itself would return NULL for that row
    // instead of failing.
    EXPECT_EQ(failure("select quantidade / (quantidade - 10) from dudev_mat.solicitacao_compra"),
              "ORA-01476: divisor is equal to zero");
    EXPECT_EQ(failure("select 1 / :z from dual", bind("z", Value::integer(0))),
              "ORA-01476: divisor is equal to zero");
    // A NULL divisor is no error and gives NULL. 7 / 2 is 3.5, where SQLite's integer division
    // would give 3, and the text '4' is converted before 10 is divided by it.
    EXPECT_EQ(one("select 1 / :z, 7 / 2, quantidade / '4' from dudev_mat.solicitacao_compra "
                  "where numero_solicitacao = 1",
                  bind("z", Value())),
              "~|3.5|2.5");
    EXPECT_EQ(
        failure("begin update dudev_mat.solicitacao_compra set quantidade = 1 where numero_solicitacao = 1; "
                "update dudev_mat.solicitacao_compra set quantidade = quantidade / 0; end;"),
        "ORA-01476: divisor is equal to zero");
    // The first update in the block had already set this quantity to 1; reading 10 again shows
    // that the failure of the second one undid the whole block.
    EXPECT_EQ(one("select quantidade from dudev_mat.solicitacao_compra where numero_solicitacao = 1"), "10");
}

TEST_F(OracleRulesTest, AnUnaliasedExpressionIsNamedAsOracleNamesIt) {
    // The statement is prepared but not executed, so 1/0 raises no error and the names must be
    // available beforehand. A name is the expression's text in upper case without its blanks,
    // while a plain column or an alias gives its own name.
    auto stmt = session_->prepare(
        "select 1/0, nvl( codigo_empenho , 0 ), count(*), data - 1, numero_solicitacao, "
        "quantidade q, 'a' || 'b', sysdate from dudev_mat.solicitacao_compra");
    std::vector<std::string> names;
    for (int i = 0; i < stmt->columnCount(); ++i) names.push_back(stmt->columnName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"1/0", "NVL(CODIGO_EMPENHO,0)", "COUNT(*)", "DATA-1",
                                               "NUMERO_SOLICITACAO", "Q", "'A'||'B'", "SYSDATE"}));
}

}  // namespace
