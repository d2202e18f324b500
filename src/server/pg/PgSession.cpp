#include "server/pg/PgSession.h"

#include <poll.h>

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PgSchemaSql.inc"
#include "server/Errors.h"
#include "server/Session.h"
#include "server/dialect/PgRewrite.h"
#include "server/pg/PgSchema.h"

namespace server::pg {

namespace {

// Type OIDs of the built-in types (pg_type.h).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184, kNumeric = 1700;

// Rows read from a server cursor at a time: enough to make the round trips cheap, few enough
// that a list of a million rows is never held whole.
constexpr const char* kBatch = "256";
// The first batch of a query is smaller: a list's first page is what is read most, and most
// often all that is read.
constexpr const char* kFirstBatch = "64";

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upperUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
}

bool startsWith(std::string_view text, std::string_view lead) { return text.substr(0, lead.size()) == lead; }

std::string oracleMessage(int code, const std::string& text, const std::string& engine) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    return prefix + text + " (" + engine + ")";
}

// The Oracle error for a PostgreSQL failure: the code and Oracle's words, the engine's own in
// brackets. Texts that are Oracle's already (raised by the compatibility functions and the
// catalogue's routines) stay as they are.
DatabaseError oracleError(const char* state, std::string engine) {
    while (!engine.empty() && (engine.back() == '\n' || engine.back() == ' ')) engine.pop_back();
    if (startsWith(engine, "ERROR:  ")) engine.erase(0, 8);
    const std::string_view code = state ? state : "";
    int oracle = 0;
    if (startsWith(engine, "ORA-") || startsWith(engine, "PLS-")) {
        std::sscanf(engine.c_str() + 4, "%d", &oracle);
        return DatabaseError(engine, oracle);
    }
    std::string text;
    if (code == "23505") {
        oracle = 1, text = "unique constraint violated";
    } else if (code == "23502") {
        oracle = 1400, text = "cannot insert NULL";
    } else if (code == "23514") {
        oracle = 2290, text = "check constraint violated";
    } else if (code == "23503") {
        const bool child = engine.find("still referenced") != std::string::npos;
        oracle = child ? 2292 : 2291;
        text = child ? "integrity constraint violated - child record found"
                     : "integrity constraint violated - parent key not found";
    } else if (code == "22012") {
        oracle = 1476, text = "divisor is equal to zero";
    } else if (code == "22P02" &&
               (engine.find("numeric") != std::string::npos || engine.find("integer") != std::string::npos ||
                engine.find("bigint") != std::string::npos || engine.find("double") != std::string::npos)) {
        oracle = 1722, text = "invalid number";
    } else if (code == "22007" || code == "22008") {
        oracle = 1841, text = "(full) year must be between -4713 and +9999, and not be 0";
    } else if (code == "22003") {
        oracle = 1426, text = "numeric overflow";
    } else if (code == "42P01") {
        oracle = 942, text = "table or view does not exist";
        // relation "dudev_mat.nada" does not exist: the name as Oracle reads an unquoted one.
        const std::size_t open = engine.find('"');
        const std::size_t close = open == std::string::npos ? open : engine.find('"', open + 1);
        if (close != std::string::npos) {
            std::string name = engine.substr(open + 1, close - open - 1);
            const QString q = QString::fromStdString(name);
            if (q == q.toLower()) name = q.toUpper().toStdString();
            text += ": " + name;
        }
    } else if (code == "42703" || code == "42883") {
        oracle = 904, text = "invalid identifier";
    } else if (code == "42702") {
        oracle = 918, text = "column ambiguously defined";
    } else if (code == "42501") {
        oracle = 1031, text = "insufficient privileges";
    } else if (code == "55P03") {
        oracle = 54, text = "resource busy and acquire with NOWAIT specified or timeout expired";
    } else if (code == "40P01") {
        oracle = 60, text = "deadlock detected while waiting for resource";
    } else if (code == "57014") {
        oracle = 1013, text = "user requested cancel of current operation";
    } else if (code == "42704" && engine.find("role") != std::string::npos) {
        oracle = 1919, text = "role does not exist";
    } else if (code == "28P01" || code == "28000") {
        oracle = 1017, text = "invalid username/password; logon denied";
    }
    if (oracle == 0) return DatabaseError(engine);
    return DatabaseError(oracleMessage(oracle, text, engine), oracle);
}

// The parameter number PostgreSQL names in "could not determine data type of parameter $N".
int untypedParameter(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (!state || (std::strcmp(state, "42P18") != 0 && std::strcmp(state, "42P08") != 0)) return 0;
    const char* msg = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char* dollar = msg ? std::strrchr(msg, '$') : nullptr;
    return dollar ? std::atoi(dollar + 1) : 0;
}

bool failed(const PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_SINGLE_TUPLE;
}

ValueType typeOf(Oid type) {
    switch (type) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return ValueType::Integer;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return ValueType::Real;
        case kBytea:
            return ValueType::Blob;
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            return ValueType::Date;
        default:
            return ValueType::Text;
    }
}

// A number as PostgreSQL writes it: whole numbers come back as integers (as the embedded engine
// gives them), others as reals.
Value numberValue(std::string_view text) {
    std::string_view digits = text;
    const auto dot = digits.find('.');
    if (dot != std::string_view::npos) {
        std::string_view fraction = digits.substr(dot + 1);
        if (fraction.find_first_not_of('0') == std::string_view::npos) digits = digits.substr(0, dot);
    }
    if (digits.find_first_of(".eEN") == std::string_view::npos && digits.size() <= 18) {
        std::int64_t v = 0;
        std::sscanf(std::string(digits).c_str(), "%lld", reinterpret_cast<long long*>(&v));
        return Value::integer(v);
    }
    return Value::real(std::strtod(std::string(text).c_str(), nullptr));
}

