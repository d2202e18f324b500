#include <gtest/gtest.h>
#include <unistd.h>

#include "server/Errors.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PgCluster.h"
#include "PgConn.h"
#include "server/pg/PgSchema.h"

// The catalogue's routines on PostgreSQL, on the same rows and with the same expectations as the
// embedded engine's routine tests.

namespace {

using Opt = std::optional<std::string>;

class PgRoutinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pg = std::make_unique<PgConn>(db.uri());
        server::pg::createSchema(pg->get());
        server::pg::installRoutines(pg->get());
        server::pg::grantRights(pg->get());
        // Fixture rows go in as a loading tool writes them: no keys checked, no posting run.
        fixture = std::make_unique<PgConn>(db.uri());
        fixture->exec("SET session_replication_role = replica");
        put("INSERT INTO dudev_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Empresa'), (2, 'Empresa'), "
            "(3, 'Empresa')");
        put("INSERT INTO dudev_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (1, 2)");
    }

    void put(const std::string& sql, const std::vector<Opt>& params = {}) { fixture->exec(sql, params); }

    struct Case {
        std::string call;
        Opt expected;
    };
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const auto got = pg->rows("SELECT " + c.call);
            ASSERT_EQ(got.size(), 1u) << c.call;
            EXPECT_EQ(got[0][0], c.expected) << c.call << " gave " << got[0][0].value_or("NULL");
        }
    }

    void movement(int material, int warehouse, const char* date, const char* type, const char* qty) {
        put("INSERT INTO dudev_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data, tipo, quantidade)"
            " VALUES ($1, $2, $3, $4, $5)",
            {std::to_string(material), std::to_string(warehouse), date, type, qty});
    }

    testsupport::PgScratchDatabase db;
    std::unique_ptr<PgConn> pg;
    std::unique_ptr<PgConn> fixture;
};

