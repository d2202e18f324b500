#pragma once

// Small helpers shared by the schema, demo-data and user code, which work on a raw SQLite
// connection before any session exists.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/Errors.h"

namespace server::schema_detail {

// Throws DatabaseError with SQLite's message when rc is not one of the success codes.
inline void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DatabaseError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

inline void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw DatabaseError(text, sqlite3_extended_errcode(db));
    }
}

// A prepared statement with positional binds (1-based), reset after every run so it can be
// reused row after row.
class Stmt {
  public:
    Stmt(sqlite3* db, std::string_view sql) : db_(db) {
        check(db, sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &stmt_, nullptr));
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    sqlite3_stmt* get() const { return stmt_; }

    void bind(int i, std::int64_t v) { check(db_, sqlite3_bind_int64(stmt_, i, v)); }
    void bind(int i, int v) { check(db_, sqlite3_bind_int64(stmt_, i, v)); }
    void bind(int i, double v) { check(db_, sqlite3_bind_double(stmt_, i, v)); }
    // The text must stay alive until the statement has run (bound without a copy).
    void bind(int i, std::string_view v) {
        check(db_, sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    }
    void bind(int i, const char* v) { bind(i, std::string_view(v)); }
    void bind(int i, const std::string& v) { bind(i, std::string_view(v)); }
    void bind(int i, std::span<const unsigned char> v) {
        check(db_, sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    }
    void bind(int i, std::nullopt_t) { check(db_, sqlite3_bind_null(stmt_, i)); }
    template <class T>
    void bind(int i, const std::optional<T>& v) {
        if (v)
            bind(i, *v);
        else
            bind(i, std::nullopt);
    }

    // Binds the values to ?1..?n in order and runs the statement to its end.
    template <class... A>
    void run(const A&... values) {
        int i = 0;
        (bind(++i, values), ...);
        step();
    }

    // Runs once; true while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
        return false;
    }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A savepoint that rolls back unless released, so every writer here is atomic whether or not the
// caller already holds a transaction.
class Savepoint {
  public:
    Savepoint(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {
        exec(db_, "SAVEPOINT " + name_);
    }
    ~Savepoint() {
        if (!done_) {
            sqlite3_exec(db_, ("ROLLBACK TO " + name_).c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db_, ("RELEASE " + name_).c_str(), nullptr, nullptr, nullptr);
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release() {
        exec(db_, "RELEASE " + name_);
        done_ = true;
    }

  private:
    sqlite3* db_;
    std::string name_;
    bool done_ = false;
};

// A secondary index of the schema. The bulk-loaded tables' indexes are dropped while demo data is
// loaded and built afterwards, which is several times faster than maintaining them row by row.
struct IndexDef {
    std::string_view name;
    std::string_view table;
    std::string_view sql;  // the CREATE INDEX statement
};
std::span<const IndexDef> secondaryIndexes();

}  // namespace server::schema_detail