// The stored date form of a date or timestamp as PostgreSQL writes it ("2024-01-31",
// "2024-01-31 10:00:00", with fractions or a zone after); empty when it is not one (BC, infinity).
std::string storedDateOf(std::string_view text, Oid type) {
    if (type == kDate) return text.size() == 10 ? std::string(text) + " 00:00:00" : std::string();
    if (text.size() < 19 || !isStoredDateText(text.substr(0, 19))) return {};
    return std::string(text.substr(0, 19));
}

}  // namespace

namespace {
int readBlockIdleLimitMs = 2000;
}  // namespace

void setReadBlockIdleLimit(int milliseconds) { readBlockIdleLimitMs = milliseconds; }

bool isConnectionString(std::string_view target) {
    if (startsWith(target, "postgresql://") || startsWith(target, "postgres://")) return true;
    // key=value pairs: a file path holds no "dbname=" nor "host=" with blanks around the pairs.
    const auto names = [&](std::string_view key) {
        const auto at = target.find(key);
        return at != std::string_view::npos && (at == 0 || target[at - 1] == ' ');
    };
    return names("dbname=") || names("host=") || names("service=");
}

[[noreturn]] void throwResultError(PGresult* result, PGconn* conn) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    std::string message = result ? PQresultErrorMessage(result) : "";
    if (message.empty()) message = PQerrorMessage(conn);
    PQclear(result);
    if (conn && PQstatus(conn) == CONNECTION_BAD)
        throw DatabaseError(oracleMessage(3113, "end-of-file on communication channel", message), 3113);
    throw oracleError(code.empty() ? nullptr : code.c_str(), message);
}

// ---------------------------------------------------------------------------------------------
// Connection

std::unique_ptr<Connection> Connection::open(const std::string& target, const SessionOptions& options) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(target.c_str(), &error);
    if (!parsed) {
        std::string message = error ? error : "invalid connection string";
        PQfreemem(error);
        throw DatabaseError("cadeia de conexão do PostgreSQL inválida: " + message);
    }
    bool password = false;
    bool namesUser = false;
    for (PQconninfoOption* o = parsed; o->keyword; ++o) {
        const bool given = o->val && *o->val;
        if (std::strcmp(o->keyword, "password") == 0 && given) password = true;
        if (std::strcmp(o->keyword, "user") == 0 && given) namesUser = true;
    }
    PQconninfoFree(parsed);
    if (password)
        throw DatabaseError(
            "a senha não pode ir na cadeia de conexão do PostgreSQL: informe-a em PGPASSWORD ou no arquivo "
            "de senhas (~/.pgpass)");

    // The role the connection string names; else the session's user, an Oracle name (DUDEV) that
    // PostgreSQL folds to lower case as it folds every unquoted name.
    const std::string user = lowerAscii(options.user);
    std::vector<const char*> keys{"dbname", "client_encoding", "application_name"};
    std::vector<const char*> values{target.c_str(), "UTF8", "solicitacao"};
    if (!namesUser) {
        keys.push_back("user");
        values.push_back(user.c_str());
    }
    if (options.password) {
        keys.push_back("password");
        values.push_back(options.password->c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    std::unique_ptr<Connection> c(new Connection());
    c->conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!c->conn_ || PQstatus(c->conn_) != CONNECTION_OK) {
        const std::string message = c->conn_ ? PQerrorMessage(c->conn_) : "out of memory";
        // One message for an unknown user and a wrong password, as on the embedded engine.
        if (message.find("password") != std::string::npos || message.find("role") != std::string::npos)
            throw DatabaseError("ORA-01017: invalid username/password; logon denied", 1017);
        throw DatabaseError("não foi possível conectar ao PostgreSQL: " + message);
    }
    // Dates are timestamps without a zone in the server's local time; the statements' texts, the
    // compatibility functions and the stored date form expect these settings.
    c->command("SET datestyle = 'ISO, YMD'; SET intervalstyle = 'postgres'; SET extra_float_digits = 1");
    c->user_ = upperUtf8(PQuser(c->conn_));
    return c;
}

Connection::~Connection() {
    for (Cursor* cursor : open_) cursor->abandon();
    if (conn_) PQfinish(conn_);
}

void Connection::command(const char* sql) {
    PGresult* r = PQexec(raw(), sql);
    if (failed(r)) throwResultError(r, conn_);
    PQclear(r);
}

void Connection::begin() {
    if (transaction_) throw DatabaseError("a transaction is already active");
    // A read block turns into the transaction: its cursors read on. BEGIN fails only inside a
    // block, which blockOpen_ rules out: it goes ahead of the transaction's first statement.
    if (!blockOpen_) sendAhead({"BEGIN"});
    blockOpen_ = transaction_ = true;
}

void Connection::commit() {
    if (!transaction_) return;
    transaction_ = false;
    try {
        endBlock();
    } catch (...) {
        // A commit that fails ends the transaction all the same.
        keepPostingFailures();
        throw;
    }
    keepPostingFailures();
}

