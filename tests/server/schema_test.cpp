// The embedded database's objects, its demo data and its users, checked on raw SQLite
// connections (no session), as an outside tool would see the file.

#include "server/Schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "server/Catalog.h"
#include "server/DemoData.h"
#include "server/Errors.h"
#include "server/Session.h"
#include "server/Users.h"

namespace {

using server::sqliteName;

// A raw connection with foreign keys on, as every session has them.
class Db {
  public:
    explicit Db(const std::string& file) {
        // Opened without the create flag, so a wrong path is an error and not a new empty
        // database. Foreign keys are a per-connection setting in SQLite, which is why each Db
        // turns them on for itself.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file);
        exec("PRAGMA foreign_keys = ON");
    }
    // The _v2 form also accepts a connection with unfinished statements, which can remain when an
    // ASSERT leaves a test early. SQLite then releases the connection once the last of them is
    // finalized.
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }

    // Runs a statement with text binds (nullopt binds NULL); returns SQLite's error text, "" on success.
    std::string tryRun(const std::string& sql, const std::vector<std::optional<std::string>>& binds = {}) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
        // Parameter numbers start at 1 while the vector starts at 0. Everything is bound as text,
        // so numbers such as "900001" rely on the type affinity of the column to be stored as
        // integers.
        for (std::size_t i = 0; i < binds.size(); ++i) {
            if (binds[i])
                sqlite3_bind_text(s, static_cast<int>(i) + 1, binds[i]->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(s, static_cast<int>(i) + 1);
        }
        int rc;
        // Rows are stepped over and dropped. The loop has to run to the end, because a constraint
        // may fail only after earlier steps have succeeded.
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        // The message is copied into a string before finalize, since its buffer belongs to the
        // connection and may change with the next call on it.
        std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        return error.empty() ? "" : error;
    }
    void exec(const std::string& sql) {
        // SQLite allocates the message, so it is copied and freed before the throw. The SQL goes
        // into the exception, because setup statements throw far from any assertion that would
        // name them.
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    // Every row as text (NULL as "<null>").
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* text = sqlite3_column_text(s, i);
                // For NULL, SQLite returns a null pointer as text, from which no std::string may
                // be built. The type check picks the placeholder first, and it also keeps NULL
                // distinct from an empty text.
                row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL ? "<null>"
                                                                       : reinterpret_cast<const char*>(text));
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        return out;
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        // A query without a row throws, so a lookup that finds nothing cannot pass as an empty
        // text.
        if (r.empty() || r[0].empty()) throw std::runtime_error("no row: " + sql);
        return r[0][0];
    }
    // Meant for queries that yield a number. A MAX over an empty table gives "<null>", on which
    // stoll throws.
    std::int64_t count(const std::string& sql) { return std::stoll(one(sql)); }

    // A digest of a whole table in rowid (or key) order, values with their storage class.
    std::uint64_t digest(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        std::uint64_t h = 1469598103934665603ull;
        // Mixes in one byte at a time, XOR first and then a multiplication, so the result depends
        // on the order of the bytes as well as on their values. Queries passed to digest therefore
        // need an ORDER BY that fixes the row order.
        auto feed = [&h](const void* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                h ^= static_cast<const unsigned char*>(p)[i];
                h *= 1099511628211ull;
            }
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const int type = sqlite3_column_type(s, i);
                // The storage class goes in before the content. Integer 1 and text "1" both read
                // as the byte "1", and only the type tells them apart. A NULL has no bytes and
                // contributes its type alone.
                feed(&type, sizeof type);
                // The blob is asked for before its length, because reading a number as a blob
                // converts it to text and the length must be that of the converted value.
                const void* bytes = sqlite3_column_blob(s, i);
                feed(bytes, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
            }
        }
        sqlite3_finalize(s);
        return h;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The demo database most tests read: built once, opened per test; tests that write roll back.
class SchemaTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        server::CreateOptions options;
        // Other tests repeat these counts: 600 distinct requisition numbers and 6000 movements.
        // Changing one here means changing those expectations too. The fixed seed keeps the rows
        // the same from run to run.
        options.demo.requisitions = 600;
        options.demo.movements = 6000;
        options.demo.seed = 11;
        server::createDatabase(dir_->file("demo.db"), options);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Each test gets its own connection. If a test stops between BEGIN and ROLLBACK, closing the
    // connection discards its changes, so the shared file stays as it was built.
    void SetUp() override { db = std::make_unique<Db>(dir_->file("demo.db")); }

    static TempDir* dir_;
    std::unique_ptr<Db> db;
};
TempDir* SchemaTest::dir_ = nullptr;

// Pairs one table or view with the columns that must exist on it. Further columns in the database
// are not reported by the test that reads this list.
struct ObjectColumns {
    const char* object;  // Oracle name
    std::vector<const char*> columns;
};

