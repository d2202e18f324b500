/*
 * Runs the Oracle-style routines that a server session offers over an SQLite file and checks stock
 * figures, purchasing, permissions, session settings, error texts and online posting. Each test
 * starts from a newly created empty database and reaches it in two ways: a plain SQLite connection
 * writes the fixture rows, and a Session on the same file runs the SQL whose results are compared.
 * Several tests take both rows and expected results from routine_cases and send them through the
 * shared check helpers. The last test judges query plans instead of results, by walking the
 * statements kept on the session's connection.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "RoutineCases.h"
#include "TempDir.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/Session.h"
#include "server/Users.h"

using server::Binds;
using server::Session;
using server::Value;

namespace {

using Param = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class RoutinesTest : public ::testing::Test {
  protected:
    // Leaves three companies, with 2 registered as a branch of 1 and 3 standing alone. The posting
    // test depends on that difference: account 500 of company 1 serves company 2 but not company
    // 3.
    void SetUp() override {
        file = dir.file("r.db");
        server::CreateOptions options;
        options.empty = true;
        server::createDatabase(file, options);
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        // The session works on the same file, so a write through raw can meet a lock held by it.
        // With the timeout SQLite keeps retrying for up to five seconds instead of returning
        // SQLITE_BUSY at once.
        sqlite3_busy_timeout(raw, 5000);
        for (std::int64_t company : {1, 2, 3})
            put("INSERT INTO DUDEV_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (?, 'Empresa')",
                {company});
        put("INSERT INTO DUDEV_FIS__FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (1, 2)", {});
        session = Session::open(file);
    }
    void TearDown() override {
        // The session is destroyed before the raw handle is closed and before the members, among
        // them the directory, are destroyed.
        session.reset();
        sqlite3_close(raw);
    }

    // Fixture rows go in over a plain connection, as outside tools would write them.
    void put(const std::string& sql, const std::vector<Param>& params) {
        sqlite3_stmt* stmt = nullptr;
        // A failing ASSERT returns from put only. The calling test goes on without the row, so its
        // later expectations may fail as a consequence of this one.
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        int i = 0;
        for (const Param& p : params) {
            ++i;
            // SQLite numbers parameters from 1, hence the increment before binding. A nullptr
            // matches none of the three branches, so its parameter stays unbound, which SQLite
            // treats as NULL.
            if (auto* n = std::get_if<std::int64_t>(&p)) sqlite3_bind_int64(stmt, i, *n);
            if (auto* d = std::get_if<double>(&p)) sqlite3_bind_double(stmt, i, *d);
            if (auto* s = std::get_if<std::string>(&p))
                sqlite3_bind_text(stmt, i, s->c_str(), -1, SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(raw);
        sqlite3_finalize(stmt);
    }

    std::vector<std::vector<Value>> rows(const std::string& sql, const Binds& binds = {}) {
        auto stmt = session->prepare(sql);
        stmt->bindAll(binds);
        stmt->execute();
        std::vector<std::vector<Value>> out;
        // Columns can be read only after next has moved onto a row, so even the first row is
        // fetched by the loop condition.
        while (stmt->next()) {
            std::vector<Value> row;
            for (int i = 0; i < stmt->columnCount(); ++i) row.push_back(stmt->column(i));
            out.push_back(std::move(row));
        }
        return out;
    }

    Value value(const std::string& expr, const Binds& binds = {}) {
        // Wraps the expression in a one-row select from dual. Both at calls throw if nothing came
        // back, which check reports as a failure of that case.
        return rows("select " + expr + " from dual", binds).at(0).at(0);
    }

    struct Case {
        std::string expr;
        Value expected;
    };
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // The exception is caught per case, so one routine that throws is reported with its
            // expression and the remaining cases still run.
            try {
                const Value got = value(c.expr);
                EXPECT_EQ(got, c.expected) << c.expr << " gave " << (got.isNull() ? "NULL" : got.asText());
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.expr << ": " << e.what();
            }
        }
    }

    // The cases both engines share: whole results are integers here, the others reals.
    void check(const std::vector<routine_cases::Case>& shared) {
        std::vector<Case> cases;
        for (const auto& c : shared) {
            // A case without an expected text keeps the default-constructed Value. Otherwise the
            // decimal point decides the type: "7" becomes the integer 7 and "7.5" the real 7.5.
            Value expected;
            if (c.expected)
                expected = c.expected->find('.') == std::string::npos
                               ? Value::integer(std::stoll(*c.expected))
                               : Value::real(std::stod(*c.expected));
            cases.push_back({c.call, expected});
        }
        check(cases);
    }

    std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        // Callers search the returned text for a routine or error name. When nothing was thrown
        // this placeholder makes the search fail, and it reads clearly where the test prints it.
        return "(no error)";
    }

    // The quantity is passed as a positive number for either direction; the type tells them apart,
    // E for stock coming in and S for stock going out.
    void movement(std::int64_t material, std::int64_t warehouse, const char* date, const char* type,
                  double qty) {
        put("INSERT INTO DUDEV_MAT__MOVIMENTO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, TIPO, "
            "QUANTIDADE)"
            " VALUES (?, ?, ?, ?, ?)",
            {material, warehouse, std::string(date), std::string(type), qty});
    }

    // Declared first, so it is destroyed last, after the session that uses a file inside it.
    TempDir dir;
    std::string file;
    sqlite3* raw = nullptr;
    std::unique_ptr<Session> session;
};

Value integer(std::int64_t v) { return Value::integer(v); }

TEST_F(RoutinesTest, StockIssuesAndQuarterlyConsumption) {
    for (const auto& w : routine_cases::kWarehouses)
        put("INSERT INTO DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA) VALUES (?, ?)",
            {std::int64_t{w.warehouse}, std::int64_t{w.company}});
    for (const auto& m : routine_cases::kMovements)
        put("INSERT INTO DUDEV_MAT__MOVIMENTO_ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, TIPO, "
            "QUANTIDADE) VALUES (?, ?, ?, ?, ?)",
            {std::int64_t{m.material}, std::int64_t{m.warehouse}, std::string(m.date), std::string(m.type),
             std::string(m.quantity)});
    check(routine_cases::kStockCases);
    // A date argument that cannot be read has to raise an error naming the routine, not yield a
    // stock figure or NULL.
    EXPECT_NE(errorOf([&] {
                  value("dudev_mat.estoque_atual_almoxarifado(100, 10, 'yesterday')");
              }).find("ESTOQUE_ATUAL_ALMOXARIFADO"),
              std::string::npos);
    // Two arguments where the routine is called with four elsewhere. The error must carry the
    // schema-qualified name, so that a wrong call can be found in a long statement.
    EXPECT_NE(errorOf([&] { value("dudev_mat.saidas(100, 10)"); }).find("DUDEV_MAT.SAIDAS"),
              std::string::npos);
}

TEST_F(RoutinesTest, StockPanelStatementUsesTheRoutines) {
    put("INSERT INTO DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA) VALUES (10, 1)", {});
    // The material carries a minimum of 3 and no maximum, the stock row below a maximum of 80 and
    // no minimum. Each nvl in the panel therefore has to take its value from a different table.
    put("INSERT INTO DUDEV_MAT__MATERIAL (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ESTOQUE_MINIMO) VALUES (100, "
        "10, 3)",
        {});
    put("INSERT INTO DUDEV_MAT__ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO, ESTOQUE_MAXIMO)"
        " VALUES (100, 10, 1, 80)",
        {});
    movement(100, 10, "2020-01-01 00:00:00", "E", 12);
    // Today's and last month's outs, whatever day the test runs on.
    const QDate today = QDate::currentDate();
    // The temporary string lives until the end of the full expression, and movement copies the
    // characters into a std::string, so passing c_str() of it is valid here.
    movement(100, 10, (today.toString(u"yyyy-MM-dd") + " 00:00:00").toStdString().c_str(), "S", 2);
    // Going back from the first of this month gives the first of last month, for example
    // 2026-02-01 on any day of March 2026. That is exactly the lower bound the panel passes for
    // last month, so the test also covers an inclusive start.
    const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    movement(100, 10, (lastMonth.toString(u"yyyy-MM-dd") + " 00:00:00").toStdString().c_str(), "S", 3);

    const std::string panel =
        " select /*prg #1597*/ "
        "dudev_mat.estoque_atual_almoxarifado(m.codigo_material,decode(:codigo_almoxarifado, 0, "
        "nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), sysdate) estoque_atual, "
        "nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo, "
        "nvl(e.estoque_maximo, m.estoque_maximo) estoque_maximo, "
        "dudev_mat.saidas(m.codigo_material, trunc(sysdate, 'MONTH'), sysdate, a.codigo_empresa) "
        "consumo_mes_atual, "
        "dudev_mat.saidas(m.codigo_material, add_months(trunc(sysdate, 'MONTH'), - 1), "
        "last_day(add_months(sysdate, - 1)), a.codigo_empresa) consumo_mes_anterior "
        "from dudev_mat.estoque e, dudev_mat.material m, dudev_mat.almoxarifado a "
        "where m.codigo_material = e.codigo_material(+) "
        "and m.codigo_almoxarifado = a.codigo_almoxarifado "
        "and m.codigo_material = :codigo_material "
        "and nvl(e.codigo_almoxarifado,m.codigo_almoxarifado) = decode(:codigo_almoxarifado, 0, "
        "m.codigo_almoxarifado, :codigo_almoxarifado) "
        "and e.ativo = 1 ";
    Binds binds;
    // The codes are bound as reals, yet decode has to match 0.0 with its literal 0. The zero
    // selects the branch that falls back on the warehouse of the stock row or material.
    binds.set("codigo_almoxarifado", Value::real(0)).set("codigo_material", Value::real(100));
    const auto result = rows(panel, binds);
    ASSERT_EQ(result.size(), 1u);
    // Stock is 12 in, minus 2 out this month, minus 3 out last month, which gives 7. The minimum 3
    // comes from the material, the maximum 80 from the stock row, and the two consumptions are 2
    // and 3.
    EXPECT_EQ(result[0][0], integer(7));
    EXPECT_EQ(result[0][1], integer(3));
    EXPECT_EQ(result[0][2], integer(80));
    EXPECT_EQ(result[0][3], integer(2));
    EXPECT_EQ(result[0][4], integer(3));
}

