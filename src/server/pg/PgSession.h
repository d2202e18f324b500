#pragma once

// The PostgreSQL engine behind server::Session and server::Statement: one libpq connection per
// session, statements translated for PostgreSQL and run with numbered parameters, query rows read
// from a server-side cursor in batches as the caller asks for them.

#include <libpq-fe.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/Translator.h"
#include "server/Value.h"

class QObject;

namespace server {

class Session;
struct SessionOptions;
struct TracedStatement;

namespace pg {

// A "SERVER NAME" that names a PostgreSQL database: a postgresql:// (or postgres://) URI or a
// key=value string naming a host or a database. Anything else is the path of an embedded file.
bool isConnectionString(std::string_view target);

// Installs (or brings up to date) the `ora` schema: Oracle's built-ins as the translator calls
// them on PostgreSQL. Idempotent; needs the right to create a schema in the database.
void installOracleCompat(PGconn* conn);

// How long a read block may stay open while the session does nothing else, when an event loop
// runs: then it is committed, its cursors read on from what the server kept. A block left open
// would hold back the server's cleanup and wait out every change to the tables it read. Two
// seconds unless set.
void setReadBlockIdleLimit(int milliseconds);

class Cursor;

// The values of a statement's parameters as libpq takes them.
struct Params {
    std::vector<Oid> types;
    std::vector<std::string> texts;
    std::vector<const char*> values;  // into texts; nullptr for NULL
    std::vector<int> lengths;
    std::vector<int> formats;
};

// The connection of one session. Queries read through server-side cursors declared WITH HOLD in a
// transaction block: outside the session's own transaction a read block is opened for them, so
// their rows are produced as they are fetched. The block ends when no cursor needs it, or before
// anything that must commit on its own; its commit keeps the rows the open cursors have still to
// hand out on the server, and the cursors read on. So a long list stays open across the saves of
// the session, never read whole into this process.
class Connection {
  public:
    // Connects as the role the connection string names, else as the session's user (in lower
    // case). The password comes from options.password, PGPASSWORD or the password file (libpq
    // reads the last two itself); one written into the connection string is refused, as it would
    // sit on command lines and in settings.
    static std::unique_ptr<Connection> open(const std::string& target, const SessionOptions& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection, with nothing of the session's still on its way: commands sent ahead (see
    // sendAhead) are answered first.
    PGconn* raw() {
        if (!ahead_.empty()) takeAhead();
        return conn_;
    }
    // Runs a command without parameters or rows; throws DatabaseError.
    void command(const char* sql);
    bool inTransaction() const { return transaction_; }
    void begin();
    void commit();
    void rollback();
    const std::string& user() const { return user_; }  // upper case
    std::string serverNow();                           // in the stored form

    // For the cursors.
    void blockOpened();
    // Commands sent together and answered together (libpq's pipeline): one round trip. A
    // command after a failed one is not run (PGRES_PIPELINE_ABORTED).
    struct Command {
        Command(std::string text, const Params* values) : sql(std::move(text)), params(values) {}
        std::string sql;
        const Params* params;
        // A named statement of the session: prepared from `sql` here when `prepare`, else run.
        std::string statement{};
        bool prepare = false;
    };
    std::vector<PGresult*> pipeline(const std::vector<Command>& commands);
    // Sends commands whose answers nobody waits for (the end of a finished cursor, of a read
    // block, the start of the session's transaction): they leave at once and travel ahead of the
    // session's next command, and their answers are read when that command is answered. So they
    // cost no round trip of their own. Not for a command whose failure the caller must see.
    // `endsBlock`: they end a read block, rolled back should they fail.
    void sendAhead(std::initializer_list<const char*> commands, bool endsBlock = false);
    // The first failed result, taken out; the others are cleared. nullptr when none failed.
    static PGresult* firstFailure(std::vector<PGresult*>& results);
    // Ends a read block that no cursor needs any more.
    void endReadBlock();
    // Ends the read block before a write that commits on its own.
    void endBlockForWrite();
    // A statement failed inside the read block: the block is gone, and every open cursor with it.
    void abandonReadBlock();
    bool blockOpen() const { return blockOpen_; }
    std::string cursorName() { return "ora_cursor_" + std::to_string(++cursors_); }
    // A query's DECLARE as a statement of the session, parsed once per text and parameter types:
    // the id of a free one (its statement and cursor names fixed), `fresh` when it is still to be
    // prepared; -1 when the session keeps too many already.
    int takeDeclared(const std::string& key, bool& fresh);
    const std::string& declaredStatement(int id) const {
        return declared_.at(static_cast<std::size_t>(id)).statement;
    }
    const std::string& declaredCursor(int id) const {
        return declared_.at(static_cast<std::size_t>(id)).cursor;
    }
    // `prepared`: the server has the statement (a fresh one whose preparing failed is never used).
    void releaseDeclared(int id, bool prepared);
    void preparedDeclared(int id);
    // A query run without a cursor (see Cursor::runDirect), by text and parameter types: its
    // statement of the session, and whether the text has given more than a batch of rows, when it
    // goes to a cursor at once. nullptr when the session keeps too many already.
    struct Direct {
        std::string statement;
        bool prepared = false;
        bool overflows = false;
    };
    Direct* direct(const std::string& key);
    void opened(Cursor* cursor) { open_.push_back(cursor); }
    // The types PostgreSQL gives the parameters of a statement when those with `given` types (0
    // for none) have them: a server cursor takes its parameters only typed, and a statement that
    // fails to type inside a transaction block would abort it. Kept per statement text.
    std::vector<Oid> parameterTypes(const std::string& sql, std::vector<Oid> given);
    void closed(const Cursor* cursor);
    // Closes a server cursor (no longer among the open ones), ending a read block it was the last
    // reader of.
    void closeCursor(const std::string& name);
    // A statement failed the accounting posting check (kPostingErrorState) with this DETAIL: the
    // inconsistency is handed back to the session's list outside the failed work, at once outside
    // the session's transaction, else once the transaction has ended either way.
    void postingFailed(std::string detail);
    // Called as the connection starts waiting for the server and every few milliseconds after; true
    // cancels the statement running there (libpq's cancel request), which then fails with SQLSTATE
    // 57014 unless the server had finished it already.
    void setProgressHandler(std::function<bool()> handler) { progress_ = std::move(handler); }
    // Whether the handler asked to cancel since the last call; clears it. A read whose rows came
    // all the same is given up: the person asked for it, and nothing it did needs undoing.
    bool takeCancelAsked() { return std::exchange(cancelAsked_, false); }
    // Waits until the next result can be read without blocking, calling the progress handler
    // meanwhile. Without a handler libpq waits by itself.
    void awaitResult();
    // PQexec through awaitResult: the last result (nullptr when the command could not be sent).
    PGresult* exec(const char* sql);

  private:
    void keepPostingFailures();
    Connection() = default;
    void describe(const std::string& sql, std::vector<Oid>& given);
    void endBlock();
    void dropAbandoned();
    // Reads the answers of the commands sent ahead and leaves pipeline mode.
    void takeAhead();
    void readAhead();
    PGconn* conn_ = nullptr;
    struct Ahead {
        int commands = 0;
        bool endsBlock = false;
    };
    std::deque<Ahead> ahead_;   // batches sent ahead whose answers are still to be read
    bool aheadFailed_ = false;  // the end of a read block failed: the block is rolled back
    bool transaction_ = false;  // the session's own transaction
    bool blockOpen_ = false;    // a transaction block is open on the server (own or for reading)
    std::vector<Cursor*> open_;
    std::uint64_t cursors_ = 0;
    std::unordered_map<std::string, std::vector<Oid>> parameterTypes_;
    struct Declared {
        std::string statement, cursor;
        bool inUse = false;
        bool prepared = false;
    };
    std::vector<Declared> declared_;
    std::unordered_map<std::string, std::vector<int>> declaredOf_;  // by text and parameter types
    std::unordered_map<std::string, Direct> direct_;
    std::unique_ptr<QObject> idleTimer_;        // owns the pending end of an idle read block
    std::vector<std::string> postingFailures_;  // DETAILs to hand back when the transaction ends
    std::function<bool()> progress_;
    bool waiting_ = false;  // in awaitResult: the handler may run the event loop
    bool cancelAsked_ = false;
    std::string user_;
};

// DatabaseError for a failed result (cleared here), in the words of the Oracle error where there
// is one.
[[noreturn]] void throwResultError(PGresult* result, PGconn* conn);

// The PostgreSQL side of one server::Statement.
class Cursor {
  public:
    Cursor(Session& session, Connection& connection, std::shared_ptr<const Translation> translation);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void execute(const Binds& binds);
    bool next();
    int columnCount() const { return static_cast<int>(names_.size()); }
    const std::string& columnName(int i) const { return names_.at(static_cast<std::size_t>(i)); }
    Value column(int i) const;
    ValueView columnView(int i) const;
    ValueType declaredType(int i) const { return declared_.at(static_cast<std::size_t>(i)); }
    std::int64_t rowsChanged() const { return rowsChanged_; }
    void close();