// Every table and view the module's statements and the server routines name, with every column
// named for it; dates must be declared DATE so that sessions report them as dates.
const std::vector<ObjectColumns>& namedColumns() {
    // Names are in Oracle form and go through sqliteName before use: the raw queries here spell
    // DUDEV_MAT.ESTOQUE as DUDEV_MAT__ESTOQUE. Entries without a schema, such as DUAL, are listed
    // as they are.
    static const std::vector<ObjectColumns> list = {
        {"DUDEV.DUDEV_SESSION", {"NAME", "N_VALUE", "C_VALUE"}},
        {"DUDEV.CONFIG_DUDEV",
         {"UTILIZA_BAIXA_SOLICIT_COMPRA", "UTILIZA_GRUPO_CONTAS", "PLANO_CONTAS_UNIFICADO",
          "UTILIZA_LEAD_TIME", "DATA_SOLICITACAO_COMPRA", "UTILIZA_REPLICACAO_DADOS",
          "CONTABILIZACAO_ONLINE"}},
        {"DUDEV.USUARIO", {"USUARIO", "SENHA_HASH", "NO_INSERT", "NO_UPDATE", "NO_DELETE"}},
        {"DUDEV.USUARIO_EMPRESA", {"USUARIO", "CODIGO_EMPRESA"}},
        {"DUDEV.MENSAGEM_ERRO", {"PADRAO", "MENSAGEM"}},
        {"DUDEV_MAT.SOLICITACAO_COMPRA",
         {"ANO_SOLICITACAO",
          "NUMERO_SOLICITACAO",
          "CODIGO_OBJETO_CUSTO",
          "CODIGO_MATERIAL",
          "ANO_PROCESSO",
          "NUMERO_PROCESSO",
          "DATA",
          "QUANTIDADE",
          "PREVISAO_ENTREGA",
          "APROVADO",
          "AUTORIZANTE",
          "MARCA",
          "CODIGO_USUARIO",
          "TIPO",
          "FORMA",
          "CODIGO_OBJETO_CUSTO_ORCAMENTO",
          "CODIGO_EMPENHO",
          "OBSERVACAO",
          "CODIGO_FUNCIONARIO",
          "USO_INTERNO",
          "CODIGO_UNIDADE_MEDIDA",
          "CODIGO_EMPRESA",
          "DATA_APROVACAO",
          "PRIORIDADE",
          "CODIGO_ALMOXARIFADO",
          "SEQUENCIAL_ORDEM_SERVICO",
          "DATA_BAIXA",
          "USUARIO_BAIXA",
          "ID_ITEM_COMPRA",
          "ID_SOLICITACAO_COMPRA",
          "ID_SOLICITACAO_LOTE",
          "CODIGO_ANTIGO",
          "BK_USUARIO",
          "USUARIO_REDIRECIONAMENTO",
          "DATA_REDIRECIONAMENTO"}},
        {"DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO",
         {"ANO_SOLICITACAO",
          "NUMERO_SOLICITACAO",
          "CODIGO_OBJETO_CUSTO",
          "CODIGO_MATERIAL",
          "ANO_PROCESSO",
          "NUMERO_PROCESSO",
          "DATA",
          "QUANTIDADE",
          "PREVISAO_ENTREGA",
          "APROVADO",
          "AUTORIZANTE",
          "MARCA",
          "CODIGO_USUARIO",
          "TIPO",
          "FORMA",
          "CODIGO_OBJETO_CUSTO_ORCAMENTO",
          "CODIGO_EMPENHO",
          "OBSERVACAO",
          "CODIGO_FUNCIONARIO",
          "USO_INTERNO",
          "CODIGO_UNIDADE_MEDIDA",
          "CODIGO_EMPRESA",
          "DATA_APROVACAO",
          "PRIORIDADE",
          "CODIGO_ALMOXARIFADO",
          "SEQUENCIAL_ORDEM_SERVICO",
          "DATA_BAIXA",
          "USUARIO_BAIXA",
          "ID_ITEM_COMPRA",
          "ID_SOLICITACAO_COMPRA",
          "ID_SOLICITACAO_LOTE",
          "CODIGO_ANTIGO",
          "BK_USUARIO",
          "USUARIO_REDIRECIONAMENTO",
          "DATA_REDIRECIONAMENTO",
          "MATERIAL",
          "CODIGO_FAMILIA",
          "FAMILIA",
          "CODIGO_GRUPO",
          "GRUPO",
          "UNIDADE_MEDIDA",
          "ORDEM_COMPRA",
          "DESCRICAO_ORDEM_SERVICO",
          "UNIDADE_MEDIDA_MATERIAL",
          "EMPENHO",
          "CODIGO_GRUPO_EMPENHO",
          "GRUPO_EMPENHO"}},
        {"DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS",
         {"ID_SOLICITACAO_COMPRA_ANEXOS", "ANO_SOLICITACAO", "NUMERO_SOLICITACAO", "NOME_ARQUIVO",
          "OBSERVACAO", "ANEXO", "ENVIAR_FORNECEDOR", "USUARIO", "DATA"}},
        {"DUDEV_MAT.AUDITORIA_BAIXA",
         {"ID_AUDITORIA_BAIXA", "DATA", "USUARIO", "ACAO", "MOTIVO", "ID_SOLICITACAO_COMPRA",
          "ANO_SOLICITACAO", "NUMERO_SOLICITACAO"}},
        {"DUDEV_MAT.MATERIAL",
         {"CODIGO_MATERIAL", "NOME", "CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_UNIDADE_MEDIDA",
          "CODIGO_IDENTIFICACAO", "CODIGO_ALMOXARIFADO", "APLICACAO_DIRETA", "TIPO_MATERIAL", "DATA_VISTO",
          "LEAD_TIME", "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO"}},
        {"DUDEV_MAT.FAMILIA", {"CODIGO_FAMILIA", "NOME"}},
        {"DUDEV_MAT.GRUPO",
         {"CODIGO_FAMILIA", "CODIGO_GRUPO", "NOME", "ATIVO", "CODIGO_EMPENHO", "CONTA_CONTABIL",
          "PERMITE_TODAS_CONTAS_CONSUMO"}},
        {"DUDEV_MAT.GRUPO_USUARIO", {"CODIGO_FAMILIA", "CODIGO_GRUPO", "USUARIO", "SOLICITA_COMPRA"}},
        {"DUDEV_MAT.GRUPO_OBJETO_EMPENHO",
         {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO"}},
        {"DUDEV_MAT.GRUPO_CONTA_CONTABIL",
         {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_EMPRESA", "CONTA_ESTOQUE"}},
        {"DUDEV_MAT.IDENTIFICACAO", {"CODIGO_IDENTIFICACAO", "COMPRA", "CONFIRMA"}},
        {"DUDEV_MAT.UNIDADE_MEDIDA", {"CODIGO_UNIDADE_MEDIDA", "DESCRICAO"}},
        {"DUDEV_MAT.CONVERSAO_UNIDADE",
         {"CODIGO_MATERIAL", "UNIDADE_MEDIDA_CONVERSAO", "FATOR_CONVERSAO", "UNIDADE_DEFAULT"}},
        {"DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL", {"CODIGO_MATERIAL", "DATA", "TIPO"}},
        {"DUDEV_MAT.ESTOQUE",
         {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO", "ATIVO", "ESTOQUE_MINIMO",
          "ESTOQUE_MAXIMO"}},
        {"DUDEV_MAT.ALMOXARIFADO",
         {"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA", "NOME", "CODIGO_OBJETO_CUSTO", "ATIVO"}},
        {"DUDEV_MAT.V_ALMOXARIFADO",
         {"CODIGO_ALMOXARIFADO", "NOME", "CODIGO_EMPRESA", "CODIGO_OBJETO_CUSTO"}},
        {"DUDEV_MAT.ENDERECO_ALMOXARIFADO", {"ID_ENDERECO_ALMOXARIFADO"}},
        {"DUDEV_MAT.ORDEM_COMPRA",
         {"ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_EMPRESA", "DATA", "SITUACAO"}},
        {"DUDEV_MAT.ITEM_ORDEM_COMPRA",
         {"ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_MATERIAL", "QUANTIDADE", "QUANTIDADE_RECEBIDA",
          "VALOR_UNITARIO"}},
        {"DUDEV_MAT.MOVIMENTO_ESTOQUE",
         {"ID_MOVIMENTO", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA", "TIPO", "QUANTIDADE",
          "VALOR_UNITARIO"}},
        {"DUDEV_GER.EMPENHO", {"CODIGO_EMPENHO", "DESCRICAO", "ATIVO", "TIPO_EMPENHO_FINANCEIRO"}},
        {"DUDEV_GER.OBJETO_CUSTO", {"CODIGO_OBJETO_CUSTO", "DESCRICAO", "ATIVO"}},
        {"DUDEV_GER.OBJETO_CUSTO_FUNCIONARIO", {"CODIGO_OBJETO_CUSTO", "CODIGO_FUNCIONARIO"}},
        {"DUDEV_FIS.CONTA_CONTABIL",
         {"CODIGO_CONTA_CONTABIL", "CONTA", "CODIGO_EMPRESA", "POSSUI_CENTRO_CUSTO",
          "CODIGO_CONTA_CONTABIL_PAI"}},
        {"DUDEV_FIS.CONTA_CONTABIL_OBJETO_CUSTO", {"CODIGO_CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO"}},
        {"DUDEV_FIS.EMPRESA", {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "LOGOTIPO"}},
        {"DUDEV_FIS.FILIAL", {"CODIGO_EMPRESA", "CODIGO_EMPRESA_FILIAL"}},
        {"DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO",
         {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"}},
        {"DUDEV_RH.FUNCIONARIO",
         {"CODIGO_FUNCIONARIO", "NOME", "USERNAME", "CODIGO_OBJETO_CUSTO", "ALTERAR_EMPENHO_SOLICIT_COMPRA"}},
        {"DUDEV_MAN.ORDEM_SERVICO",
         {"SEQUENCIAL_ORDEM_SERVICO", "DESCRICAO_ORDEM_SERVICO", "DATA_ABERTURA", "DATA_PRE_ENCERRAMENTO",
          "DATA_ENCERRAMENTO"}},
        {"DUAL", {"DUMMY"}},
        {"ENGINE_SEQUENCE", {"NAME", "START_WITH", "KEY_TABLE", "KEY_COLUMN"}},
        {"ENGINE_ROLE", {"NAME", "PASSWORD_HASH"}},
    };
    return list;
}

// Columns holding a date and time (named "date" in the behaviour of the module).
const std::set<std::pair<std::string, std::string>>& dateColumns() {
    // Keyed by the same Oracle names as the column list, because the tests look up the pair
    // directly. A new date column has to be entered in both lists, and one more entry here also
    // changes the number of columns the format test expects.
    static const std::set<std::pair<std::string, std::string>> s = {
        {"DUDEV_MAT.SOLICITACAO_COMPRA", "DATA"},
        {"DUDEV_MAT.SOLICITACAO_COMPRA", "PREVISAO_ENTREGA"},
        {"DUDEV_MAT.SOLICITACAO_COMPRA", "DATA_APROVACAO"},
        {"DUDEV_MAT.SOLICITACAO_COMPRA", "DATA_BAIXA"},
        {"DUDEV_MAT.SOLICITACAO_COMPRA", "DATA_REDIRECIONAMENTO"},
        {"DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO", "DATA"},
        {"DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO", "PREVISAO_ENTREGA"},
        {"DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO", "DATA_APROVACAO"},
        {"DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO", "DATA_BAIXA"},
        {"DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO", "DATA_REDIRECIONAMENTO"},
        {"DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS", "DATA"},
        {"DUDEV_MAT.AUDITORIA_BAIXA", "DATA"},
        {"DUDEV_MAT.MATERIAL", "DATA_VISTO"},
        {"DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL", "DATA"},
        {"DUDEV_MAT.ORDEM_COMPRA", "DATA"},
        {"DUDEV_MAT.MOVIMENTO_ESTOQUE", "DATA"},
        {"DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO", "DATA"},
        {"DUDEV_MAN.ORDEM_SERVICO", "DATA_ABERTURA"},
        {"DUDEV_MAN.ORDEM_SERVICO", "DATA_PRE_ENCERRAMENTO"},
        {"DUDEV_MAN.ORDEM_SERVICO", "DATA_ENCERRAMENTO"},
    };
    return s;
}

std::map<std::string, std::string> declaredTypes(Db& db, const std::string& object) {
    std::map<std::string, std::string> out;
    for (const auto& row : db.rows("SELECT name, type FROM pragma_table_xinfo('" + object + "')"))
        out[row[0]] = row[1];
    return out;
}

TEST_F(SchemaTest, EveryNamedObjectHasEveryNamedColumnWithDatesDeclaredAsDates) {
    for (const auto& entry : namedColumns()) {
        const std::string object = sqliteName(entry.object);
        const auto types = declaredTypes(*db, object);
        ASSERT_FALSE(types.empty()) << entry.object << " (" << object << ") does not exist";
        for (const char* column : entry.columns) {
            auto it = types.find(column);
            ASSERT_NE(it, types.end()) << entry.object << "." << column << " is missing";
            const bool isDate = dateColumns().count({entry.object, column}) > 0;
            // Compares in both directions: a listed date column must be declared DATE, and a
            // column that is not listed must not be.
            EXPECT_EQ(it->second == "DATE", isDate) << entry.object << "." << column << " is " << it->second;
        }
    }
}

TEST_F(SchemaTest, EveryDateColumnRefusesAnyOtherFormOfDate) {
    db->exec("BEGIN");
    // The tables the demo leaves empty get a row, so that every table has one to change.
    db->exec("INSERT INTO DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA) VALUES (1, NULL)");
    db->exec(
        "INSERT INTO DUDEV_MAT__AUDITORIA_BAIXA (DATA, USUARIO, ACAO, ID_SOLICITACAO_COMPRA, "
        "ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES ('2026-03-01 10:00:00', 'DUDEV', 'B', 1, 2026, 1)");
    int checked = 0;
    for (const auto& t :
         db->rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'")) {
        // The column name notnull is also an SQLite keyword, hence the quotes. Selecting by
        // declared type finds the date columns in the schema itself, so a column missing from the
        // list above shows up in the final count.
        for (const auto& c : db->rows("SELECT name, \"notnull\" FROM pragma_table_xinfo('" + t[0] +
                                      "') WHERE type = 'DATE'")) {
            SCOPED_TRACE(t[0] + "." + c[0]);
            ++checked;
            // Changes a single existing row. An update that matched no row would succeed without
            // running the constraint, so the rejections below need at least one row in every
            // table.
            const std::string update = "UPDATE " + t[0] + " SET " + c[0] +
                                       " = ? WHERE rowid = (SELECT MIN(rowid) FROM " + t[0] + ")";
            // Near misses of the one accepted form: missing time, day first, a T separator,
            // unpadded parts, a fraction, a leading space and no separators. Dates are compared as
            // text in queries, which orders them correctly only while every value has the same
            // shape.
            for (const char* bad :
                 {"2026-03-01", "01/03/2026 10:00:00", "2026-03-01T10:00:00", "2026-3-1 10:00:00",
                  "2026-03-01 10:00:00.5", " 2026-03-01 10:00:00", "20260301"}) {
                const std::string error = db->tryRun(update, {std::string(bad)});
                EXPECT_NE(error.find("CHECK constraint failed"), std::string::npos) << bad << ": " << error;
            }
            EXPECT_EQ(db->tryRun(update, {std::string("2026-03-01 10:00:00")}), "");
            // Only nullable columns are tried with NULL; in the others it would be refused by NOT
            // NULL and say nothing about the date format.
            if (c[1] == "0") {
                EXPECT_EQ(db->tryRun(update, {std::nullopt}), "");
            }
        }
    }
    db->exec("ROLLBACK");
    // The set holds 20 pairs, 5 of them on the view, so 15 table columns must have been visited.
    EXPECT_EQ(checked, static_cast<int>(dateColumns().size()) - 5);  // the view's five are not tables
}

TEST_F(SchemaTest, TextLimitsCountCharactersNotBytes) {
    struct Case {
        const char* sql;  // one parameter: the text
        int limit;
    };
    // The SQL leaves exactly one parameter open, the text under test, and is valid in all other
    // respects, so a refusal can only come from the length. The unit code on the requisition is
    // accepted although no such unit exists.
    const std::vector<Case> cases = {
        {"UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET OBSERVACAO = ? WHERE ID_SOLICITACAO_COMPRA = 1", 1024},
        {"UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET USO_INTERNO = ? WHERE ID_SOLICITACAO_COMPRA = 1", 250},
        {"UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET CODIGO_UNIDADE_MEDIDA = ? WHERE ID_SOLICITACAO_COMPRA = 1",
         3},
        {"INSERT INTO DUDEV_MAT__UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES (?, 'NOVA')", 3},
        {"INSERT INTO DUDEV_MAT__UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('ZZ', ?)", 15},
        {"INSERT INTO DUDEV_MAT__AUDITORIA_BAIXA (DATA, USUARIO, ACAO, MOTIVO, ID_SOLICITACAO_COMPRA, "
         "ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES ('2026-03-01 10:00:00', 'DUDEV', 'C', ?, 1, 2026, 1)",
         500},
    };
    // With two bytes per character, 1024 characters take 2048 bytes. A limit that counted bytes
    // would refuse the first, permitted text of every case.
    auto text = [](int chars) {
        std::string s;
        for (int i = 0; i < chars; ++i) s += "ç";  // two bytes each
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The savepoint opens a transaction by itself. Each attempt is rolled back to it, so the
        // accepted text is gone before the longer one is tried and the final RELEASE has nothing
        // left to commit.
        db->exec("SAVEPOINT t");
        EXPECT_EQ(db->tryRun(c.sql, {text(c.limit)}), "");
        db->exec("ROLLBACK TO t");
        EXPECT_NE(db->tryRun(c.sql, {text(c.limit + 1)}).find("CHECK constraint failed"), std::string::npos);
        db->exec("ROLLBACK TO t");
        db->exec("RELEASE t");
    }
    // Units of measure: both columns are required.
    EXPECT_NE(db->tryRun("INSERT INTO DUDEV_MAT__UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA) VALUES ('QQ')")
                  .find("NOT NULL"),
              std::string::npos);
}

// The list window's insert statement, column for column; values as the module binds them.
const char* kModuleInsert =
    "INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_OBJETO_CUSTO, "
    "CODIGO_MATERIAL, ANO_PROCESSO, NUMERO_PROCESSO, DATA, QUANTIDADE, PREVISAO_ENTREGA, APROVADO, "
    "AUTORIZANTE, "
    "MARCA, CODIGO_USUARIO, TIPO, FORMA, CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_EMPENHO, OBSERVACAO, "
    "CODIGO_FUNCIONARIO, USO_INTERNO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, DATA_APROVACAO, PRIORIDADE, "
    "CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO) VALUES (?1, ?2, 2.0, ?3, NULL, NULL, '2026-12-10 "
    "09:15:00', "
    "12.5, '2026-12-20 00:00:00', 'S', NULL, NULL, NULL, 1.0, 1.0, 2.0, 1101.0, 'Observação', 1.0, NULL, "
    "'PCT', "
    "?4, '2026-12-10 00:00:00', 0.0, 1.0, NULL)";

TEST_F(SchemaTest, TheModuleInsertStatementWorksAndTheDatabaseFillsTheIdentifier) {
    db->exec("BEGIN");
    const std::int64_t before =
        db->count("SELECT MAX(ID_SOLICITACAO_COMPRA) FROM DUDEV_MAT__SOLICITACAO_COMPRA");
    // The four binds are year, number, material and company. The statement leaves out
    // ID_SOLICITACAO_COMPRA, so the database has to supply it, and the last inserted rowid is
    // expected to be that identifier.
    ASSERT_EQ(db->tryRun(kModuleInsert, {"2026", "900001", "1", "1"}), "");
    const std::int64_t id = sqlite3_last_insert_rowid(db->get());
    EXPECT_GT(id, before);
    const auto row = db->rows(
        "SELECT ID_SOLICITACAO_COMPRA, typeof(CODIGO_MATERIAL), QUANTIDADE, DATA_BAIXA, MATERIAL, "
        "UNIDADE_MEDIDA, "
        "ORDEM_COMPRA, typeof(ORDEM_COMPRA) FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO WHERE "
        "NUMERO_SOLICITACAO = "
        "900001");
    ASSERT_EQ(row.size(), 1u);
    // The material was bound as the text "1" but must be stored as an integer. The order number is
    // the integer 0 and not NULL, because this row has no process. PACOTE is the description of
    // the bound unit PCT.
    EXPECT_EQ(row[0], (std::vector<std::string>{std::to_string(id), "integer", "12.5", "<null>",
                                                "PAPEL SULFITE A4 75G", "PACOTE", "0", "integer"}));

    // The same key twice, a material or company that does not exist: the database refuses.
    EXPECT_NE(db->tryRun(kModuleInsert, {"2026", "900001", "1", "1"}).find("UNIQUE constraint failed"),
              std::string::npos);
    EXPECT_NE(db->tryRun(kModuleInsert, {"2026", "900002", "999999", "1"}).find("FOREIGN KEY"),
              std::string::npos);
    EXPECT_NE(db->tryRun(kModuleInsert, {"2026", "900003", "1", "77"}).find("FOREIGN KEY"),
              std::string::npos);

    // A deleted requisition's identifier is never handed out again.
    db->exec("DELETE FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE ID_SOLICITACAO_COMPRA = " + std::to_string(id));
    // The deleted row had the highest identifier. By default SQLite picks the largest existing
    // rowid plus one, which would give the same number again; the new one has to be greater.
    ASSERT_EQ(db->tryRun(kModuleInsert, {"2026", "900004", "1", "1"}), "");
    EXPECT_GT(sqlite3_last_insert_rowid(db->get()), id);
    db->exec("ROLLBACK");
}

TEST_F(SchemaTest, AttachmentsFollowTheirRequisitionAndKeepItFromBeingDeletedUnderThem) {
    db->exec("BEGIN");
    // Takes any requisition that has an attachment in the demo data. The order makes the choice
    // the same on every run.
    const auto owner = db->rows(
        "SELECT ANO_SOLICITACAO, NUMERO_SOLICITACAO FROM DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS ORDER BY 1, 2 "
        "LIMIT 1");
    ASSERT_EQ(owner.size(), 1u);
    const std::string key = "ANO_SOLICITACAO = " + owner[0][0] + " AND NUMERO_SOLICITACAO = " + owner[0][1];
    // Rewriting the key with the same values (what the module's update statement does) is fine.
    EXPECT_EQ(db->tryRun("UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET ANO_SOLICITACAO = ANO_SOLICITACAO, "
                         "NUMERO_SOLICITACAO = NUMERO_SOLICITACAO WHERE " +
                         key),
              "");
    // With an attachment present the delete is refused and not passed on to the attachment. The
    // order that works is the one below: attachments first, then the requisition.
    EXPECT_NE(db->tryRun("DELETE FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE " + key).find("FOREIGN KEY"),
              std::string::npos);
    EXPECT_EQ(db->tryRun("DELETE FROM DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS WHERE " + key), "");
    EXPECT_EQ(db->tryRun("DELETE FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE " + key), "");
    db->exec("ROLLBACK");
}

TEST_F(SchemaTest, OpenRequisitionViewFindsThePurchaseOrderByYearAndNumber) {
    db->exec("BEGIN");
    db->exec(
        "INSERT INTO DUDEV_MAT__ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA) "
        "VALUES (2031, 7, 1, '2031-01-10 00:00:00')");
    // year and process are what the view matches against the order's year and number; order is the
    // expected result as text, with "0" for no order.
    struct Case {
        const char* number;
        std::optional<std::string> year, process;
        const char* order;
    };
    // Only the first case matches both parts of the key 2031/7. The second would match if the
    // number alone were used. The rows with NULL or 0 must give 0 as well, so callers can test
    // ORDEM_COMPRA > 0 without handling NULL.
    const std::vector<Case> cases = {
        {"990001", "2031", "7", "7"},  // the order
        {"990002", "2030", "7", "0"},  // same number, another year
        {"990003", "2031", "8", "0"},  // a process without an order
        {"990004", std::nullopt, std::nullopt, "0"},
        {"990005", "0", "0", "0"},
        {"990006", "2031", std::nullopt, "0"},
    };
    for (const auto& c : cases)
        ASSERT_EQ(
            db->tryRun("INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, "
                       "ANO_PROCESSO, NUMERO_PROCESSO, CODIGO_MATERIAL, CODIGO_EMPRESA) "
                       "VALUES (2031, ?, ?, ?, 1, 1)",
                       {std::string(c.number), c.year, c.process}),
            "");
    // Each number is read with one(), which looks at the first row only. That no requisition is
    // listed twice is settled by the count comparison at the end of the test.
    for (const auto& c : cases)
        EXPECT_EQ(db->one(std::string("SELECT ORDEM_COMPRA FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO "
                                      "WHERE NUMERO_SOLICITACAO = ") +
                          c.number),
                  c.order)
            << c.number;

    // A requisition whose codes lead nowhere is still listed, once, with empty descriptions.
    db->exec(
        "INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPENHO, "
        "SEQUENCIAL_ORDEM_SERVICO, CODIGO_UNIDADE_MEDIDA) VALUES (2031, 990010, 424242, 424242, 'QQ')");
    // The insert names a commitment, a service order and a unit that do not exist, and no
    // material. Every description is NULL, while the order number still is 0.
    EXPECT_EQ(
        db->rows("SELECT MATERIAL, FAMILIA, GRUPO, UNIDADE_MEDIDA, ORDEM_COMPRA, DESCRICAO_ORDEM_SERVICO, "
                 "EMPENHO, GRUPO_EMPENHO FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO "
                 "WHERE NUMERO_SOLICITACAO = 990010"),
        (std::vector<std::vector<std::string>>{
            {"<null>", "<null>", "<null>", "<null>", "0", "<null>", "<null>", "<null>"}}));
    // Equal counts over the whole demo show that no join of the view drops a requisition or lists
    // one twice.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO"),
              db->count("SELECT COUNT(*) FROM DUDEV_MAT__SOLICITACAO_COMPRA"));
    db->exec("ROLLBACK");
}

TEST_F(SchemaTest, OpenRequisitionViewDescribesEveryCode) {
    db->exec("BEGIN");
    // Material 9, commitment 3104 and service order 2 are fixed rows of the demo's master data.
    // The expected descriptions are theirs, so changing that data means changing this test.
    db->exec(
        "INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL, "
        "CODIGO_EMPRESA, CODIGO_EMPENHO, SEQUENCIAL_ORDEM_SERVICO, CODIGO_UNIDADE_MEDIDA) "
        "VALUES (2031, 990020, 9, 1, 3104, 2, NULL)");
    // The requisition's own unit when it has one, else the material's.
    EXPECT_EQ(
        db->rows(
            "SELECT MATERIAL, CODIGO_FAMILIA, FAMILIA, CODIGO_GRUPO, GRUPO, UNIDADE_MEDIDA, "
            "UNIDADE_MEDIDA_MATERIAL, DESCRICAO_ORDEM_SERVICO, EMPENHO, CODIGO_GRUPO_EMPENHO, "
            "GRUPO_EMPENHO FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO WHERE NUMERO_SOLICITACAO = 990020"),
        (std::vector<std::vector<std::string>>{
            {"CABO FLEXÍVEL 2,5MM", "2", "MATERIAL ELÉTRICO", "2", "CABOS E FIOS", "METRO", "M",
             "TROCA DA ILUMINAÇÃO DO GALPÃO B", "FERRAMENTAS E UTENSÍLIOS", "2", "INVESTIMENTO"}}));
    // First the unit was NULL and the view showed METRO, the unit of the material. With CX on the
    // requisition itself the view has to switch to CAIXA.
    db->exec(
        "UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET CODIGO_UNIDADE_MEDIDA = 'CX' WHERE NUMERO_SOLICITACAO = "
        "990020");
    EXPECT_EQ(db->one("SELECT UNIDADE_MEDIDA FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO "
                      "WHERE NUMERO_SOLICITACAO = 990020"),
              "CAIXA");
    db->exec("ROLLBACK");
}

TEST_F(SchemaTest, TheListReadsTheViewWithOneKeyLookupPerJoinedTableAndNoSort) {
    // The list's company condition, as the translator writes it, and a situation condition.
    const auto plan = db->rows(
        "EXPLAIN QUERY PLAN SELECT * FROM DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO S "
        "WHERE S.CODIGO_EMPRESA = COALESCE(NULLIF(?1, 0), S.CODIGO_EMPRESA) "
        "AND ((S.APROVADO = 'P' AND S.DATA_BAIXA IS NULL) OR (S.ORDEM_COMPRA > 0 AND S.DATA_BAIXA IS NULL))");
    int scans = 0, searches = 0;
    for (const auto& row : plan) {
        // The readable description is the last column of a plan row.
        const std::string& detail = row.back();
        // A temporary B-tree means sorting or grouping. MATERIALIZE and CO-ROUTINE mean that the
        // view is evaluated as a unit instead of being merged into the query, so the list could
        // not read it row by row.
        EXPECT_EQ(detail.find("TEMP B-TREE"), std::string::npos) << detail;
        EXPECT_EQ(detail.find("MATERIALIZE"), std::string::npos) << detail;
        EXPECT_EQ(detail.find("CO-ROUTINE"), std::string::npos) << detail;
        if (detail.rfind("SCAN", 0) == 0) {
            ++scans;
            // The one permitted scan is over the requisitions, which appear under the alias the
            // query gives the view. A scan of any joined table would be repeated for each
            // requisition.
            EXPECT_EQ(detail, "SCAN S");
        } else if (detail.rfind("SEARCH", 0) == 0) {
            ++searches;
            EXPECT_TRUE(detail.find("PRIMARY KEY") != std::string::npos ||
                        detail.find("INDEX") != std::string::npos)
                << detail;
        }
    }
    EXPECT_EQ(scans, 1);
    // One lookup for each of the nine joined tables. A join added to the view or dropped from it
    // changes this number.
    EXPECT_EQ(searches, 9);
}

TEST_F(SchemaTest, DemoRequisitionsCoverEverySituationWithAttachments) {
    // The six situations as the write-off list statement tells them apart (the demo uses write-off).
    const std::vector<std::pair<const char*, const char*>> situations = {
        {"awaiting approval", "APROVADO = 'P' AND DATA_BAIXA IS NULL"},
        {"approved", "APROVADO = 'S' AND IFNULL(NUMERO_PROCESSO, 0) = 0 AND DATA_BAIXA IS NULL"},
        {"not approved", "APROVADO = 'N' AND DATA_BAIXA IS NULL"},
        {"in purchase", "IFNULL(NUMERO_PROCESSO, 0) <> 0 AND ORDEM_COMPRA = 0 AND DATA_BAIXA IS NULL"},
        {"purchased", "ORDEM_COMPRA > 0 AND DATA_BAIXA IS NULL"},
        {"written off", "DATA_BAIXA IS NOT NULL AND USUARIO_BAIXA IS NOT NULL"},
    };
    const std::string view = "DUDEV_MAT__V_SOLICITACAO_COMPRA_ABERTO";
    for (const auto& [name, condition] : situations) {
        SCOPED_TRACE(name);
        EXPECT_GE(db->count("SELECT COUNT(*) FROM " + view + " WHERE " + condition), 10);
        // Counts the requisitions of the situation that have an attachment, matched on year and
        // number. One is enough, so that the attachment handling can be tried in each situation.
        EXPECT_GE(
            db->count(
                "SELECT COUNT(*) FROM " + view + " S WHERE " + condition +
                " AND EXISTS (SELECT 1 FROM DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS A WHERE "
                "A.ANO_SOLICITACAO = S.ANO_SOLICITACAO AND A.NUMERO_SOLICITACAO = S.NUMERO_SOLICITACAO)"),
            1);
    }
    // Awaiting ones carry no approval date; approved ones do (the plain statement relies on it).
    EXPECT_EQ(
        db->count("SELECT COUNT(*) FROM " + view + " WHERE APROVADO = 'P' AND DATA_APROVACAO IS NOT NULL"),
        0);
    EXPECT_GE(
        db->count("SELECT COUNT(*) FROM " + view +
                  " WHERE APROVADO = 'S' AND IFNULL(NUMERO_PROCESSO, 0) = 0 AND DATA_APROVACAO IS NOT NULL"),
        10);
    // The derived order number agrees with the orders table for every row.
    EXPECT_EQ(
        db->count(
            "SELECT COUNT(*) FROM " + view +
            " S WHERE ORDEM_COMPRA <> IFNULL((SELECT O.NUMERO_ORDEM_COMPRA FROM DUDEV_MAT__ORDEM_COMPRA O "
            "WHERE O.ANO_ORDEM_COMPRA = S.ANO_PROCESSO AND O.NUMERO_ORDEM_COMPRA = S.NUMERO_PROCESSO), 0)"),
        0);
    // Numbers grow with time and never repeat across years.
    EXPECT_EQ(
        db->count("SELECT COUNT(*) FROM DUDEV_MAT__SOLICITACAO_COMPRA A JOIN DUDEV_MAT__SOLICITACAO_COMPRA B "
                  "ON B.NUMERO_SOLICITACAO = A.NUMERO_SOLICITACAO + 1 WHERE B.DATA < A.DATA"),
        0);
    EXPECT_EQ(db->count("SELECT COUNT(DISTINCT NUMERO_SOLICITACAO) FROM DUDEV_MAT__SOLICITACAO_COMPRA"), 600);
    // The year in the key has to be the year of the date: a requisition dated 2026-03-01 belongs
    // to 2026.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__SOLICITACAO_COMPRA "
                        "WHERE ANO_SOLICITACAO <> CAST(substr(DATA, 1, 4) AS INTEGER)"),
              0);
}

TEST_F(SchemaTest, DemoDataHoldsEveryKindOfRowTheRulesTellApart) {
    // The newest history entry decides whether a material is blocked. The text is a correlated
    // subquery, so it works only in a statement that gives the material table the alias M.
    const std::string latest =
        "(SELECT H.TIPO FROM DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL H WHERE H.CODIGO_MATERIAL = "
        "M.CODIGO_MATERIAL "
        "ORDER BY H.DATA DESC LIMIT 1)";
    // Each entry counts the rows of one kind, and one is enough. A kind that disappears from the
    // demo would otherwise go unnoticed, leaving a rule of the module with no row to show it on.
    const std::vector<std::pair<const char*, std::string>> kinds = {
        {"blocked material", "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M WHERE " + latest + " = 'B'"},
        {"material released again after a block",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M WHERE " + latest +
             " = 'D' AND EXISTS (SELECT 1 FROM DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL H "
             "WHERE H.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND H.TIPO = 'B')"},
        {"material not released", "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL WHERE DATA_VISTO IS NULL"},
        {"identification without purchase",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M JOIN DUDEV_MAT__IDENTIFICACAO I USING "
         "(CODIGO_IDENTIFICACAO) "
         "WHERE I.COMPRA = 0"},
        {"identification needing confirmation",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M JOIN DUDEV_MAT__IDENTIFICACAO I USING "
         "(CODIGO_IDENTIFICACAO) "
         "WHERE I.CONFIRMA = 1 AND I.COMPRA = 1"},
        {"direct application",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL WHERE APLICACAO_DIRETA = 1 AND TIPO_MATERIAL <> 'S'"},
        {"direct application of type S",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL WHERE APLICACAO_DIRETA = 1 AND TIPO_MATERIAL = 'S'"},
        {"material without default unit",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M WHERE NOT EXISTS (SELECT 1 FROM "
         "DUDEV_MAT__CONVERSAO_UNIDADE C "
         "WHERE C.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND C.UNIDADE_DEFAULT = 1)"},
        {"material with a further unit",
         "SELECT COUNT(*) FROM DUDEV_MAT__CONVERSAO_UNIDADE WHERE UNIDADE_DEFAULT = 0 AND FATOR_CONVERSAO > "
         "1"},
        {"material with lead time", "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL WHERE LEAD_TIME > 0"},
        {"material of an inactive group",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M JOIN DUDEV_MAT__GRUPO G USING (CODIGO_FAMILIA, "
         "CODIGO_GRUPO) "
         "WHERE G.ATIVO = 0"},
        {"material of a group open to every account",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M JOIN DUDEV_MAT__GRUPO G USING (CODIGO_FAMILIA, "
         "CODIGO_GRUPO) "
         "WHERE G.PERMITE_TODAS_CONTAS_CONSUMO = 1"},
        {"material without standard warehouse",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL WHERE CODIGO_ALMOXARIFADO IS NULL"},
        {"material whose stock rows are all inactive",
         "SELECT COUNT(*) FROM DUDEV_MAT__MATERIAL M WHERE EXISTS (SELECT 1 FROM DUDEV_MAT__ESTOQUE E WHERE "
         "E.CODIGO_MATERIAL = M.CODIGO_MATERIAL) AND NOT EXISTS (SELECT 1 FROM DUDEV_MAT__ESTOQUE E WHERE "
         "E.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND E.ATIVO = 1)"},
        {"inactive stock row", "SELECT COUNT(*) FROM DUDEV_MAT__ESTOQUE WHERE ATIVO = 0"},
        {"stock row without limits of its own",
         "SELECT COUNT(*) FROM DUDEV_MAT__ESTOQUE WHERE ESTOQUE_MINIMO IS NULL"},
        {"stock row with a storage address",
         "SELECT COUNT(*) FROM DUDEV_MAT__ESTOQUE E JOIN DUDEV_MAT__ENDERECO_ALMOXARIFADO A "
         "USING (ID_ENDERECO_ALMOXARIFADO)"},
        {"inactive warehouse", "SELECT COUNT(*) FROM DUDEV_MAT__ALMOXARIFADO WHERE ATIVO = 0"},
        {"open purchase order with items",
         "SELECT COUNT(*) FROM DUDEV_MAT__ORDEM_COMPRA O JOIN DUDEV_MAT__ITEM_ORDEM_COMPRA I USING "
         "(ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) WHERE O.SITUACAO = 'A' AND I.QUANTIDADE > "
         "I.QUANTIDADE_RECEBIDA"},
        {"closed purchase order with items",
         "SELECT COUNT(*) FROM DUDEV_MAT__ORDEM_COMPRA O JOIN DUDEV_MAT__ITEM_ORDEM_COMPRA I USING "
         "(ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) WHERE O.SITUACAO = 'F'"},
        {"open service order",
         "SELECT COUNT(*) FROM DUDEV_MAN__ORDEM_SERVICO WHERE DATA_PRE_ENCERRAMENTO IS NULL AND "
         "DATA_ENCERRAMENTO IS "
         "NULL"},
        {"pre-closed service order",
         "SELECT COUNT(*) FROM DUDEV_MAN__ORDEM_SERVICO WHERE DATA_PRE_ENCERRAMENTO IS NOT NULL AND "
         "DATA_ENCERRAMENTO "
         "IS NULL"},
        {"closed service order",
         "SELECT COUNT(*) FROM DUDEV_MAN__ORDEM_SERVICO WHERE DATA_ENCERRAMENTO IS NOT NULL"},
        {"inactive cost object", "SELECT COUNT(*) FROM DUDEV_GER__OBJETO_CUSTO WHERE ATIVO = 0"},
        {"cost objects listed for employees", "SELECT COUNT(*) FROM DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO"},
        {"employee without own cost object",
         "SELECT COUNT(*) FROM DUDEV_RH__FUNCIONARIO WHERE CODIGO_OBJETO_CUSTO IS NULL"},
        {"inactive commitment", "SELECT COUNT(*) FROM DUDEV_GER__EMPENHO WHERE ATIVO = 0"},
        {"non-financial commitment",
         "SELECT COUNT(*) FROM DUDEV_GER__EMPENHO WHERE TIPO_EMPENHO_FINANCEIRO = 0"},
        {"group commitment with a cost object",
         "SELECT COUNT(*) FROM DUDEV_MAT__GRUPO_OBJETO_EMPENHO WHERE CODIGO_OBJETO_CUSTO IS NOT NULL"},
        {"group stock account per company",
         "SELECT COUNT(DISTINCT CODIGO_EMPRESA) - 1 FROM "
         "DUDEV_MAT__GRUPO_CONTA_CONTABIL"},
        {"account with child accounts",
         "SELECT COUNT(*) FROM DUDEV_FIS__CONTA_CONTABIL P WHERE EXISTS (SELECT 1 FROM "
         "DUDEV_FIS__CONTA_CONTABIL C "
         "WHERE C.CODIGO_CONTA_CONTABIL_PAI = P.CODIGO_CONTA_CONTABIL)"},
        {"account with exactly one allowed cost object",
         "SELECT COUNT(*) FROM (SELECT CODIGO_CONTA_CONTABIL FROM DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO "
         "GROUP BY 1 HAVING COUNT(*) = 1)"},
        {"account with several allowed cost objects",
         "SELECT COUNT(*) FROM (SELECT CODIGO_CONTA_CONTABIL FROM DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO "
         "GROUP BY 1 HAVING COUNT(*) > 1)"},
        {"leaf account demanding a cost object without apportionment rows",
         "SELECT COUNT(*) FROM DUDEV_FIS__CONTA_CONTABIL C WHERE POSSUI_CENTRO_CUSTO = 1 AND NOT EXISTS "
         "(SELECT 1 FROM DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO O WHERE O.CODIGO_CONTA_CONTABIL = "
         "C.CODIGO_CONTA_CONTABIL)"},
        {"company with a branch", "SELECT COUNT(*) FROM DUDEV_FIS__FILIAL"},
        {"company logo in PNG",
         "SELECT COUNT(*) FROM DUDEV_FIS__EMPRESA WHERE hex(substr(LOGOTIPO, 1, 8)) = '89504E470D0A1A0A'"},
        {"direct-application requisition with a service order",
         "SELECT COUNT(*) FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE TIPO = 2 AND SEQUENCIAL_ORDEM_SERVICO IS "
         "NOT NULL"},
    };
    // The name goes into the failure text, since the SQL alone hardly tells which kind is missing.
    for (const auto& [name, sql] : kinds) EXPECT_GE(db->count(sql), 1) << name;
}

TEST_F(SchemaTest, DemoUsersHaveDifferentRightsAndEmployees) {
    // The companies are sorted in an inner select before being joined, so that the text is "1,2,3"
    // whatever order the grants were stored in. The last column counts the employees whose user
    // name matches, and exactly one is expected per user.
    EXPECT_EQ(
        db->rows(
            "SELECT U.USUARIO, SENHA_HASH, NO_INSERT, NO_UPDATE, NO_DELETE, "
            "(SELECT group_concat(CODIGO_EMPRESA) FROM (SELECT CODIGO_EMPRESA FROM DUDEV__USUARIO_EMPRESA E "
            "WHERE E.USUARIO = U.USUARIO ORDER BY 1)), "
            "(SELECT COUNT(*) FROM DUDEV_RH__FUNCIONARIO F WHERE UPPER(F.USERNAME) = U.USUARIO) "
            "FROM DUDEV__USUARIO U ORDER BY 1"),
        (std::vector<std::vector<std::string>>{{"ALMOX", "<null>", "0", "0", "1", "1", "1"},
                                               {"COMPRAS", "<null>", "0", "0", "0", "1,2", "1"},
                                               {"CONSULTA", "<null>", "1", "1", "1", "1,2,3", "1"},
                                               {"DUDEV", "<null>", "0", "0", "0", "1,2,3", "1"}}));
    // Who may request what: everyone but the read-only user has groups to request from.
    EXPECT_EQ(
        db->rows(
            "SELECT USUARIO, SUM(SOLICITA_COMPRA) > 0 FROM DUDEV_MAT__GRUPO_USUARIO GROUP BY 1 ORDER BY 1"),
        (std::vector<std::vector<std::string>>{
            {"ALMOX", "1"}, {"COMPRAS", "1"}, {"CONSULTA", "0"}, {"DUDEV", "1"}}));
}

TEST_F(SchemaTest, DemoStockNeverGoesNegativeAndDatesStayInTheirPeriod) {
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE"), 6000);
    // Builds the running balance of each material and warehouse, with the identifier breaking ties
    // between equal dates. Movements of 10 in, 4 out and 7 out would give 10, 6 and -1, and the
    // last would be counted even if a later entry restored the total.
    EXPECT_EQ(
        db->count("SELECT COUNT(*) FROM (SELECT SUM(CASE TIPO WHEN 'E' THEN QUANTIDADE ELSE -QUANTIDADE END) "
                  "OVER (PARTITION BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO ORDER BY DATA, ID_MOVIMENTO) AS B "
                  "FROM DUDEV_MAT__MOVIMENTO_ESTOQUE) WHERE B < 0"),
        0);
    EXPECT_GE(db->count("SELECT COUNT(*) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE WHERE TIPO = 'S'"), 1000);
    // The base date is an exclusive upper bound. Comparing it with full timestamps as text works
    // because a date alone sorts before the same date with a time behind it.
    const std::string base(server::kDemoBaseDate);
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE WHERE DATA >= '" + base +
                        "' OR DATA < date('" + base + "', '-19 months')"),
              0);
    // Rows that were never written off have a NULL date there. Comparisons with NULL are not true,
    // so such rows are counted only if one of the other conditions holds.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__SOLICITACAO_COMPRA WHERE DATA >= '" + base +
                        "' OR DATA < date('" + base +
                        "', '-1 year') OR PREVISAO_ENTREGA < DATA "
                        "OR DATA_BAIXA < DATA OR DATA_BAIXA >= '" +
                        base + "'"),
              0);
    // Movements of inactive warehouses or of materials without a stock row there never occur.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE M WHERE NOT EXISTS (SELECT 1 FROM "
                        "DUDEV_MAT__ESTOQUE E WHERE E.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND "
                        "E.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO) OR M.CODIGO_ALMOXARIFADO NOT IN "
                        "(SELECT CODIGO_ALMOXARIFADO FROM DUDEV_MAT__V_ALMOXARIFADO)"),
              0);
}

TEST_F(SchemaTest, DemoDataIsConsistentWithEveryKey) {
    EXPECT_TRUE(db->rows("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(db->one("PRAGMA integrity_check"), "ok");
    // WAL mode is stored in the file, so this connection sees it without having set it.
    EXPECT_EQ(db->one("PRAGMA journal_mode"), "wal");
}

TEST_F(SchemaTest, WarehouseViewShowsOnlyActiveWarehouses) {
    // Compares the codes themselves, so a view with the right number of rows but the wrong
    // warehouses fails too.
    EXPECT_EQ(db->rows("SELECT CODIGO_ALMOXARIFADO FROM DUDEV_MAT__V_ALMOXARIFADO ORDER BY 1"),
              db->rows("SELECT CODIGO_ALMOXARIFADO FROM DUDEV_MAT__ALMOXARIFADO WHERE ATIVO = 1 ORDER BY 1"));
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__V_ALMOXARIFADO V JOIN DUDEV_MAT__ALMOXARIFADO A "
                        "USING (CODIGO_ALMOXARIFADO) WHERE A.ATIVO = 0"),
              0);
    db->exec("BEGIN");
    // A warehouse registered without saying otherwise is active.
    db->exec(
        "INSERT INTO DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME) VALUES (77, 2, "
        "'NOVO')");
    EXPECT_EQ(db->one("SELECT NOME FROM DUDEV_MAT__V_ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 77"), "NOVO");
    db->exec("UPDATE DUDEV_MAT__ALMOXARIFADO SET ATIVO = 0 WHERE CODIGO_ALMOXARIFADO = 77");
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV_MAT__V_ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 77"), 0);
    db->exec("ROLLBACK");
}

TEST_F(SchemaTest, DualAndConfigurationKeepExactlyOneRow) {
    EXPECT_EQ(db->rows("SELECT * FROM DUAL"), (std::vector<std::vector<std::string>>{{"X"}}));
    // Statements that read DUAL or the configuration count on one row: a second would double their
    // results and none would empty them. Adding and removing are both refused, while updating the
    // row stays possible.
    for (const char* sql :
         {"INSERT INTO DUAL VALUES ('Y')", "DELETE FROM DUAL",
          "INSERT INTO DUDEV__CONFIG_DUDEV DEFAULT VALUES", "DELETE FROM DUDEV__CONFIG_DUDEV"})
        EXPECT_NE(db->tryRun(sql), "") << sql;
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUAL"), 1);
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV__CONFIG_DUDEV"), 1);
    EXPECT_EQ(db->tryRun("UPDATE DUAL SET DUMMY = DUMMY"), "");
}

TEST_F(SchemaTest, ErrorMessagesCoverTheEnginesCommonFailures) {
    // The key of a requisition is year and number, and the year of requisition 1 depends on the
    // demo's dates. It is read here so that the insert below really repeats an existing key.
    const std::string firstYear = db->one(
        "SELECT ANO_SOLICITACAO FROM DUDEV_MAT__SOLICITACAO_COMPRA "
        "WHERE NUMERO_SOLICITACAO = 1");
    db->exec("BEGIN");
    // Real messages from SQLite, in this order: duplicate key, unknown material, missing required
    // column, malformed date and unknown function. The lock message is written out, since no
    // second connection competes here. All are collected before the rollback, as texts that no
    // longer need the failed statements.
    std::vector<std::string> raw = {
        db->tryRun(kModuleInsert, {firstYear, "1", "1", "1"}),  // a key that exists
        db->tryRun(kModuleInsert, {"2026", "990100", "424242", "1"}),
        db->tryRun("INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA (NUMERO_SOLICITACAO) VALUES (990101)"),
        db->tryRun(
            "UPDATE DUDEV_MAT__SOLICITACAO_COMPRA SET DATA = '10/12/2026' WHERE ID_SOLICITACAO_COMPRA = 1"),
        db->tryRun("SELECT NO_SUCH_ROUTINE(1)"),
        "database is locked",
    };
    db->exec("ROLLBACK");
    for (const std::string& text : raw) {
        SCOPED_TRACE(text);
        ASSERT_NE(text, "");
        sqlite3_stmt* s = nullptr;
        // Here the text is the left operand and the stored pattern the right one, so each row is
        // tried against the message. The lowest rowid wins, which makes the order of the stored
        // patterns significant. On this plain connection LIKE ignores ASCII case, the SQLite
        // default.
        ASSERT_EQ(
            sqlite3_prepare_v2(
                db->get(), "SELECT MENSAGEM FROM DUDEV__MENSAGEM_ERRO WHERE ?1 LIKE PADRAO ORDER BY rowid",
                -1, &s, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        const std::string message = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        // The user gets a full sentence, here more than 20 bytes, that does not repeat the
        // engine's text.
        EXPECT_GT(message.size(), 20u);
        EXPECT_EQ(message.find(text), std::string::npos);
    }
}

// ------------------------------------------------------------------------------------------------

class CreateDatabaseTest : public ::testing::Test {
  protected:
    // A directory of its own for each test, because these tests create, refuse and replace files
    // and cannot share the demo database.
    TempDir dir;
};

TEST_F(CreateDatabaseTest, EmptyDatabaseHoldsOnlyConfigurationDualEngineRowsAndTheOwner) {
    const std::string file = dir.file("empty.db");
    server::CreateOptions options;
    options.empty = true;
    server::createDatabase(file, options);
    Db db(file);
    // Tables with rows and how many; every table that is not named here must be empty. A new table
    // with initial rows needs an entry.
    const std::map<std::string, std::int64_t> expected = {{"DUDEV__CONFIG_DUDEV", 1},
                                                          {"DUAL", 1},
                                                          {"ENGINE_SEQUENCE", 2},
                                                          {"ENGINE_ROLE", 1},
                                                          {"DUDEV__USUARIO", 1}};
    int tables = 0;
    for (const auto& t :
         db.rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'")) {
        ++tables;
        const auto it = expected.find(t[0]);
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM " + t[0]), it == expected.end() ? 0 : it->second) << t[0];
    }
    // A lower bound only, so adding tables does not break the test, while a schema that was
    // created in part does.
    EXPECT_GE(tables, 35);
    EXPECT_EQ(db.rows("SELECT * FROM DUDEV__USUARIO"),
              (std::vector<std::vector<std::string>>{{"DUDEV", "<null>", "0", "0", "0"}}));
    EXPECT_EQ(db.rows("SELECT * FROM ENGINE_ROLE"),
              (std::vector<std::vector<std::string>>{{"DUDEV_USER", "<null>"}}));
    EXPECT_EQ(
        db.rows("SELECT UTILIZA_BAIXA_SOLICIT_COMPRA, UTILIZA_GRUPO_CONTAS, PLANO_CONTAS_UNIFICADO, "
                "UTILIZA_LEAD_TIME, DATA_SOLICITACAO_COMPRA, UTILIZA_REPLICACAO_DADOS, CONTABILIZACAO_ONLINE "
                "FROM DUDEV__CONFIG_DUDEV"),
        (std::vector<std::vector<std::string>>{{"0", "0", "0", "0", "1", "0", "0"}}));
    EXPECT_EQ(db.one("PRAGMA journal_mode"), "wal");
    // Creating a database hands out no sequence numbers, so the counter file beside it must not
    // exist yet.
    EXPECT_FALSE(std::filesystem::exists(file + ".seq"));
}

TEST_F(CreateDatabaseTest, AFileMadeBeforeTheAuditTableGetsItWhenASessionOpensIt) {
    const std::string file = dir.file("older.db");
    server::CreateOptions options;
    options.empty = true;
    server::createDatabase(file, options);
    const std::string columns =
        "SELECT name, type, \"notnull\", pk FROM pragma_table_xinfo('DUDEV_MAT__AUDITORIA_BAIXA')";
    const std::string indexes = "SELECT name FROM pragma_index_list('DUDEV_MAT__AUDITORIA_BAIXA')";
    std::vector<std::vector<std::string>> madeColumns, madeIndexes;
    {
        // The inner block closes this connection before a session opens the file. The structure is
        // recorded before the table is dropped, so the remade table is compared with the one
        // createDatabase builds and not with a copy of its definition.
        Db db(file);
        madeColumns = db.rows(columns);
        madeIndexes = db.rows(indexes);
        ASSERT_FALSE(madeIndexes.empty());
        db.exec("DROP TABLE DUDEV_MAT__AUDITORIA_BAIXA");
        ASSERT_TRUE(db.rows(columns).empty());
    }
    // The first opening has to create the table, the second has to find it. The row count equals
    // the opening, 1 and then 2; a table dropped and made again would show 1 both times.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        auto session = server::Session::open(file);
        session
            ->prepare(
                "INSERT INTO DUDEV_MAT.AUDITORIA_BAIXA (DATA, USUARIO, ACAO, ID_SOLICITACAO_COMPRA, "
                "ANO_SOLICITACAO, NUMERO_SOLICITACAO) VALUES (SYSDATE, USER, 'B', 1, 2026, 1)")
            ->execute();
        session.reset();
        Db db(file);
        EXPECT_EQ(db.rows(columns), madeColumns);
        EXPECT_EQ(db.rows(indexes), madeIndexes);
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM DUDEV_MAT__AUDITORIA_BAIXA"), opening)
            << "kept, not made again";
        // The columns and index names would look the same without the CHECK on ACAO, so the
        // constraint is tried separately.
        EXPECT_NE(
            db.tryRun("UPDATE DUDEV_MAT__AUDITORIA_BAIXA SET ACAO = 'X'").find("CHECK constraint failed"),
            std::string::npos);
    }
}

TEST_F(CreateDatabaseTest, SequenceCatalogueNamesEverySequenceAndTheKeyItMustStayAbove) {
    const std::string file = dir.file("seq.db");
    server::CreateOptions options;
    options.demo.requisitions = 40;
    server::createDatabase(file, options);
    Db db(file);
    std::set<std::string> names;
    // Table and column names come from the catalogue itself, so a misspelled entry makes the count
    // query throw.
    for (const auto& row : db.rows("SELECT NAME, START_WITH, KEY_TABLE, KEY_COLUMN FROM ENGINE_SEQUENCE")) {
        names.insert(row[0]);
        EXPECT_EQ(row[1], "1");
        // The key column exists and holds the numbers the sequence handed out.
        EXPECT_GE(db.count("SELECT MAX(" + row[3] + ") FROM " + row[2]),
                  row[0] == "DUDEV_MAT.SQ_SOLICITACAO_COMPRA" ? 40 : 6)
            << row[0];
    }
    std::set<std::string> known;
    for (auto s : server::knownSequences()) known.emplace(s);
    // Compared as sets in both directions: a sequence known to the code but absent from the
    // catalogue fails, and so does the reverse.
    EXPECT_EQ(names, known);
}

TEST_F(CreateDatabaseTest, RolePasswordIsStoredOnlyAsASaltedHash) {
    const std::string file = dir.file("role.db");
    server::CreateOptions options;
    options.empty = true;
    options.rolePassword = "papel-secreto";
    server::createDatabase(file, options);
    Db db(file);
    const std::string hash = db.one("SELECT PASSWORD_HASH FROM ENGINE_ROLE WHERE NAME = 'DUDEV_USER'");
    // The stored text must not contain the password. The two checks below show that it can still
    // be verified, and that upper and lower case count.
    EXPECT_EQ(hash.find("papel-secreto"), std::string::npos);
    EXPECT_TRUE(server::verifyPassword(hash, "papel-secreto"));
    EXPECT_FALSE(server::verifyPassword(hash, "Papel-secreto"));
}

TEST_F(CreateDatabaseTest, RefusesAnExistingFileAndLeavesItAlone) {
    const std::string file = dir.file("twice.db");
    server::CreateOptions options;
    options.demo.requisitions = 20;
    server::createDatabase(file, options);
    server::CreateOptions empty;
    empty.empty = true;
    // Asking for an empty database must not replace the filled one. The 20 requisitions found
    // afterwards show that the refusal came before any change.
    EXPECT_THROW(server::createDatabase(file, empty), server::DatabaseError);
    Db db(file);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM DUDEV_MAT__SOLICITACAO_COMPRA"), 20);

    // Even an empty file of that name is somebody's.
    const std::string other = dir.file("zero.db");
    std::ofstream(other).close();
    // The refusal depends on the file being there and not on its content, and the file must still
    // have zero bytes afterwards.
    EXPECT_THROW(server::createDatabase(other, empty), server::DatabaseError);
    EXPECT_EQ(std::filesystem::file_size(other), 0u);
}

TEST_F(CreateDatabaseTest, LeftoversOfAVanishedDatabaseAreRemovedAndAFailedCreationLeavesNothing) {
    const std::string file = dir.file("again.db");
    // Files that SQLite or the counters keep beside a database can outlive it. A new database of
    // the same name must not take them for its own: an old journal could be applied to it, and old
    // counters would decide its numbers.
    std::ofstream(file + ".seq") << "counters of a database that no longer exists";
    std::ofstream(file + "-wal") << "journal of a database that no longer exists";
    server::CreateOptions options;
    options.empty = true;
    server::createDatabase(file, options);
    EXPECT_FALSE(std::filesystem::exists(file + ".seq"));
    EXPECT_EQ(Db(file).one("PRAGMA integrity_check"), "ok");

    const std::string failed = dir.file("failed.db");
    server::CreateOptions bad;
    // A negative count makes the creation fail. The unfinished file has to go, together with its
    // journal, since an existing file would block the next attempt at the same path.
    bad.demo.requisitions = -1;
    EXPECT_THROW(server::createDatabase(failed, bad), server::DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(failed));
    EXPECT_FALSE(std::filesystem::exists(failed + "-wal"));
}

std::uint64_t demoDigest(const std::string& file) {
    Db db(file);
    std::uint64_t h = 0;
    for (const char* sql : {"SELECT * FROM DUDEV_MAT__SOLICITACAO_COMPRA ORDER BY ID_SOLICITACAO_COMPRA",
                            "SELECT * FROM DUDEV_MAT__MOVIMENTO_ESTOQUE ORDER BY ID_MOVIMENTO",
                            "SELECT * FROM DUDEV_MAT__MATERIAL ORDER BY CODIGO_MATERIAL",
                            "SELECT * FROM DUDEV_MAT__ESTOQUE ORDER BY 1, 2",
                            "SELECT * FROM DUDEV_MAT__ITEM_ORDEM_COMPRA ORDER BY rowid",
                            "SELECT * FROM DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS ORDER BY 1"})
        h = h * 31 + db.digest(sql);
    return h;
}

TEST_F(CreateDatabaseTest, DemoDataDependsOnlyOnTheSeedAndCounts) {
    auto build = [this](const std::string& name, std::uint64_t seed) {
        server::CreateOptions options;
        options.demo.requisitions = 150;
        options.demo.movements = 900;
        options.demo.seed = seed;
        // Each build writes to a file of its own, since createDatabase refuses an existing one.
        server::createDatabase(dir.file(name), options);
        return demoDigest(dir.file(name));
    };
    const auto a = build("a.db", 5);
    EXPECT_EQ(build("b.db", 5), a);
    // A different seed has to change the rows. Without this check a generator that ignored the
    // seed would pass the comparison above.
    EXPECT_NE(build("c.db", 6), a);
}

TEST_F(CreateDatabaseTest, DemoDatesRunUpToTheLastDayAskedForAndTheSameDayGivesTheSameRows) {
    auto build = [this](const std::string& name, const std::string& lastDay) {
        server::CreateOptions options;
        options.demo.requisitions = 300;
        options.demo.movements = 900;
        options.demo.seed = 5;
        // Only the last day varies between the builds. Seed and counts stay the same, so a
        // difference in the digest can come only from the date.
        options.demo.lastDay = lastDay;
        server::createDatabase(dir.file(name), options);
        return demoDigest(dir.file(name));
    };
    const auto march = build("march.db", "2028-03-15");
    EXPECT_EQ(build("march-again.db", "2028-03-15"), march);
    EXPECT_NE(build("april.db", "2028-04-15"), march);

    Db db(dir.file("march.db"));
    // Everything dated falls on or before the last day, and the most recent rows reach into its week.
    for (const char* sql : {"SELECT MAX(DATA) FROM DUDEV_MAT__SOLICITACAO_COMPRA",
                            "SELECT MAX(DATA) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE",
                            "SELECT MAX(DATA_BAIXA) FROM DUDEV_MAT__SOLICITACAO_COMPRA",
                            "SELECT MAX(DATA) FROM DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL"}) {
        SCOPED_TRACE(sql);
        // A text comparison with the following day: "2028-03-15 23:59:59" sorts before
        // "2028-03-16", so every time on the last day is accepted.
        EXPECT_LT(db.one(sql), "2028-03-16");
    }
    // Seven days before the last day. Together with the lower bound on the next line, this keeps
    // the requisitions within the year that ends on 2028-03-15.
    EXPECT_GE(db.one("SELECT MAX(DATA) FROM DUDEV_MAT__SOLICITACAO_COMPRA"), "2028-03-08");
    EXPECT_GE(db.one("SELECT MIN(DATA) FROM DUDEV_MAT__SOLICITACAO_COMPRA"), "2027-03-16");
    // The service orders move with it: the latest opened one is 10 days before the last day, as in the
    // default demo.
    EXPECT_EQ(db.one("SELECT MAX(DATA_ABERTURA) FROM DUDEV_MAN__ORDEM_SERVICO"), "2028-03-05 14:00:00");

    server::CreateOptions bad;
    // 2028 is a leap year, but February still ends on the 29th. The day has the right form and
    // does not exist, so checking the form alone would let it through.
    bad.demo.lastDay = "2028-02-30";
    EXPECT_THROW(server::createDatabase(dir.file("bad.db"), bad), server::DatabaseError);
}

TEST_F(CreateDatabaseTest, GeneratorsYieldExactlyTheRowsTheDemoInserts) {
    server::DemoOptions demo;
    // One set of options drives both ways of building. If they differed, the digests at the end
    // would differ for a reason that has nothing to do with the generators.
    demo.requisitions = 120;
    demo.movements = 700;
    demo.seed = 9;
    server::CreateOptions options;
    options.demo = demo;
    server::createDatabase(dir.file("demo.db"), options);

    // The same rows through the generators and a raw insert into a fresh schema.
    const std::string rawFile = dir.file("raw.db");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(rawFile.c_str(), &raw), SQLITE_OK);
    // Creates the tables only. No materials or companies are inserted, so the generated rows refer
    // to nothing; SQLite enforces foreign keys only on connections that turn them on.
    server::createSchema(raw);
    // One transaction around all the inserts, so SQLite does not commit to disk for every row.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* req = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, server::demoRequisitionInsertSql().c_str(), -1, &req, nullptr),
              SQLITE_OK);
    std::int64_t requisitions = 0;
    server::forEachDemoRequisition(demo, [&](const server::DemoRequisition& row) {
        server::bindDemoRequisition(req, row);
        EXPECT_EQ(sqlite3_step(req), SQLITE_DONE) << sqlite3_errmsg(raw);
        // A reset makes the statement ready to run again but keeps its bindings. The bind function
        // has to set every parameter for each row, or a value of the previous one would remain and
        // change the digest.
        sqlite3_reset(req);
        ++requisitions;
    });
    sqlite3_finalize(req);
    sqlite3_stmt* mov = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, server::demoMovementInsertSql().c_str(), -1, &mov, nullptr), SQLITE_OK);
    std::int64_t movements = 0;
    server::forEachDemoMovement(demo, [&](const server::DemoMovement& row) {
        server::bindDemoMovement(mov, row);
        EXPECT_EQ(sqlite3_step(mov), SQLITE_DONE) << sqlite3_errmsg(raw);
        sqlite3_reset(mov);
        ++movements;
    });
    // Both statements are finalized before the handle is closed; sqlite3_close refuses with
    // SQLITE_BUSY while any is left.
    sqlite3_finalize(mov);
    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(requisitions, 120);
    EXPECT_EQ(movements, 700);

    Db built(dir.file("demo.db"));
    Db generated(rawFile);
    for (const char* sql : {"SELECT * FROM DUDEV_MAT__SOLICITACAO_COMPRA ORDER BY ID_SOLICITACAO_COMPRA",
                            "SELECT * FROM DUDEV_MAT__MOVIMENTO_ESTOQUE ORDER BY ID_MOVIMENTO"})
        EXPECT_EQ(built.digest(sql), generated.digest(sql)) << sql;
}

