#include "server/Session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <cstdlib>
#include <optional>

#include "TempDir.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/Users.h"

using server::Binds;
using server::DatabaseError;
using server::Session;
using server::Value;

namespace {

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("t.db");
        server::CreateOptions options;
        options.empty = true;
        options.rolePassword = "RoleSecret42";
        server::createDatabase(file, options);
        session = Session::open(file);
        session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'Acme')");
        session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (2, 'Beta')");
    }

    std::vector<std::vector<Value>> rows(const std::string& sql, const Binds& binds = {}) {
        auto stmt = session->prepare(sql);
        stmt->bindAll(binds);
        stmt->execute();
        std::vector<std::vector<Value>> out;
        while (stmt->next()) {
            std::vector<Value> row;
            for (int i = 0; i < stmt->columnCount(); ++i) row.push_back(stmt->column(i));
            out.push_back(std::move(row));
        }
        return out;
    }

    std::int64_t count(const std::string& table) {
        return rows("select count(*) from " + table).at(0).at(0).asInteger();
    }

    TempDir dir;
    std::string file;
    std::unique_ptr<Session> session;
};

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST_F(SessionTest, LogonChecksUserAndPasswordWithOneMessage) {
    server::UserSpec user{.name = "maria", .password = std::string("s3nha"), .companies = {1}};
    auto raw = session->raw();
    server::saveUser(raw, user);
    EXPECT_THROW(Session::open(dir.file("missing.db")), DatabaseError);

    server::SessionOptions options;
    options.user = "ghost";
    const std::string unknown = errorOf([&] { Session::open(file, options); });
    options.user = "Maria";
    options.password = "wrong";
    const std::string wrong = errorOf([&] { Session::open(file, options); });
    EXPECT_NE(unknown.find("ORA-01017"), std::string::npos);
    EXPECT_EQ(unknown, wrong);
    EXPECT_EQ(wrong.find("wrong"), std::string::npos);

    options.password = "s3nha";
    auto maria = Session::open(file, options);
    EXPECT_EQ(maria->user(), "MARIA");
    auto stmt = maria->prepare("select user \"USER\" from dual");
    stmt->execute();
    ASSERT_TRUE(stmt->next());
    EXPECT_EQ(stmt->columnName(0), "USER");
    EXPECT_EQ(stmt->column(0).asText(), "MARIA");
}

TEST_F(SessionTest, CommitsAreSyncedToTheLogSoAPowerCutKeepsThem) {
    // Whatever the SQLite build's defaults: the file is in WAL mode and every commit syncs the log.
    auto pragma = [&](const char* sql) {
        sqlite3_stmt* q = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(session->raw(), sql, -1, &q, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(q), SQLITE_ROW);
        const std::string value = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
        return value;
    };
    EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(pragma("PRAGMA synchronous"), "2");  // FULL
}

TEST_F(SessionTest, HandleIsRecognisedOnlyWhileTheSessionLives) {
    EXPECT_EQ(Session::fromHandle(session->handle()), session.get());
    SolicitacaoSessionHandle forged{SOLICITACAO_HANDLE_MAGIC, SOLICITACAO_HANDLE_KIND_EMBEDDED,
                                    session.get()};
    EXPECT_EQ(Session::fromHandle(&forged), nullptr);
    EXPECT_EQ(Session::fromHandle(nullptr), nullptr);
    auto* handle = session->handle();
    session.reset();
    EXPECT_EQ(Session::fromHandle(handle), nullptr);
}

TEST_F(SessionTest, ColumnNamesAreUpperCaseUnlessQuoted) {
    auto stmt = session->prepare(
        "select codigo_empresa, razao_social nome, razao_social \"Descrição\", 1 \"x\" from "
        "dudev_fis.empresa");
    stmt->execute();
    ASSERT_EQ(stmt->columnCount(), 4);
    EXPECT_EQ(stmt->columnName(0), "CODIGO_EMPRESA");
    EXPECT_EQ(stmt->columnName(1), "NOME");
    EXPECT_EQ(stmt->columnName(2), "Descrição");
    EXPECT_EQ(stmt->columnName(3), "x");
}

