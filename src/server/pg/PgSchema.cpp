#include "server/pg/PgSchema.h"

#include <sqlite3.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string_view>

#include "PgSchemaSql.inc"
#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/SchemaSql.h"
#include "server/SequenceStore.h"
#include "server/pg/PgSession.h"

namespace server::pg {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// DUDEV_MAT__MATERIAL -> dudev_mat.material; the engine's own tables go to DUDEV, whose owner
// may create there (public may not be the creator's to write in).
std::string pgNameOf(std::string_view sqliteName) {
    const auto split = sqliteName.find("__");
    if (split == std::string_view::npos) return "dudev." + lower(sqliteName);
    return lower(sqliteName.substr(0, split)) + "." + lower(sqliteName.substr(split + 2));
}

struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

[[noreturn]] void fail(PGconn* conn, const PGresult* r, std::string_view what) {
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    if (message.empty() && r) message = PQresStatus(PQresultStatus(r));
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (!what.empty()) message = std::string(what) + ": " + message;
    throw DatabaseError(message);
}

Result run(PGconn* conn, const std::string& sql, const std::vector<std::optional<std::string>>& params = {},
           std::string_view what = {}) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    Result r(params.empty() ? PQexec(conn, sql.c_str())
                            : PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                           values.data(), nullptr, nullptr, 0));
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn, r.get(), what);
    return r;
}

std::optional<std::string> cell(const Result& r, int row, int column) {
    if (PQgetisnull(r.get(), row, column)) return std::nullopt;
    return std::string(PQgetvalue(r.get(), row, column));
}

// BEGIN ... COMMIT unless the caller already holds a transaction, which then decides.
class Transaction {
  public:
    explicit Transaction(PGconn* conn) : conn_(conn), own_(PQtransactionStatus(conn) == PQTRANS_IDLE) {
        if (own_) run(conn_, "BEGIN");
    }
    ~Transaction() {
        if (own_ && !done_) Result(PQexec(conn_, "ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        if (own_) run(conn_, "COMMIT");
        done_ = true;
    }

  private:
    PGconn* conn_;
    bool own_;
    bool done_ = false;
};

// --- The embedded declarations, read back from a schema built in memory ------------------------

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

std::unique_ptr<sqlite3, SqliteCloser> embeddedSchema() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw DatabaseError("cannot open an in-memory database to read the schema");
    }
    std::unique_ptr<sqlite3, SqliteCloser> owned(db);
    server::createSchema(db);
    return owned;
}

std::string text(sqlite3_stmt* s, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// Rows of one query over the in-memory schema, every column as text.
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const std::string& sql,
                                             const std::string& bind = {}) {
    schema_detail::Stmt stmt(db, sql);
    if (!bind.empty()) stmt.bind(1, bind);
    std::vector<std::vector<std::string>> rows;
    while (stmt.step()) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) row.push_back(text(stmt.get(), i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The tables the embedded engine keeps for itself and PostgreSQL has natively.
bool skipped(std::string_view sqliteName) { return sqliteName == "DUAL" || sqliteName == "ENGINE_SEQUENCE"; }

// Error patterns are matched in the order they were written; PostgreSQL keeps no row order, so the
// table carries it in a column of its own.
constexpr std::string_view kOrderedTable = "DUDEV__MENSAGEM_ERRO";

// The text inside the parentheses that open at `open`.
std::string parenthesised(const std::string& sql, std::size_t open) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return sql.substr(open + 1, i - open - 1);
    }
    throw DatabaseError("unbalanced parentheses in the declaration: " + sql);
}

struct GeneratedTable {
    TableDef def;
    std::string create;                    // CREATE TABLE with columns, defaults, keys and checks
    std::vector<std::string> sequences;    // the key sequences its defaults draw from
    std::vector<std::string> foreignKeys;  // ALTER TABLE ... ADD FOREIGN KEY, once every table exists
};

