/*
 * Checks that a scratch database exists under its own name while its object lives and is gone from
 * the cluster afterwards, and that a database URI is derived correctly from the cluster's.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "PgCluster.h"

namespace {

std::string scalar(PGconn* conn, const char* sql) {
    PGresult* r = PQexec(conn, sql);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    // Anything but exactly one row gives an empty text. The value is copied before PQclear frees
    // the result that holds it.
    std::string v = PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
}

// Each test gets a database of its own on the run's cluster, and the database is gone afterwards.
TEST(PgScratchDatabase, IsItsOwnUtf8DatabaseAndIsDroppedAfterwards) {
    std::string name;
    {
        testsupport::PgScratchDatabase db;
        name = db.name();
        PGconn* conn = PQconnectdb(db.uri().c_str());
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        EXPECT_EQ(scalar(conn, "SELECT current_database()"), name);
        EXPECT_EQ(scalar(conn, "SHOW server_encoding"), "UTF8");
        PQfinish(conn);
    }
    // The catalogue is read through the cluster's URI, since the scratch database can no longer be
    // connected to.
    PGconn* cluster = PQconnectdb(testsupport::pgClusterUri().c_str());
    ASSERT_EQ(PQstatus(cluster), CONNECTION_OK) << PQerrorMessage(cluster);
    const std::string count = "SELECT count(*) FROM pg_database WHERE datname = '" + name + "'";
    EXPECT_EQ(scalar(cluster, count.c_str()), "0");
    PQfinish(cluster);
}

// Only the path changes; the empty host and the socket query stay.
TEST(PgScratchDatabase, UriNamesTheDatabase) {
    EXPECT_EQ(testsupport::pgDatabaseUri("postgresql://postgres@/postgres?host=/x/socket&port=5", "t_1"),
              "postgresql://postgres@/t_1?host=/x/socket&port=5");
    EXPECT_EQ(testsupport::pgDatabaseUri("postgresql://u@h:5432/db", "other"), "postgresql://u@h:5432/other");
}

}  // namespace
