#include "server/Session.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/OracleFunctions.h"
#include "server/PresenceLock.h"
#include "server/Schema.h"
#include "server/SequenceStore.h"
#include "server/ServerRoutines.h"
#include "server/Users.h"
#include "server/pg/PgSession.h"

namespace server {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::set<const void*>& liveHandles() {
    static std::set<const void*> handles;
    return handles;
}

TranslationCache& globalTranslations() {
    static TranslationCache cache;
    return cache;
}

std::string upperUtf8(const std::string& s) {
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    }
    return QString::fromStdString(s).toUpper().toStdString();
}

// A statement that must be finalized whatever happens.
struct StmtGuard {
    sqlite3_stmt* stmt = nullptr;
    ~StmtGuard() { sqlite3_finalize(stmt); }
};

void execSimple(sqlite3* db, const char* sql);
std::string oracleReadingOf(int rc, const std::string& engine, std::string_view sql);

// What a column declared with `decl` holds, by SQLite's affinity rules with DATE first; Null when
// the column is an expression and so has no declaration.
ValueType declaredTypeOf(const char* decl) {
    if (!decl || !*decl) return ValueType::Null;
    const std::string d = upperUtf8(decl);
    const auto has = [&d](const char* part) { return d.find(part) != std::string::npos; };
    if (has("DATE")) return ValueType::Date;
    if (has("INT")) return ValueType::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return ValueType::Text;
    if (has("BLOB")) return ValueType::Blob;
    return ValueType::Real;  // NUMERIC, NUMBER, REAL, DOUBLE, DECIMAL ...
}

// A connection configured the way every statement of a session expects.
sqlite3* openConnection(const std::string& file, int flags, int busyTimeoutMs) {
    sqlite3* db = nullptr;
    // A session and its connections belong to the one thread that drives the windows, so the
    // per-connection mutex would only be taken and released for every value read.
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw DatabaseError("cannot open " + file + ": " + message, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // A "quoted" name that matches no column must be an error, as in Oracle, not a string literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    try {
        execSimple(db, "PRAGMA foreign_keys = ON; PRAGMA case_sensitive_like = ON;");
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

void execSimple(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DatabaseError(oracleReadingOf(rc, message, sql), rc);
    }
}

}  // namespace

namespace {

// The Oracle error a broken constraint raises, so that the readable messages the server keeps
// by Oracle code ("ORA-00001" and so on) find it. Zero when the failure is not a constraint.
int oracleCodeOf(int rc, std::string_view sql) {
    switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return 1;
        case SQLITE_CONSTRAINT_NOTNULL:
            return 1400;
        case SQLITE_CONSTRAINT_CHECK:
            return 2290;
        case SQLITE_CONSTRAINT_FOREIGNKEY: {
            // The engine does not say which side failed: a deletion breaks a child's reference
            // (ORA-02292), anything else refers to a parent that is not there (ORA-02291).
            std::size_t start = sql.find_first_not_of(" \t\r\n");
            const bool deleting = start != std::string_view::npos && sql.size() - start >= 6 &&
                                  sqlite3_strnicmp(sql.data() + start, "DELETE", 6) == 0;
            return deleting ? 2292 : 2291;
        }
        default:
            return 0;
    }
}

const char* oracleTextOf(int code) {
    switch (code) {
        case 1:
            return "unique constraint violated";
        case 1400:
            return "cannot insert NULL";
        case 2290:
            return "check constraint violated";
        case 2291:
            return "integrity constraint violated - parent key not found";
        case 2292:
            return "integrity constraint violated - child record found";
        default:
            return "";
    }
}

bool startsWith(std::string_view text, std::string_view lead) { return text.substr(0, lead.size()) == lead; }

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// The names of an engine message as a statement writes them: an object the engine keeps as
// SCHEMA__NAME (or SCHEMA__PACKAGE__ROUTINE) is SCHEMA.NAME to the user.
std::string oracleNames(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!isNameChar(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isNameChar(text[end])) ++end;
        std::string word(text.substr(i, end - i));
        const std::size_t sep = word.find("__");
        if (sep != std::string::npos && isKnownSchema(upperUtf8(word.substr(0, sep)))) {
            for (std::size_t at = word.find("__"); at != std::string::npos; at = word.find("__", at + 1))
                word.replace(at, 2, ".");
        }
        out += word;
        i = end;
    }
    return out;
}