TEST_F(RoutinesTest, PendingRequisitionQuantity) {
    // Turns a missing optional into nullptr, which put leaves unbound. The column then holds NULL
    // and not an empty text, two values the pending quantity must be able to tell apart.
    const auto optional = [](const std::optional<std::string>& v) -> Param {
        if (v) return *v;
        return nullptr;
    };
    for (const auto& r : routine_cases::kRequisitions)
        put("INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL,"
            " CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO, ID_ITEM_COMPRA, DATA_BAIXA)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {std::int64_t{r.year}, std::int64_t{r.number}, std::int64_t{r.material}, std::int64_t{r.company},
             std::int64_t{r.warehouse}, std::string(r.date), std::string(r.quantity), optional(r.approved),
             optional(r.item), optional(r.writtenOff)});
    check(routine_cases::kPendingCases);
}

TEST_F(RoutinesTest, LastPurchasePriceAndOpenOrderQuantity) {
    for (const auto& o : routine_cases::kOrders)
        put("INSERT INTO DUDEV_MAT__ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
            "DATA,"
            " SITUACAO) VALUES (?, ?, ?, ?, ?)",
            {std::int64_t{o.year}, std::int64_t{o.number}, std::int64_t{o.company}, std::string(o.date),
             std::string(o.situation)});
    // Items belong to their order through year and number together, so both parts are written on
    // either side.
    for (const auto& i : routine_cases::kOrderItems)
        put("INSERT INTO DUDEV_MAT__ITEM_ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
            "CODIGO_MATERIAL,"
            " QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO) VALUES (?, ?, ?, ?, ?, ?)",
            {std::int64_t{i.year}, std::int64_t{i.number}, std::int64_t{i.material}, std::string(i.quantity),
             std::string(i.received), std::string(i.price)});
    check(routine_cases::kPurchaseCases);
}