std::vector<GeneratedTable> generateTables(sqlite3* db) {
    static const std::regex lengthLimit(R"(^length\((\w+)\) <= (\d+)$)", std::regex::icase);
    std::vector<GeneratedTable> tables;
    for (const auto& t : rowsOf(db,
                                "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                "'sqlite%' ORDER BY rowid")) {
        const std::string& name = t[0];
        const std::string& sql = t[1];
        if (skipped(name)) continue;
        GeneratedTable g;
        g.def.sqliteName = name;
        g.def.pgName = pgNameOf(name);

        // Checks: the fixed date form is the column's type here; a length limit is varchar(n); any
        // other condition is kept as it stands (they are plain SQL both engines read alike).
        std::map<std::string, std::string> limits;
        std::vector<std::string> checks;
        for (auto at = sql.find("CHECK ("); at != std::string::npos; at = sql.find("CHECK (", at + 1)) {
            const std::string condition = parenthesised(sql, at + 6);
            std::smatch m;
            if (condition.find("GLOB") != std::string::npos) continue;
            if (std::regex_match(condition, m, lengthLimit))
                limits[m[1].str()] = m[2].str();
            else
                checks.push_back(condition);
        }

        const auto columns =
            rowsOf(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)", name);
        std::vector<std::string> parts;
        std::vector<std::pair<int, std::string>> keyColumns;
        for (const auto& c : columns) {
            const std::string& column = c[0];
            const std::string declared = lower(c[1]);
            g.def.columns.push_back(column);
            std::string type;
            if (declared == "date")
                type = "timestamp(0) without time zone";
            else if (declared == "text")
                type = limits.count(column) ? "varchar(" + limits[column] + ")" : "text";
            else if (declared == "blob")
                type = "bytea";
            else  // INTEGER and NUMERIC: Oracle's NUMBER, exact, and one type for keys and their references
                type = "numeric";
            std::string part = lower(column) + " " + type;
            if (c[2] == "1") part += " NOT NULL";
            if (!c[3].empty()) part += " DEFAULT " + c[3];
            if (c[4] != "0") keyColumns.emplace_back(std::stoi(c[4]), lower(column));
            parts.push_back(std::move(part));
        }
        std::sort(keyColumns.begin(), keyColumns.end());
        if (!keyColumns.empty()) {
            std::string pk = "PRIMARY KEY (";
            for (std::size_t i = 0; i < keyColumns.size(); ++i) pk += (i ? ", " : "") + keyColumns[i].second;
            parts.push_back(pk + ")");
        }
        // A single whole-number key is numbered when a row comes without it, as SQLite numbers it.
        if (keyColumns.size() == 1) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (lower(columns[i][0]) != keyColumns[0].second || lower(columns[i][1]) != "integer")
                    continue;
                const std::string seq = g.def.pgName + "_" + keyColumns[0].second + "_seq";
                g.sequences.push_back("CREATE SEQUENCE " + seq);
                parts[i] += " DEFAULT nextval('" + seq + "')";
                g.sequences.push_back("ALTER SEQUENCE " + seq + " OWNED BY " + g.def.pgName + "." +
                                      keyColumns[0].second);
            }
        }
        for (const auto& index :
             rowsOf(db, "SELECT name FROM pragma_index_list(?1) WHERE origin = 'u'", name)) {
            std::string unique = "UNIQUE (";
            const auto cols = rowsOf(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", index[0]);
            for (std::size_t i = 0; i < cols.size(); ++i) unique += (i ? ", " : "") + lower(cols[i][0]);
            parts.push_back(unique + ")");
        }
        for (const auto& check : checks) parts.push_back("CHECK (" + check + ")");
        if (name == kOrderedTable)
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(columns.size()),
                         "ordem bigint GENERATED ALWAYS AS IDENTITY");

        // Foreign keys: one constraint per id, columns in order.
        std::map<int, std::vector<std::vector<std::string>>> keys;
        for (auto& fk : rowsOf(db,
                               "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete FROM "
                               "pragma_foreign_key_list(?1) ORDER BY id, seq",
                               name))
            keys[std::stoi(fk[0])].push_back(fk);
        for (const auto& [id, rows] : keys) {
            std::string from, to;
            for (const auto& r : rows) {
                from += (from.empty() ? "" : ", ") + lower(r[3]);
                to += (to.empty() ? "" : ", ") + lower(r[4]);
            }
            std::string fk = "ALTER TABLE " + g.def.pgName + " ADD FOREIGN KEY (" + from + ") REFERENCES " +
                             pgNameOf(rows[0][2]) + " (" + to + ")";
            if (rows[0][5] != "NO ACTION") fk += " ON UPDATE " + rows[0][5];
            if (rows[0][6] != "NO ACTION") fk += " ON DELETE " + rows[0][6];
            g.foreignKeys.push_back(fk);
        }

        g.create = "CREATE TABLE " + g.def.pgName + " (\n    ";
        for (std::size_t i = 0; i < parts.size(); ++i) g.create += (i ? ",\n    " : "") + parts[i];
        g.create += "\n)";
        tables.push_back(std::move(g));
    }
    return tables;
}

// CREATE INDEX NAME ON DUDEV_MAT__X (...) -> ... ON dudev_mat.x (...)
std::string pgIndex(std::string_view sql) {
    std::string out(sql);
    const auto on = out.find(" ON ");
    const auto open = out.find(" (", on);
    if (on == std::string::npos || open == std::string::npos)
        throw DatabaseError("unexpected index declaration: " + out);
    return out.substr(0, on + 4) + pgNameOf(out.substr(on + 4, open - on - 4)) + out.substr(open);
}

