#pragma once

// What the dataset tests share: the small requisition database built once per run and copied for
// each test that writes, and a "Data_Base" connection that adopted a session on the copy, the way
// the host hands its session to the module. With SOLICITACAO_TEST_ENGINE=postgresql the copy is a
// database of the test cluster holding the same rows, and `file` its connection string: the same
// test code runs on both engines.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "PgCluster.h"
#include "TempDir.h"
#include "fixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "server/Session.h"

namespace dbtest {

inline const std::string& templateDatabase() {
    static TempDir dir;  // removed with the database at the end of the run
    static const std::string file = [] {
        const std::string f = dir.file("template.db");
        fixture::buildSmallDatabase(f, "role-secret");
        return f;
    }();
    return file;
}

// The session's company, set as the host sets it: through the server routine, which keeps it where
// the engine keeps it (the embedded engine in the session, PostgreSQL in a session setting).
inline void setCompany(server::Session& session, std::int64_t company) {
    server::Binds binds;
    binds.set("empresa", server::Value::integer(company));
    session.execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", binds);
}

inline QStringList lines(std::initializer_list<const char*> text) {
    QStringList out;
    for (const char* line : text) out << QString::fromUtf8(line);
    return out;
}

// One test's own copy of the database, its host session and the module's connection on it.
class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testsupport::testsOnPostgres()) {
            pg = std::make_unique<testsupport::PgFixtureDatabase>(templateDatabase());
            file = pg->uri();
        } else {
            file = dir.file("base.db");
            fixture::copyDatabase(templateDatabase(), file);
        }
        host = server::Session::open(file);
        db = std::make_unique<db::Connection>(QStringLiteral("Data_Base"));
        db->adoptHandle(host->handle());
    }
    void TearDown() override {
        db.reset();
        host.reset();
    }

    static bool onPostgres() { return testsupport::testsOnPostgres(); }

    // What an administrator does to the database in the engine's own SQL, bypassing the module
    // (a trigger that refuses, a table renamed away): the statement for the engine the test runs on.
    void native(const std::string& sqlite, const std::string& postgres) {
        if (pg) {
            testsupport::pgExecute(pg->adminUri(), postgres);
            return;
        }
        char* error = nullptr;
        const int rc = sqlite3_exec(host->raw(), sqlite.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite + ": " + message);
    }

    // A value straight from the engine, bypassing the datasets.
    server::Value scalar(const std::string& sql) {
        auto stmt = host->prepare(sql);
        stmt->execute();
        if (!stmt->next()) return {};
        return stmt->column(0);
    }

    TempDir dir;
    std::unique_ptr<testsupport::PgFixtureDatabase> pg;  // on PostgreSQL: the test's database
    std::string file;
    std::unique_ptr<server::Session> host;
    std::unique_ptr<db::Connection> db;
};

}  // namespace dbtest