TEST_F(RoutinesTest, CompanyPermissionsAndSessionState) {
    server::UserSpec almox;
    almox.name = "ALMOX";
    almox.noDelete = true;
    almox.companies = {1};
    server::saveUser(raw, almox);

    server::SessionOptions options;
    // The user was saved as ALMOX and logs in as almox, so the session has to find the user
    // whatever the case of the name.
    options.user = "almox";
    auto user = Session::open(file, options);
    auto flags = [&](Session& s) {
        auto stmt = s.prepare(
            "SELECT NVL(dudev.pkg_dudev.get_NO_INSERT,0) NO_INSERT, NVL(dudev.pkg_dudev.get_NO_UPDATE,0) "
            "NO_UPDATE, "
            "NVL(dudev.pkg_dudev.get_NO_DELETE,0) NO_DELETE from DUAL");
        stmt->execute();
        EXPECT_TRUE(stmt->next());
        return std::vector<Value>{stmt->column(0), stmt->column(1), stmt->column(2)};
    };
    // Only noDelete was set on the user, so the flags read 0, 0, 1 in the order insert, update,
    // delete.
    EXPECT_EQ(flags(*user), (std::vector<Value>{integer(0), integer(0), integer(1)}));

    auto visible = [&](Session& s) {
        auto stmt = s.prepare(
            "select e.codigo_empresa from dudev_fis.empresa e where "
            "dudev.permissao_empresa(e.codigo_empresa) = 1 "
            "order by 1");
        stmt->execute();
        std::vector<std::int64_t> out;
        while (stmt->next()) out.push_back(stmt->column(0).asInteger());
        return out;
    };
    EXPECT_EQ(visible(*user), std::vector<std::int64_t>{1});
    EXPECT_TRUE(visible(*session).empty());  // DUDEV was granted no company in this database
    // The grants are written while the session stays open, and the next query must already see
    // them. A permission list read once at opening would still give an empty result.
    put("INSERT INTO DUDEV__USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('DUDEV', 2)", {});
    put("INSERT INTO DUDEV__USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('DUDEV', 3)", {});
    EXPECT_EQ(visible(*session), (std::vector<std::int64_t>{2, 3}));
    // The company may arrive as a real, as bound numbers do, and 2.0 has to match company 2. NULL
    // counts as no permission, so the answer is 0 and not NULL.
    EXPECT_EQ(value("dudev.permissao_empresa(2.0)"), integer(1));
    EXPECT_EQ(value("dudev.permissao_empresa(null)"), integer(0));

    // A user whose row disappeared reads NULL, which callers turn into "allowed".
    put("DELETE FROM DUDEV__USUARIO WHERE USUARIO = 'ALMOX'", {});
    auto stmt = user->prepare("select dudev.pkg_dudev.get_NO_DELETE from dual");
    stmt->execute();
    ASSERT_TRUE(stmt->next());
    EXPECT_TRUE(stmt->column(0).isNull());
    // The same missing row seen through NVL: each NULL becomes 0, so the delete ban that read 1
    // before is no longer reported.
    EXPECT_EQ(flags(*user), (std::vector<Value>{integer(0), integer(0), integer(0)}));
}