    // Called by the connection.
    void settle();   // reads the remaining rows into memory and closes the server cursor
    void abandon();  // the server cursor is gone with its block
    void hold() { held_ = !cursor_.empty(); }
    bool held() const { return held_; }  // the cursor outlives the block it was declared in
    bool lost() const { return abandoned_ || cursor_.empty(); }

  private:
    Params params(const std::string& sql, const std::vector<std::string>& names, const Binds& binds);
    void runQuery(const Binds& binds);
    bool runDirect(const Params& p, Connection::Direct& direct);
    void runSteps(const Binds& binds);
    void runSetRole();
    void takeColumns(const PGresult* result);
    PGresult* fetch(const char* count);
    void closeServerCursor();
    void releaseDeclared();
    // The rows came, but the progress handler asked to cancel meanwhile: the read fails as cancelled.
    void giveUpIfCancelled();

    Session& session_;
    Connection& conn_;
    std::shared_ptr<const Translation> translation_;
    std::vector<std::string> names_;
    std::vector<ValueType> declared_;
    std::vector<Oid> types_;
    std::string cursor_;  // the server cursor's name while it is open
    bool abandoned_ = false;
    bool held_ = false;
    std::deque<PGresult*> batches_;  // rows read and not yet handed out
    PGresult* batch_ = nullptr;      // the batch holding the current row
    int row_ = -1;
    int declaredId_ = -1;    // the session's DECLARE statement the open server cursor came from
    bool exhausted_ = true;  // the server cursor has no more rows
    std::int64_t rowsChanged_ = 0;
    mutable std::vector<std::string> scratch_;  // per column: values converted for a view
};

}  // namespace pg
}  // namespace server