TEST_F(CreateDatabaseTest, ProgressIsReportedForEveryStage) {
    server::CreateOptions options;
    options.demo.requisitions = 30;
    std::vector<std::string> stages;
    options.demo.progress = [&](const std::string& stage, double fraction) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        // Records a stage only when it changes, so repeated reports within one stage give a single
        // entry. A stage that came back later would be listed again and break the expected order.
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    };
    server::createDatabase(dir.file("p.db"), options);
    EXPECT_EQ(stages, (std::vector<std::string>{"master data", "purchase orders", "requisitions",
                                                "stock movements", "indexes", "statistics", "done"}));
}

// ------------------------------------------------------------------------------------------------

class UsersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server::CreateOptions options;
        options.empty = true;
        server::createDatabase(dir.file("u.db"), options);
        db = std::make_unique<Db>(dir.file("u.db"));
    }
    // Returns the three rights and the sorted companies as one row. The result is empty for an
    // unknown user, and the companies read "<null>" for a user without any. The name has to be
    // given in upper case, as it is stored.
    std::vector<std::vector<std::string>> user(const std::string& name) {
        return db->rows(
            "SELECT NO_INSERT, NO_UPDATE, NO_DELETE, (SELECT group_concat(CODIGO_EMPRESA) FROM (SELECT "
            "CODIGO_EMPRESA FROM DUDEV__USUARIO_EMPRESA E WHERE E.USUARIO = U.USUARIO ORDER BY 1)) "
            "FROM DUDEV__USUARIO U WHERE USUARIO = '" +
            name + "'");
    }
    TempDir dir;
    std::unique_ptr<Db> db;
};