TEST_F(RoutinesTest, CompanyAndNationalSettingsAreSessionState) {
    EXPECT_EQ(value("DUDEV.PKG_DUDEV.GET_EMPRESA"), integer(0));
    Binds binds;
    binds.set("empresa", Value::real(2));
    // The company is bound as the real 2.0 but is kept and read back as the integer 2.
    session->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", binds);
    EXPECT_EQ(value("DUDEV.PKG_DUDEV.GET_EMPRESA"), integer(2));
    EXPECT_EQ(session->state().company, 2);

    // A second session on the same file starts with company 0 although the first has set 2. Both
    // settings live in the session object, not in the database.
    auto other = Session::open(file);
    EXPECT_EQ(other->state().company, 0);
    EXPECT_FALSE(other->state().nlsParametersSet);
    other->execute("BEGIN DUDEV.SET_NLS_PARAMETERS; END;");
    EXPECT_TRUE(other->state().nlsParametersSet);
    EXPECT_FALSE(session->state().nlsParametersSet);

    binds.set("empresa", Value::text("x"));
    EXPECT_NE(errorOf([&] {
                  session->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", binds);
              }).find("SET_EMPRESA"),
              std::string::npos);
    // The refused call must not have touched the company that was set before it.
    EXPECT_EQ(session->state().company, 2);
}