// The name an engine message ends with ("no such column: X"), without the quotes and the hint
// newer engines add after it.
std::string nameAfter(std::string_view message, std::string_view lead) {
    std::string_view name = message.substr(lead.size());
    name = name.substr(0, name.find(" - "));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return oracleNames(name);
}

// The engine's words follow in brackets, with objects named as the statement names them too,
// never by the engine's inner names (SCHEMA__NAME).
std::string oracleMessage(int code, const std::string& text, const std::string& engine) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    return prefix + text + " (" + oracleNames(engine) + ")";
}

// An engine failure in the words of the Oracle error for it, the engine's own words following in
// brackets for whoever looks for the cause; the readable messages the server keeps by Oracle code
// find it. Texts that are Oracle's already (raised by the engine's functions and routines), and
// failures Oracle has no error for, stay as they are.
std::string oracleReadingOf(int rc, const std::string& engine, std::string_view sql) {
    if (startsWith(engine, "ORA-") || startsWith(engine, "PLS-")) return engine;
    if (const int code = oracleCodeOf(rc, sql)) return oracleMessage(code, oracleTextOf(code), engine);
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return oracleMessage(54, "resource busy and acquire with NOWAIT specified or timeout expired",
                                 engine);
        case SQLITE_INTERRUPT:
            return oracleMessage(1013, "user requested cancel of current operation", engine);
        case SQLITE_MISMATCH:
            return oracleMessage(1722, "invalid number", engine);
        default:
            break;
    }
    // A routine's failure reaches the statement as its text alone.
    if (startsWith(engine, "database is locked") || startsWith(engine, "database table is locked"))
        return oracleMessage(54, "resource busy and acquire with NOWAIT specified or timeout expired",
                             engine);
    if (startsWith(engine, "no such table: "))
        return oracleMessage(942, "table or view does not exist: " + nameAfter(engine, "no such table: "),
                             engine);
    for (std::string_view lead : {"no such column: ", "no such function: "})
        if (startsWith(engine, lead))
            return oracleMessage(904, "\"" + nameAfter(engine, lead) + "\": invalid identifier", engine);
    if (startsWith(engine, "wrong number of arguments to function "))
        return oracleMessage(909, "invalid number of arguments", engine);
    if (startsWith(engine, "ambiguous column name: "))
        return oracleMessage(918, "column ambiguously defined", engine);
    if (startsWith(engine, "misuse of aggregate"))
        return oracleMessage(934, "group function is not allowed here", engine);
    if (startsWith(engine, "misuse of window function"))
        return oracleMessage(30483, "window functions are not allowed here", engine);
    if (engine.find("do not have the same number of result columns") != std::string::npos)
        return oracleMessage(1789, "query block has incorrect number of result columns", engine);
    if (engine.find("ORDER BY term out of range") != std::string::npos)
        return oracleMessage(1785, "ORDER BY item must be the number of a SELECT-list expression", engine);
    if (startsWith(engine, "integer overflow")) return oracleMessage(1426, "numeric overflow", engine);
    int columns = 0;
    int values = 0;
    if (std::sscanf(engine.c_str(), "%d values for %d columns", &values, &columns) == 2 ||
        std::sscanf(engine.c_str(), "table %*s has %d columns but %d values were supplied", &columns,
                    &values) == 2)
        return values > columns ? oracleMessage(913, "too many values", engine)
                                : oracleMessage(947, "not enough values", engine);
    return engine;
}

}  // namespace

[[noreturn]] void throwSqliteError(sqlite3* db, int rc, std::string_view context, std::string_view sql) {
    std::string message = oracleReadingOf(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), sql);
    if (!context.empty()) message = std::string(context) + ": " + message;
    throw DatabaseError(message, rc);
}

// ---------------------------------------------------------------------------------------------
// Session

namespace {

// The server clock's offset the environment asks for; a value that is no whole number of seconds
// stops the session from opening rather than leaving the clock unshifted unnoticed.
std::chrono::seconds clockOffsetFromEnvironment() {
    const char* raw = std::getenv(kClockOffsetVariable);
    if (!raw || !*raw) return std::chrono::seconds(0);
    std::string_view text(raw);
    // Within a century either way: beyond that no date could be written in the stored form.
    constexpr std::int64_t kLimit = 100LL * 366 * 24 * 3600;
    std::int64_t seconds = 0;
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || seconds > kLimit ||
        seconds < -kLimit) {
        const std::string shown =
            text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text);
        throw DatabaseError(std::string(kClockOffsetVariable) + " inválido (\"" + shown +
                            "\"): informe o deslocamento do relógio do servidor em segundos inteiros, com "
                            "sinal, por exemplo -10801.");
    }
    return std::chrono::seconds(seconds);
}

}  // namespace

