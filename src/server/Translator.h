#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

// The engine a statement is translated for.
enum class Dialect { Sqlite, PostgreSql };

// What one Oracle statement becomes on an engine.
struct Translation {
    enum class Kind {
        Query,    // a SELECT (possibly WITH ...): one step that returns rows
        Dml,      // INSERT, UPDATE, DELETE, COMMIT, ROLLBACK...: one step
        Block,    // BEGIN ... END;  every step runs in order, atomically
        SetRole,  // SET ROLE name [IDENTIFIED BY password]: no steps, checked by the session
    };
    Kind kind = Kind::Query;
    // SQLite statements to run, in order. Schema objects are already renamed (Catalog::sqliteName),
    // Oracle built-ins rewritten, bind names upper-cased (":EMPRESA", ":1").
    std::vector<std::string> steps;
    // Distinct bind names of all steps, upper case, without the colon, in order of first appearance.
    std::vector<std::string> bindNames;
    // PostgreSQL only: per step, the bind name of each numbered parameter ($1 is the first).
    std::vector<std::vector<std::string>> stepBinds;
    // The exact texts of the quoted identifiers of the statement (without quotes). A result column
    // whose name is one of them keeps its case; every other name is reported in upper case.
    std::vector<std::string> quotedIdentifiers;
    // Block only: some step writes a table (DML or a routine that writes). A block that writes
    // none runs without the database's write lock.
    bool writesTables = false;
    // SetRole only. The password is never placed in an error message.
    std::string roleName;
    bool roleHasPassword = false;
    std::string rolePassword;
};

// Translates the Oracle dialect the module speaks into SQLite or PostgreSQL. A construct it does
// not know raises UnsupportedConstruct naming it; nothing is silently run in another meaning.
// Text work on the statement and the schema's declarations (the column types Oracle's typing
// rules need); it never reads the database the statement will run on. On PostgreSQL, Oracle's
// built-ins run as the functions of the `ora` schema (see server/pg/compat.sql) and binds are
// numbered parameters ($1, $2 ...; see Translation::stepBinds).
Translation translateStatement(std::string_view oracleSql, Dialect dialect = Dialect::Sqlite);

// A thread-safe cache of translations keyed by statement text.
class TranslationCache {
  public:
    std::shared_ptr<const Translation> get(std::string_view oracleSql, Dialect dialect = Dialect::Sqlite);
    std::size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Translation>> entries_;
};

}  // namespace server