TEST_F(RoutinesTest, ErrorMessagesFollowTheFirstMatchingPattern) {
    // Starts from no patterns at all, so the three inserted below, in the order they are written,
    // decide every result.
    put("DELETE FROM DUDEV__MENSAGEM_ERRO", {});
    // The general pattern sorts first as text but was written second: row order decides.
    put("INSERT INTO DUDEV__MENSAGEM_ERRO (PADRAO, MENSAGEM) VALUES ('%UNIQUE constraint failed%', ?)",
        {std::string("Registro já existe.")});
    put("INSERT INTO DUDEV__MENSAGEM_ERRO (PADRAO, MENSAGEM) VALUES ('%%constraint failed%', ?)",
        {std::string("Dados inválidos.")});
    put("INSERT INTO DUDEV__MENSAGEM_ERRO (PADRAO, MENSAGEM) VALUES ('ORA-_____:%', ?)",
        {std::string("Erro do servidor.")});

    auto message = [&](const std::string& engineText) {
        Binds binds;
        binds.set("1", Value::text(engineText));
        return rows("select dudev.pkg_erro.mensagem_erro(:1) mensagem from dual", binds).at(0).at(0).asText();
    };
    EXPECT_EQ(message("UNIQUE constraint failed: DUDEV_MAT__SOLICITACAO_COMPRA.NUMERO"),
              "Registro já existe.");
    EXPECT_EQ(message("NOT NULL constraint failed: X.Y"), "Dados inválidos.");
    EXPECT_EQ(message("unique constraint failed: x"), "Dados inválidos.");  // LIKE is case-sensitive
    // Each underscore stands for exactly one character, so the pattern needs five characters
    // between "ORA-" and the colon: "02289" fits. In "ORA-1: short" those five are "1: sh" and an
    // "o" follows, so the generic prefix is used.
    EXPECT_EQ(message("ORA-02289: sequence does not exist: X"), "Erro do servidor.");
    EXPECT_EQ(message("ora-02289: sequence does not exist: X"),
              "Erro no banco de dados:\r\nora-02289: sequence does not exist: X");
    EXPECT_EQ(message("ORA-1: short"), "Erro no banco de dados:\r\nORA-1: short");
}

