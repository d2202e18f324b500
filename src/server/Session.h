#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Translator.h"
#include "server/Value.h"
#include "solicitacao/session_handle.h"

namespace server {

class PresenceLock;
class SequenceStore;
namespace pg {
class Connection;
class Cursor;
}  // namespace pg

// One accounting inconsistency recorded by a failed posting, kept in the session until written.
struct Inconsistency {
    std::int64_t company = 0;
    std::string date;  // stored date form
    std::string key;
    std::string species;
    std::string document;
    std::string description;
};

// Per-session state that Oracle keeps in package variables.
struct SessionState {
    std::int64_t company = 0;
    bool nlsParametersSet = false;
    std::optional<std::string> role;
    std::vector<Inconsistency> inconsistencies;
};

// Shifts the clock the server reports (SYSDATE and every date the server stamps) by signed whole
// seconds, read when a session opens: SOLICITACAO_SERVER_CLOCK_OFFSET=-10801 makes the server
// three hours and one second behind this machine. Unset or empty: no shift.
inline constexpr const char* kClockOffsetVariable = "SOLICITACAO_SERVER_CLOCK_OFFSET";

// One statement the session ran, as SQLite runs it: its text and the values bound to its
// parameters, in the order of the parameters. `nested`: run by a server routine inside another
// statement (with the routine's own values, which are not listed).
struct TracedStatement {
    std::string sql;
    std::vector<Value> values;
    bool nested = false;
};
using StatementTrace = std::function<void(const TracedStatement&)>;

// Called again and again while a statement of the session runs: by the embedded engine every so
// many steps of its work, by the PostgreSQL engine every few milliseconds while it waits for the
// server's answer. It may let the user interface catch up; true interrupts the statement, which
// then fails with ORA-01013 ("user requested cancel of current operation") on either engine.
using ProgressHandler = std::function<bool()>;

struct SessionOptions {
    std::string user = "DUDEV";
    std::optional<std::string> password;  // checked when the user has a stored password hash
    int busyTimeoutMs = 10000;
};

class Session;

// A prepared Oracle statement on a session. Binds are by name; one name used several times
// takes one value. Rows of a query are fetched from the open cursor only as next() is called.
class Statement {
  public:
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const Translation& translation() const { return *translation_; }
    bool isQuery() const { return translation_->kind == Translation::Kind::Query; }
    // Upper-case names without the colon.
    const std::vector<std::string>& bindNames() const { return translation_->bindNames; }

    // Binds a value by name (any case, with or without the colon). Unknown names are ignored.
    void bind(std::string_view name, const Value& value);
    void bindAll(const Binds& binds);  // every bind the statement names; others ignored
    void clearBinds();

    // Runs the statement. A query is positioned before its first row; anything else runs to the
    // end. Throws DatabaseError; a failed statement leaves nothing behind.
    void execute();
    // Queries only: moves to the next row; false at the end.
    bool next();
    int columnCount() const;
    // Column name as a caller sees it: upper case unless the statement quoted it.
    const std::string& columnName(int i) const;
    Value column(int i) const;
    // The same value read in place (see ValueView), without copying it.
    ValueView columnView(int i) const;
    // What the column holds by its declaration when it reads a table column directly (Integer,
    // Real, Text, Date, Blob); Null when it is an expression, whose type only its values tell.
    ValueType declaredType(int i) const;
    // False when the statement reads through one of the session's reader connections (a query
    // prepared outside a transaction): such a cursor keeps its own snapshot and never holds up a
    // write of the session. A PostgreSQL session has one connection.
    bool onWriterConnection() const { return !reader_; }
    // Rows changed by the last execute() of a DML statement; 0 for blocks and SET ROLE.
    std::int64_t rowsChanged() const { return rowsChanged_; }
    void close();  // resets the cursor; the statement can be executed again

  private:
    friend class Session;
    Statement(Session& session, std::shared_ptr<const Translation> translation);
    sqlite3_stmt* prepareStep(const std::string& sql);
    std::unique_ptr<pg::Cursor> pg_;  // the statement's engine on a PostgreSQL session
    void bindStep(sqlite3_stmt* stmt);
    void runBlock();
    void runSetRole();
    bool endsTransaction() const;  // COMMIT or ROLLBACK

