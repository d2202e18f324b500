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

// Whether the dataset and window tests run on PostgreSQL: SOLICITACAO_TEST_ENGINE=postgresql (CTest
// sets it for the tests registered a second time with the prefix "pg."). Otherwise they run on a
// copy of an embedded file.
bool testsOnPostgres();

// A database of its own for one test holding exactly the rows of an embedded database file, dropped
// when the object goes. It is copied from a template database that the cluster keeps for that
// content: the first test process that needs it builds it (server::pg::createDatabaseFrom, which
// also makes the file's users login roles of the cluster), under an advisory lock so that parallel
// processes build it once.
class PgFixtureDatabase {
  public:
    explicit PgFixtureDatabase(const std::string& file);
    ~PgFixtureDatabase();
    PgFixtureDatabase(const PgFixtureDatabase&) = delete;
    PgFixtureDatabase& operator=(const PgFixtureDatabase&) = delete;

    // Connection string of the database naming no role: a session opens it as its own user (the
    // host's session as DUDEV, the module's as COMPRADOR), as the module does at a site.
    const std::string& uri() const { return uri_; }
    // The same database as the cluster's superuser, for what a test does as the administrator.
    std::string adminUri() const;

  private:
    std::string name_;
    std::string uri_;
};

// Runs statements (several, separated by semicolons) on the database `uri` names; raises
// std::runtime_error with the server's message when one fails.
void pgExecute(const std::string& uri, const std::string& sql);

}  // namespace testsupport