std::vector<SequenceDef> sequencesOf(sqlite3* db) {
    std::vector<SequenceDef> out;
    for (const auto& r : rowsOf(db, "SELECT NAME, KEY_TABLE, KEY_COLUMN FROM ENGINE_SEQUENCE ORDER BY NAME"))
        out.push_back({lower(r[0]), pgNameOf(r[1]), lower(r[2])});
    return out;
}

std::string quoteIdent(PGconn* conn, const std::string& name) {
    char* q = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (!q) fail(conn, nullptr, "identifier");
    std::string out(q);
    PQfreemem(q);
    return out;
}

std::string quoteLiteral(PGconn* conn, const std::string& value) {
    char* q = PQescapeLiteral(conn, value.c_str(), value.size());
    if (!q) fail(conn, nullptr, "literal");
    std::string out(q);
    PQfreemem(q);
    return out;
}

// Database user and role names as Oracle keeps them (upper case, real case mapping), and the
// PostgreSQL role of the same name, which unquoted SQL reaches: lower case.
std::string identifier(const std::string& name, const char* what) {
    QString upper = QString::fromStdString(name).trimmed().toUpper();
    bool ok = !upper.isEmpty() && upper.size() <= 63 && upper.front().isLetter();
    for (QChar c : upper)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#')) ok = false;
    if (!ok) throw DatabaseError(std::string("invalid ") + what + " name: \"" + name + "\"");
    return upper.toStdString();
}
std::string roleOf(const std::string& upperName) {
    return QString::fromStdString(upperName).toLower().toStdString();
}

// Creates the role when it does not exist yet; roles belong to the whole cluster, so another
// database of it may already have made it.
// A creator of another database making the same role at the same moment wins the race: its role
// is then the one kept.
void ensureRole(PGconn* conn, const std::string& role, const std::string& attributes) {
    const auto exists = [&] {
        return PQntuples(run(conn, "SELECT 1 FROM pg_roles WHERE rolname = $1", {role}).get()) > 0;
    };
    if (exists()) return;
    run(conn, "SAVEPOINT ensure_role");
    try {
        run(conn, "CREATE ROLE " + quoteIdent(conn, role) + " " + attributes);
    } catch (const DatabaseError&) {
        run(conn, "ROLLBACK TO SAVEPOINT ensure_role");
        if (!exists()) throw;
    }
    run(conn, "RELEASE SAVEPOINT ensure_role");
}

}  // namespace

void grantRights(PGconn* conn) {
    Transaction tx(conn);
    ensureRole(conn, "dudev_user", "NOLOGIN");
    for (std::string_view schema : knownSchemas()) {
        const std::string s = lower(schema);
        run(conn, "GRANT USAGE ON SCHEMA " + s + " TO dudev_user");
        run(conn, "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + s + " TO dudev_user");
        run(conn, "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " + s + " TO dudev_user");
        run(conn, "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA " + s + " TO dudev_user");
    }
    tx.commit();
}

namespace {

// --- Copying the demo data ------------------------------------------------------------------------

// One field in COPY's text form.
void appendCopyField(std::string& out, sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL:
            out += "\\N";
            return;
        case SQLITE_BLOB: {
            static const char* hex = "0123456789abcdef";
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, column));
            const int n = sqlite3_column_bytes(s, column);
            out += "\\\\x";
            for (int i = 0; i < n; ++i) {
                out += hex[p[i] >> 4];
                out += hex[p[i] & 15];
            }
            return;
        }
        default: {
            // Numbers as SQLite writes them (shortest form that reads back the same), texts escaped.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
            const int n = sqlite3_column_bytes(s, column);
            for (int i = 0; i < n; ++i) {
                switch (p[i]) {
                    case '\\':
                        out += "\\\\";
                        break;
                    case '\t':
                        out += "\\t";
                        break;
                    case '\n':
                        out += "\\n";
                        break;
                    case '\r':
                        out += "\\r";
                        break;
                    default:
                        out += p[i];
                }
            }
        }
    }
}

void copyTable(PGconn* conn, sqlite3* from, const TableDef& table) {
    std::string columns;
    for (const auto& c : table.columns) columns += (columns.empty() ? "" : ", ") + lower(c);
    std::string select;
    for (const auto& c : table.columns) select += (select.empty() ? "" : ", ") + ("\"" + c + "\"");
    schema_detail::Stmt rows(from, "SELECT " + select + " FROM \"" + table.sqliteName + "\"");
    {
        Result start(PQexec(conn, ("COPY " + table.pgName + " (" + columns + ") FROM STDIN").c_str()));
        if (PQresultStatus(start.get()) != PGRES_COPY_IN) fail(conn, start.get(), "COPY " + table.pgName);
    }
    std::string buffer;
    const int n = static_cast<int>(table.columns.size());
    auto flush = [&] {
        if (PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) != 1)
            fail(conn, nullptr, "COPY " + table.pgName);
        buffer.clear();
    };
    while (rows.step()) {
        for (int i = 0; i < n; ++i) {
            if (i) buffer += '\t';
            appendCopyField(buffer, rows.get(), i);
        }
        buffer += '\n';
        if (buffer.size() > (1 << 20)) flush();
    }
    if (!buffer.empty()) flush();
    if (PQputCopyEnd(conn, nullptr) != 1) fail(conn, nullptr, "COPY " + table.pgName);
    Result r(PQgetResult(conn));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) fail(conn, r.get(), "COPY " + table.pgName);
    while (Result(PQgetResult(conn))) {
    }
}

