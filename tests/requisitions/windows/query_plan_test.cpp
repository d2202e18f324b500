// Every statement the requisition rules run reaches its rows through an index. The session hears
// every statement the engine runs (nested server routines included) while a person's work goes
// through the real windows: new requisitions with the warehouse, material and stock panel, the
// account and cost-object checks and the save in both account modes, a change and a delete. Then
// each statement heard is explained on the same database; a full scan of a table that is not one
// of the few tiny ones, or an index the engine must build on the fly, fails the test with the
// statement and its plan.

#include <sqlite3.h>

#include <QToolButton>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DetailWindowFixture.h"
#include "platform/ui/DbControls.h"

namespace {

const std::string kDerivada = "(derived)";

// Scans accepted for a reason of their own, each only in the statements that carry its mark:
// - an employee is found by his database user compared in upper case, a condition no plain index
//   serves (an index on the expression would hold whatever UPPER the writer of each row had);
// - the commitment check's list of the commitments a group may use: where the group configures
//   none, that is every active financial commitment of the company, read whole (also when the
//   list is then filtered by one code, which does not reach into its compound parts).
struct Aceita {
    const char* tabela;
    std::regex marca;
};
const Aceita kAceitas[] = {
    {"DUDEV_RH__FUNCIONARIO", std::regex(R"(UPPER\((\w+\.)?USERNAME\) = UPPER\(:\w+\))")},
    {"DUDEV_GER__EMPENHO",
     std::regex(
         R"(FROM DUDEV_GER__EMPENHO P\s+WHERE P\.ATIVO = 1 AND P\.TIPO_EMPENHO_FINANCEIRO = 1\s+AND EXISTS)")},
};

bool aceita(const std::string& sql, const std::string& tabela) {
    for (const Aceita& a : kAceitas)
        if (tabela == a.tabela && std::regex_search(sql, a.marca)) return true;
    return false;
}

// Tables that hold a handful of rows in any installation: the single-row ones, the companies and
// their branches, the identification classes and the units of measure.
const std::set<std::string> kPequenas = {"DUAL",
                                         "DUDEV__CONFIG_DUDEV",
                                         "DUDEV_FIS__EMPRESA",
                                         "DUDEV_FIS__FILIAL",
                                         "DUDEV_MAT__IDENTIFICACAO",
                                         "DUDEV_MAT__UNIDADE_MEDIDA"};

std::string maiusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> palavras(const std::string& sql) {
    std::vector<std::string> out;
    std::string atual;
    for (char c : sql) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            atual += c;
        } else {
            if (!atual.empty()) out.push_back(maiusculas(atual));
            atual.clear();
            // Keeps the point of "A.COLUNA" apart, so that a column is never taken for an alias, and
            // the parenthesis that ends a subquery, whose alias names a derived table.
            if (c == '.') out.emplace_back(".");
            if (c == ')') out.emplace_back(")");
        }
    }
    if (!atual.empty()) out.push_back(maiusculas(atual));
    return out;
}