void Connection::rollback() {
    if (!transaction_) return;
    // The cursors declared in the transaction go with it: what they have not handed out yet is
    // read first, unless the transaction has failed and they are lost already.
    const bool failedBlock = PQtransactionStatus(raw()) == PQTRANS_INERROR;
    for (Cursor* cursor : std::vector<Cursor*>(open_))
        if (!cursor->held()) failedBlock ? cursor->abandon() : cursor->settle();
    dropAbandoned();
    transaction_ = blockOpen_ = false;
    try {
        command("ROLLBACK");
    } catch (...) {
        keepPostingFailures();
        throw;
    }
    keepPostingFailures();
}

void Connection::postingFailed(std::string detail) {
    postingFailures_.push_back(std::move(detail));
    if (!transaction_) keepPostingFailures();
}

void Connection::keepPostingFailures() {
    const std::vector<std::string> details = std::move(postingFailures_);
    postingFailures_.clear();
    for (const std::string& detail : details) {
        try {
            keepInconsistency(conn_, detail);
        } catch (const DatabaseError&) {
            // The connection is failing: the error that is on its way (the posting's or the
            // transaction's end) says more than this one would, and the next statement reports it.
        }
    }
}

void Connection::blockOpened() {
    blockOpen_ = true;
    if (!QCoreApplication::instance()) return;
    // A new context drops the end planned for an earlier block.
    idleTimer_ = std::make_unique<QObject>();
    QTimer::singleShot(readBlockIdleLimitMs, idleTimer_.get(), [this] {
        // While a statement waits, the block is in use (and the connection busy).
        if (!blockOpen_ || transaction_ || waiting_) return;
        try {
            endBlock();
        } catch (const DatabaseError&) {
            // The session's next statement meets the same failure and reports it.
        }
    });
}

void Connection::endBlock() {
    if (!blockOpen_) return;
    blockOpen_ = false;
    PGresult* r = PQexec(raw(), "COMMIT");
    if (failed(r)) throwResultError(r, conn_);
    // PostgreSQL answers the COMMIT of a block a failure has aborted with a rollback, not an error.
    const bool rolledBack = std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    PQclear(r);
    if (rolledBack) {
        for (Cursor* cursor : open_)
            if (!cursor->held()) cursor->abandon();
        dropAbandoned();
        throw DatabaseError("ORA-02091: transaction rolled back (a failed statement aborted it)", 2091);
    }
    // The commit kept what the open cursors had still to read; they read on outside the block.
    for (Cursor* cursor : open_) cursor->hold();
}

void Connection::dropAbandoned() {
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](const Cursor* c) { return c->lost(); }),
                open_.end());
}

std::string Connection::serverNow() {
    PGresult* r = PQexec(raw(), "SELECT to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')");
    if (failed(r)) throwResultError(r, conn_);
    std::string now = PQgetvalue(r, 0, 0);
    PQclear(r);
    return now;
}

std::vector<Oid> Connection::parameterTypes(const std::string& sql, std::vector<Oid> given) {
    std::string key(given.size() * 4, ' ');
    for (std::size_t k = 0; k < given.size(); ++k) std::memcpy(key.data() + 4 * k, &given[k], 4);
    key += sql;
    if (auto it = parameterTypes_.find(key); it != parameterTypes_.end()) return it->second;
    describe(sql, given);
    // The module's statements are a few hundred; a stream of distinct ones starts the map again.
    if (parameterTypes_.size() >= 4096) parameterTypes_.clear();
    parameterTypes_.emplace(std::move(key), given);
    return given;
}

void Connection::describe(const std::string& sql, std::vector<Oid>& given) {
    // A statement PostgreSQL cannot type must not take the open transaction block with it.
    const bool inBlock = PQtransactionStatus(raw()) == PQTRANS_INTRANS;
    for (;;) {
        if (inBlock) command("SAVEPOINT ora_describe");
        PGresult* r =
            PQprepare(conn_, "ora_describe", sql.c_str(), static_cast<int>(given.size()), given.data());
        if (inBlock)
            PQclear(PQexec(conn_, failed(r)
                                      ? "ROLLBACK TO SAVEPOINT ora_describe; RELEASE SAVEPOINT ora_describe"
                                      : "RELEASE SAVEPOINT ora_describe"));
        const int untyped = untypedParameter(r);
        if (untyped >= 1 && static_cast<std::size_t>(untyped) <= given.size() && given[untyped - 1] == 0) {
            // `:x IS NULL` tells PostgreSQL nothing of :x; it goes as text.
            PQclear(r);
            given[untyped - 1] = kText;
            continue;
        }
        if (failed(r)) throwResultError(r, conn_);
        PQclear(r);
        break;
    }
    PGresult* d = PQdescribePrepared(conn_, "ora_describe");
    const bool described = !failed(d);
    for (int k = 0; described && k < PQnparams(d) && static_cast<std::size_t>(k) < given.size(); ++k)
        given[static_cast<std::size_t>(k)] = PQparamtype(d, k);
    PQclear(PQexec(conn_, "DEALLOCATE ora_describe"));
    if (!described) throwResultError(d, conn_);
    PQclear(d);
}