// Every counter above the highest key stored: sequences of the catalogue and of numbered keys.
void raiseSequences(PGconn* conn, const std::vector<SequenceDef>& sequences) {
    for (const auto& s : sequences)
        run(conn, "SELECT setval('" + s.pgName + "', m, true) FROM (SELECT max(" + s.keyColumn +
                      ")::bigint AS m FROM " + s.keyTable + ") k WHERE m IS NOT NULL AND m >= 1");
}

std::vector<SequenceDef> keySequences(PGconn* conn) {
    std::vector<SequenceDef> out;
    Result r = run(conn,
                   "SELECT d.refobjid::regclass::text, a.attname, s.oid::regclass::text FROM pg_depend d "
                   "JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S' "
                   "JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid "
                   "JOIN pg_namespace n ON n.oid = s.relnamespace "
                   "WHERE d.deptype IN ('a', 'i') AND n.nspname LIKE 'dudev%'");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({PQgetvalue(r.get(), i, 2), PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1)});
    return out;
}

// Oracle's DUAL, unless an earlier module database or the creator already made it. As on Oracle,
// `UPDATE DUAL SET DUMMY = DUMMY` changes its one row (the list's reload of a row writes through
// it); on the view an INSTEAD OF trigger takes the update and keeps the row as it is.
void createDual(PGconn* conn) {
    run(conn,
        "DO $$ BEGIN IF to_regclass('public.dual') IS NULL THEN "
        "CREATE VIEW public.dual AS SELECT 'X'::varchar(1) AS dummy; GRANT SELECT ON public.dual TO PUBLIC; "
        "END IF; "
        "IF (SELECT relkind FROM pg_class WHERE oid = 'public.dual'::regclass) = 'v' AND NOT EXISTS "
        "(SELECT 1 FROM pg_trigger WHERE tgrelid = 'public.dual'::regclass AND tgname = "
        "'dual_keeps_its_row') "
        "THEN "
        "CREATE OR REPLACE FUNCTION public.dual_keeps_its_row() RETURNS trigger LANGUAGE plpgsql "
        "AS $f$ BEGIN RETURN NEW; END $f$; "
        "CREATE TRIGGER dual_keeps_its_row INSTEAD OF UPDATE ON public.dual FOR EACH ROW "
        "EXECUTE FUNCTION public.dual_keeps_its_row(); "
        "GRANT UPDATE ON public.dual TO PUBLIC; "
        "END IF; END $$");
}

}  // namespace

std::vector<TableDef> schemaTables() {
    auto db = embeddedSchema();
    std::vector<TableDef> out;
    for (auto& t : generateTables(db.get())) out.push_back(std::move(t.def));
    return out;
}

std::vector<SequenceDef> schemaSequences() {
    auto db = embeddedSchema();
    return sequencesOf(db.get());
}

PGconn* connect(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw DatabaseError("cannot connect to PostgreSQL: " + message);
    }
    // Messages in the client's encoding; dates never depend on the server's settings here.
    Result(PQexec(conn, "SET client_min_messages = warning"));
    return conn;
}

namespace {

// Tables, sequences, views and the configuration row; the keys between tables and the secondary
// indexes come apart (createLinks), so that a bulk load can run before them.
void createObjects(PGconn* conn, sqlite3* db, const std::vector<GeneratedTable>& tables) {
    for (std::string_view schema : knownSchemas()) run(conn, "CREATE SCHEMA " + lower(schema));
    for (const auto& t : tables) {
        for (std::size_t i = 0; i + 1 < t.sequences.size(); i += 2) run(conn, t.sequences[i]);
        run(conn, t.create, {}, t.def.pgName);
        for (std::size_t i = 1; i < t.sequences.size(); i += 2) run(conn, t.sequences[i]);
    }
    for (const auto& s : sequencesOf(db)) run(conn, "CREATE SEQUENCE " + s.pgName);
    run(conn, std::string(kSql_schema), {}, "schema.sql");
    createDual(conn);
}

void createLinks(PGconn* conn, const std::vector<GeneratedTable>& tables) {
    for (const auto& index : schema_detail::secondaryIndexes()) run(conn, pgIndex(index.sql));
    for (const auto& t : tables)
        for (const auto& fk : t.foreignKeys) run(conn, fk, {}, t.def.pgName);
}

}  // namespace

