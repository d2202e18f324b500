/*
 * Runs SQL over one libpq connection and reports trouble through GoogleTest. The public calls go
 * through run(), which copies the result into strings and frees it; rows(), exec() and value()
 * turn an error into a test failure, while error() hands its message back for tests that expect
 * one. A failed statement also leaves its SQLSTATE and detail behind, and these stay until the
 * next failure.
 */
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

// A plain libpq connection for tests of the PostgreSQL schema: statements as text, values as text
// (NULL as nullopt), errors as their message.
class PgConn {
  public:
    explicit PgConn(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
        // Records the failure without stopping, so the object still exists and later statements
        // fail in their turn. libpq wants PQfinish even after a failed connection.
        if (PQstatus(conn_) != CONNECTION_OK) ADD_FAILURE() << PQerrorMessage(conn_);
        // Keeps notices, such as those of DROP ... IF EXISTS, out of the test output.
        PQclear(PQexec(conn_, "SET client_min_messages = warning"));
    }
    ~PgConn() { PQfinish(conn_); }
    PgConn(const PgConn&) = delete;
    PgConn& operator=(const PgConn&) = delete;

    PGconn* get() const { return conn_; }

    using Row = std::vector<std::optional<std::string>>;

    // Runs the statement and returns its rows; a failure is a test failure.
    std::vector<Row> rows(const std::string& sql,
                          const std::vector<std::optional<std::string>>& params = {}) {
        std::vector<Row> out;
        std::string error;
        if (!run(sql, params, out, error)) ADD_FAILURE() << sql << ": " << error;
        return out;
    }
    void exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {}) {
        rows(sql, params);
    }
    std::optional<std::string> value(const std::string& sql,
                                     const std::vector<std::optional<std::string>>& params = {}) {
        const auto r = rows(sql, params);
        // Exactly one row of one column is required. A NULL value also comes back as nullopt, but
        // without a failure.
        if (r.size() != 1 || r[0].size() != 1) {
            ADD_FAILURE() << sql << ": not one value";
            return std::nullopt;
        }
        return r[0][0];
    }
    // The error's message, or "(no error)".
    std::string error(const std::string& sql, const std::vector<std::optional<std::string>>& params = {}) {
        std::vector<Row> out;
        std::string message;
        return run(sql, params, out, message) ? "(no error)" : message;
    }
    // The SQLSTATE and DETAIL of the last error.
    const std::string& lastState() const { return state_; }
    const std::string& lastDetail() const { return detail_; }

  private:
    bool run(const std::string& sql, const std::vector<std::optional<std::string>>& params,
             std::vector<Row>& out, std::string& error) {
        std::vector<const char*> values;
        // The pointers borrow from params, which outlives the call; a null pointer is sent as SQL
        // NULL.
        for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
        PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) {
            // Errors raised by libpq itself, such as a lost connection, carry no message field, so
            // the general text is used.
            error = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)
                        ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)
                        : PQresultErrorMessage(r);
            const char* d = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
            // Copied into strings because the fields belong to the result and vanish with PQclear.
            detail_ = d ? d : "";
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            state_ = state ? state : "";
        }
        for (int i = 0; ok && i < PQntuples(r); ++i) {
            Row row;
            // PQgetvalue gives an empty string for NULL, so PQgetisnull has to tell the two apart.
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? std::nullopt
                                                   : std::optional<std::string>(PQgetvalue(r, i, j)));
            out.push_back(std::move(row));
        }
        PQclear(r);
        return ok;
    }

    PGconn* conn_;
    std::string state_;
    std::string detail_;
};
