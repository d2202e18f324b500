/*
 * Builds a small SQLite test database with fixed rows, and copies a finished one for tests that
 * write. buildSmallDatabase has the server create the file, then opens its own Connection and runs
 * four row builders inside one transaction. Their order matters, because later builders use codes
 * that earlier ones insert. The builders write rows as lists of typed Values; insert turns each
 * list into one parameterised statement, and bind hands the values to SQLite by type. The header
 * describes the same rows in prose, so a value changed here has to be changed there too.
 */
#include "fixture.h"

#include <sqlite3.h>

#include <QDate>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/Schema.h"
#include "server/SequenceStore.h"
#include "server/Users.h"
#include "server/Value.h"

namespace fixture {

namespace {

using server::Value;

// One-letter makers keep the row tables below narrow enough to read as tables. The letter fixes
// the Value's type, and bind later picks the SQLite call from that type, so I(1) and T("1") reach
// the database as different storage classes.
Value I(std::int64_t v) { return Value::integer(v); }
Value R(double v) { return Value::real(v); }
Value T(std::string v) { return Value::text(std::move(v)); }
// Keeps the date as the text given. The literals share the form yyyy-MM-dd HH:mm:ss, in which text
// order is also time order.
Value D(std::string v) { return Value::storedDate(std::move(v)); }
Value B(std::initializer_list<std::uint8_t> bytes) { return Value::blob(server::Blob(bytes)); }
// A default-constructed Value, used wherever a row holds SQL NULL. Many rows depend on NULL being
// different from 0, so the two are not interchangeable.
const Value N;

// Owns one SQLite handle for the length of a scope. Copying is deleted because two copies would
// both close the same handle.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const std::string& file) {
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database,
        // so the schema must have been created before a Connection is made.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file);
    }
    // The v2 close accepts a handle that still has unfinished statements and delays the release
    // until they are finalized.
    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL that has no parameters and returns no rows to the caller. The failing SQL is added
    // to the exception text, since SQLite's message alone does not say which call it came from.
    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before sqlite3_free releases it. It
            // can be null, and building a std::string from a null pointer is undefined, hence the
            // "?".
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in: " + sql);
        }
    }
};

// Puts one value into parameter i, where SQLite counts parameters from 1. Text and blobs are
// passed with SQLITE_TRANSIENT, which makes SQLite take its own copy, so the Value need not
// outlive the call.
void bind(sqlite3* db, sqlite3_stmt* stmt, int i, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.type()) {
        case server::ValueType::Null:
            rc = sqlite3_bind_null(stmt, i);
            break;
        case server::ValueType::Integer:
            rc = sqlite3_bind_int64(stmt, i, v.asInteger());
            break;
        case server::ValueType::Real:
            rc = sqlite3_bind_double(stmt, i, v.asReal());
            break;
        case server::ValueType::Text:
            // The length -1 makes SQLite read up to the first zero byte, so text with an embedded
            // zero would be cut there.
            rc = sqlite3_bind_text(stmt, i, v.asText().c_str(), -1, SQLITE_TRANSIENT);
            break;
        case server::ValueType::Date:
            // SQLite has no date type, so a date goes in as its stored text, unchanged.
            rc = sqlite3_bind_text(stmt, i, v.asDate().text.c_str(), -1, SQLITE_TRANSIENT);
            break;
        case server::ValueType::Blob:
            // A blob needs its explicit length because zero bytes are ordinary content: the logo
            // of company 1 has a zero as its fourth byte and must still arrive as five bytes.
            rc = sqlite3_bind_blob(stmt, i, v.asBlob().data(), static_cast<int>(v.asBlob().size()),
                                   SQLITE_TRANSIENT);
            break;
    }
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// Rows of one table. Table and column names are the fixed names written below; every value is bound.
void insert(Connection& c, std::string_view table, std::initializer_list<std::string_view> columns,
            std::initializer_list<std::vector<Value>> rows) {
    // Column names and question marks grow side by side, and a non-empty marks string also tells
    // that a comma is due. Columns NAME, N_VALUE and C_VALUE give "(NAME, N_VALUE, C_VALUE) VALUES
    // (?, ?, ?)".
    std::string sql = "INSERT INTO " + std::string(table) + " (";
    std::string marks;
    for (auto column : columns) {
        if (!marks.empty()) {
            sql += ", ";
            marks += ", ";
        }
        sql += column;
        marks += "?";
    }
    sql += ") VALUES (" + marks + ")";
    // Prepared once and run again for every row, so a misspelt table or column fails here, before
    // the first row is written.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(c.db)) + " in: " + sql);
    for (const auto& row : rows) {
        // Checked before binding because sqlite3_reset keeps old bindings: a row one value short
        // would silently repeat the last value of the row before it. Only the count is checked, so
        // two values swapped within a row still pass.
        if (row.size() != columns.size()) {
            sqlite3_finalize(stmt);
            throw std::runtime_error("wrong number of values for " + std::string(table));
        }
        // The vector counts from 0 and SQLite from 1, hence i + 1.
        for (std::size_t i = 0; i < row.size(); ++i) bind(c.db, stmt, static_cast<int>(i + 1), row[i]);
        // An INSERT without a result ends in SQLITE_DONE, so any other code is a failure. The code
        // is kept in rc because the reset comes before the test; without that reset, binding the
        // next row to a statement already run would be refused.
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            // Copied first, because the text belongs to the connection and a later SQLite call
            // such as sqlite3_finalize may replace it.
            const std::string message = sqlite3_errmsg(c.db);
            sqlite3_finalize(stmt);
            throw std::runtime_error(message + " inserting into " + std::string(table));
        }
    }
    sqlite3_finalize(stmt);
}