TEST_F(PgRoutinesTest, StockIssuesAndQuarterlyConsumption) {
    put("INSERT INTO dudev_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) VALUES (10, 1), (11, 1), (20, 2)");
    movement(100, 10, "2026-01-05 08:00:00", "E", "50");
    movement(100, 10, "2026-01-20 10:00:00", "S", "7.5");
    movement(100, 10, "2026-02-10 12:00:00", "S", "0.1");
    movement(100, 10, "2026-02-10 12:00:01", "S", "0.2");
    movement(100, 11, "2026-02-15 00:00:00", "S", "4");
    movement(100, 20, "2026-02-15 00:00:00", "S", "1000");  // another company's warehouse
    movement(200, 10, "2026-02-15 00:00:00", "S", "300");   // another material
    movement(100, 10, "2026-03-01 00:00:00", "S", "2");
    movement(100, 10, "2026-03-31 23:59:59", "E", "5");
    movement(100, 11, "2025-12-31 23:59:59", "S", "100");  // the month before the quarter
    movement(100, 11, "2026-04-01 00:00:00", "S", "100");  // the month of the date itself

    check({
        {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-02-10 12:00:00')", "42.4"},
        {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-02-10 12:00:01')", "42.2"},
        {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-12-31 00:00:00')", "45.2"},
        {"dudev_mat.estoque_atual_almoxarifado(100, 10, '2025-12-31 00:00:00')", "0"},
        {"dudev_mat.estoque_atual_almoxarifado(100, 11, '2026-03-01 00:00:00')", "-104"},
        {"dudev_mat.estoque_atual_almoxarifado(100.0, 10, '2026-01-31')", "42.5"},
        {"dudev_mat.estoque_atual_almoxarifado(100, 10, null)", std::nullopt},
        // A date value rather than a text.
        {"dudev_mat.estoque_atual_almoxarifado(100, 10, timestamp '2026-02-10 12:00:00')", "42.4"},
        {"dudev_mat.saidas(100, '2026-02-10 12:00:00', '2026-02-15 00:00:00', 1)", "4.3"},
        {"dudev_mat.saidas(100, '2026-02-10 12:00:01', '2026-02-14 23:59:59', 1)", "0.2"},
        {"dudev_mat.saidas(100, '2026-02-01 00:00:00', '2026-02-28 23:59:59', 2)", "1000"},
        {"dudev_mat.saidas(100, '2026-02-01 00:00:00', '2026-02-28 23:59:59', 3)", "0"},
        {"dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(100, '2026-04-15 00:00:00', 1)", "4.6"},
        {"dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(100, '2026-04-30 23:59:59', 1)", "4.6"},
        {"dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(100, '2026-03-01 00:00:00', 1)", "37.266667"},
        {"dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(100, '2026-02-01 00:00:00', 2)", "0"},
    });
    // PostgreSQL would read 'yesterday' as a date; the routine refuses it by name.
    for (const char* call : {"dudev_mat.estoque_atual_almoxarifado(100, 10, 'yesterday')",
                             "dudev_mat.estoque_atual_almoxarifado(100, 10, '2026-02-30')"})
        EXPECT_NE(pg->error(std::string("SELECT ") + call).find("ESTOQUE_ATUAL_ALMOXARIFADO"), std::string::npos)
            << call;
    EXPECT_NE(pg->error("SELECT dudev_mat.saidas(100, 10)").find("does not exist"), std::string::npos);
}

TEST_F(PgRoutinesTest, PendingRequisitionQuantity) {
    struct Req {
        int year, number, material, company, warehouse;
        const char* date;
        const char* qty;
        Opt approved, item, writtenOff;
    };
    const std::vector<Req> reqs = {
        {2026, 1, 100, 1, 10, "2026-03-01 09:00:00", "1", "S", {}, {}},   // counts
        {2026, 2, 100, 1, 11, "2026-03-10 15:00:00", "2", "P", {}, {}},   // counts: same day
        {2026, 3, 100, 1, 10, "2026-03-11 00:00:00", "4", "S", {}, {}},   // after the date
        {2026, 4, 100, 1, 10, "2026-03-01 00:00:00", "8", "N", {}, {}},   // not approved
        {2026, 5, 100, 1, 10, "2026-03-01 00:00:00", "16", "S", {}, {}},  // the one being edited
        {2025, 5, 100, 1, 10, "2025-03-01 00:00:00", "32", "S", {}, {}},  // same number, other year
        {2026, 7, 100, 1, 10, "2026-03-01 00:00:00", "64", "S", "1", {}},  // already bought
        {2026, 8, 100, 1, 10, "2026-03-01 00:00:00", "128", "S", {}, "2026-03-02 00:00:00"},
        {2026, 9, 100, 2, 10, "2026-03-01 00:00:00", "256", "S", {}, {}},   // other company
        {2026, 10, 200, 1, 10, "2026-03-01 00:00:00", "512", "S", {}, {}},  // other material
        {2026, 11, 100, 1, 10, "2026-03-01 00:00:00", "1024", {}, {}, {}},  // undecided
    };
    for (const Req& r : reqs)
        put("INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material,"
            " codigo_empresa, codigo_almoxarifado, data, quantidade, aprovado, id_item_compra, data_baixa)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
            {std::to_string(r.year), std::to_string(r.number), std::to_string(r.material),
             std::to_string(r.company), std::to_string(r.warehouse), r.date, r.qty, r.approved, r.item,
             r.writtenOff});

    const std::string f = "dudev_mat.pkg_solicitacao_compra__quantidade_solicitacao";
    check({
        {f + "(100, 0, 1, '2026-03-10 00:00:00', 2026, 5)", "35"},
        {f + "(100, 10, 1, '2026-03-10 00:00:00', 2026, 5)", "33"},
        {f + "(100, 11, 1, '2026-03-10 00:00:00', 2026, 5)", "2"},
        {f + "(100, null, 1, '2026-03-10 00:00:00', 2026, 5)", "35"},
        {f + "(100, 0, 1, '2026-03-10 00:00:00', null, null)", "51"},  // a requisition not yet numbered
        {f + "(100, 0, 1, '2026-03-11 00:00:00', 2026, 5)", "39"},
        {f + "(100, 0, 2, '2026-03-10 00:00:00', 2026, 5)", "256"},
        {f + "(100, 0, 3, '2026-03-10 00:00:00', 2026, 5)", "0"},
        {f + "(null, 0, 1, '2026-03-10 00:00:00', 2026, 5)", std::nullopt},
    });
}

TEST_F(PgRoutinesTest, LastPurchasePriceAndOpenOrderQuantity) {
    put("INSERT INTO dudev_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, codigo_empresa, data, situacao) "
        "VALUES (2026, 1, 1, '2026-02-01 00:00:00', 'F'), (2026, 2, 1, '2026-03-10 18:00:00', 'F'), "
        "(2025, 9, 1, '2026-03-10 18:00:00', 'F'), (2026, 3, 1, '2026-03-11 00:00:00', 'A'), "
        "(2026, 4, 2, '2026-03-09 00:00:00', 'A'), (2026, 5, 1, '2026-03-05 00:00:00', 'A')");
    put("INSERT INTO dudev_mat.item_ordem_compra (ano_ordem_compra, numero_ordem_compra, codigo_material, "
        "quantidade, quantidade_recebida, valor_unitario) VALUES "
        "(2026, 1, 100, 5, 5, 10), (2026, 2, 100, 5, 5, 12), (2025, 9, 100, 5, 5, 11), "
        "(2026, 3, 100, 10, 4, 99), (2026, 4, 100, 50, 0, 55), (2026, 5, 200, 7, 0, 77), (2026, 5, 100, 3, 0, 13.5)");
    const std::string price = "dudev_mat.pkg_solicitacao_compra__valor_ultima_compra";
    const std::string pending = "dudev_mat.pkg_ordem_compra__quantidade_pendente";
    check({
        {price + "(100, '2026-03-10 00:00:00', 1)", "12"},
        {price + "(100, '2026-03-09 00:00:00', 1)", "13.5"},
        {price + "(100, '2026-02-15 00:00:00', 1)", "10"},
        {price + "(100, '2026-01-01 00:00:00', 1)", std::nullopt},
        {price + "(100, '2026-12-31 00:00:00', 2)", "55"},
        {"coalesce(" + price + "(300, '2026-12-31 00:00:00', 1), 0)", "0"},
        {pending + "(100, 1)", "9"},
        {pending + "(100, 2)", "50"},
        {pending + "(100, 3)", "0"},
        {pending + "(200.0, 1)", "7"},
    });
}

TEST_F(PgRoutinesTest, AccountChildrenAndErrorMessages) {
    put("INSERT INTO dudev_fis.conta_contabil (codigo_conta_contabil, conta, codigo_empresa, "
        "codigo_conta_contabil_pai) VALUES (1, 500, 1, NULL), (2, 501, 1, 1), (3, 1, 1, 2)");
    const std::string children = "dudev_fis.pkg_conta_contabil__possui_filhos";
    check({
        {children + "(1)", "1"},
        {children + "(2.0)", "1"},
        {children + "(3)", "0"},
        {children + "(500)", "0"},  // 500 is an account number, not an id
        {children + "(null)", "0"},
    });

    // The general pattern sorts first as text but was written second: the order written decides.
    put("INSERT INTO dudev.mensagem_erro (padrao, mensagem) VALUES ('%UNIQUE constraint failed%', "
        "'Registro já existe.'), ('%%constraint failed%', 'Dados inválidos.'), ('ORA-_____:%', 'Erro do servidor.'), "
        "('50\\%%', 'Barra invertida.')");
    const auto message = [&](const Opt& raw) { return pg->value("SELECT dudev.pkg_erro__mensagem_erro($1)", {raw}); };
    EXPECT_EQ(message("UNIQUE constraint failed: X.NUMERO"), "Registro já existe.");
    EXPECT_EQ(message("NOT NULL constraint failed: X.Y"), "Dados inválidos.");
    EXPECT_EQ(message("unique constraint failed: x"), "Dados inválidos.");  // LIKE is case-sensitive
    EXPECT_EQ(message("ORA-02289: sequence does not exist: X"), "Erro do servidor.");
    EXPECT_EQ(message("ora-02289: x"), "Erro no banco de dados:\r\nora-02289: x");
    EXPECT_EQ(message("ORA-1: short"), "Erro no banco de dados:\r\nORA-1: short");
    // A backslash is an ordinary character of a pattern, as in Oracle.
    EXPECT_EQ(message("50\\ de desconto"), "Barra invertida.");
    EXPECT_EQ(message(std::nullopt), "Erro no banco de dados.");
}

// Session state: each connection its own, kept across statements and transactions.
TEST_F(PgRoutinesTest, CompanyAndNationalSettingsAreSessionState) {
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "0");
    pg->exec("SELECT dudev.pkg_dudev__set_empresa($1)", {"2"});
    pg->exec("SELECT dudev.pkg_dudev__set_empresa(3.7::numeric)");
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "3");
    pg->exec("SELECT dudev.pkg_dudev__set_empresa(2)");
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "2");
    EXPECT_NE(pg->error("SELECT dudev.pkg_dudev__set_empresa($1)", {"x"}).find("SET_EMPRESA"), std::string::npos);
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_empresa()"), "2");

    PgConn other(db.uri());
    EXPECT_EQ(other.value("SELECT dudev.pkg_dudev__get_empresa()"), "0");
    EXPECT_EQ(other.value("SELECT current_setting('dudev.nls', true)").value_or(""), "");
    other.exec("SELECT dudev.set_nls_parameters()");
    EXPECT_EQ(other.value("SELECT current_setting('dudev.nls', true)"), "1");
    EXPECT_EQ(pg->value("SELECT current_setting('dudev.nls', true)").value_or(""), "");
}