TEST_F(SessionTest, BindsAreByNameAndEmptyTextIsNull) {
    Binds binds;
    binds.set("empresa", Value::real(2.0)).set("nome", Value::text(""));
    // One name used twice takes one value.
    auto r = rows(
        "select razao_social from dudev_fis.empresa where codigo_empresa = :EMPRESA "
        "and :Empresa = codigo_empresa",
        binds);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].asText(), "Beta");
    session->execute("update dudev_fis.empresa set razao_social = :nome where codigo_empresa = :empresa",
                     binds);
    EXPECT_EQ(
        rows("select count(*) from dudev_fis.empresa where razao_social is null").at(0).at(0).asInteger(), 1);
    EXPECT_EQ(rows("select count(*) from dual where '' is null").at(0).at(0).asInteger(), 1);
    const std::string missing = errorOf([&] { rows("select 1 from dual where 1 = :nothing"); });
    EXPECT_NE(missing.find("ORA-01008"), std::string::npos);
    EXPECT_NE(missing.find("NOTHING"), std::string::npos);
}

TEST_F(SessionTest, OracleSemanticsThatChangeResults) {
    EXPECT_EQ(rows("select 7/2 from dual").at(0).at(0).asReal(), 3.5);
    EXPECT_TRUE(rows("select 1 from dual where 'abc' like 'A%'").empty());
    EXPECT_EQ(rows("select 'a' || null || 'b' from dual").at(0).at(0).asText(), "ab");
    session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (3, null)");
    auto asc = rows("select codigo_empresa from dudev_fis.empresa order by razao_social");
    EXPECT_EQ(asc.back().at(0).asInteger(), 3);
    auto desc = rows("select codigo_empresa from dudev_fis.empresa order by razao_social desc");
    EXPECT_EQ(desc.front().at(0).asInteger(), 3);
    auto date = rows("select sysdate, trunc(sysdate) from dual").at(0);
    EXPECT_EQ(date.at(0).type(), server::ValueType::Date);
    EXPECT_EQ(date.at(1).asDate().text.substr(10), " 00:00:00");
}

TEST_F(SessionTest, AFailedStatementInsideATransactionLeavesNothingBehind) {
    session->begin();
    session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (10, 'Dez')");
    // The second row of this statement collides with company 1: neither of its rows may stay.
    EXPECT_THROW(session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) "
                                  "select codigo_empresa + 10, razao_social from dudev_fis.empresa "
                                  "union all select 1, 'again' from dual"),
                 DatabaseError);
    EXPECT_TRUE(session->inTransaction());
    session->commit();
    EXPECT_EQ(count("dudev_fis.empresa"), 3);

    session->begin();
    session->execute("delete dudev_fis.empresa where codigo_empresa = 10");
    session->rollback();
    EXPECT_EQ(count("dudev_fis.empresa"), 3);
}

TEST_F(SessionTest, CommitAndRollbackWithoutATransactionSucceed) {
    for (const char* sql : {"COMMIT", "ROLLBACK", "commit work", "rollback work;"}) {
        EXPECT_NO_THROW(EXPECT_EQ(session->execute(sql), 0)) << sql;
        EXPECT_FALSE(session->inTransaction()) << sql;
    }
    // Inside a transaction they still end it.
    session->begin();
    session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (5, 'Cinco')");
    session->execute("ROLLBACK");
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(count("dudev_fis.empresa"), 2);
    session->begin();
    session->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (5, 'Cinco')");
    session->execute("COMMIT");
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(count("dudev_fis.empresa"), 3);
}

