#include "server/SequenceStore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/PresenceLock.h"

namespace server {

namespace {

// The keys a rebuilt counter must stay above. The statement that reads the highest key is chosen
// from this list; ENGINE_SEQUENCE only says which entry applies to which sequence.
struct SequenceKey {
    std::string_view table;
    std::string_view column;
    const char* maxSql;
};

constexpr std::array<SequenceKey, 2> kKeys = {{
    {"DUDEV_MAT__SOLICITACAO_COMPRA", "NUMERO_SOLICITACAO",
     "SELECT MAX(NUMERO_SOLICITACAO) FROM main.DUDEV_MAT__SOLICITACAO_COMPRA"},
    {"DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS", "ID_SOLICITACAO_COMPRA_ANEXOS",
     "SELECT MAX(ID_SOLICITACAO_COMPRA_ANEXOS) FROM main.DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS"},
}};

struct Stmt {
    sqlite3_stmt* stmt = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            stmt = nullptr;
            throw DatabaseError("sequences: " + message, rc);
        }
    }
    ~Stmt() { sqlite3_finalize(stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DatabaseError("sequences: " + message, rc);
    }
}

bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

constexpr auto kPoll = std::chrono::microseconds(50);

// Idempotent set-up statements. Two processes opening a database whose companion file does not
// exist yet race to create it and to switch it to WAL; SQLite answers the loser "database is
// locked" at once, without its busy handler, so the set-up is simply tried again.
void execRetrying(sqlite3* db, const char* sql, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        try {
            exec(db, sql);
            return;
        } catch (const DatabaseError& e) {
            if (!isBusy(e.code()) || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

// Each number holds the companion's write lock for one short transaction. SQLite's own busy
// handler backs off up to 100 ms between attempts, so a process waiting behind another that draws
// numbers in a loop would keep missing the brief moments the lock is free and could starve until
// its timeout; polling at sub-millisecond intervals gives every process its turn.
// The handler's argument carries the timeout in milliseconds; a wait blocks its thread, so the
// moment it began is kept per thread.
int waitForCounters(void* timeoutMs, int attempts) {
    thread_local std::chrono::steady_clock::time_point started;
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) started = now;
    if (now - started >= std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(timeoutMs))) return 0;
    std::this_thread::sleep_for(kPoll);
    return 1;
}

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw DatabaseError(std::string("sequences: ") + sqlite3_errmsg(db), rc);
}

// "dudev_mat.sq_x" and " DUDEV_MAT.SQ_X " name the same sequence.
std::string canonicalName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

DatabaseError unknownSequence(const std::string& name) {
    return DatabaseError("ORA-02289: sequence does not exist: " + name, 2289);
}

struct Definition {
    std::int64_t startWith = 1;
    std::string keyTable;
    std::string keyColumn;
};

std::optional<Definition> readDefinition(sqlite3* mainDb, const std::string& name) {
    Stmt q(mainDb, "SELECT START_WITH, KEY_TABLE, KEY_COLUMN FROM main.ENGINE_SEQUENCE WHERE NAME = ?1");
    sqlite3_bind_text(q.stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) fail(mainDb, rc);
    Definition d;
    if (sqlite3_column_type(q.stmt, 0) != SQLITE_NULL) d.startWith = sqlite3_column_int64(q.stmt, 0);
    if (const auto* t = sqlite3_column_text(q.stmt, 1))
        d.keyTable = sqliteName(reinterpret_cast<const char*>(t));
    if (const auto* c = sqlite3_column_text(q.stmt, 2))
        d.keyColumn = canonicalName(reinterpret_cast<const char*>(c));
    return d;
}

std::optional<std::int64_t> highestKey(sqlite3* mainDb, const Definition& d);

// The value a new counter starts from: never below what is already stored under the key, so a
// lost companion file does not hand out numbers again.
std::int64_t initialLastValue(sqlite3* mainDb, const std::string& name, const Definition& d) {
    std::int64_t last = d.startWith - 1;
    if (d.keyTable.empty()) return last;
    const bool known = std::any_of(kKeys.begin(), kKeys.end(), [&](const SequenceKey& key) {
        return key.table == d.keyTable && key.column == d.keyColumn;
    });
    if (!known) throw DatabaseError("sequence " + name + ": unknown key " + d.keyTable + "." + d.keyColumn);
    if (const auto highest = highestKey(mainDb, d)) last = std::max(last, *highest);
    return last;
}

std::optional<std::int64_t> highestKey(sqlite3* mainDb, const Definition& d) {
    for (const auto& key : kKeys) {
        if (key.table != d.keyTable || key.column != d.keyColumn) continue;
        Stmt q(mainDb, key.maxSql);
        const int rc = sqlite3_step(q.stmt);
        if (rc != SQLITE_ROW) fail(mainDb, rc);
        if (sqlite3_column_type(q.stmt, 0) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(q.stmt, 0);
    }
    return std::nullopt;
}

}  // namespace

std::vector<SequenceStore::Status> SequenceStore::status(sqlite3* mainDb, sqlite3* companion) {
    std::vector<std::string> names;
    {
        Stmt list(mainDb, "SELECT NAME FROM main.ENGINE_SEQUENCE ORDER BY NAME");
        int rc;
        while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.stmt, 0)));
        if (rc != SQLITE_DONE) fail(mainDb, rc);
    }
    std::vector<Status> out;
    for (const std::string& name : names) {
        Status s;
        s.name = canonicalName(name);
        if (const auto definition = readDefinition(mainDb, s.name))
            s.highestKey = highestKey(mainDb, *definition);
        if (companion) {
            // A companion file never used yet has no table of counters.
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(companion, "SELECT LAST_VALUE FROM SEQUENCE_COUNTER WHERE NAME = ?1", -1,
                                   &q, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(q, 1, s.name.data(), static_cast<int>(s.name.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(q) == SQLITE_ROW) s.lastValue = sqlite3_column_int64(q, 0);
            }
            sqlite3_finalize(q);
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::string SequenceStore::companionPath(const std::string& mainFile) {
    if (mainFile.empty() || mainFile == ":memory:") return ":memory:";
    return mainFile + ".seq";
}

SequenceStore::SequenceStore(sqlite3* mainDb, const std::string& mainFile, int busyTimeoutMs)
    : mainDb_(mainDb) {
    const std::string path = companionPath(mainFile);
    const int rc = sqlite3_open_v2(
        path.c_str(), &seqDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK) fail(seqDb_, rc);
        sqlite3_extended_result_codes(seqDb_, 1);
        sqlite3_busy_handler(seqDb_, waitForCounters,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(busyTimeoutMs)));
        // FULL: a number counts as handed out only once its counter is on disk.
        execRetrying(seqDb_,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                     " CREATE TABLE IF NOT EXISTS SEQUENCE_COUNTER ("
                     " NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER NOT NULL) WITHOUT ROWID",
                     busyTimeoutMs);
        presence_ = std::make_unique<PresenceLock>(path);
    } catch (...) {
        sqlite3_close_v2(seqDb_);
        seqDb_ = nullptr;
        throw;
    }
}

SequenceStore::~SequenceStore() {
    // Let go first, so that the file's last user folds the log into it as it closes.
    presence_.reset();
    sqlite3_close_v2(seqDb_);
}

std::int64_t SequenceStore::nextval(std::string_view rawName) {
    const std::string name = canonicalName(rawName);
    // One short write transaction on the companion file per number: whatever the caller's
    // transaction on the main file does afterwards, the number stays spent.
    exec(seqDb_, "BEGIN IMMEDIATE");
    try {
        Stmt bump(
            seqDb_,
            "UPDATE SEQUENCE_COUNTER SET LAST_VALUE = LAST_VALUE + 1 WHERE NAME = ?1 RETURNING LAST_VALUE");
        auto step = [&]() -> std::optional<std::int64_t> {
            sqlite3_reset(bump.stmt);
            sqlite3_bind_text(bump.stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            int rc = sqlite3_step(bump.stmt);
            if (rc == SQLITE_DONE) return std::nullopt;
            if (rc != SQLITE_ROW) fail(seqDb_, rc);
            const std::int64_t value = sqlite3_column_int64(bump.stmt, 0);
            rc = sqlite3_step(bump.stmt);
            if (rc != SQLITE_DONE) fail(seqDb_, rc);
            return value;
        };
        std::optional<std::int64_t> value = step();
        if (!value) {
            // No counter yet (new or lost companion file): create it while holding the companion's
            // write lock, so two processes cannot both create it.
            const auto definition = readDefinition(mainDb_, name);
            if (!definition) throw unknownSequence(name);
            Stmt insert(seqDb_, "INSERT INTO SEQUENCE_COUNTER (NAME, LAST_VALUE) VALUES (?1, ?2)");
            sqlite3_bind_text(insert.stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.stmt, 2, initialLastValue(mainDb_, name, *definition));
            const int rc = sqlite3_step(insert.stmt);
            if (rc != SQLITE_DONE) fail(seqDb_, rc);
            value = step();
            if (!value) throw DatabaseError("sequence " + name + ": counter could not be created");
        }
        sqlite3_reset(bump.stmt);
        exec(seqDb_, "COMMIT");
        current_[name] = *value;
        return *value;
    } catch (...) {
        if (!sqlite3_get_autocommit(seqDb_)) sqlite3_exec(seqDb_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::int64_t SequenceStore::currval(std::string_view rawName) const {
    const std::string name = canonicalName(rawName);
    if (auto it = current_.find(name); it != current_.end()) return it->second;
    if (!readDefinition(mainDb_, name)) throw unknownSequence(name);
    throw DatabaseError("ORA-08002: sequence " + name + ".CURRVAL is not yet defined in this session", 8002);
}

}  // namespace server
