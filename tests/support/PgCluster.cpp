#include "PgCluster.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};

void runOnCluster(const std::string& sql) {
    std::unique_ptr<PGconn, ConnCloser> conn(PQconnectdb(pgClusterUri().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the test cluster: " + std::string(PQerrorMessage(conn.get())));
    PGresult* r = PQexec(conn.get(), sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string message = ok ? std::string() : PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw std::runtime_error(sql + ": " + message);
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
    static std::atomic<int> counter{0};
    name_ = "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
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

}  // namespace testsupport