std::vector<PGresult*> Connection::pipeline(const std::vector<Command>& commands) {
    // Commands sent ahead keep the connection in pipeline mode; their answers come first.
    if (ahead_.empty() && !PQenterPipelineMode(conn_)) throwResultError(nullptr, conn_);
    bool sent = true;
    for (const Command& c : commands) {
        const Params* p = c.params;
        const int n = p ? static_cast<int>(p->values.size()) : 0;
        if (c.prepare)
            sent = sent && PQsendPrepare(conn_, c.statement.c_str(), c.sql.c_str(), n,
                                         p ? p->types.data() : nullptr) == 1;
        else if (!c.statement.empty())
            sent = sent && PQsendQueryPrepared(conn_, c.statement.c_str(), n, p ? p->values.data() : nullptr,
                                               p ? p->lengths.data() : nullptr,
                                               p ? p->formats.data() : nullptr, 0) == 1;
        else
            sent = sent && PQsendQueryParams(conn_, c.sql.c_str(), n, p ? p->types.data() : nullptr,
                                             p ? p->values.data() : nullptr, p ? p->lengths.data() : nullptr,
                                             p ? p->formats.data() : nullptr, 0) == 1;
    }
    sent = sent && PQpipelineSync(conn_) == 1;
    if (sent) readAhead();
    std::vector<PGresult*> results;
    // One result per command (each followed by a NULL), then the sync.
    for (std::size_t k = 0; sent && k < commands.size(); ++k) {
        awaitResult();
        PGresult* r = PQgetResult(conn_);
        if (!r) {
            sent = false;
            break;
        }
        results.push_back(r);
        while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
    }
    while (PGresult* r = PQgetResult(conn_)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
    if (aheadFailed_) {
        // The commands ran in the failed block and failed with it; the caller reports them.
        aheadFailed_ = false;
        PQclear(PQexec(conn_, "ROLLBACK"));
    }
    if (!sent) {
        for (PGresult* r : results) PQclear(r);
        ahead_.clear();
        throwResultError(nullptr, conn_);
    }
    return results;
}

void Connection::awaitResult() {
    if (!progress_ || waiting_) return;
    struct Waiting {
        bool& flag;
        explicit Waiting(bool& f) : flag(f) { flag = true; }
        ~Waiting() { flag = false; }
    } waiting(waiting_);
    bool cancelled = false;
    // Asked before the first wait too: an answer that comes at once must not skip the handler, or
    // a quick statement could never be cancelled (the embedded engine asks every few steps).
    while (PQisBusy(conn_)) {
        if (!cancelled && progress_()) {
            cancelled = cancelAsked_ = true;
            char error[256];
            if (PGcancel* cancel = PQgetCancel(conn_)) {
                PQcancel(cancel, error, sizeof error);
                PQfreeCancel(cancel);
            }
        }
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        // Well under the pause after which a watch takes the next call for another statement.
        if (::poll(&socket, 1, 20) < 0 && errno != EINTR) break;
        if (!PQconsumeInput(conn_)) break;  // the connection failed; PQgetResult reports it
    }
}

int Connection::takeDeclared(const std::string& key, bool& fresh) {
    std::vector<int>& ids = declaredOf_[key];
    for (int id : ids) {
        Declared& d = declared_[static_cast<std::size_t>(id)];
        if (!d.inUse && d.prepared) {
            d.inUse = true;
            fresh = false;
            return id;
        }
    }
    // The module's statements are a few hundred, a few of them open at once; past that, queries
    // are parsed each time.
    if (declared_.size() >= 1024) return -1;
    const int id = static_cast<int>(declared_.size());
    declared_.push_back(
        {"ora_declare_" + std::to_string(id), "ora_declared_" + std::to_string(id), true, false});
    ids.push_back(id);
    fresh = true;
    return id;
}

Connection::Direct* Connection::direct(const std::string& key) {
    if (auto it = direct_.find(key); it != direct_.end()) return &it->second;
    if (direct_.size() >= 1024) return nullptr;
    Direct& d = direct_[key];
    d.statement = "ora_direct_" + std::to_string(direct_.size());
    return &d;
}

void Connection::preparedDeclared(int id) { declared_.at(static_cast<std::size_t>(id)).prepared = true; }

void Connection::releaseDeclared(int id, bool prepared) {
    Declared& d = declared_.at(static_cast<std::size_t>(id));
    d.inUse = false;
    d.prepared = d.prepared || prepared;
}

void Connection::sendAhead(std::initializer_list<const char*> commands, bool endsBlock) {
    if (ahead_.empty() && !PQenterPipelineMode(conn_)) {
        // Not in a state to send ahead (a connection that broke): the commands go one by one.
        for (const char* c : commands) PQclear(PQexec(conn_, c));
        return;
    }
    for (const char* c : commands) PQsendQueryParams(conn_, c, 0, nullptr, nullptr, nullptr, nullptr, 0);
    // The sync also sends them: the server runs them now, not when the next command comes.
    PQpipelineSync(conn_);
    ahead_.push_back({static_cast<int>(commands.size()), endsBlock});
}

void Connection::readAhead() {
    while (!ahead_.empty()) {
        const Ahead batch = ahead_.front();
        ahead_.pop_front();
        bool broken = false;
        for (int k = 0; k < batch.commands && !broken; ++k) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                broken = true;
                break;
            }
            if (batch.endsBlock && failed(r) && PQresultStatus(r) != PGRES_PIPELINE_ABORTED)
                aheadFailed_ = true;
            PQclear(r);
            while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
        }
        while (PGresult* r = PQgetResult(conn_)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
        if (broken) {
            // The connection is gone: what follows meets the same failure and reports it.
            ahead_.clear();
            return;
        }
    }
}

