#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace server {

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

  private:
    sqlite3* mainDb_;
    sqlite3* seqDb_ = nullptr;
    std::map<std::string, std::int64_t> current_;
};

}  // namespace server
