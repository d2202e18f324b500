/*
 * Runs the catalogue's routines over SQL on a scratch PostgreSQL database and compares what comes
 * back, as text or NULL, with expected values. Two connections share that database: one loads rows
 * with triggers and key checks off, the other calls the routines and sees triggers fire. Shared
 * case tables are loaded first and then checked call by call, after their names are rewritten to
 * PostgreSQL's form. The remaining tests depend on statement order, because the company, the
 * settings and the kept inconsistencies live in the session, and later steps read what earlier
 * ones left there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "PgCluster.h"
#include "PgConn.h"
#include "RoutineCases.h"
#include "server/Errors.h"
#include "server/pg/PgSchema.h"

// The catalogue's routines on PostgreSQL: the cases shared with the embedded engine's routine tests
// (RoutineCases.h), and what is particular to PostgreSQL (roles, session settings, the posting
// error's hand-back).

namespace {

using Opt = std::optional<std::string>;

// A call as the module writes it, as PostgreSQL names the routines: S.PKG.NAME is s.pkg__name.
std::string pgCall(const std::string& call) {
    // Only a name of three parts directly before an opening parenthesis matches, so
    // dudev_mat.estoque_atual_almoxarifado( passes through unchanged, while
    // dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre( becomes
    // dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(. The parenthesis is part of the
    // match, so the replacement has to put it back.
    static const std::regex packaged(R"((\w+)\.(\w+)\.(\w+)\()");
    return std::regex_replace(call, packaged, "$1.$2__$3(");
}

// GoogleTest builds a new object of this class for each test, so each test starts with its own
// scratch database and two new sessions, and nothing set or inserted by one test reaches the next.
class PgRoutinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pg = std::make_unique<PgConn>(db.uri());
        server::pg::createSchema(pg->get());
        server::pg::installRoutines(pg->get());
        server::pg::grantRights(pg->get());
        // Fixture rows go in as a loading tool writes them: no keys checked, no posting run.
        fixture = std::make_unique<PgConn>(db.uri());
        // The setting belongs to this session alone. Foreign keys are enforced by triggers in
        // PostgreSQL, so it turns off both them and the posting for rows sent through put, while
        // statements sent through pg still fire their triggers.
        fixture->exec("SET session_replication_role = replica");
        put("INSERT INTO dudev_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Empresa'), (2, "
            "'Empresa'), "
            "(3, 'Empresa')");
        // Makes company 2 a branch of company 1 and leaves company 3 unrelated. The posting test
        // rests on this: company 2 may use an account of company 1, company 3 may not.
        put("INSERT INTO dudev_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (1, 2)");
    }

    // Sends a fixture row over the connection whose triggers are off; a nullopt parameter stands
    // for NULL. Rows that must be posted go through pg instead.
    void put(const std::string& sql, const std::vector<Opt>& params = {}) { fixture->exec(sql, params); }

    using Case = routine_cases::Case;
    // Values are compared as the text the server returns, so the scale of a number counts: 42.40
    // would not equal 42.4. A call that returns other than one row ends this function and skips
    // the remaining cases, but the calling test goes on.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const auto got = pg->rows("SELECT " + pgCall(c.call));
            ASSERT_EQ(got.size(), 1u) << c.call;
            EXPECT_EQ(got[0][0], c.expected) << c.call << " gave " << got[0][0].value_or("NULL");
        }
    }

    // The quantity and the date travel as text and the server converts them to the column's type,
    // so a decimal quantity never passes through a binary floating-point value.
    void movement(int material, int warehouse, const char* date, const char* type, const char* qty) {
        put("INSERT INTO dudev_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data, tipo, "
            "quantidade)"
            " VALUES ($1, $2, $3, $4, $5)",
            {std::to_string(material), std::to_string(warehouse), date, type, qty});
    }

    // Declared before the connections so that it is destroyed after them; PostgreSQL refuses to
    // drop a database that still has sessions.
    testsupport::PgScratchDatabase db;
    std::unique_ptr<PgConn> pg;
    std::unique_ptr<PgConn> fixture;
};

TEST_F(PgRoutinesTest, StockIssuesAndQuarterlyConsumption) {
    for (const auto& w : routine_cases::kWarehouses)
        put("INSERT INTO dudev_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) VALUES ($1, $2)",
            {std::to_string(w.warehouse), std::to_string(w.company)});
    for (const auto& m : routine_cases::kMovements)
        movement(m.material, m.warehouse, m.date, m.type, m.quantity);
    check(routine_cases::kStockCases);
    // Dates as date values rather than texts.
    check({{"dudev_mat.estoque_atual_almoxarifado(100, 10, timestamp '2026-02-10 12:00:00')", "42.4"},
           {"dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(100, localtimestamp(0), 3)", "0"}});
    // PostgreSQL would read 'yesterday' as a date; the routine refuses it by name.
    for (const char* call : {"dudev_mat.estoque_atual_almoxarifado(100, 10, 'yesterday')",
                             "dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-02-30')"})
        EXPECT_NE(pg->error(std::string("SELECT ") + call).find("ESTOQUE_ATUAL_ALMOXARIFADO"),
                  std::string::npos)
            << call;
    // The error is recognised by its English wording, so the server's messages must not be
    // translated.
    EXPECT_NE(pg->error("SELECT dudev_mat.saidas(100, 10)").find("does not exist"), std::string::npos);
}

TEST_F(PgRoutinesTest, PendingRequisitionQuantity) {
    for (const auto& r : routine_cases::kRequisitions)
        put("INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material,"
            " codigo_empresa, codigo_almoxarifado, data, quantidade, aprovado, id_item_compra, data_baixa)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
            {std::to_string(r.year), std::to_string(r.number), std::to_string(r.material),
             std::to_string(r.company), std::to_string(r.warehouse), r.date, r.quantity, r.approved, r.item,
             r.writtenOff});
    check(routine_cases::kPendingCases);
    // With a null first argument the result is NULL, not zero.
    check({{"dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(null, 0, 1, '2026-03-10', 2026, 5)",
            std::nullopt}});
}

TEST_F(PgRoutinesTest, LastPurchasePriceAndOpenOrderQuantity) {
    for (const auto& o : routine_cases::kOrders)
        put("INSERT INTO dudev_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, codigo_empresa, "
            "data, "
            "situacao) VALUES ($1, $2, $3, $4, $5)",
            {std::to_string(o.year), std::to_string(o.number), std::to_string(o.company), o.date,
             o.situation});
    // Items are tied to their order by year and number. This session checks no keys, so a mistyped
    // pair would be stored without an error and show up only as a wrong result below.
    for (const auto& i : routine_cases::kOrderItems)
        put("INSERT INTO dudev_mat.item_ordem_compra (ano_ordem_compra, numero_ordem_compra, "
            "codigo_material, "
            "quantidade, quantidade_recebida, valor_unitario) VALUES ($1, $2, $3, $4, $5, $6)",
            {std::to_string(i.year), std::to_string(i.number), std::to_string(i.material), i.quantity,
             i.received, i.price});
    check(routine_cases::kPurchaseCases);
}

TEST_F(PgRoutinesTest, AccountChildrenAndErrorMessages) {
    for (const auto& a : routine_cases::kAccounts)
        put("INSERT INTO dudev_fis.conta_contabil (codigo_conta_contabil, conta, codigo_empresa, "
            "codigo_conta_contabil_pai) VALUES ($1, $2, $3, $4)",
            {std::to_string(a.id), std::to_string(a.number), std::to_string(a.company), a.parent});
    check(routine_cases::kChildrenCases);

    // The general pattern sorts first as text but was written second: the order written decides.
    put("INSERT INTO dudev.mensagem_erro (padrao, mensagem) VALUES ('%UNIQUE constraint failed%', "
        "'Registro já existe.'), ('%%constraint failed%', 'Dados inválidos.'), ('ORA-_____:%', 'Erro do "
        "servidor.'), "
        "('50\\%%', 'Barra invertida.')");
    // Passes the raw text as a parameter, so quotes and backslashes in it reach the routine
    // unchanged.
    const auto message = [&](const Opt& raw) {
        return pg->value("SELECT dudev.pkg_erro__mensagem_erro($1)", {raw});
    };
    EXPECT_EQ(message("UNIQUE constraint failed: X.NUMERO"), "Registro já existe.");
    // Misses the UNIQUE pattern and falls through to the general one, which the first message
    // would also have matched had it been tried earlier.
    EXPECT_EQ(message("NOT NULL constraint failed: X.Y"), "Dados inválidos.");
    EXPECT_EQ(message("unique constraint failed: x"), "Dados inválidos.");  // LIKE is case-sensitive
    // Each underscore stands for exactly one character: the five of them take 02289, and the colon
    // follows.
    EXPECT_EQ(message("ORA-02289: sequence does not exist: X"), "Erro do servidor.");
    // When no pattern matches, the raw text comes back after a fixed heading and a CR LF.
    EXPECT_EQ(message("ora-02289: x"), "Erro no banco de dados:\r\nora-02289: x");
    // The five underscores would take "1: sh", and the next character is "o" rather than the
    // colon, so the pattern fails.
    EXPECT_EQ(message("ORA-1: short"), "Erro no banco de dados:\r\nORA-1: short");
    // A backslash is an ordinary character of a pattern, as in Oracle.
    EXPECT_EQ(message("50\\ de desconto"), "Barra invertida.");
    // With no raw text there is nothing to append, so the heading ends in a full stop and has no
    // line break.
    EXPECT_EQ(message(std::nullopt), "Erro no banco de dados.");
}

// Session state: each connection its own, kept across statements and transactions.
TEST_F(PgRoutinesTest, CompanyAndNationalSettingsAreSessionState) {
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "0");
    pg->exec("SELECT dudev.pkg_dudev__set_empresa($1)", {"2"});
    // A fraction is cut off, not rounded: 3.7 gives 3, where rounding would give 4. The calls
    // around it pass a text parameter and an integer, so three argument forms are covered.
    pg->exec("SELECT dudev.pkg_dudev__set_empresa(3.7::numeric)");
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "3");
    pg->exec("SELECT dudev.pkg_dudev__set_empresa(2)");
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "2");
    EXPECT_NE(pg->error("SELECT dudev.pkg_dudev__set_empresa($1)", {"x"}).find("SET_EMPRESA"),
              std::string::npos);
    // The refused call left the earlier company in place.
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "2");

    PgConn other(db.uri());
    EXPECT_EQ(other.value("SELECT dudev.pkg_dudev__get_empresa()"), "0");
    // A setting never made in a session may read as NULL or as an empty string; value_or accepts
    // both as unset.
    EXPECT_EQ(other.value("SELECT current_setting('dudev.nls', true)").value_or(""), "");
    other.exec("SELECT dudev.set_nls_parameters()");
    EXPECT_EQ(other.value("SELECT current_setting('dudev.nls', true)"), "1");
    EXPECT_EQ(pg->value("SELECT current_setting('dudev.nls', true)").value_or(""), "");
}

TEST_F(PgRoutinesTest, UsersAreRolesWhosePermissionsTheRoutinesRead) {
    // Roles belong to the whole cluster, not to the scratch database, so the process id keeps runs
    // that share a cluster from colliding. The name is given in capitals, and the role is looked
    // up below in lower case.
    const std::string name = "ALMOX_" + std::to_string(::getpid());
    server::UserSpec almox;
    almox.name = name;
    almox.password = "segredo do almoxarifado";
    almox.noDelete = true;
    almox.companies = {1, 3};
    server::pg::saveUser(pg->get(), almox);
    const std::string role = "almox_" + std::to_string(::getpid());
    // PostgreSQL keeps only the SCRAM verifier; the rights come with the login.
    EXPECT_EQ(
        pg->value("SELECT left(rolpassword, 14) || rolinherit::text || rolcanlogin::text FROM pg_authid "
                  "WHERE rolname = $1",
                  {role}),
        "SCRAM-SHA-256$truetrue");
    EXPECT_EQ(pg->value("SELECT pg_has_role($1, 'dudev_user', 'MEMBER')::text", {role}), "true");

    const std::string uri = db.uri();
    PgConn user(uri.substr(0, uri.find("://") + 3) + role + uri.substr(uri.find('@')));
    // PgConn::error returns this text when the statement succeeds, so the table is readable
    // through inherited rights, before any SET ROLE.
    EXPECT_EQ(user.error("SELECT count(*) FROM dudev.usuario"), "(no error)");
    user.exec("SET ROLE dudev_user");  // as the module's own login does: allowed, changes nothing
    EXPECT_EQ(user.rows("SELECT dudev.pkg_dudev__get_no_insert(), dudev.pkg_dudev__get_no_update(), "
                        "dudev.pkg_dudev__get_no_delete()"),
              (std::vector<PgConn::Row>{{"0", "0", "1"}}));
    EXPECT_EQ(user.value("SELECT string_agg(codigo_empresa::text, ',' ORDER BY codigo_empresa) FROM "
                         "dudev_fis.empresa WHERE dudev.permissao_empresa(codigo_empresa) = 1"),
              "1,3");
    // A null company gives 0, not NULL, so a test for equality with 1 is plainly false.
    EXPECT_EQ(user.value("SELECT dudev.permissao_empresa(null)"), "0");
    // The superuser has no row: flags NULL (allowed), no company.
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_no_delete()"), std::nullopt);
    EXPECT_EQ(pg->value("SELECT dudev.permissao_empresa(1)"), "0");

    // Saved again: exactly as described now; no password any more.
    almox.password.reset();
    almox.noDelete = false;
    almox.companies = {2};
    server::pg::saveUser(pg->get(), almox);
    // The session opened before the second save already sees the new flag, so the rights are read
    // at the time of the call and not fixed at login.
    EXPECT_EQ(user.value("SELECT dudev.pkg_dudev__get_no_delete()"), "0");
    // There is no WHERE here, and still only 2 comes back: saving replaced companies 1 and 3
    // instead of adding to them.
    EXPECT_EQ(user.value("SELECT string_agg(codigo_empresa::text, ',') FROM dudev.usuario_empresa"), "2");
    EXPECT_EQ(pg->value("SELECT rolpassword FROM pg_authid WHERE rolname = $1", {role}), std::nullopt);

    server::UserSpec bad;
    bad.name = "x; DROP TABLE dudev.usuario";
    EXPECT_THROW(server::pg::saveUser(pg->get(), bad), server::DatabaseError);
    // The role must lose its privileges in this database first, since PostgreSQL will not drop a
    // role that still holds any. Without the drop it would outlive the scratch database.
    pg->exec("DROP OWNED BY " + role);
    pg->exec("DROP ROLE " + role);
}

TEST_F(PgRoutinesTest, OnlinePostingFailsWithCtbOnlineAndKeepsInconsistencies) {
    put("INSERT INTO dudev_mat.material (codigo_material, nome) VALUES (100, 'Parafuso')");
    put("INSERT INTO dudev_fis.conta_contabil (codigo_conta_contabil, conta, codigo_empresa) VALUES (1, 500, "
        "1)");
    // Goes in unposted although company 3 has no account 999. The write-off near the end needs
    // such a row.
    put("INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material,"
        " codigo_empresa, codigo_empenho) VALUES (2026, 40, 100, 3, 999)");
    const std::string insert =
        "INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material, "
        "codigo_empresa, codigo_empenho, quantidade) VALUES (2026, $1, 100, $2, $3, 1)";
    // What the engine does with a posting error: hands its inconsistency back once the failed
    // statement is undone.
    std::vector<std::string> errors;
    // Inserts over pg, so the posting runs. On failure it must read the state and detail before
    // another statement replaces them, and hand the detail back on the same connection, because
    // the inconsistencies are kept per session.
    const auto save = [&](int number, int company, Opt commitment) {
        const std::string error =
            pg->error(insert, {std::to_string(number), std::to_string(company), commitment});
        if (error == "(no error)") return;
        errors.push_back(error);
        EXPECT_EQ(pg->lastState(), server::pg::kPostingErrorState);
        server::pg::keepInconsistency(pg->get(), pg->lastDetail());
    };

    save(30, 3, "999");  // posting off: nothing is checked
    pg->exec("UPDATE dudev.config_dudev SET contabilizacao_online = 1");
    save(31, 1, "500");  // the company's own account
    save(32, 2, "500");  // a branch uses its head company's account
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Account 500 belongs to company 1, and company 3 is not its branch, so the posting fails.
    save(33, 3, "500");
    save(34, 1, std::nullopt);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ORA-20100: CTB_ONLINE: inconsistências na contabilização da solicitação 2026/33");
    EXPECT_EQ(
        pg->value("SELECT count(*) FROM dudev_mat.solicitacao_compra WHERE numero_solicitacao IN (33, 34)"),
        "0");

    // Saving an existing requisition posts it again; a write-off does not.
    const std::string change =
        "UPDATE dudev_mat.solicitacao_compra SET codigo_empenho = 777, quantidade = 2 WHERE "
        "numero_solicitacao = 31";
    // No account 777 exists, so posting the changed row fails and the whole update is undone,
    // which leaves commitment 500 and quantity 1.
    errors.push_back(pg->error(change));
    EXPECT_NE(errors.back().find("CTB_ONLINE"), std::string::npos);
    server::pg::keepInconsistency(pg->get(), pg->lastDetail());
    EXPECT_EQ(pg->rows("SELECT codigo_empenho, quantidade FROM dudev_mat.solicitacao_compra WHERE "
                       "numero_solicitacao = 31"),
              (std::vector<PgConn::Row>{{"500", "1"}}));
    // Posting is on and requisition 40 names commitment 999, which has no account, so this update
    // would fail if a write-off were posted.
    pg->exec(
        "UPDATE dudev_mat.solicitacao_compra SET data_baixa = localtimestamp(0), usuario_baixa = 'X' "
        "WHERE numero_solicitacao = 40");

    // The error window's path: write them, read them, clear memory and table.
    EXPECT_EQ(pg->value("SELECT count(*) FROM dudev_fis.inconsistencia_contabilizacao"), "0");
    // Until this call the inconsistencies exist only in the session's memory, which is why the
    // table was still empty just above.
    pg->exec("SELECT dudev_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    const auto written = pg->rows(
        "SELECT codigo_empresa, chave, especie, documento, descricao_erro, data::date = current_date "
        "FROM dudev_fis.inconsistencia_contabilizacao ORDER BY chave");
    // Three were kept: the inserts of 33 and 34 and the failed update of 31. Ordering by key puts
    // 31 first, although it failed last.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0],
              (PgConn::Row{"1", "2026/31", "SOLICITACAO COMPRA", "31",
                           "Não existe conta contábil para o empenho 777 na empresa 1 (solicitação de "
                           "compra 2026/31).",
                           "t"}));
    EXPECT_EQ(written[1],
              (PgConn::Row{"3", "2026/33", "SOLICITACAO COMPRA", "33",
                           "Não existe conta contábil para o empenho 500 na empresa 3 (solicitação de "
                           "compra 2026/33).",
                           "t"}));
    EXPECT_EQ(written[2][4], "Solicitação de compra 2026/34 sem empenho (conta contábil) para contabilizar.");

    pg->exec("SELECT dudev_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    pg->exec("DELETE FROM dudev_fis.inconsistencia_contabilizacao");
    // Writing again after both were cleared shows that the memory is empty too: anything left in
    // it would reappear in the table.
    pg->exec("SELECT dudev_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_EQ(pg->value("SELECT count(*) FROM dudev_fis.inconsistencia_contabilizacao"), "0");
}

}  // namespace