PGresult* Connection::exec(const char* sql) {
    PGconn* conn = raw();
    if (!progress_ || waiting_) return PQexec(conn, sql);
    if (!PQsendQuery(conn, sql)) return nullptr;
    PGresult* last = nullptr;
    for (;;) {
        awaitResult();
        PGresult* r = PQgetResult(conn);
        if (!r) break;
        PQclear(last);
        last = r;
    }
    return last;
}

void Connection::takeAhead() {
    readAhead();
    PQexitPipelineMode(conn_);
    if (aheadFailed_) {
        aheadFailed_ = false;
        PQclear(PQexec(conn_, "ROLLBACK"));
    }
}

PGresult* Connection::firstFailure(std::vector<PGresult*>& results) {
    PGresult* failure = nullptr;
    for (PGresult*& r : results) {
        if (!failure && failed(r) && PQresultStatus(r) != PGRES_PIPELINE_ABORTED) {
            failure = r;
            r = nullptr;
        }
    }
    if (!failure) return nullptr;
    for (PGresult* r : results) PQclear(r);
    results.clear();
    return failure;
}

void Connection::endReadBlock() {
    if (!blockOpen_ || transaction_) return;
    if (std::any_of(open_.begin(), open_.end(), [](const Cursor* c) { return !c->held(); })) return;
    endBlock();
}

void Connection::closeCursor(const std::string& name) {
    const std::string sql = "CLOSE " + name;
    // The last cursor of a read block ends it. Nobody waits for either: they go ahead of the
    // session's next command.
    const bool ends = blockOpen_ && !transaction_ &&
                      std::none_of(open_.begin(), open_.end(), [](const Cursor* c) { return !c->held(); });
    if (!ends) return sendAhead({sql.c_str()});
    blockOpen_ = false;
    sendAhead({sql.c_str(), "COMMIT"}, true);
}

void Connection::endBlockForWrite() {
    if (!transaction_) endBlock();
}

void Connection::abandonReadBlock() {
    if (!blockOpen_ || transaction_) return;
    for (Cursor* cursor : open_)
        if (!cursor->held()) cursor->abandon();
    dropAbandoned();
    blockOpen_ = false;
    PQclear(PQexec(raw(), "ROLLBACK"));
}

void Connection::closed(const Cursor* cursor) {
    open_.erase(std::remove(open_.begin(), open_.end(), cursor), open_.end());
}

// ---------------------------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Session& session, Connection& connection, std::shared_ptr<const Translation> translation)
    : session_(session), conn_(connection), translation_(std::move(translation)) {}

Cursor::~Cursor() {
    try {
        close();
    } catch (...) {
        // A cursor going away must not throw; the block it read in ends with the session's next
        // command at the latest.
    }
    conn_.closed(this);
}

Params Cursor::params(const std::string& sql, const std::vector<std::string>& names, const Binds& binds) {
    const std::size_t n = names.size();
    Params p;
    p.types.assign(n, 0);
    p.texts.resize(n);
    p.values.assign(n, nullptr);
    p.lengths.assign(n, 0);
    p.formats.assign(n, 0);
    TracedStatement traced;
    const StatementTrace& trace = session_.statementTrace();
    for (std::size_t k = 0; k < n; ++k) {
        const bool valueTyped = names[k].starts_with(dialect::kValueTypedBind);
        const std::string& name = valueTyped ? names[k].substr(dialect::kValueTypedBind.size()) : names[k];
        const Value* v = binds.find(name);
        if (!v) throw DatabaseError("ORA-01008: not all variables bound: " + name, 1008);
        if (trace) traced.values.push_back(*v);
        if (valueTyped && (v->type() == ValueType::Integer || v->type() == ValueType::Real))
            p.types[k] = kNumeric;
        // Texts and numbers go without a type, so PostgreSQL takes the one the statement gives
        // them (a number for a number column, text for a text column), as Oracle's implicit
        // conversion would.
        switch (v->type()) {
            case ValueType::Null:
                break;
            case ValueType::Integer:
            case ValueType::Real:
            case ValueType::Text:
                p.texts[k] = v->asText();
                p.values[k] = p.texts[k].c_str();
                break;
            case ValueType::Date:
                p.types[k] = kTimestamp;
                p.texts[k] = v->asDate().text;
                p.values[k] = p.texts[k].c_str();
                break;
            case ValueType::Blob: {
                const Blob& b = v->asBlob();
                p.types[k] = kBytea;
                p.texts[k].assign(b.begin(), b.end());
                p.values[k] = p.texts[k].data();
                p.lengths[k] = static_cast<int>(p.texts[k].size());
                p.formats[k] = 1;
                break;
            }
        }
    }
    if (trace) {
        traced.sql = sql;
        trace(traced);
    }
    // A server cursor takes its parameters only typed, and a statement PostgreSQL could not type
    // would fail half-way through a pipeline: the types come from the server first.
    if (n > 0) p.types = conn_.parameterTypes(sql, p.types);
    return p;
}

void Cursor::execute(const Binds& binds) {
    close();
    rowsChanged_ = 0;
    conn_.takeCancelAsked();
    switch (translation_->kind) {
        case Translation::Kind::SetRole:
            runSetRole();
            return;
        case Translation::Kind::Query:
            runQuery(binds);
            return;
        case Translation::Kind::Block:
        case Translation::Kind::Dml:
            runSteps(binds);
            return;
    }
}