TEST_F(PgRoutinesTest, UsersAreRolesWhosePermissionsTheRoutinesRead) {
    const std::string name = "ALMOX_" + std::to_string(::getpid());
    server::UserSpec almox;
    almox.name = name;
    almox.password = "segredo do almoxarifado";
    almox.noDelete = true;
    almox.companies = {1, 3};
    server::pg::saveUser(pg->get(), almox);
    const std::string role = "almox_" + std::to_string(::getpid());
    // PostgreSQL keeps only the SCRAM verifier; the user needs SET ROLE for the rights.
    EXPECT_EQ(pg->value("SELECT left(rolpassword, 14) || rolinherit::text || rolcanlogin::text FROM pg_authid "
                        "WHERE rolname = $1",
                        {role}),
              "SCRAM-SHA-256$falsetrue");
    EXPECT_EQ(pg->value("SELECT pg_has_role($1, 'dudev_user', 'MEMBER')::text", {role}), "true");

    const std::string uri = db.uri();
    PgConn user(uri.substr(0, uri.find("://") + 3) + role + uri.substr(uri.find('@')));
    EXPECT_NE(user.error("SELECT count(*) FROM dudev.usuario").find("permission denied"), std::string::npos);
    user.exec("SET ROLE dudev_user");
    EXPECT_EQ(user.rows("SELECT dudev.pkg_dudev__get_no_insert(), dudev.pkg_dudev__get_no_update(), "
                        "dudev.pkg_dudev__get_no_delete()"),
              (std::vector<PgConn::Row>{{"0", "0", "1"}}));
    EXPECT_EQ(user.value("SELECT string_agg(codigo_empresa::text, ',' ORDER BY codigo_empresa) FROM "
                         "dudev_fis.empresa WHERE dudev.permissao_empresa(codigo_empresa) = 1"),
              "1,3");
    EXPECT_EQ(user.value("SELECT dudev.permissao_empresa(null)"), "0");
    // The superuser has no row: flags NULL (allowed), no company.
    EXPECT_EQ(pg->value("SELECT dudev.pkg_dudev__get_no_delete()"), std::nullopt);
    EXPECT_EQ(pg->value("SELECT dudev.permissao_empresa(1)"), "0");

    // Saved again: exactly as described now; no password any more.
    almox.password.reset();
    almox.noDelete = false;
    almox.companies = {2};
    server::pg::saveUser(pg->get(), almox);
    EXPECT_EQ(user.value("SELECT dudev.pkg_dudev__get_no_delete()"), "0");
    EXPECT_EQ(user.value("SELECT string_agg(codigo_empresa::text, ',') FROM dudev.usuario_empresa"), "2");
    EXPECT_EQ(pg->value("SELECT rolpassword FROM pg_authid WHERE rolname = $1", {role}), std::nullopt);

    server::UserSpec bad;
    bad.name = "x; DROP TABLE dudev.usuario";
    EXPECT_THROW(server::pg::saveUser(pg->get(), bad), server::DatabaseError);
    pg->exec("DROP OWNED BY " + role);
    pg->exec("DROP ROLE " + role);
}