    Session& session_;
    sqlite3* db_ = nullptr;  // the connection the statement runs on
    bool reader_ = false;
    std::shared_ptr<const Translation> translation_;
    std::vector<sqlite3_stmt*> steps_;
    Binds binds_;
    std::vector<std::string> columnNames_;
    std::vector<ValueType> declared_;  // per column: what its declaration says it holds
    bool mayHoldDate(int i) const;     // dates are recognised in columns not declared otherwise
    bool hasRow_ = false;
    bool done_ = true;
    std::int64_t rowsChanged_ = 0;
};

// A database session opened as a named database user: an embedded database file, or a PostgreSQL
// database when the target is a connection string (see pg::isConnectionString). Both engines
// take the same Oracle statements through the same Session and Statement; what only the embedded
// engine has (raw(), reader connections, the sequence store, the clock offset) is refused on
// PostgreSQL, where the server keeps it.
class Session {
  public:
    // Opens (never creates) the database file, or connects to the PostgreSQL database. Throws
    // DatabaseError on a missing file, an unknown user, a wrong password or a clock offset in the
    // environment that is no whole number of seconds (see kClockOffsetVariable).
    static std::unique_ptr<Session> open(const std::string& file, const SessionOptions& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& user() const { return user_; }  // upper case
    const std::string& file() const { return file_; }  // the file or the connection string
    SessionState& state() { return state_; }
    bool isPostgres() const { return pg_ != nullptr; }
    Dialect dialect() const { return pg_ ? Dialect::PostgreSql : Dialect::Sqlite; }

    // How far the server's clock is from this machine's; every date the server reports follows it.
    std::chrono::seconds clockOffset() const { return clockOffset_; }
    void setClockOffset(std::chrono::seconds offset) { clockOffset_ = offset; }
    // The server's date and time now, in the stored form "YYYY-MM-DD HH:MM:SS" (local time).
    std::string serverNow() const;

    std::unique_ptr<Statement> prepare(std::string_view oracleSql);
    // Convenience: prepare, bind, execute; returns rows changed.
    std::int64_t execute(std::string_view oracleSql, const Binds& binds = {});

    // Hears every statement the session runs, before it runs: for the tests and benchmarks that
    // must see them all (query plans, replays). Transactions are heard as "BEGIN IMMEDIATE",
    // "COMMIT" and "ROLLBACK". None by default.
    void setStatementTrace(StatementTrace trace) { trace_ = std::move(trace); }
    const StatementTrace& statementTrace() const { return trace_; }

    // Watches every statement the session runs from now on (see ProgressHandler); none stops it.
    void setProgressHandler(ProgressHandler handler);

    void begin();  // BEGIN IMMEDIATE
    void commit();
    void rollback();
    bool inTransaction() const;

    // The self-describing handle a host passes to the module; valid while the session lives.
    SolicitacaoSessionHandle* handle() { return &handle_; }
    // The session behind a handle, or nullptr when the handle is not a live session of this engine.
    static Session* fromHandle(const void* handle);

    sqlite3* raw() { return db_; }                    // nullptr on PostgreSQL
    pg::Connection* postgres() { return pg_.get(); }  // nullptr on the embedded engine
    // A reader connection for one query cursor outside a transaction, back with releaseReader.
    // Each open cursor gets a connection of its own, so it reads the file as it was when the cursor
    // started (as Oracle's read consistency does) and never pins the writer to an old snapshot.
    sqlite3* acquireReader();
    void releaseReader(sqlite3* reader);
    SequenceStore& sequences();  // the embedded engine's; DatabaseError on PostgreSQL
    TranslationCache& translations();

  private:
    Session() = default;
    static std::unique_ptr<Session> openPostgres(const std::string& target, const SessionOptions& options);
    std::unique_ptr<pg::Connection> pg_;
    sqlite3* db_ = nullptr;
    std::string file_;
    std::string user_;
    SessionState state_;
    std::unique_ptr<SequenceStore> sequences_;
    std::unique_ptr<PresenceLock> presence_;  // see PresenceLock.h
    struct Reader {
        sqlite3* db = nullptr;
        bool inUse = false;
    };
    std::vector<Reader> readers_;
    int busyTimeoutMs_ = 10000;
    std::chrono::seconds clockOffset_{0};
    StatementTrace trace_;
    ProgressHandler progress_;
    static int progressOf(void* session);
    void hookProgress(sqlite3* db);
    SolicitacaoSessionHandle handle_{};
};

// True when a database target names a PostgreSQL database (a postgresql:// URI or a
// "host=... dbname=..." string) rather than an embedded database file.
bool isConnectionString(std::string_view target);

// Throws DatabaseError with the engine's message for a failed SQLite call; a broken constraint
// reads as the Oracle error for it ("ORA-00001: ..."), judged by the statement that ran.
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, std::string_view context = {},
                                   std::string_view sql = {});

}  // namespace server