void createSchema(PGconn* conn) {
    auto db = embeddedSchema();
    const auto tables = generateTables(db.get());
    Transaction tx(conn);
    createObjects(conn, db.get(), tables);
    createLinks(conn, tables);
    tx.commit();
}

void installRoutines(PGconn* conn) {
    Transaction tx(conn);
    run(conn, std::string(kSql_routines), {}, "routines.sql");
    tx.commit();
}

void keepInconsistency(PGconn* conn, const std::string& detail) {
    run(conn, "SELECT dudev_fis.engine_guarda_inconsistencia($1)", {detail},
        "keeping an accounting inconsistency");
}

namespace {

// The SCRAM verifier of a role's password as a literal, computed here: the clear password never
// reaches the server or its log.
std::string passwordVerifier(PGconn* conn, const std::string& role, const std::string& password) {
    char* verifier = PQencryptPasswordConn(conn, password.c_str(), role.c_str(), "scram-sha-256");
    if (!verifier) fail(conn, nullptr, "password");
    std::string literal = quoteLiteral(conn, verifier);
    PQfreemem(verifier);
    return literal;
}

std::string ordinaryUser(const std::string& name) {
    const std::string upper = identifier(name, "user");
    if (server::isReservedUser(upper))
        throw DatabaseError(upper + " is the module's own role, not a user to make or change here");
    return upper;
}

bool hasUserRow(PGconn* conn, const std::string& name) {
    return PQntuples(run(conn, "SELECT 1 FROM dudev.usuario WHERE usuario = $1 FOR UPDATE", {name}).get()) >
           0;
}

void grantCompanies(PGconn* conn, const std::string& name, const std::vector<std::int64_t>& companies) {
    for (std::int64_t company : companies)
        run(conn,
            "INSERT INTO dudev.usuario_empresa (usuario, codigo_empresa) VALUES ($1, $2) ON CONFLICT DO "
            "NOTHING",
            {name, std::to_string(company)});
}

}  // namespace

bool userExists(PGconn* conn, const std::string& name) {
    return PQntuples(run(conn, "SELECT 1 FROM dudev.usuario WHERE usuario = $1", {identifier(name, "user")})
                         .get()) > 0;
}

void createUser(PGconn* conn, const server::UserSpec& user) {
    const std::string name = ordinaryUser(user.name);
    if (user.password && user.password->empty()) throw DatabaseError("a password must not be empty");
    const std::string role = roleOf(name);
    Transaction tx(conn);
    if (hasUserRow(conn, name)) throw DatabaseError("the user " + name + " already exists");
    const std::string quoted = quoteIdent(conn, role);
    ensureRole(conn, "dudev_user", "NOLOGIN");
    ensureRole(conn, role, "LOGIN INHERIT");
    std::string attributes = "ALTER ROLE " + quoted + " LOGIN INHERIT";
    if (user.password) attributes += " PASSWORD " + passwordVerifier(conn, role, *user.password);
    run(conn, attributes);
    run(conn, "GRANT dudev_user TO " + quoted);
    run(conn,
        "INSERT INTO dudev.usuario (usuario, senha_hash, no_insert, no_update, no_delete) "
        "VALUES ($1, NULL, $2, $3, $4)",
        {name, user.noInsert ? "1" : "0", user.noUpdate ? "1" : "0", user.noDelete ? "1" : "0"});
    grantCompanies(conn, name, user.companies);
    tx.commit();
}

void changeUser(PGconn* conn, const server::UserChange& change) {
    const std::string name = ordinaryUser(change.name);
    using Password = server::UserChange::Password;
    if (change.passwordChange == Password::Set && change.password.empty())
        throw DatabaseError("a password must not be empty");
    const std::string role = roleOf(name);
    Transaction tx(conn);
    if (!hasUserRow(conn, name)) throw DatabaseError("there is no user " + name);
    const std::string quoted = quoteIdent(conn, role);
    if (change.passwordChange != Password::Keep) {
        // A user moved from an embedded file whose role went missing since gets it back.
        ensureRole(conn, role, "LOGIN INHERIT");
        run(conn, "ALTER ROLE " + quoted + " PASSWORD " +
                      (change.passwordChange == Password::Set ? passwordVerifier(conn, role, change.password)
                                                              : std::string("NULL")));
    }
    const std::pair<const char*, const std::optional<bool>*> rights[] = {
        {"no_insert", &change.noInsert}, {"no_update", &change.noUpdate}, {"no_delete", &change.noDelete}};
    for (const auto& [column, value] : rights)
        if (*value)
            // The column comes from the list above, never from outside.
            run(conn, std::string("UPDATE dudev.usuario SET ") + column + " = $1 WHERE usuario = $2",
                {**value ? "1" : "0", name});
    grantCompanies(conn, name, change.addCompanies);
    for (std::int64_t company : change.removeCompanies)
        run(conn, "DELETE FROM dudev.usuario_empresa WHERE usuario = $1 AND codigo_empresa = $2",
            {name, std::to_string(company)});
    tx.commit();
}

