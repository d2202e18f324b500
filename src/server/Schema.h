#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// What a column of the schema's tables and views holds by its declaration. The statement
// translator types expressions with it (Oracle's date arithmetic and implicit number conversion
// depend on the operands' types). Absent when the table or view is not the schema's or has no
// such column; Unknown for a view column computed by an expression. Names as stored in SQLite.
// GCC takes the scoped enumerator Blob for a second declaration of server::Blob (-Wshadow); the two
// never meet in a lookup.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class ColumnType { Absent, Unknown, Number, Text, Date, Blob };
#pragma GCC diagnostic pop
ColumnType schemaColumnType(std::string_view sqliteTable, std::string_view column);
// The type a column of this name has in every table and view of the schema that holds it;
// Unknown when they differ, Absent when none holds it.
ColumnType schemaColumnTypeByName(std::string_view column);
bool isSchemaTable(std::string_view sqliteTable);

// Creates every table, view, index and engine catalogue row of an empty database, plus the single
// configuration row and the DUAL row. Oracle names SCHEMA.NAME are stored as SCHEMA__NAME.
void createSchema(sqlite3* db);

// Gives a database created before some of today's tables the tables it lacks (with their
// indexes), in one savepoint; a database that has them all is left untouched. Sessions run it
// when they open a file, so an older file needs no separate step.
void upgradeSchema(sqlite3* db);

struct DemoOptions {
    std::int64_t requisitions = 2000;
    std::int64_t movements = -1;  // stock movements; -1: ten per requisition
    std::uint64_t seed = 1;
    // The day the demo's dates run up to (YYYY-MM-DD): requisitions fall in the year before it, stock
    // movements in the eighteen months before it, and the demo's fixed events (service orders,
    // material blocks) move with it. Fixed by default, so that a seed alone always gives the same
    // rows; the console's create passes the day it runs on.
    std::string lastDay = "2026-11-30";
    std::function<void(const std::string& stage, double fraction)> progress;  // may be empty
};

// Fills a database created by createSchema with deterministic demo data for the seed and the last
// day: the same options give the same rows on every platform. Runs in one savepoint (atomic); the secondary
// indexes of the bulk tables are rebuilt after loading. See DemoData.h for the row generators.
void fillDemoData(sqlite3* db, const DemoOptions& options);

struct CreateOptions {
    DemoOptions demo;
    bool empty = false;                       // schema, configuration row and engine catalogue only
    std::optional<std::string> rolePassword;  // password of the role DUDEV_USER; none: not identified
};

// Creates a new database file (refuses an existing one: DatabaseError) in WAL mode: the schema,
// the role DUDEV_USER (options.rolePassword hashed, or not identified), the owner user DUDEV and,
// unless options.empty, the demo data. The sequence companion file is not created (the sequence
// store rebuilds it from ENGINE_SEQUENCE on first use); a stale one of the same name is removed.
// On failure nothing is left behind.
void createDatabase(const std::string& file, const CreateOptions& options);

}  // namespace server