TEST_F(RoutinesTest, AccountHasChildrenByItsIdentifier) {
    for (const auto& a : routine_cases::kAccounts)
        put("INSERT INTO DUDEV_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CODIGO_EMPRESA,"
            " CODIGO_CONTA_CONTABIL_PAI) VALUES (?, ?, ?, ?)",
            {std::int64_t{a.id}, std::int64_t{a.number}, std::int64_t{a.company},
             a.parent ? Param(std::stoll(*a.parent)) : Param(nullptr)});
    check(routine_cases::kChildrenCases);
    // The routine is given the identifier, while the select returns the account number. Only one
    // account may come out as having no children.
    const auto leaves = rows(
        "select cc.conta from dudev_fis.conta_contabil cc "
        "where DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0][0], integer(1));
}

TEST_F(RoutinesTest, OnlinePostingFailsWithCtbOnlineAndKeepsInconsistencies) {
    // The server's clock two days behind: the inconsistencies are dated by it.
    session->setClockOffset(std::chrono::hours(-48));
    put("INSERT INTO DUDEV_MAT__MATERIAL (CODIGO_MATERIAL, NOME) VALUES (100, 'Parafuso')", {});
    // Account number 500 belongs to company 1 under identifier 1. The commitment codes saved below
    // are compared with the number, not the identifier.
    put("INSERT INTO DUDEV_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CODIGO_EMPRESA) VALUES (1, "
        "500, 1)",
        {});
    // Written by an outside tool: plain connections never run the posting.
    put("INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL,"
        " CODIGO_EMPRESA, CODIGO_EMPENHO) VALUES (2026, 40, 100, 3, 999)",
        {});
    const std::string insert =
        "INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL, "
        "CODIGO_EMPRESA, CODIGO_EMPENHO, QUANTIDADE) VALUES (:ano, :numero, 100, :empresa, :empenho, 1)";
    auto save = [&](std::int64_t number, std::int64_t company, Value commitment) {
        Binds b;
        b.set("ano", Value::integer(2026)).set("numero", Value::integer(number));
        b.set("empresa", Value::real(static_cast<double>(company))).set("empenho", commitment);
        session->execute(insert, b);
    };
    auto count = [&](const std::string& table) { return rows("select count(*) from " + table).at(0).at(0); };

    // Posting off: nothing is checked.
    save(30, 3, Value::integer(999));
    session->execute("UPDATE DUDEV.CONFIG_DUDEV SET CONTABILIZACAO_ONLINE = 1");

    save(31, 1, Value::integer(500));  // the company's own account
    save(32, 2, Value::integer(500));  // a branch uses its head company's account
    // Company 3 is no branch of company 1, so account 500 is out of its reach. The error names the
    // requisition by its key, year/number, and the count below shows that the insert was undone.
    const std::string failed = errorOf([&] { save(33, 3, Value::integer(500)); });
    EXPECT_NE(failed.find("CTB_ONLINE"), std::string::npos) << failed;
    EXPECT_NE(failed.find("2026/33"), std::string::npos) << failed;
    EXPECT_EQ(
        rows("select count(*) from dudev_mat.solicitacao_compra where numero_solicitacao = 33").at(0).at(0),
        integer(0));
    EXPECT_NE(errorOf([&] { save(34, 1, Value()); }).find("CTB_ONLINE"), std::string::npos);

    // Saving an existing requisition posts it again; a write-off does not.
    Binds change;
    change.set("empenho", Value::integer(777));
    EXPECT_NE(errorOf([&] {
                  session->execute(
                      "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPENHO = :empenho, "
                      "QUANTIDADE = 2 WHERE NUMERO_SOLICITACAO = 31",
                      change);
              }).find("CTB_ONLINE"),
              std::string::npos);
    // The refused update had set 777 and 2; the row must still hold 500 and 1, the values from the
    // first save.
    EXPECT_EQ(rows("select codigo_empenho, quantidade from dudev_mat.solicitacao_compra where "
                   "numero_solicitacao = 31")
                  .at(0),
              (std::vector<Value>{integer(500), integer(1)}));
    // Requisition 40 has commitment 999, which no company owns. Posting it again would fail, so
    // this passing shows that setting only the write-off columns starts no posting.
    session->execute(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET DATA_BAIXA = SYSDATE, USUARIO_BAIXA = USER "
        "WHERE NUMERO_SOLICITACAO = 40");

    // The failed statements left their inconsistencies in the session.
    const auto& recorded = session->state().inconsistencies;
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].company, 3);
    EXPECT_EQ(recorded[0].key, "2026/33");
    EXPECT_EQ(recorded[0].species, "SOLICITACAO COMPRA");
    EXPECT_EQ(recorded[0].document, "33");
    EXPECT_NE(recorded[0].description.find("500"), std::string::npos);
    EXPECT_NE(recorded[0].description.find("empresa 3"), std::string::npos);
    EXPECT_EQ(recorded[0].date.substr(0, 10),
              QDate::currentDate().addDays(-2).toString(u"yyyy-MM-dd").toStdString());
    EXPECT_EQ(recorded[1].key, "2026/34");
    EXPECT_EQ(recorded[2].key, "2026/31");
    EXPECT_NE(recorded[2].description.find("777"), std::string::npos);

    // The error window's path: write them, read them, clear memory and table.
    EXPECT_EQ(count("dudev_fis.inconsistencia_contabilizacao"), integer(0));
    session->execute("BEGIN\n  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;\nEND;");
    const auto written = rows(
        "select codigo_empresa, chave, especie, documento, descricao_erro, data "
        "from dudev_fis.inconsistencia_contabilizacao order by chave");
    ASSERT_EQ(written.size(), 3u);
    // Sorted by key, 2026/31 comes first, and that requisition belongs to company 1. Row 1 is
    // 2026/33, the entry recorded first.
    EXPECT_EQ(written[0][0], integer(1));
    EXPECT_EQ(written[0][1].asText(), "2026/31");
    EXPECT_EQ(written[1][1].asText(), "2026/33");
    EXPECT_EQ(written[1][2].asText(), "SOLICITACAO COMPRA");
    EXPECT_EQ(written[1][3].asText(), "33");
    EXPECT_EQ(written[1][4].asText(), recorded[0].description);
    EXPECT_EQ(written[1][5].asText(), recorded[0].date);

    session->execute(
        "BEGIN  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
        "DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_TRUE(session->state().inconsistencies.empty());
    EXPECT_EQ(count("dudev_fis.inconsistencia_contabilizacao"), integer(0));
    // Writing again after the memory was cleared must add nothing, which shows that the list
    // itself was emptied.
    session->execute("BEGIN DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    EXPECT_EQ(count("dudev_fis.inconsistencia_contabilizacao"), integer(0));

    // The posting lives only in the session's connection, not in the file.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'ENGINE%'",
                       -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    sqlite3_finalize(stmt);
}

// The routines run once per row of large queries: every lookup they make must go through an
// index. Their kept statements are found on the session's connection after one call of each.
TEST_F(RoutinesTest, EveryRoutineLookupUsesAnIndex) {
    // Inside a transaction the queries run on the writer connection, whose statements we inspect.
    session->begin();
    // One call of each routine is enough to make the session keep its statements.
    // quantidade_solicitacao runs with both 0 and 5 as second argument, so a lookup used for only
    // one of the two is covered.
    for (const char* call :
         {"dudev_mat.estoque_atual_almoxarifado(1, 1, sysdate)", "dudev_mat.saidas(1, sysdate, sysdate, 1)",
          "dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(1, sysdate, 1)",
          "dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(1, 0, 1, sysdate, 2026, 1)",
          "dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(1, 5, 1, sysdate, 2026, 1)",
          "dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(1, sysdate, 1)",
          "dudev_mat.pkg_ordem_compra.quantidade_pendente(1, 1)", "dudev.permissao_empresa(1)",
          "dudev.pkg_dudev.get_no_insert", "DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(1)",
          "dudev.pkg_erro.mensagem_erro('x')"})
        value(call);

    sqlite3* db = session->raw();
    int checked = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        const std::string sql = sqlite3_sql(s);
        if (sql.find("main.") == std::string::npos) continue;  // not one of the routines' statements
        ++checked;
        // The plan statement contains "main." as well. It is finalized before the walk moves on,
        // so the loop never meets it as a routine's own statement.
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(plan) == SQLITE_ROW) {
            const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
            // Matching error patterns has to look at every pattern.
            if (sql.find("MENSAGEM_ERRO") != std::string::npos) continue;
            EXPECT_EQ(detail.find("SCAN"), std::string::npos) << sql << "\n  " << detail;
        }
        sqlite3_finalize(plan);
    }
    // Without this floor the test would pass with nothing inspected, for example if the kept
    // statements no longer contained "main.".
    EXPECT_GE(checked, 10);
    session->rollback();
}

}  // namespace
