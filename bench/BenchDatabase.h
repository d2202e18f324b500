#pragma once

// What the benchmark programs share: the benchmark database named by SOLICITACAO_BENCH_DB, the
// engine session and the raw read-only SQLite connection on it, and the raw list statement.

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "ListStatement.h"
#include "platform/db/Connection.h"
#include "server/Session.h"

namespace bench {

inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

inline const std::string& benchDatabase() {
    static const std::string file = [] {
        const char* env = std::getenv("SOLICITACAO_BENCH_DB");
        if (!env || !std::filesystem::exists(env))
            throw std::runtime_error(
                "SOLICITACAO_BENCH_DB must name a database made by solicitacao-db create");
        return std::string(env);
    }();
    return file;
}

inline server::Session& engine() {
    static auto session = server::Session::open(benchDatabase());
    return *session;
}

inline sqlite3* raw() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open_v2(benchDatabase().c_str(), &d, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the benchmark database");
        return d;
    }();
    return db;
}

// The datasets' "Data_Base" connection on the engine session, as the module's windows reach it.
inline db::Connection& connection() {
    static db::Connection* c = [] {
        auto* conn = new db::Connection(QStringLiteral("Data_Base"));
        conn->adoptHandle(engine().handle());
        return conn;
    }();
    return *c;
}

// The list written for SQLite, dates read in the engine's stored form.
inline const std::string& rawList() {
    static const std::string sql =
        replaceAll(kRawListStatement, "%COLUMNS%",
                   replaceAll(kListColumns, "%DATA%", "substr(S.DATA, 1, 10) || ' 00:00:00'"));
    return sql;
}

}  // namespace bench