void saveUser(PGconn* conn, const server::UserSpec& user) {
    const std::string name = identifier(user.name, "user");
    const std::string role = roleOf(name);
    if (user.password && user.password->empty()) throw DatabaseError("a password must not be empty");
    Transaction tx(conn);
    const std::string quoted = quoteIdent(conn, role);
    ensureRole(conn, "dudev_user", "NOLOGIN");
    ensureRole(conn, role, "LOGIN INHERIT");
    std::string password = "NULL";
    if (user.password) password = passwordVerifier(conn, role, *user.password);
    run(conn, "ALTER ROLE " + quoted + " LOGIN INHERIT PASSWORD " + password);
    run(conn, "GRANT dudev_user TO " + quoted);
    run(conn,
        "INSERT INTO dudev.usuario (usuario, senha_hash, no_insert, no_update, no_delete) "
        "VALUES ($1, NULL, $2, $3, $4) ON CONFLICT (usuario) DO UPDATE SET senha_hash = NULL, "
        "no_insert = excluded.no_insert, no_update = excluded.no_update, no_delete = excluded.no_delete",
        {name, user.noInsert ? "1" : "0", user.noUpdate ? "1" : "0", user.noDelete ? "1" : "0"});
    run(conn, "DELETE FROM dudev.usuario_empresa WHERE usuario = $1", {name});
    grantCompanies(conn, name, user.companies);
    tx.commit();
}

