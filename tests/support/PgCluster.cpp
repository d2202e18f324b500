#include "PgCluster.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "server/pg/PgSchema.h"

namespace testsupport {

namespace {

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};

std::unique_ptr<PGconn, ConnCloser> clusterConnection() {
    std::unique_ptr<PGconn, ConnCloser> conn(PQconnectdb(pgClusterUri().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the test cluster: " + std::string(PQerrorMessage(conn.get())));
    return conn;
}

// The number of rows a command gave (0 for one that gives none).
int runOn(PGconn* conn, const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    const std::string message = ok ? std::string() : PQresultErrorMessage(r);
    const int rows = ok ? PQntuples(r) : 0;
    PQclear(r);
    if (!ok) throw std::runtime_error(sql + ": " + message);
    return rows;
}

void runOnCluster(const std::string& sql) { runOn(clusterConnection().get(), sql); }

// A digest of every row of an embedded database but the role's password hash (salted afresh at
// each build): equal digests, equal content. FNV-1a, stable across runs and platforms.
std::string contentDigest(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot read " + file);
    }
    std::uint64_t h = 14695981039346656037ull;
    const auto feed = [&h](const void* data, int n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        const unsigned char end = 0xff;
        h = (h ^ end) * 1099511628211ull;
    };
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'ENGINE_ROLE' "
                       "AND name NOT LIKE 'sqlite%' ORDER BY name",
                       -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const std::string& table : tables) {
        feed(table.data(), static_cast<int>(table.size()));
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr) !=
            SQLITE_OK)
            continue;
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(rows, i));
                feed(&type, 1);
                feed(sqlite3_column_blob(rows, i), sqlite3_column_bytes(rows, i));
            }
        sqlite3_finalize(rows);
    }
    sqlite3_close_v2(db);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out += hex[(h >> shift) & 15];
    return out;
}

// The connection string without the role it names.
std::string withoutUser(const std::string& uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const auto start = scheme + 3;
    const auto at = uri.find('@', start);
    const auto slash = uri.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && at > slash)) return uri;
    return uri.substr(0, start) + uri.substr(at + 1);
}

// The template database holding the rows of `file`, built when the cluster has none yet.
std::string fixtureTemplate(const std::string& file) {
    const std::string name = "fixture_" + contentDigest(file);
    auto conn = clusterConnection();
    // One key for every template: builds are rare, and the lock is the session's until released.
    runOn(conn.get(), "SELECT pg_advisory_lock(7110401)");
    try {
        if (runOn(conn.get(), "SELECT 1 FROM pg_database WHERE datname = '" + name + "'") == 0) {
            // Built under another name and renamed when complete: a build cut short leaves no
            // half-filled template behind under the real name.
            const std::string building = name + "_building";
            runOn(conn.get(), "DROP DATABASE IF EXISTS " + building + " WITH (FORCE)");
            runOn(conn.get(), "CREATE DATABASE " + building + " TEMPLATE template0 ENCODING 'UTF8'");
            server::pg::createDatabaseFrom(pgDatabaseUri(pgClusterUri(), building), file);
            runOn(conn.get(), "ALTER DATABASE " + building + " RENAME TO " + name);
            // A connection to a template makes copying it fail: nobody connects to it.
            runOn(conn.get(), "ALTER DATABASE " + name + " WITH IS_TEMPLATE true ALLOW_CONNECTIONS false");
        }
    } catch (...) {
        runOn(conn.get(), "SELECT pg_advisory_unlock(7110401)");
        throw;
    }
    runOn(conn.get(), "SELECT pg_advisory_unlock(7110401)");
    return name;
}

std::string scratchName() {
    static std::atomic<int> counter{0};
    return "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

}  // namespace

std::string pgClusterUri() {
    const char* dir = std::getenv("SOLICITACAO_TEST_PG_DIR");
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error(
            "no PostgreSQL test cluster: run the tests through ctest, or "
            "scripts/pg-cluster start DIR and export SOLICITACAO_TEST_PG_DIR=DIR");
    std::ifstream in(std::string(dir) + "/uri");
    std::string uri;
    if (!std::getline(in, uri) || uri.empty())
        throw std::runtime_error(std::string("no running cluster in ") + dir + " (its uri file is missing)");
    return uri;
}

std::string pgDatabaseUri(const std::string& uri, const std::string& database) {
    // postgresql://user@/DATABASE?host=...: the path segment after the authority names the database.
    const auto scheme = uri.find("://");
    const auto slash = uri.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash == std::string::npos) throw std::runtime_error("not a connection URI: " + uri);
    const auto query = uri.find('?', slash);
    return uri.substr(0, slash + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

PgScratchDatabase::PgScratchDatabase() {
    name_ = scratchName();
    runOnCluster("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    runOnCluster("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    uri_ = pgDatabaseUri(pgClusterUri(), name_);
}

PgScratchDatabase::~PgScratchDatabase() {
    try {
        runOnCluster("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
        // The cluster is thrown away at the end of the run; a database left behind harms nothing.
    }
}

bool testsOnPostgres() {
    const char* engine = std::getenv("SOLICITACAO_TEST_ENGINE");
    if (engine == nullptr || *engine == '\0' || std::string_view(engine) == "sqlite") return false;
    if (std::string_view(engine) == "postgresql") return true;
    throw std::runtime_error(std::string("SOLICITACAO_TEST_ENGINE must be sqlite or postgresql, not ") +
                             engine);
}

PgFixtureDatabase::PgFixtureDatabase(const std::string& file) {
    // The template is looked up once per process; tests of one process share its content.
    static std::string templateName;
    static std::string templateOf;
    if (templateOf != file) {
        templateName = fixtureTemplate(file);
        templateOf = file;
    }
    name_ = scratchName();
    auto conn = clusterConnection();
    runOn(conn.get(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    runOn(conn.get(), "CREATE DATABASE " + name_ + " TEMPLATE " + templateName);
    uri_ = withoutUser(pgDatabaseUri(pgClusterUri(), name_));
}

std::string PgFixtureDatabase::adminUri() const { return pgDatabaseUri(pgClusterUri(), name_); }

void pgExecute(const std::string& uri, const std::string& sql) {
    std::unique_ptr<PGconn, ConnCloser> conn(PQconnectdb(uri.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to " + uri + ": " + PQerrorMessage(conn.get()));
    runOn(conn.get(), sql);
}

PgFixtureDatabase::~PgFixtureDatabase() {
    try {
        runOnCluster("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
        // As for a scratch database: the cluster goes at the end of the run.
    }
}

}  // namespace testsupport
