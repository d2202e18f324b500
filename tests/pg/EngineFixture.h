#pragma once

// One Oracle session on either engine, from the same test code: the embedded engine on a copy of
// the small requisition database, or PostgreSQL on a scratch database of the run's cluster. Both
// get the table DUDEV.ENGINE_PROBE (ID, NOME, DATA, VALOR; ID unique) that the statement tests
// read and write, and the sequence DUDEV_MAT.SQ_SOLICITACAO_COMPRA.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "PgCluster.h"
#include "TempDir.h"
#include "fixture.h"
#include "server/Errors.h"
#include "server/Session.h"
#include "server/Value.h"
#include "server/pg/PgSession.h"

namespace enginetest {

enum class Engine { Sqlite, PostgreSql };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "PostgreSql";
}

inline const std::string& templateDatabase() {
    static TempDir dir;
    static const std::string file = [] {
        const std::string f = dir.file("template.db");
        fixture::buildSmallDatabase(f, "role-secret");
        return f;
    }();
    return file;
}

inline void pgCommand(PGconn* conn, const char* sql) {
    PGresult* r = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(r);
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(sql) + ": " + message);
}

// What the database server of a site holds besides the tables: the compatibility functions, the
// schemas, DUAL and the sequence. The full schema comes from the console; these tests need only
// this much.
inline void preparePostgres(const std::string& uri) {
    PGconn* conn = PQconnectdb(uri.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error(message);
    }
    try {
        server::pg::installOracleCompat(conn);
        pgCommand(conn,
                  "CREATE SCHEMA dudev; CREATE SCHEMA dudev_mat;"
                  "CREATE VIEW public.dual AS SELECT 'X'::varchar(1) AS dummy;"
                  "CREATE SEQUENCE dudev_mat.sq_solicitacao_compra;"
                  "CREATE TABLE dudev.engine_probe (id bigint PRIMARY KEY, nome varchar(60),"
                  " data timestamp(0) without time zone, valor numeric)");
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    PQfinish(conn);
}

class EngineTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            file_ = dir_.file("base.db");
            fixture::copyDatabase(templateDatabase(), file_);
            session = server::Session::open(file_);
            char* error = nullptr;
            const int rc =
                sqlite3_exec(session->raw(),
                             "CREATE TABLE DUDEV__ENGINE_PROBE (ID INTEGER PRIMARY KEY, NOME VARCHAR(60), "
                             "DATA DATE, VALOR NUMERIC)",
                             nullptr, nullptr, &error);
            ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
        } else {
            scratch_ = std::make_unique<testsupport::PgScratchDatabase>();
            preparePostgres(scratch_->uri());
            file_ = scratch_->uri();
            session = open();
        }
    }
    void TearDown() override { session.reset(); }

    // Another session on the same database (on PostgreSQL as the role the connection string names).
    std::unique_ptr<server::Session> open() const { return server::Session::open(file_); }

    // Puts the three rows every statement test reads: (1, Alfa, 2024-01-31 10:00, 7),
    // (2, beta, 2024-02-29, 2.5) and (3, NULL, NULL, NULL).
    void insertRows() {
        const char* sql =
            "INSERT INTO DUDEV.ENGINE_PROBE (ID, NOME, DATA, VALOR) VALUES (:id, :nome, :data, :valor)";
        insert(*session, sql, server::Value::integer(1), server::Value::text("Alfa"),
               server::Value::date("2024-01-31 10:00:00"), server::Value::integer(7));
        insert(*session, sql, server::Value::integer(2), server::Value::text("beta"),
               server::Value::date("2024-02-29"), server::Value::real(2.5));
        insert(*session, sql, server::Value::integer(3), server::Value(), server::Value(), server::Value());
    }

    static std::int64_t insert(server::Session& s, const char* sql, const server::Value& id,
                               const server::Value& nome, const server::Value& data,
                               const server::Value& valor) {
        server::Binds binds;
        binds.set("id", id).set("nome", nome).set("data", data).set("valor", valor);
        return s.execute(sql, binds);
    }

    // Every row of a query: values as "|"-separated text, rows ";"-separated; NULL, numbers as the
    // console writes them, dates prefixed with "D:".
    static std::string rows(server::Session& s, const std::string& sql, const server::Binds& binds = {}) {
        auto stmt = s.prepare(sql);
        stmt->bindAll(binds);
        stmt->execute();
        std::string out;
        while (stmt->next()) {
            if (!out.empty()) out += ';';
            for (int i = 0; i < stmt->columnCount(); ++i) {
                if (i) out += '|';
                out += show(stmt->column(i));
            }
        }
        return out;
    }
    std::string rows(const std::string& sql, const server::Binds& binds = {}) {
        return rows(*session, sql, binds);
    }

    static std::string show(const server::Value& v) {
        switch (v.type()) {
            case server::ValueType::Null:
                return "NULL";
            case server::ValueType::Date:
                return "D:" + v.asDate().text;
            case server::ValueType::Blob:
                return "BLOB(" + std::to_string(v.asBlob().size()) + ")";
            default:
                return v.asText();
        }
    }

    std::unique_ptr<server::Session> session;

  private:
    TempDir dir_;
    std::unique_ptr<testsupport::PgScratchDatabase> scratch_;
    std::string file_;
};

}  // namespace enginetest