void Cursor::runQuery(const Binds& binds) {
    const std::string& sql = translation_->steps.front();
    const Params p = params(sql, translation_->stepBinds.front(), binds);
    // The DECLARE is parsed once per text and parameter types (prepared in the pipeline of its
    // first run), under a cursor name of its own.
    std::string key(p.types.size() * sizeof(Oid), ' ');
    if (!p.types.empty()) std::memcpy(key.data(), p.types.data(), key.size());
    key += sql;
    if (Connection::Direct* direct = conn_.direct(key); direct && !direct->overflows && runDirect(p, *direct))
        return;
    bool fresh = false;
    const int declared = conn_.takeDeclared(key, fresh);
    const std::string name = declared >= 0 ? conn_.declaredCursor(declared) : conn_.cursorName();
    // Inside the session's transaction a failed query must not take the transaction with it;
    // outside it the query opens the read block unless one is open. All in one round trip.
    const bool own = conn_.inTransaction();
    const bool begins = !conn_.blockOpen();
    std::vector<Connection::Command> commands;
    if (begins) commands.push_back({"BEGIN", nullptr});
    if (own) commands.push_back({"SAVEPOINT ora_statement", nullptr});
    const std::string declare = "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + sql;
    std::size_t prepareAt = commands.size();
    if (declared < 0) {
        commands.push_back({declare, &p});
    } else {
        if (fresh) {
            commands.push_back({declare, &p});
            commands.back().statement = conn_.declaredStatement(declared);
            commands.back().prepare = true;
        }
        commands.push_back({std::string(), &p});
        commands.back().statement = conn_.declaredStatement(declared);
    }
    const std::size_t fetchAt = commands.size();
    commands.push_back({std::string("FETCH FORWARD ") + kFirstBatch + " FROM " + name, nullptr});
    if (own) commands.push_back({"RELEASE SAVEPOINT ora_statement", nullptr});
    if (begins) conn_.blockOpened();
    std::vector<PGresult*> results;
    try {
        results = conn_.pipeline(commands);
    } catch (...) {
        if (declared >= 0) conn_.releaseDeclared(declared, false);
        throw;
    }
    // Prepared statements outlive a failed transaction: one the server took stays usable.
    const bool prepared = declared >= 0 && (!fresh || PQresultStatus(results[prepareAt]) == PGRES_COMMAND_OK);
    if (PGresult* failure = Connection::firstFailure(results)) {
        if (declared >= 0) conn_.releaseDeclared(declared, prepared);
        if (own)
            PQclear(
                PQexec(conn_.raw(), "ROLLBACK TO SAVEPOINT ora_statement; RELEASE SAVEPOINT ora_statement"));
        else
            conn_.abandonReadBlock();
        throwResultError(failure, conn_.raw());
    }
    PGresult* first = results[fetchAt];
    for (PGresult* r : results)
        if (r != first) PQclear(r);
    if (declared >= 0) conn_.preparedDeclared(declared);
    declaredId_ = declared;
    cursor_ = name;
    conn_.opened(this);
    exhausted_ = false;
    takeColumns(first);
    batches_.push_back(first);
    if (PQntuples(first) < std::atoi(kFirstBatch)) closeServerCursor();
    giveUpIfCancelled();
}

void Cursor::giveUpIfCancelled() {
    if (!conn_.takeCancelAsked()) return;
    close();
    throw DatabaseError("ORA-01013: user requested cancel of current operation", 1013);
}

// Most queries give a few rows: they run as a statement of the session, without a cursor, a
// block or a parse, as a program using libpq would run them, limited to one row more than a
// cursor's first batch. A text that gives that row is run again through a cursor (nothing has been handed out
// yet), and always through one from then on: a long list is never read whole. A failure is left
// to the cursor too: the limited run may have computed rows a cursor would never reach, and a
// cursor fails at execute only when its first batch does.
bool Cursor::runDirect(const Params& p, Connection::Direct& direct) {
    const std::string& sql = translation_->steps.front();
    const int batch = std::atoi(kFirstBatch);
    // In a block (the session's transaction or a read block) a failure takes only itself back.
    const bool own = conn_.blockOpen();
    const bool fresh = !direct.prepared;
    std::vector<Connection::Command> commands;
    if (fresh) {
        commands.push_back({"SELECT * FROM (" + sql + "\n) ora_rows LIMIT " + std::to_string(batch + 1), &p});
        commands.back().statement = direct.statement;
        commands.back().prepare = true;
    }
    if (own) commands.push_back({"SAVEPOINT ora_statement", nullptr});
    const std::size_t runAt = commands.size();
    commands.push_back({std::string(), &p});
    commands.back().statement = direct.statement;
    if (own) commands.push_back({"RELEASE SAVEPOINT ora_statement", nullptr});
    std::vector<PGresult*> results = conn_.pipeline(commands);
    if (fresh && PQresultStatus(results.front()) == PGRES_COMMAND_OK) direct.prepared = true;
    if (PGresult* failure = Connection::firstFailure(results)) {
        PQclear(failure);
        if (own)
            PQclear(
                PQexec(conn_.raw(), "ROLLBACK TO SAVEPOINT ora_statement; RELEASE SAVEPOINT ora_statement"));
        return false;
    }
    PGresult* rows = results[runAt];
    for (PGresult* r : results)
        if (r != rows) PQclear(r);
    if (PQntuples(rows) > batch) {
        direct.overflows = true;
        PQclear(rows);
        return false;
    }
    takeColumns(rows);
    batches_.push_back(rows);
    exhausted_ = true;
    giveUpIfCancelled();
    return true;
}