TEST_F(UsersTest, PasswordHashesAreSaltedAndVerifyOnlyTheRightPassword) {
    const std::string password = "Senha-forte ção 123";
    const std::string hash = server::hashPassword(password);
    EXPECT_EQ(hash.find(password), std::string::npos);
    // The text begins with the name of its algorithm, so the stored value says by itself how it
    // has to be verified.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(server::hashPassword(password), hash);  // a new salt each time
    EXPECT_TRUE(server::verifyPassword(hash, password));
    // Each differs from the password in one respect: the case of the first letter, a missing last
    // character, no characters at all, a space added at the end.
    for (const std::string& wrong : {std::string("senha-forte ção 123"), std::string("Senha-forte ção 12"),
                                     std::string(""), password + " "})
        EXPECT_FALSE(server::verifyPassword(hash, wrong)) << wrong;
    // Damaged or foreign texts in the hash column must count as a wrong password and not raise an
    // error. The last one is the real hash with three characters cut off.
    for (const std::string& garbage :
         {std::string(""), std::string("plain text"), std::string(300, '$'), hash.substr(0, hash.size() - 3)})
        EXPECT_FALSE(server::verifyPassword(garbage, password)) << garbage;
}

TEST_F(UsersTest, SavingAUserLeavesItExactlyAsDescribed) {
    // The fields are name, password, the bans on insert, update and delete, and the companies. The
    // list {2, 1, 2} ends up as "1,2", so a repeated company is stored once. This database holds
    // no companies, so a grant does not need an existing one.
    server::saveUser(db->get(), {"comprador", std::string("abc123"), false, false, true, {2, 1, 2}});
    EXPECT_EQ(user("COMPRADOR"), (std::vector<std::vector<std::string>>{{"0", "0", "1", "1,2"}}));
    const std::string hash = db->one("SELECT SENHA_HASH FROM DUDEV__USUARIO WHERE USUARIO = 'COMPRADOR'");
    EXPECT_TRUE(server::verifyPassword(hash, "abc123"));

    // Changing the user replaces rights and companies; no password means none.
    server::saveUser(db->get(), {"Comprador", std::nullopt, true, true, false, {3}});
    EXPECT_EQ(user("COMPRADOR"), (std::vector<std::vector<std::string>>{{"1", "1", "0", "3"}}));
    EXPECT_EQ(db->one("SELECT SENHA_HASH IS NULL FROM DUDEV__USUARIO WHERE USUARIO = 'COMPRADOR'"), "1");
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV__USUARIO"), 2);  // with the owner

    // Names are kept in upper case with real case mapping.
    server::saveUser(db->get(), {"joão_2", std::nullopt, false, false, false, {}});
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV__USUARIO WHERE USUARIO = 'JOÃO_2'"), 1);
}