std::string Session::serverNow() const {
    if (pg_) return pg_->serverNow();
    // Local time, as Oracle's SYSDATE gives the server's (CURRENT_TIMESTAMP would be UTC).
    return QDateTime::currentDateTime()
        .addSecs(clockOffset_.count())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

std::unique_ptr<Session> Session::open(const std::string& file, const SessionOptions& options) {
    if (pg::isConnectionString(file)) return openPostgres(file, options);
    if (!std::filesystem::exists(file)) throw DatabaseError("database file not found: " + file);
    const std::chrono::seconds clockOffset = clockOffsetFromEnvironment();
    std::unique_ptr<Session> session(new Session());
    session->clockOffset_ = clockOffset;
    session->file_ = file;
    session->user_ = upperUtf8(options.user);
    session->busyTimeoutMs_ = options.busyTimeoutMs;
    session->db_ = openConnection(file, SQLITE_OPEN_READWRITE, options.busyTimeoutMs);
    // WAL lets readers go on while one writer writes; FULL syncs the log at every commit, so a
    // transaction reported committed survives a power cut (NORMAL could lose the last ones).
    execSimple(session->db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    session->presence_ = std::make_unique<PresenceLock>(file);
    int rc = SQLITE_OK;

    {
        StmtGuard check;
        rc = sqlite3_prepare_v2(session->db_, "SELECT SENHA_HASH FROM DUDEV__USUARIO WHERE USUARIO = ?1", -1,
                                &check.stmt, nullptr);
        if (rc != SQLITE_OK) throw DatabaseError("not a requisition database: " + file, rc);
        sqlite3_bind_text(check.stmt, 1, session->user_.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throwSqliteError(session->db_, rc);
        // One message for an unknown user and a wrong password, so the answer tells nothing about
        // which accounts exist.
        const DatabaseError denied("ORA-01017: invalid username/password; logon denied", 1017);
        if (rc == SQLITE_DONE) throw denied;
        if (sqlite3_column_type(check.stmt, 0) != SQLITE_NULL) {
            std::string hash(reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0)));
            if (!options.password || !verifyPassword(hash, *options.password)) throw denied;
        }
    }

    // A file created before the newest tables gets them now, so no separate upgrade step is needed.
    upgradeSchema(session->db_);

    session->sequences_ = std::make_unique<SequenceStore>(session->db_, file, options.busyTimeoutMs);
    registerOracleFunctions(session->db_, *session);
    registerServerRoutines(session->db_, *session);

    session->handle_.magic = SOLICITACAO_HANDLE_MAGIC;
    session->handle_.kind = SOLICITACAO_HANDLE_KIND_EMBEDDED;
    session->handle_.session = session.get();
    {
        std::lock_guard lock(registryMutex());
        liveHandles().insert(&session->handle_);
    }
    return session;
}

bool isConnectionString(std::string_view target) { return pg::isConnectionString(target); }

std::unique_ptr<Session> Session::openPostgres(const std::string& target, const SessionOptions& options) {
    std::unique_ptr<Session> session(new Session());
    session->pg_ = pg::Connection::open(target, options);
    session->file_ = target;
    session->user_ = session->pg_->user();
    session->busyTimeoutMs_ = options.busyTimeoutMs;
    session->handle_.magic = SOLICITACAO_HANDLE_MAGIC;
    session->handle_.kind = SOLICITACAO_HANDLE_KIND_POSTGRESQL;
    session->handle_.session = session.get();
    {
        std::lock_guard lock(registryMutex());
        liveHandles().insert(&session->handle_);
    }
    return session;
}

SequenceStore& Session::sequences() {
    if (!sequences_) throw DatabaseError("the PostgreSQL server keeps its sequences itself");
    return *sequences_;
}

Session::~Session() {
    {
        std::lock_guard lock(registryMutex());
        liveHandles().erase(&handle_);
    }
    handle_.magic = 0;
    handle_.session = nullptr;
    for (const Reader& r : readers_) sqlite3_close_v2(r.db);
    sequences_.reset();
    // Let go before the writer closes, so that the file's last user folds the log into it.
    presence_.reset();
    if (db_) sqlite3_close_v2(db_);
}

sqlite3* Session::acquireReader() {
    if (pg_) throw DatabaseError("a PostgreSQL session reads on its one connection");
    for (Reader& r : readers_)
        if (!r.inUse) {
            r.inUse = true;
            return r.db;
        }
    sqlite3* db = openConnection(file_, SQLITE_OPEN_READONLY, busyTimeoutMs_);
    try {
        registerOracleFunctions(db, *this);
        registerServerRoutines(db, *this);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    hookProgress(db);
    readers_.push_back({db, true});
    return db;
}

namespace {
// The embedded engine calls the progress handler every this many steps of its virtual machine:
// often enough to answer a click at once, rarely enough to cost nothing measurable.
constexpr int kProgressSteps = 1000;
}  // namespace

int Session::progressOf(void* session) {
    const ProgressHandler& handler = static_cast<Session*>(session)->progress_;
    return handler && handler() ? 1 : 0;
}

void Session::hookProgress(sqlite3* db) {
    if (progress_)
        sqlite3_progress_handler(db, kProgressSteps, &Session::progressOf, this);
    else
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

void Session::setProgressHandler(ProgressHandler handler) {
    progress_ = std::move(handler);
    if (pg_) return pg_->setProgressHandler(progress_);
    hookProgress(db_);
    for (const Reader& r : readers_) hookProgress(r.db);
}

void Session::releaseReader(sqlite3* reader) {
    for (Reader& r : readers_)
        if (r.db == reader) r.inUse = false;
}

Session* Session::fromHandle(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard lock(registryMutex());
    if (!liveHandles().count(handle)) return nullptr;
    auto* h = static_cast<const SolicitacaoSessionHandle*>(handle);
    if (h->magic != SOLICITACAO_HANDLE_MAGIC) return nullptr;
    auto* session = static_cast<Session*>(h->session);
    const std::uint32_t kind =
        session->isPostgres() ? SOLICITACAO_HANDLE_KIND_POSTGRESQL : SOLICITACAO_HANDLE_KIND_EMBEDDED;
    return h->kind == kind ? session : nullptr;
}

TranslationCache& Session::translations() { return globalTranslations(); }

std::unique_ptr<Statement> Session::prepare(std::string_view oracleSql) {
    auto translation = globalTranslations().get(oracleSql, dialect());
    return std::unique_ptr<Statement>(new Statement(*this, std::move(translation)));
}

std::int64_t Session::execute(std::string_view oracleSql, const Binds& binds) {
    auto stmt = prepare(oracleSql);
    stmt->bindAll(binds);
    stmt->execute();
    return stmt->rowsChanged();
}

void Session::begin() {
    if (inTransaction()) throw DatabaseError("a transaction is already active");
    if (pg_) {
        if (trace_) trace_({"BEGIN", {}, false});
        pg_->begin();
        return;
    }
    if (trace_) trace_({"BEGIN IMMEDIATE", {}, false});
    execSimple(db_, "BEGIN IMMEDIATE");
}

void Session::commit() {
    if (!inTransaction()) return;
    if (trace_) trace_({"COMMIT", {}, false});
    if (pg_) return pg_->commit();
    execSimple(db_, "COMMIT");
}

void Session::rollback() {
    if (!inTransaction()) return;
    if (trace_) trace_({"ROLLBACK", {}, false});
    if (pg_) return pg_->rollback();
    execSimple(db_, "ROLLBACK");
}

bool Session::inTransaction() const { return pg_ ? pg_->inTransaction() : sqlite3_get_autocommit(db_) == 0; }

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Session& session, std::shared_ptr<const Translation> translation)
    : session_(session), db_(session.raw()), translation_(std::move(translation)) {
    if (session.isPostgres()) {
        pg_ = std::make_unique<pg::Cursor>(session, *session.postgres(), translation_);
        // A query's server cursor keeps its own snapshot and reads on across the session's
        // writes, as a reader connection's does.
        reader_ = isQuery();
        return;
    }
    if (isQuery() && !session.inTransaction()) {
        db_ = session.acquireReader();
        reader_ = true;
    }
    try {
        for (const auto& sql : translation_->steps) steps_.push_back(prepareStep(sql));
    } catch (...) {
        for (auto* s : steps_) sqlite3_finalize(s);
        if (reader_) session_.releaseReader(db_);
        throw;
    }
    if (isQuery() && !steps_.empty()) {
        sqlite3_stmt* q = steps_.front();
        const int n = sqlite3_column_count(q);
        const auto& quoted = translation_->quotedIdentifiers;
        for (int i = 0; i < n; ++i) {
            std::string name = sqlite3_column_name(q, i);
            if (std::find(quoted.begin(), quoted.end(), name) == quoted.end()) name = upperUtf8(name);
            columnNames_.push_back(std::move(name));
            declared_.push_back(declaredTypeOf(sqlite3_column_decltype(q, i)));
        }
    }
}

ValueType Statement::declaredType(int i) const {
    return pg_ ? pg_->declaredType(i) : declared_.at(static_cast<std::size_t>(i));
}

bool Statement::mayHoldDate(int i) const {
    const ValueType declared = declaredType(i);
    return declared == ValueType::Date || declared == ValueType::Null;
}

Statement::~Statement() {
    for (auto* s : steps_) sqlite3_finalize(s);
    if (reader_ && !pg_) session_.releaseReader(db_);
}

sqlite3_stmt* Statement::prepareStep(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwSqliteError(db_, rc);
    }
    return stmt;
}

void Statement::bind(std::string_view name, const Value& value) { binds_.set(name, value); }

void Statement::bindAll(const Binds& binds) {
    for (const auto& name : bindNames())
        if (const Value* v = binds.find(name)) binds_.set(name, *v);
}

void Statement::clearBinds() { binds_ = Binds(); }

void Statement::bindStep(sqlite3_stmt* stmt) {
    sqlite3_clear_bindings(stmt);
    const int n = sqlite3_bind_parameter_count(stmt);
    const StatementTrace& trace = session_.statementTrace();
    TracedStatement traced;
    for (int i = 1; i <= n; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(stmt, i);
        if (!rawName) throw DatabaseError("positional bind markers are not supported; use :name");
        const Value* v = binds_.find(rawName);
        if (!v) throw DatabaseError(std::string("ORA-01008: not all variables bound: ") + rawName, 1008);
        if (trace) traced.values.push_back(*v);
        int rc = SQLITE_OK;
        switch (v->type()) {
            case ValueType::Null:
                rc = sqlite3_bind_null(stmt, i);
                break;
            case ValueType::Integer:
                rc = sqlite3_bind_int64(stmt, i, v->asInteger());
                break;
            case ValueType::Real:
                rc = sqlite3_bind_double(stmt, i, v->asReal());
                break;
            case ValueType::Text: {
                std::string t = v->asText();
                rc = sqlite3_bind_text(stmt, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case ValueType::Blob: {
                const Blob& b = v->asBlob();
                // SQLite takes a blob without a data pointer for NULL: 0 bytes are bound as such.
                rc = b.empty() ? sqlite3_bind_zeroblob(stmt, i, 0)
                               : sqlite3_bind_blob64(stmt, i, b.data(), b.size(), SQLITE_TRANSIENT);
                break;
            }
            case ValueType::Date: {
                const std::string& t = v->asDate().text;
                rc = sqlite3_bind_text(stmt, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) throwSqliteError(db_, rc);
    }
    if (trace) {
        traced.sql = sqlite3_sql(stmt);
        trace(traced);
    }
}

void Statement::close() {
    if (pg_) return pg_->close();
    for (auto* s : steps_) sqlite3_reset(s);
    hasRow_ = false;
    done_ = true;
}

void Statement::execute() {
    if (pg_) {
        rowsChanged_ = 0;
        pg_->execute(binds_);
        rowsChanged_ = pg_->rowsChanged();
        return;
    }
    close();
    rowsChanged_ = 0;
    switch (translation_->kind) {
        case Translation::Kind::SetRole:
            runSetRole();
            return;
        case Translation::Kind::Block:
            runBlock();
            return;
        case Translation::Kind::Query: {
            sqlite3_stmt* q = steps_.front();
            bindStep(q);
            const int rc = sqlite3_step(q);
            if (rc == SQLITE_ROW) {
                hasRow_ = true;  // the first row is read already; next() hands it out
                done_ = false;
            } else if (rc == SQLITE_DONE) {
                done_ = true;
            } else {
                sqlite3_reset(q);
                throwSqliteError(db_, rc);
            }
            return;
        }
        case Translation::Kind::Dml: {
            // Oracle ends a transaction that is not there without complaint; SQLite refuses.
            if (endsTransaction() && !session_.inTransaction()) return;
            for (sqlite3_stmt* s : steps_) {
                bindStep(s);
                int rc;
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE) {
                    sqlite3_reset(s);
                    throwSqliteError(db_, rc, {}, sqlite3_sql(s));
                }
                rowsChanged_ += sqlite3_changes64(db_);
                sqlite3_reset(s);
            }
            return;
        }
    }
}

bool Statement::endsTransaction() const {
    const auto& steps = translation_->steps;
    return translation_->kind == Translation::Kind::Dml && steps.size() == 1 &&
           (steps.front() == "COMMIT" || steps.front() == "ROLLBACK");
}

void Statement::runBlock() {
    // A block is one call for the client: it either does all its work or none of it. Only a block
    // that writes takes the write lock up front (so it never fails half-way on a busy database);
    // one that only sets the session's own state or reads must not wait for other writers.
    sqlite3* db = db_;
    const bool ownTransaction = !session_.inTransaction();
    const char* start = translation_->writesTables ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
    execSimple(db, ownTransaction ? start : "SAVEPOINT ENGINE_BLOCK");
    try {
        for (sqlite3_stmt* s : steps_) {
            bindStep(s);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                sqlite3_reset(s);
                throwSqliteError(db, rc, {}, sqlite3_sql(s));
            }
            sqlite3_reset(s);
        }
    } catch (...) {
        if (ownTransaction) {
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(db, "ROLLBACK TO ENGINE_BLOCK; RELEASE ENGINE_BLOCK", nullptr, nullptr, nullptr);
        }
        throw;
    }
    execSimple(db, ownTransaction ? "COMMIT" : "RELEASE ENGINE_BLOCK");
}

void Statement::runSetRole() {
    const std::string& role = translation_->roleName;
    StmtGuard q;
    int rc = sqlite3_prepare_v2(db_, "SELECT PASSWORD_HASH FROM ENGINE_ROLE WHERE NAME = ?1", -1, &q.stmt,
                                nullptr);
    if (rc != SQLITE_OK) throwSqliteError(db_, rc);
    sqlite3_bind_text(q.stmt, 1, role.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_DONE) throw DatabaseError("ORA-01919: role '" + role + "' does not exist", 1919);
    if (rc != SQLITE_ROW) throwSqliteError(db_, rc);
    if (sqlite3_column_type(q.stmt, 0) != SQLITE_NULL) {
        std::string hash(reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0)));
        if (!translation_->roleHasPassword || !verifyPassword(hash, translation_->rolePassword))
            throw DatabaseError("ORA-01979: missing or invalid password for role '" + role + "'", 1979);
    }
    session_.state().role = role;
}

bool Statement::next() {
    if (pg_) return pg_->next();
    if (done_) return false;
    if (hasRow_) {
        hasRow_ = false;
        return true;
    }
    sqlite3_stmt* q = steps_.front();
    const int rc = sqlite3_step(q);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(q);
    throwSqliteError(db_, rc);
}

int Statement::columnCount() const {
    return pg_ ? pg_->columnCount() : static_cast<int>(columnNames_.size());
}

const std::string& Statement::columnName(int i) const {
    return pg_ ? pg_->columnName(i) : columnNames_.at(static_cast<std::size_t>(i));
}

ValueView Statement::columnView(int i) const {
    if (pg_) return pg_->columnView(i);
    sqlite3_stmt* q = steps_.front();
    ValueView v;
    switch (sqlite3_column_type(q, i)) {
        case SQLITE_INTEGER:
            v.type = ValueType::Integer;
            v.integer = sqlite3_column_int64(q, i);
            break;
        case SQLITE_FLOAT:
            v.type = ValueType::Real;
            v.real = sqlite3_column_double(q, i);
            break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
            v.bytes = std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(q, i)));
            v.type = v.bytes.empty()                               ? ValueType::Null
                     : mayHoldDate(i) && isStoredDateText(v.bytes) ? ValueType::Date
                                                                   : ValueType::Text;
            break;
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(q, i));
            v.type = ValueType::Blob;
            v.bytes = std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(q, i)));
            break;
        }
        default:
            break;
    }
    return v;
}

Value Statement::column(int i) const {
    if (pg_) return pg_->column(i);
    sqlite3_stmt* q = steps_.front();
    switch (sqlite3_column_type(q, i)) {
        case SQLITE_INTEGER:
            return Value::integer(sqlite3_column_int64(q, i));
        case SQLITE_FLOAT:
            return Value::real(sqlite3_column_double(q, i));
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
            std::string_view text(p, static_cast<std::size_t>(sqlite3_column_bytes(q, i)));
            if (mayHoldDate(i) && isStoredDateText(text)) return Value::storedDate(std::string(text));
            return Value::text(std::string(text));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(q, i));
            const int n = sqlite3_column_bytes(q, i);
            return Value::blob(Blob(p, p + n));
        }
        default:
            return Value();
    }
}

}  // namespace server