PGresult* Cursor::fetch(const char* count) {
    const std::string sql = std::string("FETCH FORWARD ") + count + " FROM " + cursor_;
    PGresult* r = nullptr;
    conn_.takeCancelAsked();
    if (conn_.inTransaction()) {
        // A row that fails to compute must not take the session's transaction with it: the fetch
        // runs under a savepoint, in the same round trip. The cursor cannot run on after it.
        std::vector<PGresult*> results = conn_.pipeline({{"SAVEPOINT ora_statement", nullptr},
                                                         {sql, nullptr},
                                                         {"RELEASE SAVEPOINT ora_statement", nullptr}});
        if (PGresult* failure = Connection::firstFailure(results)) {
            PQclear(
                PQexec(conn_.raw(), "ROLLBACK TO SAVEPOINT ora_statement; RELEASE SAVEPOINT ora_statement"));
            closeServerCursor();
            throwResultError(failure, conn_.raw());
        }
        r = results[1];
        PQclear(results[0]);
        PQclear(results[2]);
    } else {
        r = conn_.exec(sql.c_str());
        if (failed(r)) throwResultError(r, conn_.raw());
    }
    if (std::strcmp(count, "ALL") == 0 || PQntuples(r) < std::atoi(count)) closeServerCursor();
    if (conn_.takeCancelAsked()) {
        PQclear(r);
        closeServerCursor();
        throw DatabaseError("ORA-01013: user requested cancel of current operation", 1013);
    }
    return r;
}

void Cursor::releaseDeclared() {
    if (declaredId_ < 0) return;
    conn_.releaseDeclared(declaredId_, true);
    declaredId_ = -1;
}

void Cursor::closeServerCursor() {
    exhausted_ = true;
    if (cursor_.empty()) return;
    releaseDeclared();
    const std::string name = cursor_;
    cursor_.clear();
    held_ = false;
    conn_.closed(this);
    if (!abandoned_) conn_.closeCursor(name);
}

void Cursor::takeColumns(const PGresult* result) {
    names_.clear();
    declared_.clear();
    types_.clear();
    const int n = PQnfields(result);
    const auto& quoted = translation_->quotedIdentifiers;
    for (int i = 0; i < n; ++i) {
        std::string name = PQfname(result, i);
        // Oracle reports a name in upper case unless it was quoted in another case; a name quoted in
        // upper case reaches the server in lower case, as unquoted ones do.
        const std::string upper = upperUtf8(name);
        const bool keptCase = upper != name &&
                              std::find(quoted.begin(), quoted.end(), name) != quoted.end() &&
                              QString::fromStdString(name) != QString::fromStdString(name).toLower();
        if (!keptCase) name = upper;
        names_.push_back(std::move(name));
        const Oid type = PQftype(result, i);
        types_.push_back(type);
        // What a table column holds by its declaration; an expression has none.
        declared_.push_back(PQftable(result, i) == InvalidOid ? ValueType::Null : typeOf(type));
    }
    scratch_.assign(static_cast<std::size_t>(n), std::string());
}

bool Cursor::next() {
    if (abandoned_)
        throw DatabaseError("ORA-01002: fetch out of sequence (the cursor was lost with a failed statement)",
                            1002);
    for (;;) {
        if (batch_ && row_ + 1 < PQntuples(batch_)) {
            ++row_;
            return true;
        }
        if (batch_) {
            PQclear(batch_);
            batch_ = nullptr;
        }
        if (!batches_.empty()) {
            batch_ = batches_.front();
            batches_.pop_front();
            row_ = -1;
            continue;
        }
        if (exhausted_) return false;
        try {
            batches_.push_back(fetch(kBatch));
        } catch (...) {
            if (!conn_.inTransaction()) conn_.abandonReadBlock();
            throw;
        }
    }
}

void Cursor::settle() {
    if (exhausted_ || cursor_.empty()) return;
    batches_.push_back(fetch("ALL"));
}

void Cursor::abandon() {
    if (cursor_.empty()) return;
    releaseDeclared();
    cursor_.clear();
    abandoned_ = true;
    exhausted_ = true;
    held_ = false;
}

void Cursor::close() {
    if (batch_) PQclear(batch_);
    batch_ = nullptr;
    row_ = -1;
    for (PGresult* r : batches_) PQclear(r);
    batches_.clear();
    abandoned_ = false;
    if (!cursor_.empty()) closeServerCursor();
    exhausted_ = true;
}