class QueryPlanTest : public DetailWindowTest {
  protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        if (onPostgres())
            GTEST_SKIP() << "reads SQLite's query plans; PostgreSQL plans by its own statistics";
        dbtest::setCompany(*userSession, 1);
        sqlite3_stmt* objetos = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(host->raw(),
                               "SELECT type, name, sql FROM sqlite_schema WHERE type IN ('table', 'view')",
                               -1, &objetos, nullptr),
            SQLITE_OK);
        std::map<std::string, std::string> visoes;
        while (sqlite3_step(objetos) == SQLITE_ROW) {
            const std::string tipo = reinterpret_cast<const char*>(sqlite3_column_text(objetos, 0));
            const std::string nome =
                maiusculas(reinterpret_cast<const char*>(sqlite3_column_text(objetos, 1)));
            (tipo == "view" ? views : tabelas).insert(nome);
            if (tipo == "view") visoes[nome] = reinterpret_cast<const char*>(sqlite3_column_text(objetos, 2));
        }
        sqlite3_finalize(objetos);
        // A view SQLite flattens into a statement shows the aliases of its own text in the plan.
        for (const auto& [nome, sql] : visoes) apelidos(sql, apelidosDasVisoes[nome]);
    }

    // Records what each name that may stand for a table in `sql` stands for.
    void apelidos(const std::string& sql, std::map<std::string, std::set<std::string>>& mapa) const {
        static const std::set<std::string> naoApelidos = {
            "WHERE", "ON",     "LEFT",      "RIGHT",  "INNER",   "OUTER",   "CROSS",
            "JOIN",  "ORDER",  "GROUP",     "SET",    "UNION",   "WHERE",   "AND",
            "OR",    "HAVING", "LIMIT",     "VALUES", "SELECT",  "NATURAL", "USING",
            "AS",    "EXCEPT", "INTERSECT", "WINDOW", "INDEXED", "NOT",     "DEFAULT"};
        const std::vector<std::string> p = palavras(sql);
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i] == ")" && i + 1 < p.size() && p[i + 1] != ")" && p[i + 1] != "." &&
                !naoApelidos.count(p[i + 1])) {
                // The rows of a subquery, read through the subquery's own lines of the plan.
                mapa[p[i + 1]].insert(kDerivada);
                continue;
            }
            const bool objeto = tabelas.count(p[i]) || views.count(p[i]);
            if (!objeto || (i > 0 && p[i - 1] == ".")) continue;
            mapa[p[i]].insert(p[i]);
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == "AS") ++j;
            if (j < p.size() && p[j] != "." && !naoApelidos.count(p[j]) &&
                !(i + 1 < p.size() && p[i + 1] == "."))
                mapa[p[j]].insert(p[i]);
        }
    }

    // The faults of one statement's plan: scans of tables that are not tiny, indexes built on the fly.
    std::vector<std::string> faltas(const std::string& sql) const {
        std::map<std::string, std::set<std::string>> mapa;
        apelidos(sql, mapa);
        // The views the statement reads bring the names of their own text.
        for (const auto& [visao, nomes] : apelidosDasVisoes)
            if (mapa.count(visao))
                for (const auto& [nome, objetos] : nomes) mapa[nome].insert(objetos.begin(), objetos.end());
        std::vector<std::string> out;
        sqlite3_stmt* plano = nullptr;
        if (sqlite3_prepare_v2(host->raw(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plano, nullptr) !=
            SQLITE_OK) {
            out.push_back(std::string("cannot be explained: ") + sqlite3_errmsg(host->raw()));
            sqlite3_finalize(plano);
            return out;
        }
        while (sqlite3_step(plano) == SQLITE_ROW) {
            const std::string linha = reinterpret_cast<const char*>(sqlite3_column_text(plano, 3));
            if (linha.find("AUTOMATIC") != std::string::npos) {
                out.push_back(linha + " (an index is missing)");
                continue;
            }
            if (linha.rfind("SCAN ", 0) != 0 || linha == "SCAN CONSTANT ROW") continue;
            std::string nome = linha.substr(5);
            nome = maiusculas(nome.substr(0, nome.find(' ')));
            if (nome.rfind("(", 0) == 0)
                continue;  // the rows of a subquery already read through its own plan
            const auto achado = mapa.find(nome);
            bool pequena = achado != mapa.end();
            if (pequena)
                for (const std::string& t : achado->second)
                    // A view that is not flattened is read through its own plan's lines.
                    if (!kPequenas.count(t) && !views.count(t) && t != kDerivada && !aceita(sql, t))
                        pequena = false;
            if (!pequena) {
                std::string candidatas;
                if (achado != mapa.end())
                    for (const std::string& t : achado->second) candidatas += " " + t;
                out.push_back(linha + " (" + (candidatas.empty() ? std::string(" unknown") : candidatas) +
                              " )");
            }
        }
        sqlite3_finalize(plano);
        return out;
    }

    void escuta() {
        userSession->setStatementTrace([this](const server::TracedStatement& t) {
            if (t.sql != "BEGIN IMMEDIATE" && t.sql != "COMMIT" && t.sql != "ROLLBACK") ouvidos.insert(t.sql);
        });
    }

    // Types the requisition's warehouse, material and quantity as a person would, and its delivery
    // date when the material's lead time proposed none.
    void digitaRequisicao() {
        digita(d().DBEdit13, QStringLiteral("1"));
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        digita(d().DBEdit3, QStringLiteral("5"));
        if (q().fieldByName(QStringLiteral("PREVISAO_ENTREGA")).isNull())
            q().fieldByName(QStringLiteral("PREVISAO_ENTREGA"))
                .setAsDateTime(QDateTime(QDate(2026, 1, 15), QTime()));
    }

    std::set<std::string> tabelas, views;
    std::map<std::string, std::map<std::string, std::set<std::string>>> apelidosDasVisoes;
    std::set<std::string> ouvidos;
};