TEST_F(SessionTest, ABrokenConstraintReadsAsTheOracleErrorForIt) {
    session->execute("insert into dudev_fis.filial (codigo_empresa, codigo_empresa_filial) values (1, 2)");
    struct Case {
        const char* sql;
        const char* prefix;
    };
    const Case cases[] = {
        {"insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'again')", "ORA-00001: "},
        {"insert into dudev.mensagem_erro (padrao) values ('x')", "ORA-01400: "},
        {"insert into dudev_fis.filial (codigo_empresa, codigo_empresa_filial) values (1, 99)",
         "ORA-02291: "},
        {"  delete dudev_fis.empresa where codigo_empresa = 2", "ORA-02292: "},
        {"BEGIN DELETE DUDEV_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2; END;", "ORA-02292: "},
        {"update dudev_fis.filial set codigo_empresa_filial = 77", "ORA-02291: "},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { session->execute(c.sql); });
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << c.sql << " -> " << error;
        // The engine's own words stay for whoever has to find the cause.
        EXPECT_NE(error.find("constraint failed"), std::string::npos) << error;
    }
    EXPECT_EQ(count("dudev_fis.empresa"), 2);
}

TEST_F(SessionTest, EngineErrorsReadAsTheOracleErrorsWithTheOracleNames) {
    session->execute("insert into dudev_fis.filial (codigo_empresa, codigo_empresa_filial) values (1, 2)");
    struct Case {
        const char* sql;
        const char* oracle;  // what the message starts with
        const char* engine;  // the engine's own words, kept in brackets
    };
    const Case cases[] = {
        {"select * from dudev.nao_existe", "ORA-00942: table or view does not exist: DUDEV.NAO_EXISTE (",
         "(no such table: DUDEV.NAO_EXISTE)"},
        {"BEGIN DELETE DUDEV_MAT.NAO_EXISTE; END;",
         "ORA-00942: table or view does not exist: DUDEV_MAT.NAO_EXISTE (",
         "(no such table: DUDEV_MAT.NAO_EXISTE)"},
        {"select nao_existe from dudev_fis.empresa", "ORA-00904: \"NAO_EXISTE\": invalid identifier (",
         "(no such column: NAO_EXISTE)"},
        {"select dudev_fis.empresa.nao_existe from dudev_fis.empresa",
         "ORA-00904: \"DUDEV_FIS.EMPRESA.NAO_EXISTE\": invalid identifier (", "(no such column: "},
        {"update dudev_fis.empresa set nao_existe = 1", "ORA-00904: \"NAO_EXISTE\": invalid identifier (",
         "NAO_EXISTE"},
        {"select codigo_empresa from dudev_fis.empresa, dudev_fis.filial",
         "ORA-00918: column ambiguously defined (", "(ambiguous column name: CODIGO_EMPRESA)"},
        {"insert into dudev_fis.empresa (codigo_empresa, razao_social) values (7)",
         "ORA-00947: not enough values (", "values for 2 columns)"},
        {"insert into dudev_fis.empresa (codigo_empresa) values (7, 'Sete')", "ORA-00913: too many values (",
         "values for 1 columns)"},
        {"select codigo_empresa from dudev_fis.empresa union select codigo_empresa, razao_social from "
         "dudev_fis.empresa",
         "ORA-01789: query block has incorrect number of result columns (", "do not have the same number"},
        {"select codigo_empresa from dudev_fis.empresa order by 3",
         "ORA-01785: ORDER BY item must be the number of a SELECT-list expression (", "out of range"},
        {"select codigo_empresa from dudev_fis.empresa where count(*) > 1",
         "ORA-00934: group function is not allowed here (", "(misuse of aggregate"},
        // Errors that are Oracle's already stay exactly as they are.
        {"select dudev_mat.sq_nao_existe.nextval from dual", "ORA-02289: sequence does not exist", ""},
        {"insert into dudev_fis.empresa (codigo_empresa, razao_social) values (1, 'again')",
         "ORA-00001: ", "(UNIQUE constraint failed: "},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { session->execute(c.sql); });
        EXPECT_EQ(error.rfind(c.oracle, 0), 0u) << c.sql << " -> " << error;
        EXPECT_NE(error.find(c.engine), std::string::npos) << c.sql << " -> " << error;
        EXPECT_EQ(error.find("ORA-", 1), std::string::npos) << c.sql << " -> " << error;
        // Nowhere the engine's inner name of a schema object (SCHEMA__NAME).
        EXPECT_EQ(error.find("__"), std::string::npos) << c.sql << " -> " << error;
    }

    // A file another program is writing: the lock that could not be had.
    std::unique_ptr<Session> other = Session::open(file);
    other->begin();
    other->execute("delete dudev_fis.filial");
    server::SessionOptions options;
    options.busyTimeoutMs = 50;
    auto mine = Session::open(file, options);
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { mine->execute("delete dudev_fis.filial"); }, [&] { mine->begin(); }}) {
        const std::string error = errorOf(write);
        EXPECT_EQ(error.rfind("ORA-00054: resource busy", 0), 0u) << error;
        EXPECT_NE(error.find("(database is locked)"), std::string::npos) << error;
    }
    other->rollback();
}