void Cursor::runSteps(const Binds& binds) {
    const auto& steps = translation_->steps;
    if (translation_->kind == Translation::Kind::Dml && steps.size() == 1 &&
        (steps.front() == "COMMIT" || steps.front() == "ROLLBACK")) {
        // Oracle ends a transaction that is not there without complaint.
        if (steps.front() == "COMMIT")
            session_.commit();
        else
            session_.rollback();
        return;
    }
    // A write outside the session's transaction commits by itself: the read block ends first
    // (its cursors read on, see Connection::endBlock).
    conn_.endBlockForWrite();
    // Each statement (and each block) does all its work or none: under a savepoint in the
    // session's transaction, in a transaction of its own when a block runs outside one. All in
    // one round trip.
    const bool inTransaction = conn_.inTransaction();
    const bool block = translation_->kind == Translation::Kind::Block;
    std::vector<Params> stepParams;
    stepParams.reserve(steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k)
        stepParams.push_back(params(steps[k], translation_->stepBinds[k], binds));
    std::vector<Connection::Command> commands;
    if (inTransaction)
        commands.push_back({"SAVEPOINT ora_statement", nullptr});
    else if (block)
        commands.push_back({"BEGIN", nullptr});
    const std::size_t firstStep = commands.size();
    for (std::size_t k = 0; k < steps.size(); ++k) commands.push_back({steps[k], &stepParams[k]});
    if (inTransaction)
        commands.push_back({"RELEASE SAVEPOINT ora_statement", nullptr});
    else if (block)
        commands.push_back({"COMMIT", nullptr});
    std::vector<PGresult*> results = conn_.pipeline(commands);
    if (PGresult* failure = Connection::firstFailure(results)) {
        if (inTransaction)
            PQclear(
                PQexec(conn_.raw(), "ROLLBACK TO SAVEPOINT ora_statement; RELEASE SAVEPOINT ora_statement"));
        else if (block)
            PQclear(PQexec(conn_.raw(), "ROLLBACK"));
        // The posting check's inconsistency went with the failed work; the session keeps it, as
        // the embedded engine keeps it past the failed statement.
        const char* state = PQresultErrorField(failure, PG_DIAG_SQLSTATE);
        const char* detail = PQresultErrorField(failure, PG_DIAG_MESSAGE_DETAIL);
        if (state && detail && std::strcmp(state, kPostingErrorState) == 0) conn_.postingFailed(detail);
        throwResultError(failure, conn_.raw());
    }
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (!block && k >= firstStep && k < firstStep + steps.size()) {
            const char* tuples = PQcmdTuples(results[k]);
            rowsChanged_ += tuples && *tuples ? std::atoll(tuples) : 0;
        }
        PQclear(results[k]);
    }
}

void Cursor::runSetRole() {
    // The rights of a role come from being granted it; PostgreSQL keeps no role passwords.
    const std::string role = lowerAscii(translation_->roleName);
    char* quoted = PQescapeIdentifier(conn_.raw(), role.c_str(), role.size());
    if (!quoted) throw DatabaseError(PQerrorMessage(conn_.raw()));
    const std::string sql = std::string("SET ROLE ") + quoted;
    PQfreemem(quoted);
    PGresult* r = conn_.exec(sql.c_str());
    if (failed(r)) throwResultError(r, conn_.raw());
    PQclear(r);
    session_.state().role = translation_->roleName;
}

Value Cursor::column(int i) const {
    if (!batch_ || PQgetisnull(batch_, row_, i)) return Value();
    const char* p = PQgetvalue(batch_, row_, i);
    const std::string_view text(p, static_cast<std::size_t>(PQgetlength(batch_, row_, i)));
    const Oid type = types_.at(static_cast<std::size_t>(i));
    switch (type) {
        case kBool:
            return Value::integer(text == "t" ? 1 : 0);
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kNumeric:
        case kFloat4:
        case kFloat8:
            return numberValue(text);
        case kBytea: {
            std::size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &size);
            Blob blob(bytes, bytes + size);
            PQfreemem(bytes);
            return Value::blob(std::move(blob));
        }
        case kDate:
        case kTimestamp:
        case kTimestampTz: {
            std::string stored = storedDateOf(text, type);
            return stored.empty() ? Value::text(std::string(text)) : Value::storedDate(std::move(stored));
        }
        default:
            return Value::text(std::string(text));
    }
}

ValueView Cursor::columnView(int i) const {
    ValueView v;
    if (!batch_ || PQgetisnull(batch_, row_, i)) return v;
    const Oid type = types_.at(static_cast<std::size_t>(i));
    const char* p = PQgetvalue(batch_, row_, i);
    const std::string_view text(p, static_cast<std::size_t>(PQgetlength(batch_, row_, i)));
    switch (type) {
        case kText:
        case kVarchar:
        case kBpchar:
            v.type = text.empty() ? ValueType::Null : ValueType::Text;
            v.bytes = text;
            return v;
        case kTimestamp:
            if (text.size() == 19 && isStoredDateText(text)) {
                v.type = ValueType::Date;
                v.bytes = text;
                return v;
            }
            break;
        default:
            break;
    }
    // Everything else through a Value, kept until the cursor moves.
    const Value value = column(i);
    std::string& keep = scratch_.at(static_cast<std::size_t>(i));
    v.type = value.type();
    switch (value.type()) {
        case ValueType::Integer:
            v.integer = value.asInteger();
            break;
        case ValueType::Real:
            v.real = value.asReal();
            break;
        case ValueType::Text:
            keep = value.asText();
            v.bytes = keep;
            break;
        case ValueType::Date:
            keep = value.asDate().text;
            v.bytes = keep;
            break;
        case ValueType::Blob: {
            const Blob& b = value.asBlob();
            keep.assign(b.begin(), b.end());
            v.bytes = keep;
            break;
        }
        case ValueType::Null:
            break;
    }
    return v;
}

// ---------------------------------------------------------------------------------------------
// The compatibility functions

void installOracleCompat(PGconn* conn) {
    // Inside the caller's transaction when there is one (creating a database), else in one of its own.
    const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
    const std::string sql =
        own ? "BEGIN;\n" + std::string(kSql_compat) + "\nCOMMIT;" : std::string(kSql_compat);
    PGresult* r = PQexec(conn, sql.c_str());
    if (failed(r)) {
        if (own) PQclear(PQexec(conn, "ROLLBACK"));
        throwResultError(r, conn);
    }
    PQclear(r);
}

}  // namespace server::pg