// Gives computed dates the same form as the literal ones: 1 May 2024 with "00:00:00" becomes
// "2024-05-01 00:00:00". A different form would break text comparison with the other rows.
std::string day(const QDate& d, const char* time) {
    return d.toString(u"yyyy-MM-dd").toStdString() + " " + time;
}

// A description longer than the 250 characters the inconsistency list shows, in letters that take
// two bytes each, so a cut by bytes and a cut by characters differ.
std::string longDescription() {
    // The 300 letters take 600 bytes. A cut after 250 characters keeps 250 letters, while a cut
    // after 250 bytes would keep only 125.
    std::string text;
    for (int i = 0; i < 300; ++i) text += "ç";
    return text;
}

// Companies come first because the branch row and the users' company lists refer to them by code.
void companiesAndUsers(Connection& c) {
    insert(c, "DUDEV_FIS__EMPRESA", {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "LOGOTIPO"},
           {{I(1), T("ALFA INDUSTRIA LTDA"), B({0x42, 0x4D, 0x2A, 0x00, 0xFF})},
            {I(2), T("ALFA FILIAL NORTE"), N},
            {I(3), T("BETA COMERCIO SA"), N}});
    insert(c, "DUDEV_FIS__FILIAL", {"CODIGO_EMPRESA", "CODIGO_EMPRESA_FILIAL"}, {{I(1), I(2)}});
    // Users go through the server's own saveUser on this same connection instead of a plain
    // insert. The last list holds the company codes; the three flags before it are all true just
    // for CONSULTA, the user who may not insert, update or delete.
    server::saveUser(c.db, {"COMPRADOR", std::nullopt, false, false, false, {1}});
    server::saveUser(c.db, {"GERENTE", std::nullopt, false, false, false, {1, 2, 3}});
    server::saveUser(c.db, {"CONSULTA", std::nullopt, true, true, true, {2}});
    // An UPDATE without WHERE, because the settings row is expected to exist once the database has
    // been created. On an empty table it would change nothing and raise no error.
    c.exec(
        "UPDATE DUDEV__CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 0, UTILIZA_GRUPO_CONTAS = 0, "
        "PLANO_CONTAS_UNIFICADO = 1, UTILIZA_LEAD_TIME = 1, DATA_SOLICITACAO_COMPRA = 0, "
        "UTILIZA_REPLICACAO_DADOS = 1, CONTABILIZACAO_ONLINE = 0");
    // The names vary the place and the case of the *BDE* mark, and N_VALUE does not follow
    // insertion order (1, 3, 2, 0, 4, 5). Filtering by prefix, ignoring case or sorting by number
    // therefore each give a visibly different result.
    insert(c, "DUDEV__DUDEV_SESSION", {"NAME", "N_VALUE", "C_VALUE"},
           {{T("*BDE*USER NAME"), I(1), T("COMPRADOR")},
            {T("*BDE*LANGUAGE*BDE*"), I(3), T("2")},
            {T("*BDE*SERVER NAME"), I(2), T("base.db")},
            {T("LANGUAGE"), I(0), T("1")},
            {T("*bde*ROLE"), I(4), T("x")},
            {T("X*BDE*Y"), I(5), T("z")}});
    insert(c, "DUDEV__MENSAGEM_ERRO", {"PADRAO", "MENSAGEM"},
           {{T("%unique constraint%"), T("Registro já cadastrado.")},
            {T("%ORA-02292%"), T("Registro possui dependentes.")}});
}