TEST_F(QueryPlanTest, EveryStatementOfTheRulesReadsThroughAnIndex) {
    // Every rule that depends on the configuration takes its statement path: write-off in use (the
    // stock row of the warehouse), the group's per-company accounts, then the group's own account.
    config("UTILIZA_BAIXA_SOLICIT_COMPRA", 1);
    config("UTILIZA_GRUPO_CONTAS", 1);
    abreLista(false);
    escuta();

    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // A stock requisition saved with the group's per-company account; the next one started.
        digitaRequisicao();
        script.answer(ui::Answer::Yes);  // material 10 has purchases pending
        d().B_Novo->click();
        EXPECT_TRUE(w.isVisible()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        // A second one with the group's own account.
        config("UTILIZA_GRUPO_CONTAS", 0);
        digitaRequisicao();
        script.answer(ui::Answer::Yes);
        d().B_Novo->click();
        // A direct application, classified by account and cost object, saved and closed.
        q().fieldByName(QStringLiteral("TIPO")).setAsInteger(2);
        d().rgTipoSolicitacaoClick();
        digitaRequisicao();
        digita(d().DBEdit14, QStringLiteral("3001"));
        sai();
        digita(d().DBEdit12, QStringLiteral("500"));
        sai();
        script.answer(ui::Answer::Yes);
        d().B_Grava->click();
        EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        return 0;
    });
    lista->B_Novo->click();
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('|')).toStdString();

    // A change of an existing requisition, and a delete with its attachments.
    ASSERT_TRUE(seleciona(1));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        digita(d().DBEdit3, QStringLiteral("7"));
        d().B_Grava->click();
        EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
        return 0;
    });
    lista->B_Altera->click();
    ASSERT_TRUE(seleciona(1));
    script.answer(ui::Answer::Yes);
    lista->B_Exclui->click();
    EXPECT_EQ(gravado(1, "NUMERO_SOLICITACAO"), "-");
    userSession->setStatementTrace({});

    // The scenario reached the statements of every rule it is meant to cover.
    std::ostringstream todos;
    for (const std::string& s : ouvidos) todos << s << "\n";
    for (const char* esperado :
         {R"(DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL)", R"(DUDEV_MAT__GRUPO_USUARIO)",
          R"(DUDEV_MAT__GRUPO_CONTA_CONTABIL)", R"(FROM DUDEV_MAT__MATERIAL M, DUDEV_MAT__GRUPO G)",
          R"(DUDEV_MAT__CONVERSAO_UNIDADE)", R"(DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO)",
          R"(DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO)", R"(DELETE\b.*\bDUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS)",
          R"(INSERT\b.*\bDUDEV_MAT__SOLICITACAO_COMPRA\b)", R"(UPDATE\b.*\bDUDEV_MAT__SOLICITACAO_COMPRA\b)",
          R"(DELETE\b.*\bDUDEV_MAT__SOLICITACAO_COMPRA\b)"})
        EXPECT_TRUE(std::regex_search(todos.str(), std::regex(esperado)))
            << "no statement heard matches " << esperado;

    int falhas = 0;
    for (const std::string& sql : ouvidos) {
        const std::vector<std::string> f = faltas(sql);
        if (f.empty()) continue;
        ++falhas;
        std::ostringstream msg;
        for (const std::string& linha : f) msg << "\n  " << linha;
        ADD_FAILURE() << sql << msg.str();
    }
    EXPECT_EQ(falhas, 0) << "of " << ouvidos.size() << " statements heard";
}

// The check itself tells a scan from a search, through an alias, inside a flattened view and in a
// subquery, and lets the tiny tables and the rows of a derived table pass.
TEST_F(QueryPlanTest, ScansOfLargeTablesAreFoundWhereverTheyHide) {
    const std::vector<std::string> varridos = {
        "SELECT E.CODIGO_MATERIAL FROM DUDEV_MAT__ESTOQUE E WHERE E.ATIVO = 1",
        "SELECT NOME FROM DUDEV_MAT__V_ALMOXARIFADO WHERE NOME = 'X'",
        "SELECT 1 FROM DUAL WHERE EXISTS (SELECT 1 FROM DUDEV_MAT__MATERIAL M WHERE M.NOME = 'X')",
        "SELECT 1 FROM DUDEV_RH__FUNCIONARIO F WHERE F.NOME = 'X'",
    };
    for (const std::string& sql : varridos) EXPECT_FALSE(faltas(sql).empty()) << sql;
    const std::vector<std::string> buscados = {
        "SELECT E.ATIVO FROM DUDEV_MAT__ESTOQUE E WHERE E.CODIGO_MATERIAL = 10 AND E.CODIGO_ALMOXARIFADO = 1",
        "SELECT UTILIZA_BAIXA_SOLICIT_COMPRA FROM DUDEV__CONFIG_DUDEV",
        "SELECT X.N FROM (SELECT COUNT(*) N FROM DUDEV_MAT__ESTOQUE E WHERE E.CODIGO_MATERIAL = 10) X",
    };
    for (const std::string& sql : buscados) EXPECT_EQ(faltas(sql), std::vector<std::string>{}) << sql;
}

}  // namespace
