#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class PresenceLock;

// Oracle sequences. A number once handed out is never handed out again: not after the caller's
// transaction rolls back, not to another process. SQLite lets only one connection write a file at
// a time and the caller may hold that lock for a whole transaction, so the counters live in a
// small companion file ("<database>.seq") written on a connection of their own, one short
// transaction per number. The definitions (ENGINE_SEQUENCE in the main file) say how to rebuild a
// lost companion file without reusing numbers: from the highest key already stored.
class SequenceStore {
  public:
    SequenceStore(sqlite3* mainDb, const std::string& mainFile, int busyTimeoutMs);
    ~SequenceStore();
    SequenceStore(const SequenceStore&) = delete;
    SequenceStore& operator=(const SequenceStore&) = delete;

    // name: Oracle name, any case ("dudev_mat.sq_solicitacao_compra"). Throws DatabaseError
    // "ORA-02289: sequence does not exist: NAME" for an unknown name.
    std::int64_t nextval(std::string_view name);
    // The value this session drew last; ORA-08002 when it drew none yet.
    std::int64_t currval(std::string_view name) const;

    static std::string companionPath(const std::string& mainFile);

    // A sequence of the database with the last number its counter handed out (none when the
    // counter does not exist yet: it is then rebuilt above the stored keys at its first use) and
    // the highest key stored under it (none when no key is stored or the sequence has no key).
    struct Status {
        std::string name;
        std::optional<std::int64_t> lastValue;
        std::optional<std::int64_t> highestKey;
        // A number not above a stored key would be handed out again.
        bool behind() const { return lastValue && highestKey && *lastValue < *highestKey; }
    };
    // Reads every sequence of ENGINE_SEQUENCE; `companion` is the counters' database, or null when
    // the companion file does not exist.
    static std::vector<Status> status(sqlite3* mainDb, sqlite3* companion);

  private:
    sqlite3* mainDb_;
    sqlite3* seqDb_ = nullptr;
    std::unique_ptr<PresenceLock> presence_;
    std::map<std::string, std::int64_t> current_;
};

}  // namespace server