// Cost objects, commitments and accounts go in before the rows that link them. The inactive
// entries 502 and 3004 are there so that a query which forgets the active flag returns too much.
void accounting(Connection& c) {
    insert(c, "DUDEV_GER__OBJETO_CUSTO", {"CODIGO_OBJETO_CUSTO", "DESCRICAO", "ATIVO"},
           {{I(500), T("MANUTENCAO ELETRICA"), I(1)},
            {I(501), T("ADMINISTRACAO FILIAL"), I(1)},
            {I(502), T("PROJETO ANTIGO"), I(0)},
            {I(503), T("OFICINA"), I(1)}});
    insert(c, "DUDEV_GER__EMPENHO", {"CODIGO_EMPENHO", "DESCRICAO", "ATIVO", "TIPO_EMPENHO_FINANCEIRO"},
           {{I(3001), T("MATERIAL ELETRICO"), I(1), I(1)},
            {I(3002), T("MATERIAL DE ESCRITORIO"), I(1), I(1)},
            {I(3003), T("DESPESAS GERAIS"), I(1), I(1)},
            {I(3004), T("CONSUMO INATIVO"), I(0), I(1)},
            {I(3005), T("PROVISAO"), I(1), I(0)},
            {I(3006), T("SERVICOS BETA"), I(1), I(1)}});
    // Account 9003 is listed first because 9001, 9002 and 9004 name it as their parent, and an
    // immediate foreign key has to find its target when the row is inserted.
    insert(c, "DUDEV_FIS__CONTA_CONTABIL",
           {"CODIGO_CONTA_CONTABIL", "CONTA", "CODIGO_EMPRESA", "POSSUI_CENTRO_CUSTO",
            "CODIGO_CONTA_CONTABIL_PAI"},
           {{I(9003), I(3003), I(1), I(0), N},
            {I(9001), I(3001), I(1), I(1), I(9003)},
            {I(9002), I(3002), I(1), I(1), I(9003)},
            {I(9004), I(3004), I(1), I(0), I(9003)},
            {I(9005), I(3005), I(1), I(0), N},
            {I(9006), I(3006), I(3), I(0), N}});
    insert(c, "DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO", {"CODIGO_CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO"},
           {{I(9001), I(500)}, {I(9002), I(500)}, {I(9002), I(501)}, {I(9002), I(502)}});
    // The username 'comprador' is in lower case while the user is COMPRADOR, so only a comparison
    // that ignores case joins them. Employee 102 has NULL, not 0, as the commitment flag.
    insert(
        c, "DUDEV_RH__FUNCIONARIO",
        {"CODIGO_FUNCIONARIO", "NOME", "USERNAME", "CODIGO_OBJETO_CUSTO", "ALTERAR_EMPENHO_SOLICIT_COMPRA"},
        {{I(100), T("ANA SILVA"), T("comprador"), I(500), I(1)},
         {I(101), T("BRUNO SOUZA"), T("CONSULTA"), N, I(0)},
         {I(102), T("CARLA SILVEIRA"), N, I(502), N}});
    // Cost object 500 is already employee 100's own, so a list that joins both sources must drop
    // the duplicate. 502 is inactive, which leaves 500 and 503 as the active ones.
    insert(c, "DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO", {"CODIGO_OBJETO_CUSTO", "CODIGO_FUNCIONARIO"},
           {{I(503), I(100)}, {I(502), I(100)}, {I(500), I(100)}});
    // K2 has the earliest date but is inserted second, and K1 and K3 share a date, so both the
    // sorting and the handling of ties can be seen.
    insert(c, "DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO",
           {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"},
           {{I(1), D("2020-03-02 00:00:00"), T("K1"), T("NF"), T("123"), T(longDescription())},
            {I(1), D("2020-03-01 00:00:00"), T("K2"), T("REQ"), T("5"), T("Conta sem centro de custo")},
            {I(1), D("2020-03-02 00:00:00"), T("K3"), T("AD"), T("9"), T("Adiantamento sem conta")}});
}

// Needs the rows of accounting: warehouses name cost objects, and groups name commitments and
// accounts. Within the function, the order runs from warehouses and groups to materials, and then
// to stock, movements and orders.
void materials(Connection& c) {
    insert(c, "DUDEV_MAT__ALMOXARIFADO",
           {"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA", "NOME", "CODIGO_OBJETO_CUSTO", "ATIVO"},
           {{I(1), I(1), T("ALMOX CENTRAL"), I(500), I(1)},
            {I(2), I(2), T("ALMOX FILIAL"), I(501), I(1)},
            {I(3), I(1), T("ALMOX DESATIVADO"), N, I(0)}});
    insert(c, "DUDEV_MAT__ENDERECO_ALMOXARIFADO",
           {"ID_ENDERECO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "DESCRICAO"}, {{I(1), I(1), T("A-01")}});
    insert(c, "DUDEV_MAT__FAMILIA", {"CODIGO_FAMILIA", "NOME"},
           {{I(1), T("ELETRICOS")}, {I(2), T("ESCRITORIO")}});
    // A group is identified by family and group together. Both (1,1) and (2,1) carry group number
    // 1, so a join on the group number alone would mix CABOS with PAPEL.
    insert(c, "DUDEV_MAT__GRUPO",
           {"CODIGO_FAMILIA", "CODIGO_GRUPO", "NOME", "ATIVO", "CODIGO_EMPENHO", "CONTA_CONTABIL",
            "PERMITE_TODAS_CONTAS_CONSUMO"},
           {{I(1), I(1), T("CABOS"), I(1), I(3001), I(9001), I(0)},
            {I(1), I(2), T("LAMPADAS"), I(0), N, N, I(0)},
            {I(2), I(1), T("PAPEL"), I(1), I(3002), I(9002), I(1)}});
    insert(c, "DUDEV_MAT__GRUPO_USUARIO", {"CODIGO_FAMILIA", "CODIGO_GRUPO", "USUARIO", "SOLICITA_COMPRA"},
           {{I(1), I(1), T("COMPRADOR"), I(1)},
            {I(1), I(2), T("COMPRADOR"), I(1)},
            {I(2), I(1), T("COMPRADOR"), I(1)},
            {I(2), I(1), T("CONSULTA"), I(0)},
            {I(1), I(1), T("GERENTE"), I(1)}});
    // The second row has no cost object, so a join that requires one would lose commitment 3002
    // for group (1,1).
    insert(c, "DUDEV_MAT__GRUPO_OBJETO_EMPENHO",
           {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO"},
           {{I(1), I(1), I(3001), I(500)}, {I(1), I(1), I(3002), N}});
    insert(c, "DUDEV_MAT__GRUPO_CONTA_CONTABIL",
           {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_EMPRESA", "CONTA_ESTOQUE"},
           {{I(1), I(1), I(1), I(9002)}, {I(2), I(1), I(3), I(9006)}});
    insert(c, "DUDEV_MAT__IDENTIFICACAO", {"CODIGO_IDENTIFICACAO", "DESCRICAO", "COMPRA", "CONFIRMA"},
           {{I(1), T("COMPRA DIRETA"), I(1), I(0)},
            {I(2), T("COMPRA APROVADA"), I(1), I(1)},
            {I(3), T("SEM COMPRA"), I(0), I(0)}});
    insert(c, "DUDEV_MAT__UNIDADE_MEDIDA", {"CODIGO_UNIDADE_MEDIDA", "DESCRICAO"},
           {{T("UN"), T("UNIDADE")}, {T("M"), T("METRO")}, {T("CX"), T("CAIXA")}});
    // Near-equal cases sit side by side: lead time is 0 for material 12 but NULL for 11, and
    // direct application is 0 for 10 but NULL for 11. Material 31 has neither a release date nor a
    // warehouse.
    insert(c, "DUDEV_MAT__MATERIAL",
           {"CODIGO_MATERIAL", "NOME", "CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_UNIDADE_MEDIDA",
            "CODIGO_IDENTIFICACAO", "CODIGO_ALMOXARIFADO", "APLICACAO_DIRETA", "TIPO_MATERIAL", "DATA_VISTO",
            "LEAD_TIME", "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO"},
           {{I(10), T("CABO FLEXIVEL 2,5MM"), I(1), I(1), T("M"), I(1), I(1), I(0), T("P"),
             D("2020-01-10 00:00:00"), I(15), I(5), I(50)},
            {I(11), T("Cabo rígido 4mm"), I(1), I(1), T("M"), I(2), I(1), N, T("P"), D("2020-01-10 00:00:00"),
             N, N, N},
            {I(12), T("LAMPADA LED"), I(1), I(2), T("UN"), I(1), I(1), I(0), T("P"), D("2020-01-10 00:00:00"),
             I(0), N, N},
            {I(20), T("PAPEL A4"), I(2), I(1), T("CX"), I(1), I(2), I(1), T("P"), D("2020-01-10 00:00:00"),
             I(5), N, N},
            {I(21), T("TONER"), I(2), I(1), T("UN"), I(3), I(2), I(1), T("S"), D("2020-01-10 00:00:00"),
             I(30), N, N},
            {I(30), T("FITA ISOLANTE"), I(1), I(1), T("UN"), I(1), I(1), I(0), T("P"),
             D("2020-01-10 00:00:00"), N, N, N},
            {I(31), T("ABRACADEIRA"), I(1), I(1), T("UN"), I(1), N, I(0), T("P"), N, N, N, N}});
    // Material 10 has two units, with M as the default at factor 1 and CX at factor 100. Material
    // 31 has no row here, so an inner join on this table drops it.
    insert(c, "DUDEV_MAT__CONVERSAO_UNIDADE",
           {"CODIGO_MATERIAL", "UNIDADE_MEDIDA_CONVERSAO", "FATOR_CONVERSAO", "UNIDADE_DEFAULT"},
           {{I(10), T("CX"), I(100), I(0)},
            {I(10), T("M"), I(1), I(1)},
            {I(11), T("M"), I(1), I(1)},
            {I(12), T("UN"), I(1), I(1)},
            {I(20), T("CX"), I(1), I(1)},
            {I(21), T("UN"), I(1), I(1)},
            {I(30), T("UN"), I(1), I(1)}});
    // The latest entry decides. Material 30 goes from D to B and is blocked; 20 goes from B to D
    // and is not. A test for the mere presence of a B would get 20 wrong.
    insert(c, "DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL", {"CODIGO_MATERIAL", "DATA", "TIPO"},
           {{I(30), D("2020-01-01 00:00:00"), T("D")},
            {I(30), D("2020-06-01 00:00:00"), T("B")},
            {I(20), D("2020-01-01 00:00:00"), T("B")},
            {I(20), D("2020-06-01 00:00:00"), T("D")},
            {I(10), D("2020-06-01 00:00:00"), T("D")}});
    // Material 10 has an inactive stock row in active warehouse 2 and an active row in inactive
    // warehouse 3, so each flag has to be tested by itself. In warehouse 1 its maximum is 60
    // against 50 on the material, and its minimum is NULL against 5.
    insert(c, "DUDEV_MAT__ESTOQUE",
           {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO", "ATIVO", "ESTOQUE_MINIMO",
            "ESTOQUE_MAXIMO"},
           {{I(10), I(1), I(1), I(1), N, I(60)},
            {I(10), I(2), N, I(0), N, N},
            {I(10), I(3), N, I(1), N, N},
            {I(11), I(1), N, I(1), I(2), I(20)},
            {I(12), I(1), I(1), I(1), N, N},
            {I(20), I(2), N, I(1), N, N},
            {I(21), I(2), N, I(1), N, N},
            {I(30), I(1), I(1), I(1), N, N}});

    // Dates around the current month, so that this month's and last month's consumption have
    // rows on both sides of each boundary whatever day the tests run.
    const QDate today = QDate::currentDate();
    // Both months start from day 1, so addMonths never has to shorten a day, and January steps
    // back to December of the year before. Run on 17 May 2024, the relative movements fall on 31
    // March, 15 April, 30 April and 1 May: April's outgoing total is 4 + 6 = 10, and May's is 3.
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate lastMonth = thisMonth.addMonths(-1);
    // The fixed dates sit on the edges of the first quarter of 2020. For warehouse 1, outgoing
    // quantity in that quarter is 2 + 2.5 = 4.5; the 1 taken an hour before it and the 5 taken at
    // its very end stay out. Warehouse 2 adds 10 only if the warehouse is ignored.
    insert(c, "DUDEV_MAT__MOVIMENTO_ESTOQUE",
           {"ID_MOVIMENTO", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA", "TIPO", "QUANTIDADE",
            "VALOR_UNITARIO"},
           {{I(1), I(10), I(1), D("2019-12-01 08:00:00"), T("E"), I(100), R(2.5)},
            {I(2), I(10), I(1), D("2019-12-31 23:00:00"), T("S"), I(1), N},
            {I(3), I(10), I(1), D("2020-01-01 00:00:00"), T("S"), I(2), N},
            {I(4), I(10), I(1), D("2020-03-31 23:00:00"), T("S"), R(2.5), N},
            {I(5), I(10), I(1), D("2020-04-01 00:00:00"), T("S"), I(5), N},
            {I(6), I(10), I(2), D("2020-02-15 10:00:00"), T("S"), I(10), N},
            {I(7), I(10), I(1), D(day(lastMonth.addDays(-1), "12:00:00")), T("S"), I(7), N},
            {I(8), I(10), I(1), D(day(lastMonth.addDays(14), "12:00:00")), T("S"), I(4), N},
            {I(9), I(10), I(1), D(day(thisMonth.addDays(-1), "00:00:00")), T("S"), I(6), N},
            {I(10), I(10), I(1), D(day(thisMonth, "00:00:00")), T("S"), I(3), N},
            {I(11), I(10), I(1), D("2099-01-01 00:00:00"), T("E"), I(1000), N},
            {I(12), I(11), I(1), D("2020-01-05 00:00:00"), T("E"), I(20), R(8)}});
    insert(c, "DUDEV_MAT__ORDEM_COMPRA",
           {"ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_EMPRESA", "DATA", "SITUACAO"},
           {{I(2020), I(1), I(1), D("2020-02-01 00:00:00"), T("F")},
            {I(2020), I(2), I(1), D("2020-03-15 00:00:00"), T("A")},
            {I(2020), I(3), I(2), D("2020-03-20 00:00:00"), T("A")},
            {I(2020), I(4), I(1), D("2020-05-01 00:00:00"), T("A")}});
    // For material 10 in company 1, the open orders still expect 40 - 15 = 25 and 5 - 0 = 5,
    // together 30. Ignoring the order state would add another 30 from closed order 2020/1, and
    // ignoring the company would add 30 from 2020/3.
    insert(c, "DUDEV_MAT__ITEM_ORDEM_COMPRA",
           {"ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_MATERIAL", "QUANTIDADE", "QUANTIDADE_RECEBIDA",
            "VALOR_UNITARIO"},
           {{I(2020), I(1), I(10), I(50), I(20), R(2.5)},
            {I(2020), I(2), I(10), I(40), I(15), R(2.75)},
            {I(2020), I(2), I(11), I(10), I(0), I(8)},
            {I(2020), I(3), I(10), I(30), I(0), R(9.99)},
            {I(2020), I(4), I(10), I(5), I(0), R(3.1)}});
    insert(c, "DUDEV_MAN__ORDEM_SERVICO",
           {"SEQUENCIAL_ORDEM_SERVICO", "DESCRICAO_ORDEM_SERVICO", "DATA_ABERTURA", "DATA_PRE_ENCERRAMENTO",
            "DATA_ENCERRAMENTO"},
           {{I(1), T("TROCA DE CABOS DO GALPAO"), D("2020-02-01 08:00:00"), N, N},
            {I(2), T("REVISAO DO QUADRO"), D("2020-03-01 08:00:00"), D("2020-03-10 00:00:00"), N},
            {I(3), T("PINTURA"), D("2020-01-15 08:00:00"), N, D("2020-01-20 00:00:00")},
            {I(4), T("ILUMINACAO EXTERNA"), D("2020-04-01 08:00:00"), N, N}});
}

// Requisitions, one per situation the list tells apart (the database numbers them 1 to 10 in this
// order):
//  1 waiting ('P', no approval date)              6 approved, then written off on 2020-03-20
//  2 approved, process 0/0                        7 company 2, 'P' with an approval date, service order 1
//  3 not approved                                 8 approved without approval date, taken into item 77
//  4 approved, in process 2020/9 (no order)       9 waiting, made 2020-04-11
//  5 approved, process 2020/2 (an order)         10 not approved, written off on 2020-03-25
void requisitions(Connection& c) {
    // Shared by all requisitions but 7 and 9. It lies 15 days after requisition 1 was made, equal
    // to the lead time of material 10; requisition 9 keeps the same distance, from 11 to 26 April.
    const Value p1 = D("2020-03-16 00:00:00");
    // Rows are matched to the 29 columns purely by position. No id is given, so the order of the
    // rows sets the numbers that the table above relies on, and a new requisition belongs at the
    // end. Requisitions 4 and 5 differ through the purchase orders from materials: 2020/2 exists
    // there and 2020/9 does not.
    insert(c, "DUDEV_MAT__SOLICITACAO_COMPRA",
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
            "ID_ITEM_COMPRA"},
           {{I(2020),
             I(1),
             I(500),
             I(10),
             N,
             N,
             D("2020-03-01 09:30:00"),
             I(10),
             p1,
             T("P"),
             N,
             T("PIRELLI"),
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             T("Reposição"),
             I(100),
             N,
             T("M"),
             I(1),
             N,
             I(0),
             I(1),
             N,
             N,
             N,
             N},
            {I(2020),
             I(2),
             I(500),
             I(10),
             I(0),
             I(0),
             D("2020-03-02 10:00:00"),
             I(5),
             p1,
             T("S"),
             T("GERENTE"),
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             D("2020-03-02 00:00:00"),
             I(0),
             I(1),
             N,
             N,
             N,
             N},
            {I(2020),
             I(3),
             I(500),
             I(11),
             N,
             N,
             D("2020-03-03 11:00:00"),
             I(3),
             p1,
             T("N"),
             T("GERENTE"),
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             N,
             I(0),
             I(1),
             N,
             N,
             N,
             N},
            {I(2020),
             I(4),
             I(500),
             I(10),
             I(2020),
             I(9),
             D("2020-03-04 08:00:00"),
             I(7),
             p1,
             T("S"),
             T("GERENTE"),
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             D("2020-03-04 00:00:00"),
             I(0),
             I(1),
             N,
             N,
             N,
             N},
            {I(2020),
             I(5),
             I(500),
             I(10),
             I(2020),
             I(2),
             D("2020-03-05 14:00:00"),
             I(8),
             p1,
             T("S"),
             T("GERENTE"),
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             D("2020-03-05 00:00:00"),
             I(0),
             I(1),
             N,
             N,
             N,
             N},
            {I(2020),
             I(6),
             I(500),
             I(10),
             N,
             N,
             D("2020-03-06 15:00:00"),
             I(4),
             p1,
             T("S"),
             T("GERENTE"),
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             D("2020-03-06 00:00:00"),
             I(0),
             I(1),
             N,
             D("2020-03-20 10:00:00"),
             T("COMPRADOR"),
             N},
            {I(2020),
             I(7),
             I(501),
             I(20),
             N,
             N,
             D("2020-03-07 16:00:00"),
             I(2),
             D("2020-03-20 00:00:00"),
             T("P"),
             T("GERENTE"),
             T("CHAMEX"),
             N,
             I(2),
             I(1),
             I(501),
             I(3002),
             T("Uso na recepção"),
             I(101),
             N,
             T("CX"),
             I(2),
             D("2020-03-07 00:00:00"),
             I(1),
             I(2),
             I(1),
             N,
             N,
             N},
            {I(2020), I(8),   I(500),  I(10), N,      N, D("2020-03-08 17:00:00"),
             I(6),    p1,     T("S"),  N,     N,      N, I(1),
             I(1),    I(500), I(3001), N,     I(100), N, T("M"),
             I(1),    N,      I(0),    I(1),  N,      N, N,
             I(77)},
            {I(2020),
             I(9),
             I(500),
             I(10),
             N,
             N,
             D("2020-04-11 08:00:00"),
             I(9),
             D("2020-04-26 00:00:00"),
             T("P"),
             N,
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             N,
             I(0),
             I(1),
             N,
             N,
             N,
             N},
            {I(2020),
             I(10),
             I(500),
             I(11),
             N,
             N,
             D("2020-03-10 09:00:00"),
             I(1),
             p1,
             T("N"),
             T("GERENTE"),
             N,
             N,
             I(1),
             I(1),
             I(500),
             I(3001),
             N,
             I(100),
             N,
             T("M"),
             I(1),
             N,
             I(0),
             I(1),
             N,
             D("2020-03-25 09:00:00"),
             T("GERENTE"),
             N}});
    // Attachments point to their requisition by year and number, so they come after it. The name
    // orcamento.v2.pdf has two dots: taking the extension from the first would give v2.pdf, from
    // the last pdf.
    insert(c, "DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS",
           {"ID_SOLICITACAO_COMPRA_ANEXOS", "ANO_SOLICITACAO", "NUMERO_SOLICITACAO", "NOME_ARQUIVO",
            "OBSERVACAO", "ANEXO", "ENVIAR_FORNECEDOR", "USUARIO", "DATA"},
           {{I(1), I(2020), I(1), T("orcamento.v2.pdf"), T("Orçamento do fornecedor"),
             B({0x25, 0x50, 0x44, 0x46}), I(1), T("COMPRADOR"), D("2020-03-01 00:00:00")},
            {I(2), I(2020), I(1), T("foto.jpg"), N, B({0xFF, 0xD8, 0xFF}), I(0), T("COMPRADOR"),
             D("2020-03-02 00:00:00")},
            {I(3), I(2020), I(2), T("nota.txt"), T("Nota"), B({0x41, 0x42}), I(1), T("GERENTE"),
             D("2020-03-02 00:00:00")}});
}

}  // namespace

// The password is only passed on to the server's creation step. Any failure surfaces as an
// exception, and the file already created is left in place.
void buildSmallDatabase(const std::string& file, const std::string& rolePassword) {
    server::CreateOptions options;
    options.empty = true;
    options.rolePassword = rolePassword;
    server::createDatabase(file, options);
    Connection c(file);
    c.exec("PRAGMA foreign_keys = ON");
    // One transaction spares a disk sync per row and makes the fill all or nothing: if a builder
    // throws, COMMIT is never reached.
    c.exec("BEGIN");
    companiesAndUsers(c);
    accounting(c);
    materials(c);
    requisitions(c);
    c.exec("COMMIT");
}

// Copies file by file, with no lock held across the set. A session writing in between could leave
// the target with parts from different moments, which is why the source must be closed.
void copyDatabase(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    // The server works out the companion's name for both paths, so the copy finds its sequences
    // under the name expected for the target.
    const std::string seqFrom = server::SequenceStore::companionPath(from);
    const std::string seqTo = server::SequenceStore::companionPath(to);
    // The -wal files are included because committed pages may still be waiting there, and the main
    // file alone would lack them. Files that do not exist are skipped, since a cleanly closed
    // database usually has no -wal. Existing targets are overwritten, so a test can copy to the
    // same path again.
    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
             {from, to}, {from + "-wal", to + "-wal"}, {seqFrom, seqTo}, {seqFrom + "-wal", seqTo + "-wal"}})
        if (fs::exists(source)) fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

}  // namespace fixture