TEST_F(UsersTest, BadNamesAndEmptyPasswordsAreRefusedWithoutChangingAnything) {
    // Refused are empty or blank names, a digit in front, an inner space, a semicolon and a quote.
    // Each call also carries a company, so a grant written before the name was checked would show
    // in the counts below.
    for (const char* name : {"", "1ABC", "A B", "X;DROP", "NOME'", "  "})
        EXPECT_THROW(server::saveUser(db->get(), {name, std::nullopt, false, false, false, {1}}),
                     server::DatabaseError)
            << name;
    // An empty password is an error, while leaving it out means a user without one. The two must
    // not be confused.
    EXPECT_THROW(server::saveUser(db->get(), {"VAZIO", std::string(""), false, false, false, {1}}),
                 server::DatabaseError);
    EXPECT_THROW(server::saveRole(db->get(), "MEU PAPEL", std::nullopt), server::DatabaseError);
    // The one remaining user is the owner that createDatabase put there.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV__USUARIO"), 1);
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM DUDEV__USUARIO_EMPRESA"), 0);
}

TEST_F(UsersTest, RolePasswordCanBeSetAndCleared) {
    // The role already exists from creation and is named here in lower case, so the call has to
    // update it. The check below that only one row remains would fail if a second role had been
    // added.
    server::saveRole(db->get(), "dudev_user", std::string("r0le"));
    EXPECT_TRUE(server::verifyPassword(
        db->one("SELECT PASSWORD_HASH FROM ENGINE_ROLE WHERE NAME = 'DUDEV_USER'"), "r0le"));
    server::saveRole(db->get(), "DUDEV_USER", std::nullopt);
    EXPECT_EQ(db->rows("SELECT * FROM ENGINE_ROLE"),
              (std::vector<std::vector<std::string>>{{"DUDEV_USER", "<null>"}}));
    // An unknown role name creates the role, so the same function serves to add and to change.
    server::saveRole(db->get(), "OUTRO_PAPEL", std::string("x"));
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM ENGINE_ROLE"), 2);
}

}  // namespace