namespace {

bool hasTable(sqlite3* db, const std::string& name) {
    return !rowsOf(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", name).empty();
}

// The users of an embedded database as login roles of the cluster (a role another database of the
// cluster already made is kept as it is), members of DUDEV_USER. Their embedded password hashes
// are no SCRAM verifiers: PostgreSQL asks for a password again (solicitacao-db user NAME).
void makeUserRoles(PGconn* conn) {
    Result users = run(conn, "SELECT usuario FROM dudev.usuario ORDER BY usuario");
    for (int i = 0; i < PQntuples(users.get()); ++i) {
        const std::string role = roleOf(identifier(PQgetvalue(users.get(), i, 0), "user"));
        if (role == "dudev") continue;
        ensureRole(conn, role, "LOGIN INHERIT");
        run(conn, "GRANT dudev_user TO " + quoteIdent(conn, role));
    }
    run(conn, "UPDATE dudev.usuario SET senha_hash = NULL WHERE senha_hash IS NOT NULL");
}

// The counters of an embedded database: a number its sequence store handed out is never handed out
// again on PostgreSQL.
void carrySequences(PGconn* conn, sqlite3* from, const std::string& file) {
    sqlite3* counters = nullptr;
    const std::string companion = server::SequenceStore::companionPath(file);
    if (std::filesystem::exists(companion) &&
        sqlite3_open_v2(companion.c_str(), &counters, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(counters);
        throw DatabaseError("cannot read the sequence counters of " + file);
    }
    std::unique_ptr<sqlite3, SqliteCloser> owned(counters);
    for (const auto& s : server::SequenceStore::status(from, counters))
        if (s.lastValue && *s.lastValue >= 1)
            run(conn,
                "SELECT setval(s.schemaname || '.' || s.sequencename, greatest($2::bigint, "
                "coalesce(s.last_value, "
                "0))) FROM pg_sequences s WHERE s.schemaname || '.' || s.sequencename = $1",
                {lower(s.name), std::to_string(*s.lastValue)});
}

// The module's database in the empty PostgreSQL database `conninfo` names, with the rows of
// `source` (none: the schema alone). `siteFile`: source is a site's own embedded file, whose
// role password, users and counters come along.
void buildDatabase(const std::string& conninfo, const server::CreateOptions& options, sqlite3* source,
                   const std::string& siteFile) {
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(connect(conninfo), PQfinish);
    PGconn* c = conn.get();
    {
        Result r = run(c, "SELECT 1 FROM pg_namespace WHERE nspname IN ('dudev', 'dudev_mat')");
        if (PQntuples(r.get()) > 0)
            throw DatabaseError("the database already holds the module's schemas: " + std::string(PQdb(c)));
    }
    const bool fromSite = !siteFile.empty();

    run(c, "BEGIN");
    try {
        ensureRole(c, "dudev_user", "NOLOGIN");
        ensureRole(c, "dudev", "LOGIN NOINHERIT");
        run(c, "GRANT dudev_user TO dudev");
        // The objects belong to DUDEV: the creating role acts as DUDEV while making them.
        Result su = run(c, "SELECT rolsuper FROM pg_roles WHERE rolname = current_user");
        if (std::string(PQgetvalue(su.get(), 0, 0)) != "t") run(c, "GRANT dudev TO CURRENT_USER");
        run(c,
            "DO $$ BEGIN EXECUTE format('GRANT CREATE ON DATABASE %I TO dudev', current_database()); END $$");
        createDual(c);
        run(c, "SET LOCAL ROLE dudev");
        auto declarations = embeddedSchema();
        const auto generated = generateTables(declarations.get());
        createObjects(c, declarations.get(), generated);

        if (!fromSite) {
            if (options.rolePassword) {
                if (options.rolePassword->empty()) throw DatabaseError("a password must not be empty");
                run(c, "INSERT INTO dudev.engine_role (name, password_hash) VALUES ('DUDEV_USER', $1)",
                    {server::hashPassword(*options.rolePassword)});
            } else {
                run(c, "INSERT INTO dudev.engine_role (name, password_hash) VALUES ('DUDEV_USER', NULL)");
            }
        }
        // The source's users come with its rows (DUDEV among them).
        if (!source) run(c, "INSERT INTO dudev.usuario (usuario) VALUES ('DUDEV')");

        if (source) {
            std::size_t done = 0;
            // The session table's rows belong to the session that left them: none to copy.
            for (const auto& t : generated) {
                // A site's file made before some of today's tables simply has no rows for them.
                const bool copied =
                    t.def.sqliteName != "DUDEV__CONFIG_DUDEV" && t.def.sqliteName != "DUDEV__DUDEV_SESSION" &&
                    (fromSite ? hasTable(source, t.def.sqliteName) : t.def.sqliteName != "ENGINE_ROLE");
                if (copied) copyTable(c, source, t.def);
                ++done;
                if (options.demo.progress)
                    options.demo.progress("copying to PostgreSQL",
                                          static_cast<double>(done) / static_cast<double>(generated.size()));
            }
            // The configuration row as the source has it.
            schema_detail::Stmt config(source, "SELECT * FROM DUDEV__CONFIG_DUDEV");
            if (config.step()) {
                for (int i = 0; i < sqlite3_column_count(config.get()); ++i) {
                    const std::string column = lower(sqlite3_column_name(config.get(), i));
                    std::optional<std::string> v;
                    if (sqlite3_column_type(config.get(), i) != SQLITE_NULL) v = text(config.get(), i);
                    run(c, "UPDATE dudev.config_dudev SET " + quoteIdent(c, column) + " = $1", {v});
                }
            }
        }
        // Indexes and keys after the rows: built once over the whole table, checked once.
        createLinks(c, generated);
        if (source) {
            raiseSequences(c, schemaSequences());
            raiseSequences(c, keySequences(c));
            if (fromSite) carrySequences(c, source, siteFile);
            for (const auto& t : generated) run(c, "ANALYZE " + t.def.pgName);
        }
        installOracleCompat(c);
        installRoutines(c);
        grantRights(c);
        // The role's password hash, as the embedded engine keeps it. PostgreSQL gives a role's rights
        // by membership, so nothing reads it there; it stays readable by DUDEV alone.
        run(c, "REVOKE ALL ON dudev.engine_role FROM dudev_user");
        run(c, "RESET ROLE");
        // Roles belong to the cluster, not to DUDEV: made by the creator.
        if (fromSite) makeUserRoles(c);
        run(c, "COMMIT");
    } catch (...) {
        Result(PQexec(c, "ROLLBACK"));
        throw;
    }
}

std::unique_ptr<sqlite3, SqliteCloser> openReadOnly(const std::string& file, const std::string& what) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw DatabaseError("cannot read " + what + ": " + file);
    }
    return std::unique_ptr<sqlite3, SqliteCloser>(db);
}

}  // namespace

void createDatabase(const std::string& conninfo, const server::CreateOptions& options) {
    // The demo rows come from the embedded generator, built first so that a failure there leaves
    // the server untouched.
    QTemporaryDir scratch;
    std::unique_ptr<sqlite3, SqliteCloser> demo;
    if (!options.empty) {
        if (!scratch.isValid()) throw DatabaseError("cannot create a temporary folder for the demo data");
        const std::string file = scratch.filePath(QStringLiteral("demo.db")).toStdString();
        server::CreateOptions embedded = options;
        embedded.rolePassword.reset();
        server::createDatabase(file, embedded);
        demo = openReadOnly(file, "the demo data just generated");
    }
    buildDatabase(conninfo, options, demo.get(), {});
}

void createDatabaseFrom(const std::string& conninfo, const std::string& file,
                        const std::function<void(const std::string&, double)>& progress) {
    if (!std::filesystem::exists(file)) throw DatabaseError("database file not found: " + file);
    auto source = openReadOnly(file, "the embedded database");
    if (!hasTable(source.get(), "DUDEV__USUARIO") || !hasTable(source.get(), "DUDEV__CONFIG_DUDEV"))
        throw DatabaseError("not a requisition database: " + file);
    server::CreateOptions options;
    options.demo.progress = progress;
    buildDatabase(conninfo, options, source.get(), file);
}