TEST_F(PgRoutinesTest, OnlinePostingFailsWithCtbOnlineAndKeepsInconsistencies) {
    put("INSERT INTO dudev_mat.material (codigo_material, nome) VALUES (100, 'Parafuso')");
    put("INSERT INTO dudev_fis.conta_contabil (codigo_conta_contabil, conta, codigo_empresa) VALUES (1, 500, 1)");
    put("INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material,"
        " codigo_empresa, codigo_empenho) VALUES (2026, 40, 100, 3, 999)");
    const std::string insert =
        "INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material, "
        "codigo_empresa, codigo_empenho, quantidade) VALUES (2026, $1, 100, $2, $3, 1)";
    // What the engine does with a posting error: hands its inconsistency back once the failed
    // statement is undone.
    std::vector<std::string> errors;
    const auto save = [&](int number, int company, Opt commitment) {
        const std::string error = pg->error(insert, {std::to_string(number), std::to_string(company), commitment});
        if (error == "(no error)") return;
        errors.push_back(error);
        pg->exec("SELECT dudev_fis.engine_guarda_inconsistencia($1)", {pg->lastDetail()});
    };

    save(30, 3, "999");  // posting off: nothing is checked
    pg->exec("UPDATE dudev.config_dudev SET contabilizacao_online = 1");
    save(31, 1, "500");  // the company's own account
    save(32, 2, "500");  // a branch uses its head company's account
    EXPECT_TRUE(errors.empty()) << errors.front();
    save(33, 3, "500");
    save(34, 1, std::nullopt);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ORA-20100: CTB_ONLINE: inconsistências na contabilização da solicitação 2026/33");
    EXPECT_EQ(pg->value("SELECT count(*) FROM dudev_mat.solicitacao_compra WHERE numero_solicitacao IN (33, 34)"),
              "0");

    // Saving an existing requisition posts it again; a write-off does not.
    const std::string change =
        "UPDATE dudev_mat.solicitacao_compra SET codigo_empenho = 777, quantidade = 2 WHERE numero_solicitacao = 31";
    errors.push_back(pg->error(change));
    EXPECT_NE(errors.back().find("CTB_ONLINE"), std::string::npos);
    pg->exec("SELECT dudev_fis.engine_guarda_inconsistencia($1)", {pg->lastDetail()});
    EXPECT_EQ(pg->rows("SELECT codigo_empenho, quantidade FROM dudev_mat.solicitacao_compra WHERE "
                       "numero_solicitacao = 31"),
              (std::vector<PgConn::Row>{{"500", "1"}}));
    pg->exec("UPDATE dudev_mat.solicitacao_compra SET data_baixa = localtimestamp(0), usuario_baixa = 'X' "
             "WHERE numero_solicitacao = 40");

    // The error window's path: write them, read them, clear memory and table.
    EXPECT_EQ(pg->value("SELECT count(*) FROM dudev_fis.inconsistencia_contabilizacao"), "0");
    pg->exec("SELECT dudev_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    const auto written = pg->rows(
        "SELECT codigo_empresa, chave, especie, documento, descricao_erro, data::date = current_date "
        "FROM dudev_fis.inconsistencia_contabilizacao ORDER BY chave");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], (PgConn::Row{"1", "2026/31", "SOLICITACAO COMPRA", "31",
                                       "Não existe conta contábil para o empenho 777 na empresa 1 (solicitação de "
                                       "compra 2026/31).",
                                       "t"}));
    EXPECT_EQ(written[1], (PgConn::Row{"3", "2026/33", "SOLICITACAO COMPRA", "33",
                                       "Não existe conta contábil para o empenho 500 na empresa 3 (solicitação de "
                                       "compra 2026/33).",
                                       "t"}));
    EXPECT_EQ(written[2][4], "Solicitação de compra 2026/34 sem empenho (conta contábil) para contabilizar.");

    pg->exec("SELECT dudev_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    pg->exec("DELETE FROM dudev_fis.inconsistencia_contabilizacao");
    pg->exec("SELECT dudev_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_EQ(pg->value("SELECT count(*) FROM dudev_fis.inconsistencia_contabilizacao"), "0");
}

}  // namespace
