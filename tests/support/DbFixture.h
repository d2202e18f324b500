#pragma once

// What the dataset tests share: the small requisition database built once per run and copied for
// each test that writes, and a "Data_Base" connection that adopted a session on the copy, the way
// the host hands its session to the module.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <string>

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

inline QStringList lines(std::initializer_list<const char*> text) {
    QStringList out;
    for (const char* line : text) out << QString::fromUtf8(line);
    return out;
}

// One test's own copy of the database, its host session and the module's connection on it.
class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = dir.file("base.db");
        fixture::copyDatabase(templateDatabase(), file);
        host = server::Session::open(file);
        db = std::make_unique<db::Connection>(QStringLiteral("Data_Base"));
        db->adoptHandle(host->handle());
    }
    void TearDown() override {
        db.reset();
        host.reset();
    }

    // A value straight from the engine, bypassing the datasets.
    server::Value scalar(const std::string& sql) {
        auto stmt = host->prepare(sql);
        stmt->execute();
        if (!stmt->next()) return {};
        return stmt->column(0);
    }

    TempDir dir;
    std::string file;
    std::unique_ptr<server::Session> host;
    std::unique_ptr<db::Connection> db;
};

}  // namespace dbtest
