#pragma once

#include <string>

namespace testsupport {

// The PostgreSQL cluster of a test run: CTest starts one (scripts/pg-cluster) before the tests that
// need it and tells them its folder in SOLICITACAO_TEST_PG_DIR. Run by hand, a test binary needs
//   scripts/pg-cluster start /tmp/pg && export SOLICITACAO_TEST_PG_DIR=/tmp/pg
// The connection string of the cluster's "postgres" database, as superuser; raises
// std::runtime_error saying how to start one when there is none.
std::string pgClusterUri();

// The connection string of another database of the same cluster: `uri` with its database name
// replaced by `database`.
std::string pgDatabaseUri(const std::string& uri, const std::string& database);

// A database of its own for one test, created empty (from template0, UTF-8) under a name no other
// test process uses, and dropped with its connections when the object goes.
class PgScratchDatabase {
  public:
    PgScratchDatabase();
    ~PgScratchDatabase();
    PgScratchDatabase(const PgScratchDatabase&) = delete;
    PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;

    const std::string& name() const { return name_; }
    // Connection string of the new database, as the cluster's superuser.
    const std::string& uri() const { return uri_; }

  private:
    std::string name_;
    std::string uri_;
};

}  // namespace testsupport
