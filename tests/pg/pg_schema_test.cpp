/*
 * Checks the PostgreSQL schema against the embedded SQLite one, then tries out its views,
 * sequences and constraints with real statements. The fixture gives each test a scratch database,
 * connects to it and creates the schema there, so no test sees another's rows. The first test
 * reads its reference from SQLite's own catalogue and compares it, column by column, with
 * information_schema. The other two insert parent rows before the rows that depend on them, and
 * judge the result by what a query returns or by the text of the error.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "PgCluster.h"
#include "PgConn.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/pg/PgSchema.h"

namespace {

// std::tolower is undefined for negative values, which a plain char can hold for bytes beyond
// ASCII, hence the cast to unsigned char.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class PgSchemaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pg = std::make_unique<PgConn>(db.uri());
        server::pg::createSchema(pg->get());
    }
    // Declared before pg because members are destroyed in reverse order: the connection closes
    // first, and PostgreSQL refuses a plain DROP DATABASE while a session is connected.
    testsupport::PgScratchDatabase db;
    std::unique_ptr<PgConn> pg;
};

// The embedded declarations, read from SQLite itself: name, declared type, NOT NULL.
struct EmbeddedColumn {
    std::string name, type;
    bool notNull;
};
// Builds the schema in an in-memory database and reads it back. The map sorts the tables by name,
// but each vector keeps the columns in declared order, on which the comparison by position
// depends.
std::map<std::string, std::vector<EmbeddedColumn>> embeddedTables() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    server::createSchema(db);
    std::map<std::string, std::vector<EmbeddedColumn>> out;
    sqlite3_stmt* tables = nullptr;
    // The name filter drops SQLite's internal tables, such as sqlite_sequence.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                       -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        sqlite3_stmt* cols = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\" FROM pragma_table_info(?1)", -1, &cols,
                           nullptr);
        sqlite3_bind_text(cols, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(cols) == SQLITE_ROW)
            out[table].push_back({reinterpret_cast<const char*>(sqlite3_column_text(cols, 0)),
                                  reinterpret_cast<const char*>(sqlite3_column_text(cols, 1)),
                                  sqlite3_column_int(cols, 2) == 1});
        sqlite3_finalize(cols);
    }
    // Statements are finalized before the close, since sqlite3_close leaves the connection open
    // while any remain.
    sqlite3_finalize(tables);
    sqlite3_close(db);
    return out;
}

// Every table of the embedded schema is on PostgreSQL under its Oracle name with the same columns,
// in the same order, of the matching types: a table added there appears here.
TEST_F(PgSchemaTest, EveryEmbeddedTableExistsWithTheSameColumnsAndTypes) {
    const auto embedded = embeddedTables();
    // Without this check an empty reading would give the loop nothing to compare and so nothing to
    // fail.
    ASSERT_GT(embedded.size(), 30u);
    int compared = 0;
    for (const auto& [table, columns] : embedded) {
        if (table == "DUAL" || table == "ENGINE_SEQUENCE") continue;  // a view and native sequences
        // The Oracle schema stands before a double underscore: DUDEV_MAT__MATERIAL gives dudev_mat
        // and material, while a name without the separator belongs to dudev.
        const auto split = table.find("__");
        const std::string schema = split == std::string::npos ? "dudev" : lower(table.substr(0, split));
        const std::string name = lower(split == std::string::npos ? table : table.substr(split + 2));
        // The columns ordem and engine_session may exist on PostgreSQL alone, so they are left out
        // before counts and positions are compared.
        const auto pgColumns = pg->rows(
            "SELECT column_name, data_type, datetime_precision, is_nullable FROM information_schema.columns "
            "WHERE table_schema = $1 AND table_name = $2 AND column_name NOT IN ('ordem', 'engine_session') "
            "ORDER BY "
            "ordinal_position",
            {schema, name});
        // This must stop the test, because the loop indexes pgColumns by the embedded position. A
        // missing table also ends here, with 0 columns.
        ASSERT_EQ(pgColumns.size(), columns.size()) << schema << "." << name;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const EmbeddedColumn& c = columns[i];
            const auto& p = pgColumns[i];
            EXPECT_EQ(*p[0], lower(c.name)) << table;
            const std::string declared = lower(c.type);
            const std::string where = table + "." + c.name;
            if (declared == "date") {
                EXPECT_EQ(*p[1], "timestamp without time zone") << where;
                // Precision 0 means whole seconds, as in an Oracle DATE. The precision is NULL for
                // types without a time, so value_or turns a wrong type into a failed comparison
                // instead of reading an empty optional.
                EXPECT_EQ(p[2].value_or(""), "0") << where;
            } else if (declared == "text") {
                EXPECT_TRUE(*p[1] == "text" || *p[1] == "character varying") << where << " " << *p[1];
            } else if (declared == "blob") {
                EXPECT_EQ(*p[1], "bytea") << where;
            } else {
                // Every other declared type lands here, so an integer or bigint column on
                // PostgreSQL fails too.
                EXPECT_EQ(*p[1], "numeric") << where;
            }
            // Checked one way only: SQLite reports 0 for a key column declared without NOT NULL,
            // while PostgreSQL makes primary key columns NOT NULL.
            if (c.notNull) {
                EXPECT_EQ(*p[3], "NO") << where;
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 30);
    // Length limits of the embedded checks are the columns' own here.
    EXPECT_EQ(
        pg->value("SELECT character_maximum_length FROM information_schema.columns WHERE table_schema = "
                  "'dudev_mat' AND table_name = 'solicitacao_compra' AND column_name = 'observacao'"),
        "1024");
    EXPECT_EQ(
        pg->value("SELECT character_maximum_length FROM information_schema.columns WHERE table_schema = "
                  "'dudev_mat' AND table_name = 'unidade_medida' AND column_name = 'codigo_unidade_medida'"),
        "3");
}

TEST_F(PgSchemaTest, ViewsDualSequencesAndTheConfigurationRow) {
    // One value covers both facts: the X is the content and the 1 the number of rows holding it.
    EXPECT_EQ(pg->value("SELECT dummy || count(*) FROM dual GROUP BY dummy"), "X1");
    EXPECT_EQ(pg->value("SELECT count(*) FROM dudev.config_dudev"), "1");
    EXPECT_EQ(pg->value("SELECT data_solicitacao_compra FROM dudev.config_dudev"), "1");
    EXPECT_EQ(pg->value("SELECT nextval('dudev_mat.sq_solicitacao_compra')"), "1");
    EXPECT_EQ(pg->value("SELECT nextval('dudev_mat.sq_solicitacao_compra_anexos')"), "1");

    // A requisition saved without its identifier gets one; the open list shows it with its
    // material, and no purchase order as 0.
    pg->exec("INSERT INTO dudev_mat.material (nome) VALUES ('Parafuso')");
    pg->exec("INSERT INTO dudev_fis.empresa (codigo_empresa) VALUES (1)");
    // Material 1 is the code the insert above received by default, as the first row of a fresh
    // table.
    pg->exec(
        "INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, codigo_material, "
        "codigo_empresa, data) VALUES (2026, 7, 1, 1, '2026-03-01 10:00:00')");
    // The expected identifier is 1 although nextval has already taken 1 from
    // sq_solicitacao_compra, so it must not be that sequence's next number.
    EXPECT_EQ(pg->rows("SELECT id_solicitacao_compra, material, ordem_compra, data FROM "
                       "dudev_mat.v_solicitacao_compra_aberto"),
              (std::vector<PgConn::Row>{{"1", "Parafuso", "0", "2026-03-01 10:00:00"}}));
    pg->exec(
        "INSERT INTO dudev_mat.almoxarifado (codigo_empresa, nome, ativo) VALUES (1, 'A', 1), (1, 'B', 0)");
    EXPECT_EQ(pg->value("SELECT string_agg(nome, ',') FROM dudev_mat.v_almoxarifado"), "A");
}

// What the declarations forbid stays forbidden.
TEST_F(PgSchemaTest, KeysChecksAndSingleRowsAreEnforced) {
    // These parents let each refused statement break the rule it is meant for: the movement names
    // an existing material and store, leaving only its tipo wrong, and requisition 2026/1 is there
    // to be duplicated.
    pg->exec("INSERT INTO dudev_mat.unidade_medida VALUES ('UN', 'Unidade')");
    pg->exec("INSERT INTO dudev_fis.empresa (codigo_empresa) VALUES (1)");
    pg->exec("INSERT INTO dudev_mat.material (codigo_material, codigo_unidade_medida) VALUES (1, 'UN')");
    pg->exec("INSERT INTO dudev_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) VALUES (1, 1)");
    pg->exec(
        "INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao) VALUES (2026, 1)");
    // Fragments are in lower case because the message is lowered before the search. Those such as
    // "duplicate key" are PostgreSQL's English wording, so the server's messages must be in
    // English.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"INSERT INTO dudev.config_dudev DEFAULT VALUES", "single row"},
        {"DELETE FROM dudev.config_dudev", "single row"},
        {"TRUNCATE dudev.config_dudev", "single row"},
        {"INSERT INTO dual VALUES ('Y')", "dual"},
        {"INSERT INTO dudev_mat.unidade_medida VALUES ('CAIXA', 'Caixa')", "too long"},
        {"INSERT INTO dudev_mat.material (codigo_material, codigo_unidade_medida) VALUES (2, 'KG')",
         "foreign key"},
        {"INSERT INTO dudev_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data, tipo) "
         "VALUES (1, 1, '2026-01-01', 'X')",
         "check constraint"},
        {"INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao) VALUES (2026, 1)",
         "duplicate key"},
        {"INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, aprovado) "
         "VALUES (2026, 2, 'SS')",
         "check constraint"},
        {"INSERT INTO dudev_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, data) "
         "VALUES (2026, 3, 'ontem')",
         "invalid input syntax"},
        {"INSERT INTO dudev_mat.solicitacao_compra_anexos (ano_solicitacao, numero_solicitacao) VALUES "
         "(2026, 9)",
         "foreign key"},
    };
    for (const auto& [sql, fragment] : refused) {
        const std::string error = pg->error(sql);
        EXPECT_NE(lower(error).find(fragment), std::string::npos) << sql << ": " << error;
    }
    // A requisition's attachments follow its number when it is corrected.
    pg->exec(
        "INSERT INTO dudev_mat.solicitacao_compra_anexos (ano_solicitacao, numero_solicitacao) VALUES (2026, "
        "1)");
    // No WHERE is needed, as the refused inserts left a single requisition. The attachment is not
    // updated here; its foreign key has to carry the change from 1 to 5.
    pg->exec("UPDATE dudev_mat.solicitacao_compra SET numero_solicitacao = 5");
    EXPECT_EQ(pg->value("SELECT numero_solicitacao FROM dudev_mat.solicitacao_compra_anexos"), "5");
}

}  // namespace