std::vector<SequenceStatus> sequenceStatus(PGconn* conn) {
    std::vector<SequenceStatus> out;
    for (const auto& s : schemaSequences()) {
        // A database without the key table has no keys to be behind (check reports the table).
        if (std::string(PQgetvalue(run(conn, "SELECT to_regclass($1) IS NULL", {s.keyTable}).get(), 0, 0)) ==
            "t") {
            out.push_back({s.pgName, std::nullopt, std::nullopt});
            continue;
        }
        Result r =
            run(conn,
                "SELECT (SELECT last_value FROM pg_sequences WHERE schemaname || '.' || sequencename = $1), "
                "(SELECT max(" +
                    s.keyColumn + ")::bigint FROM " + s.keyTable + ")",
                {s.pgName});
        SequenceStatus st;
        st.name = s.pgName;
        if (auto v = cell(r, 0, 0)) st.lastValue = std::stoll(*v);
        if (auto v = cell(r, 0, 1)) st.highestKey = std::stoll(*v);
        out.push_back(std::move(st));
    }
    return out;
}

std::vector<std::string> structureProblems(PGconn* conn) {
    std::vector<std::string> problems;
    for (const auto& t : schemaTables()) {
        Result r = run(conn, "SELECT to_regclass($1) IS NOT NULL", {t.pgName});
        if (std::string(PQgetvalue(r.get(), 0, 0)) != "t") problems.push_back("missing table " + t.pgName);
    }
    for (const char* view :
         {"public.dual", "dudev_mat.v_solicitacao_compra_aberto", "dudev_mat.v_almoxarifado"}) {
        Result r = run(conn, "SELECT to_regclass($1) IS NOT NULL", {view});
        if (std::string(PQgetvalue(r.get(), 0, 0)) != "t")
            problems.push_back(std::string("missing view ") + view);
    }
    Result indexes =
        run(conn,
            "SELECT i.indexrelid::regclass::text FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname LIKE 'dudev%' AND NOT (i.indisvalid AND i.indisready) ORDER BY 1");
    for (int i = 0; i < PQntuples(indexes.get()); ++i)
        problems.push_back(std::string("invalid index ") + PQgetvalue(indexes.get(), i, 0) + " (REINDEX it)");
    Result constraints = run(conn,
                             "SELECT conrelid::regclass::text || ' ' || conname FROM pg_constraint c "
                             "JOIN pg_namespace n ON n.oid = c.connamespace "
                             "WHERE n.nspname LIKE 'dudev%' AND NOT convalidated ORDER BY 1");
    for (int i = 0; i < PQntuples(constraints.get()); ++i)
        problems.push_back(std::string("constraint not validated: ") + PQgetvalue(constraints.get(), i, 0));
    // Every routine of the catalogue, and the posting check.
    for (const RoutineInfo& routine : serverRoutines()) {
        const std::string dotted = lower(routine.oracleName);
        const auto first = dotted.find('.');
        std::string name = dotted.substr(first + 1);
        if (const auto second = name.find('.'); second != std::string::npos) name.replace(second, 1, "__");
        Result r = run(conn,
                       "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                       "WHERE n.nspname = $1 AND p.proname = $2",
                       {dotted.substr(0, first), name});
        if (std::string(PQgetvalue(r.get(), 0, 0)) == "0")
            problems.push_back("missing routine " + dotted.substr(0, first) + "." + name);
    }
    Result triggers =
        run(conn,
            "SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('dudev_mat.solicitacao_compra') "
            "AND tgname IN ('engine_posting_insert', 'engine_posting_update') AND tgenabled <> 'D'");
    if (std::string(PQgetvalue(triggers.get(), 0, 0)) != "2")
        problems.push_back(
            "the accounting posting triggers of DUDEV_MAT.SOLICITACAO_COMPRA are missing or disabled");
    // The single-row tables, when they are there at all (a missing one is reported above).
    const bool present =
        std::string(PQgetvalue(run(conn,
                                   "SELECT to_regclass('dudev.config_dudev') IS NOT NULL AND "
                                   "to_regclass('public.dual') IS NOT NULL")
                                   .get(),
                               0, 0)) == "t";
    if (!present) return problems;
    Result rows =
        run(conn, "SELECT (SELECT count(*) FROM dudev.config_dudev), (SELECT count(*) FROM public.dual)");
    if (std::string(PQgetvalue(rows.get(), 0, 0)) != "1")
        problems.push_back(std::string("DUDEV.CONFIG_DUDEV holds ") + PQgetvalue(rows.get(), 0, 0) +
                           " rows instead of one");
    if (std::string(PQgetvalue(rows.get(), 0, 1)) != "1") problems.push_back("DUAL does not hold one row");
    return problems;
}

}  // namespace server::pg