TEST_F(SessionTest, ABlockDoesAllItsWorkOrNone) {
    EXPECT_THROW(session->execute(
                     "BEGIN DELETE DUDEV_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2; "
                     "INSERT INTO DUDEV_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'dup'); END;"),
                 DatabaseError);
    EXPECT_EQ(count("dudev_fis.empresa"), 2);
    Binds binds;
    binds.set("empresa", Value::real(2));
    EXPECT_EQ(session->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", binds), 0);
    EXPECT_EQ(session->state().company, 2);
    EXPECT_EQ(rows("select DUDEV.PKG_DUDEV.Get_Empresa EMPRESA from dual").at(0).at(0).asInteger(), 2);
}

TEST_F(SessionTest, BlocksThatWriteNoTableNeverWaitForAnotherWriter) {
    // Another program holds the write lock for as long as this test runs.
    std::unique_ptr<Session> other = Session::open(file);
    other->begin();
    other->execute("insert into dudev_fis.empresa (codigo_empresa, razao_social) values (9, 'Nove')");

    server::SessionOptions options;
    options.busyTimeoutMs = 50;  // a block that waited for the lock would fail, not hang
    auto mine = Session::open(file, options);
    Binds binds;
    binds.set("empresa", Value::real(2));
    EXPECT_NO_THROW(mine->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", binds));
    EXPECT_EQ(mine->state().company, 2);
    EXPECT_NO_THROW(mine->execute("BEGIN DUDEV.SET_NLS_PARAMETERS; END;"));
    EXPECT_TRUE(mine->state().nlsParametersSet);
    EXPECT_NO_THROW(
        mine->execute("BEGIN DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; "
                      "DUDEV.PKG_DUDEV.SET_EMPRESA(1); END;"));
    EXPECT_EQ(mine->state().company, 1);
    EXPECT_FALSE(mine->inTransaction());

    // A block that writes still takes the lock, and so fails here without changing anything.
    for (const char* sql : {"BEGIN DELETE DUDEV_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2; END;",
                            "BEGIN DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;"}) {
        EXPECT_THROW(mine->execute(sql), DatabaseError) << sql;
        EXPECT_FALSE(mine->inTransaction()) << sql;
    }
    other->rollback();
    EXPECT_EQ(count("dudev_fis.empresa"), 2);
}

// SYSDATE as the session reports it, read on the session's reader (outside a transaction) or on
// its own connection (inside one).
QDateTime sysdateOf(Session& s) {
    auto stmt = s.prepare("select sysdate from dual");
    stmt->execute();
    EXPECT_TRUE(stmt->next());
    return QDateTime::fromString(QString::fromStdString(stmt->column(0).asDate().text),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST_F(SessionTest, TheServerClockIsShiftedByTheEnvironmentOrTheSetter) {
    struct Setting {
        std::optional<std::string> value;
        std::int64_t seconds;
    };
    for (const Setting& s :
         {Setting{std::nullopt, 0}, Setting{std::string(""), 0}, Setting{std::string("-10801"), -10801},
          Setting{std::string("+3600"), 3600}, Setting{std::string("86400"), 86400}}) {
        if (s.value)
            ::setenv(server::kClockOffsetVariable, s.value->c_str(), 1);
        else
            ::unsetenv(server::kClockOffsetVariable);
        auto shifted = Session::open(file);
        ::unsetenv(server::kClockOffsetVariable);
        EXPECT_EQ(shifted->clockOffset().count(), s.seconds);
        const QDateTime mine = sysdateOf(*shifted);
        const QDateTime reference = sysdateOf(*session);
        EXPECT_LE(std::abs(reference.secsTo(mine) - s.seconds), 2) << mine.toString().toStdString();
    }

    for (const char* bad : {"abc", "1.5", "10s", "--1", " 5", "+", "99999999999999999999", "4000000000"}) {
        ::setenv(server::kClockOffsetVariable, bad, 1);
        const std::string message = errorOf([&] { Session::open(file); });
        ::unsetenv(server::kClockOffsetVariable);
        EXPECT_NE(message.find(server::kClockOffsetVariable), std::string::npos) << bad << " -> " << message;
    }

    // The setter, for tests: queries on the reader connections and on the session's own.
    session->setClockOffset(std::chrono::seconds(-3 * 3600 - 1));
    auto other = Session::open(file);
    EXPECT_LE(std::abs(sysdateOf(*other).secsTo(sysdateOf(*session)) + 10801), 2);
    session->begin();
    EXPECT_LE(std::abs(sysdateOf(*other).secsTo(sysdateOf(*session)) + 10801), 2);
    session->rollback();
}

TEST_F(SessionTest, SetRoleChecksThePasswordAndNeverEchoesIt) {
    session->execute("SET ROLE DUDEV_USER IDENTIFIED BY RoleSecret42");
    EXPECT_EQ(session->state().role, "DUDEV_USER");
    server::saveRole(session->raw(), "DUDEV_USER", std::string("Pa55-word"));
    session->execute("SET ROLE DUDEV_USER IDENTIFIED BY \"Pa55-word\"");
    for (const char* sql : {"SET ROLE DUDEV_USER IDENTIFIED BY GuessedWrong", "SET ROLE DUDEV_USER",
                            "SET ROLE NO_SUCH_ROLE IDENTIFIED BY GuessedWrong"}) {
        const std::string message = errorOf([&] { session->execute(sql); });
        EXPECT_TRUE(message.find("ORA-01979") != std::string::npos ||
                    message.find("ORA-01919") != std::string::npos)
            << message;
        EXPECT_EQ(message.find("GuessedWrong"), std::string::npos) << message;
    }
}

namespace {

TEST_F(SessionTest, TraceHearsEveryStatementWithItsValuesTransactionsAndRoutinesInside) {
    std::vector<server::TracedStatement> heard;
    session->setStatementTrace([&](const server::TracedStatement& t) { heard.push_back(t); });
    session->begin();
    // One name used twice is one parameter, heard once; the values come in the parameters' order.
    session->execute(
        "update dudev_fis.empresa set razao_social = :nome where codigo_empresa = :codigo and :nome is not "
        "null",
        Binds().set("codigo", Value::integer(2)).set("nome", Value::text("Gama")));
    rows("select dudev_fis.pkg_conta_contabil.possui_filhos(:conta) from dual",
         Binds().set("conta", Value::integer(1)));
    session->rollback();
    session->setStatementTrace({});
    rows("select 1 from dual");

    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].sql, "BEGIN IMMEDIATE");
    EXPECT_NE(heard[1].sql.find("UPDATE DUDEV_FIS__EMPRESA SET RAZAO_SOCIAL = :NOME"), std::string::npos)
        << heard[1].sql;
    EXPECT_EQ(heard[1].values, (std::vector<Value>{Value::text("Gama"), Value::integer(2)}));
    EXPECT_FALSE(heard[1].nested);
    EXPECT_NE(heard[2].sql.find("DUDEV_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS"), std::string::npos)
        << heard[2].sql;
    EXPECT_EQ(heard[2].values, std::vector<Value>{Value::integer(1)});
    // The routine's own statement, run inside the query.
    EXPECT_TRUE(heard[3].nested);
    EXPECT_NE(heard[3].sql.find("CONTA_CONTABIL"), std::string::npos) << heard[3].sql;
    EXPECT_EQ(heard[4].sql, "ROLLBACK");
}

}  // namespace
