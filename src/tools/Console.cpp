#include "Console.h"

#include <sqlite3.h>
#include <termios.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "requisitions/RequisitionStatements.h"
#include "server/Errors.h"
#include "server/Schema.h"
#include "server/SequenceStore.h"
#include "server/Session.h"
#include "server/Translator.h"
#include "server/Users.h"
#include "server/pg/PgSchema.h"
#include "server/pg/PgSession.h"

namespace {

using server::Value;

const char* kUsage =
    "usage:\n"
    "  solicitacao-db create FILE [--requisitions N] [--movements N] [--seed S] [--day YYYY-MM-DD]\n"
    "                            [--empty]\n"
    "  solicitacao-db create postgresql://... --from FILE\n"
    "      (the rows, users and counters of an embedded FILE; users set their passwords again)\n"
    "  solicitacao-db user FILE NAME [--no-insert] [--no-update] [--no-delete] [--company N]...\n"
    "                                [--no-password]\n"
    "      (a new user; its password is read from standard input, none only with --no-password)\n"
    "  solicitacao-db user FILE NAME --change [--company N]... [--remove-company N]...\n"
    "                     [--insert|--no-insert] [--update|--no-update] [--delete|--no-delete]\n"
    "                     [--password|--no-password]\n"
    "      (changes only what is named: companies added or removed, rights, a new password read from\n"
    "       standard input with --password, none with --no-password)\n"
    "  solicitacao-db sql FILE [--user NAME] [--company N] [--bind NAME=TYPE:VALUE]... [STATEMENT]\n"
    "      (without STATEMENT: statements on standard input, each ended by a line holding only \"/\";\n"
    "       TYPE is int, float, text, date, blob or null, blob:@PATH binds the bytes of a file and\n"
    "       blob:HEX hexadecimal digits; a user's password comes from SOLICITACAO_DB_PASSWORD)\n"
    "  solicitacao-db summary FILE\n"
    "  solicitacao-db backup FILE DEST\n"
    "      (a consistent copy while others write, with the sequence counters; DEST must not exist)\n"
    "  solicitacao-db check FILE\n"
    "      (integrity of the file and its counters; every sequence above the highest stored key)\n"
    "  solicitacao-db translate STATEMENT [--postgresql]\n"
    "  FILE may be a PostgreSQL connection string instead (postgresql://... or \"host=... dbname=...\");\n"
    "  its password comes from PGPASSWORD or the password file (~/.pgpass), never from the command\n"
    "  line. backup runs pg_dump -Fc.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A PostgreSQL connection string rather than a database file.
bool isConnectionString(const std::string& target) {
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0) return true;
    if (target.find('=') == std::string::npos) return false;
    for (const char* key : {"host=", "hostaddr=", "dbname=", "service=", "port=", "user="})
        if (target.find(key) != std::string::npos) return true;
    return false;
}

// The connection string, refused when it holds a password: a command line is seen by every user of
// the machine (ps) and kept in shell histories. Returns the database's name for messages.
std::string checkConnectionString(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        const std::string message = error ? error : "out of memory";
        PQfreemem(error);
        throw UsageError("not a valid PostgreSQL connection string: " + message);
    }
    std::string database;
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        if (std::string_view(o->keyword) == "password") password = true;
        if (std::string_view(o->keyword) == "dbname") database = o->val;
    }
    PQconninfoFree(options);
    if (password)
        throw UsageError(
            "the connection string must not hold the password: set PGPASSWORD or use a password file "
            "(~/.pgpass or PGPASSFILE)");
    return database.empty() ? std::string("(default database)") : database;
}

struct PgConnection {
    PGconn* conn;
    explicit PgConnection(const std::string& conninfo) : conn(server::pg::connect(conninfo)) {}
    ~PgConnection() { PQfinish(conn); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
};

std::int64_t parseInteger(const std::string& text, const std::string& what) {
    std::int64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw UsageError(what + " must be a whole number, not '" + text + "'");
    return v;
}

// blob:@PATH reads the file whole; blob:HEX takes pairs of hexadecimal digits, as printed.
server::Blob blobValue(const std::string& name, const std::string& value) {
    if (!value.empty() && value[0] == '@') {
        std::ifstream file(value.substr(1), std::ios::binary);
        if (!file) throw UsageError("bind " + name + ": cannot read '" + value.substr(1) + "'");
        return server::Blob(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw UsageError("bind " + name + ": '" + value + "' is neither @PATH nor hexadecimal digits");
    };
    if (value.size() % 2 != 0)
        throw UsageError("bind " + name + ": '" + value + "' is neither @PATH nor hexadecimal digits");
    server::Blob bytes;
    bytes.reserve(value.size() / 2);
    for (std::size_t i = 0; i < value.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(value[i]) * 16 + digit(value[i + 1])));
    return bytes;
}

// --bind NAME=TYPE:VALUE
std::pair<std::string, Value> parseBind(const std::string& spec) {
    const auto eq = spec.find('=');
    const auto colon = spec.find(':', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || eq == 0 || colon == std::string::npos)
        throw UsageError("--bind expects NAME=TYPE:VALUE, got '" + spec + "'");
    const std::string name = spec.substr(0, eq);
    const std::string type = spec.substr(eq + 1, colon - eq - 1);
    const std::string value = spec.substr(colon + 1);
    if (type == "int") return {name, Value::integer(parseInteger(value, "bind " + name))};
    if (type == "float") {
        try {
            return {name, Value::real(Value::text(value).asReal())};
        } catch (const server::ConversionError&) {
            throw UsageError("bind " + name + ": '" + value + "' is not a number");
        }
    }
    if (type == "text") return {name, Value::text(value)};
    if (type == "date") {
        try {
            return {name, Value::date(value)};
        } catch (const server::ConversionError&) {
            throw UsageError("bind " + name + ": '" + value +
                             "' is not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM:SS)");
        }
    }
    if (type == "null") return {name, Value()};
    if (type == "blob" || type == "BLOB") return {name, Value::blob(blobValue(name, value))};
    throw UsageError("bind " + name + ": unknown type '" + type + "' (int, float, text, date, blob, null)");
}

std::string csvField(const Value& v) {
    std::string text;
    switch (v.type()) {
        case server::ValueType::Null:
            return {};
        case server::ValueType::Blob: {
            static const char* hex = "0123456789ABCDEF";
            for (auto b : v.asBlob()) {
                text += hex[b >> 4];
                text += hex[b & 15];
            }
            return text;
        }
        default:
            text = v.asText();
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A field's value as the engine handed it over, for printing.
Value engineValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return Value();
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return Value::integer(v.toLongLong());
        case QMetaType::Double:
            return Value::real(v.toDouble());
        case QMetaType::QDateTime:
            return Value::storedDate(
                v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return Value::blob(server::Blob(b.begin(), b.end()));
        }
        default:
            return Value::text(v.toString().toStdString());
    }
}

QVariant datasetValue(const Value& v) {
    switch (v.type()) {
        case server::ValueType::Null:
            return {};
        case server::ValueType::Integer:
            return QVariant(static_cast<qlonglong>(v.asInteger()));
        case server::ValueType::Real:
            return QVariant(v.asReal());
        case server::ValueType::Date:
            return QVariant(QDateTime::fromString(QString::fromStdString(v.asDate().text),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case server::ValueType::Blob: {
            const server::Blob& b = v.asBlob();
            return QVariant(
                QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())));
        }
        case server::ValueType::Text:
            return QVariant(QString::fromStdString(v.asText()));
    }
    return {};
}

// Prints the open query from its current record on: a header, then at most `limit` rows (-1: all).
void printQuery(db::Query& q, std::ostream& out, int limit = -1) {
    const int n = q.fieldCount();
    for (int i = 0; i < n; ++i)
        out << (i ? "," : "") << csvField(Value::text(q.field(i).fieldName().toStdString()));
    out << "\r\n";
    for (int row = 0; !q.eof() && (limit < 0 || row < limit); ++row, q.next()) {
        for (int i = 0; i < n; ++i) out << (i ? "," : "") << csvField(engineValue(q.field(i).value()));
        out << "\r\n";
    }
}

QStringList statementLines(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'));
}

// Statements on standard input, each ended by a line holding only "/".
std::vector<std::string> readScript(std::istream& in) {
    std::vector<std::string> statements;
    std::string current, line;
    auto flush = [&] {
        if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
        current.clear();
    };
    while (std::getline(in, line)) {
        std::string trimmed = line;
        while (!trimmed.empty() &&
               (trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.pop_back();
        if (trimmed == "/") {
            flush();
            continue;
        }
        if (!current.empty()) current += '\n';
        current += line;
    }
    flush();
    return statements;
}

std::optional<std::string> readPassword(std::istream& in, std::ostream& err, const char* prompt) {
    std::string password;
    const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
    termios old{};
    if (terminal) {
        err << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &old);
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::getline(in, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << "\n";
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return std::nullopt;
    return password;
}

sqlite3* openRaw(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw server::DatabaseError("cannot open " + file + ": " + msg);
    }
    sqlite3_busy_timeout(db, 10000);
    return db;
}

int cmdCreate(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() < 2) throw UsageError("create needs FILE");
    server::CreateOptions options;
    std::optional<std::string> from;  // an embedded file moving to PostgreSQL
    bool dayGiven = false;
    for (std::size_t i = 2; i < a.size(); ++i) {
        const std::string& opt = a[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
            return a[++i];
        };
        if (opt == "--day") dayGiven = true;
        if (opt == "--requisitions")
            options.demo.requisitions = parseInteger(value(), opt);
        else if (opt == "--movements")
            options.demo.movements = parseInteger(value(), opt);
        else if (opt == "--seed")
            options.demo.seed = static_cast<std::uint64_t>(parseInteger(value(), opt));
        else if (opt == "--day")
            options.demo.lastDay = value();
        else if (opt == "--empty")
            options.empty = true;
        else if (opt == "--from")
            from = value();
        else
            throw UsageError("unknown option " + opt);
    }
    if (from && (a.size() != 4 || !isConnectionString(a[1])))
        throw UsageError("--from moves a file to a PostgreSQL database and takes no other option");
    // A new demo is a living place: its dates run up to the day it is created.
    if (!dayGiven) options.demo.lastDay = QDate::currentDate().toString(Qt::ISODate).toStdString();
    if (const char* rolePassword = std::getenv("SOLICITACAO_ROLE_PASSWORD"); rolePassword && *rolePassword)
        options.rolePassword = std::string(rolePassword);
    options.demo.progress = [&err](const std::string& stage, double fraction) {
        err << "\r" << stage << " " << static_cast<int>(fraction * 100) << "%   " << std::flush;
        if (fraction >= 1.0) err << "\n";
    };
    if (isConnectionString(a[1])) {
        const std::string database = checkConnectionString(a[1]);
        if (from) {
            server::pg::createDatabaseFrom(a[1], *from, options.demo.progress);
            out << "created PostgreSQL database " << database << " from " << *from
                << " (set the users' passwords again with: solicitacao-db user URI NAME --change "
                   "--password)\n";
            return 0;
        }
        server::pg::createDatabase(a[1], options);
        out << "created PostgreSQL database " << database << "\n";
        return 0;
    }
    server::createDatabase(a[1], options);
    out << "created " << a[1] << "\n";
    return 0;
}

// `user FILE NAME ...` makes a new user; with --change it changes only what the command names, so
// running it again with fewer options never takes away what was not mentioned.
int cmdUser(const std::vector<std::string>& a, std::istream& in, std::ostream& out, std::ostream& err) {
    if (a.size() < 3) throw UsageError("user needs FILE and NAME");
    bool change = false, askPassword = false, noPassword = false;
    std::optional<bool> noInsert, noUpdate, noDelete;
    std::vector<std::int64_t> companies, removed;
    auto setOnce = [](std::optional<bool>& right, bool value, const std::string& opt) {
        if (right && *right != value) throw UsageError(opt + " contradicts another option given");
        right = value;
    };
    for (std::size_t i = 3; i < a.size(); ++i) {
        const std::string& opt = a[i];
        auto number = [&] {
            if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
            return parseInteger(a[++i], opt);
        };
        if (opt == "--change")
            change = true;
        else if (opt == "--no-insert" || opt == "--insert")
            setOnce(noInsert, opt == "--no-insert", opt);
        else if (opt == "--no-update" || opt == "--update")
            setOnce(noUpdate, opt == "--no-update", opt);
        else if (opt == "--no-delete" || opt == "--delete")
            setOnce(noDelete, opt == "--no-delete", opt);
        else if (opt == "--company")
            companies.push_back(number());
        else if (opt == "--remove-company")
            removed.push_back(number());
        else if (opt == "--password")
            askPassword = true;
        else if (opt == "--no-password")
            noPassword = true;
        else
            throw UsageError("unknown option " + opt);
    }
    if (askPassword && noPassword) throw UsageError("--password and --no-password contradict each other");
    for (std::int64_t company : removed)
        if (std::find(companies.begin(), companies.end(), company) != companies.end())
            throw UsageError("--company and --remove-company both name company " + std::to_string(company));
    if (!change && !removed.empty())
        throw UsageError("--remove-company changes an existing user: add --change");
    if (change && !askPassword && !noPassword && !noInsert && !noUpdate && !noDelete && companies.empty() &&
        removed.empty())
        throw UsageError("--change needs something to change");

    const std::string& target = a[1];
    const bool postgres = isConnectionString(target);
    if (postgres) checkConnectionString(target);
    if (server::isReservedUser(a[2]))
        throw UsageError(a[2] + " is the module's own role, not a user to make or change with this command");

    std::optional<PgConnection> pg;
    sqlite3* db = nullptr;
    if (postgres)
        pg.emplace(target);
    else
        db = openRaw(target);
    try {
        // Asked before any password is read: a typo in the name must not cost the person the
        // password they typed, nor silently make a second user.
        const bool exists = postgres ? server::pg::userExists(pg->conn, a[2]) : server::userExists(db, a[2]);
        if (change && !exists)
            throw server::DatabaseError("there is no user " + a[2] + " (leave out --change to create it)");
        if (!change && exists)
            throw server::DatabaseError("the user " + a[2] + " already exists (change it with --change)");
        if (change) {
            server::UserChange c;
            c.name = a[2];
            c.noInsert = noInsert;
            c.noUpdate = noUpdate;
            c.noDelete = noDelete;
            c.addCompanies = companies;
            c.removeCompanies = removed;
            if (noPassword) c.passwordChange = server::UserChange::Password::Remove;
            if (askPassword) {
                const auto password = readPassword(in, err, "New password: ");
                if (!password) throw UsageError("--password needs a password on standard input");
                c.passwordChange = server::UserChange::Password::Set;
                c.password = *password;
            }
            if (postgres)
                server::pg::changeUser(pg->conn, c);
            else
                server::changeUser(db, c);
        } else {
            server::UserSpec user;
            user.name = a[2];
            user.noInsert = noInsert.value_or(false);
            user.noUpdate = noUpdate.value_or(false);
            user.noDelete = noDelete.value_or(false);
            user.companies = companies;
            if (!noPassword) {
                user.password = readPassword(in, err, "Password: ");
                // A user without a password logs in with any password on the embedded engine: made
                // only when asked for by name.
                if (!user.password)
                    throw UsageError(
                        "no password on standard input (--no-password makes a user without one)");
            }
            if (postgres)
                server::pg::createUser(pg->conn, user);
            else
                server::createUser(db, user);
        }
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    out << "user " << a[2] << (change ? " changed" : " created") << "\n";
    return 0;
}

int cmdSql(const std::vector<std::string>& a, std::istream& in, std::ostream& out) {
    if (a.size() < 2) throw UsageError("sql needs FILE");
    server::SessionOptions options;
    std::optional<std::int64_t> company;
    server::Binds binds;
    std::optional<std::string> statement;
    for (std::size_t i = 2; i < a.size(); ++i) {
        const std::string& opt = a[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= a.size()) throw UsageError(opt + " needs a value");
            return a[++i];
        };
        if (opt == "--user")
            options.user = value();
        else if (opt == "--company")
            company = parseInteger(value(), opt);
        else if (opt == "--bind") {
            auto [name, v] = parseBind(value());
            binds.set(name, v);
        } else if (opt.rfind("--", 0) == 0)
            throw UsageError("unknown option " + opt);
        else if (statement)
            throw UsageError("only one STATEMENT may be given; use standard input for more");
        else
            statement = opt;
    }
    if (const char* password = std::getenv("SOLICITACAO_DB_PASSWORD"))
        options.password = std::string(password);
    auto session = server::Session::open(a[1], options);
    if (company) {
        if (session->isPostgres()) {
            // The server keeps the session's company itself.
            server::Binds empresa;
            empresa.set("empresa", Value::integer(*company));
            session->execute("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;", empresa);
        } else {
            session->state().company = *company;
        }
    }
    // Statements go through the module's own road: a query on the shared connection, which has
    // adopted this session as a host's session is adopted.
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.adoptHandle(session->handle());
    const std::vector<std::string> statements =
        statement ? std::vector<std::string>{*statement} : readScript(in);
    for (const auto& text : statements) {
        db::Query query(connection.alias());
        query.setSql(statementLines(text));
        for (int i = 0; i < query.params().count(); ++i) {
            db::Param& param = query.params()[i];
            if (const Value* v = binds.find(param.name().toStdString())) param.setValue(datasetValue(*v));
        }
        if (session->translations().get(text, session->dialect())->kind == server::Translation::Kind::Query) {
            query.open();
            printQuery(query, out);
        } else {
            query.execSql();
            out << query.rowsAffected() << " row(s)\n";
        }
        out.flush();
    }
    return 0;
}

// The tables of the module's schemas on a PostgreSQL server and their row counts, as
// SCHEMA.TABLE,ROWS lines.
void summarizePostgresTables(server::Session& session, std::ostream& out) {
    PGconn* conn = session.postgres()->raw();
    PGresult* list = PQexec(conn,
                            "SELECT table_schema, table_name FROM information_schema.tables "
                            "WHERE table_schema LIKE 'dudev%' AND table_type = 'BASE TABLE' ORDER BY 1, 2");
    if (PQresultStatus(list) != PGRES_TUPLES_OK) server::pg::throwResultError(list, conn);
    for (int row = 0; row < PQntuples(list); ++row) {
        const std::string schema = PQgetvalue(list, row, 0);
        const std::string table = PQgetvalue(list, row, 1);
        // Names from the server's own catalogue, quoted as identifiers all the same.
        char* s = PQescapeIdentifier(conn, schema.c_str(), schema.size());
        char* t = PQescapeIdentifier(conn, table.c_str(), table.size());
        const std::string sql = std::string("SELECT count(*) FROM ") + s + "." + t;
        PQfreemem(s);
        PQfreemem(t);
        PGresult* count = PQexec(conn, sql.c_str());
        const std::string n = PQresultStatus(count) == PGRES_TUPLES_OK ? PQgetvalue(count, 0, 0) : "0";
        PQclear(count);
        out << QString::fromStdString(schema + "." + table).toUpper().toStdString() << "," << n << "\r\n";
    }
    PQclear(list);
}

int cmdSummary(const std::vector<std::string>& a, std::ostream& out) {
    if (a.size() < 2) throw UsageError("summary needs FILE");
    auto session = server::Session::open(a[1]);
    // Table names come from the database's own catalogue, never from the command line.
    std::vector<std::string> tables;
    if (session->isPostgres()) {
        out << "TABLE,ROWS\r\n";
        summarizePostgresTables(*session, out);
    } else {
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(session->raw(),
                           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'DUDEV%' "
                           "ORDER BY name",
                           -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
    }
    if (!session->isPostgres()) out << "TABLE,ROWS\r\n";
    for (const auto& table : tables) {
        sqlite3_stmt* count = nullptr;
        const std::string sql = "SELECT count(*) FROM \"" + table + "\"";
        sqlite3_prepare_v2(session->raw(), sql.c_str(), -1, &count, nullptr);
        std::int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
        sqlite3_finalize(count);
        const auto split = table.find("__");
        const std::string oracleName =
            split == std::string::npos ? table : table.substr(0, split) + "." + table.substr(split + 2);
        out << oracleName << "," << n << "\r\n";
    }
    out << "\r\n";
    // The first rows of the requisition list as the list window opens it: every company, every
    // situation switched on.
    db::Connection connection(QStringLiteral("Data_Base"));
    connection.adoptHandle(session->handle());
    db::Query list(connection.alias());
    list.setSql(requisitions::plainListStatement());
    list.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(0);
    for (const QString& situation : requisitions::plainListSituations())
        list.paramByName(situation).setAsString(QStringLiteral("S"));
    list.open();
    printQuery(list, out, 10);
    return 0;
}

// Copies one database file page by page inside a single read transaction of the source: the copy
// is the file as it was at one moment, while writers go on (the file is in WAL mode).
void copyDatabase(sqlite3* from, const std::string& to) {
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(to.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string msg = dest ? sqlite3_errmsg(dest) : "cannot open";
        sqlite3_close(dest);
        throw server::DatabaseError("cannot create " + to + ": " + msg);
    }
    sqlite3_backup* copy = sqlite3_backup_init(dest, "main", from, "main");
    int rc = copy ? SQLITE_OK : sqlite3_errcode(dest);
    if (copy) {
        // A writer holding the source's lock only delays the start of the copy.
        while ((rc = sqlite3_backup_step(copy, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
        sqlite3_backup_finish(copy);
    }
    const std::string msg = sqlite3_errmsg(dest);
    sqlite3_close(dest);
    if (rc != SQLITE_DONE) throw server::DatabaseError("backup to " + to + " failed: " + msg, rc);
}

// pg_dump's custom format of the whole database, one consistent snapshot while others write. The
// program runs without a shell, its arguments as a list; the password reaches it through the
// environment or the password file only.
// The session table's rows are left out: each belongs to the live server process that wrote it
// and means nothing in a restored database, and its row-level rule (which holds even for the
// table's owner) would otherwise stop every dump but a superuser's, the only road on a hosted
// server. Nobody is given a way past the rule.
int backupPostgres(const std::string& conninfo, const std::string& dest, std::ostream& out) {
    const std::string database = checkConnectionString(conninfo);
    namespace fs = std::filesystem;
    if (fs::exists(dest)) throw UsageError("backup will not overwrite " + dest);
    const std::string part = dest + ".part";
    std::error_code ignored;
    fs::remove(part, ignored);
    const char* configured = std::getenv("SOLICITACAO_PG_DUMP");
    QProcess dump;
    dump.setProgram(QString::fromLocal8Bit(configured && *configured ? configured : "pg_dump"));
    dump.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                       QStringLiteral("--exclude-table-data=dudev.dudev_session"),
                       QStringLiteral("--file=") + QString::fromStdString(part),
                       QStringLiteral("--dbname=") + QString::fromStdString(conninfo)});
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start();
    const bool started = dump.waitForStarted(-1);
    if (started) dump.waitForFinished(-1);
    if (!started || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        fs::remove(part, ignored);
        const std::string why =
            started ? QString::fromLocal8Bit(dump.readAllStandardError()).trimmed().toStdString()
                    : dump.errorString().toStdString();
        throw server::DatabaseError("backup of " + database + " failed: " + why);
    }
    fs::rename(part, dest);
    out << "backed up PostgreSQL database " << database << " to " << dest << "\n";
    return 0;
}

int cmdBackup(const std::vector<std::string>& a, std::ostream& out) {
    if (a.size() != 3) throw UsageError("backup needs FILE and DEST");
    if (isConnectionString(a[1])) return backupPostgres(a[1], a[2], out);
    const std::string& file = a[1];
    const std::string& dest = a[2];
    const std::string companion = server::SequenceStore::companionPath(file);
    const std::string destCompanion = server::SequenceStore::companionPath(dest);
    namespace fs = std::filesystem;
    if (!fs::exists(file)) throw server::DatabaseError("no database " + file);
    if (fs::exists(dest) || fs::exists(destCompanion))
        throw UsageError("backup will not overwrite " + dest + " (or its " + destCompanion + ")");
    // Written under temporary names and renamed at the end: an interrupted backup leaves no DEST.
    const std::string part = dest + ".part";
    const std::string companionPart = destCompanion + ".part";
    try {
        sqlite3* source = openRaw(file);
        try {
            copyDatabase(source, part);
        } catch (...) {
            sqlite3_close(source);
            throw;
        }
        sqlite3_close(source);
        // The counters after the rows: every number stored in the copy was drawn before it was
        // stored, so the copied counters are never behind the copied keys.
        if (fs::exists(companion)) {
            sqlite3* counters = openRaw(companion);
            try {
                copyDatabase(counters, companionPart);
            } catch (...) {
                sqlite3_close(counters);
                throw;
            }
            sqlite3_close(counters);
            fs::rename(companionPart, destCompanion);
        }
        fs::rename(part, dest);
    } catch (...) {
        std::error_code ignored;
        fs::remove(part, ignored);
        fs::remove(companionPart, ignored);
        throw;
    }
    out << "backed up " << file << " to " << dest << "\n";
    return 0;
}

// The result of PRAGMA integrity_check: empty when the file is sound.
std::vector<std::string> integrityProblems(sqlite3* db) {
    std::vector<std::string> problems;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) != SQLITE_OK) {
        problems.emplace_back(sqlite3_errmsg(db));
        return problems;
    }
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const std::string line = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        if (line != "ok") problems.push_back(line);
    }
    if (rc != SQLITE_DONE) problems.emplace_back(sqlite3_errmsg(db));
    sqlite3_finalize(q);
    return problems;
}

// The structure PostgreSQL can vouch for without extensions, and every counter above its keys.
int checkPostgres(const std::string& conninfo, std::ostream& out) {
    const std::string database = checkConnectionString(conninfo);
    PgConnection pg(conninfo);
    const auto problems = server::pg::structureProblems(pg.conn);
    out << database << ": " << (problems.empty() ? "structure ok" : "STRUCTURE FAILED") << "\n";
    for (const auto& p : problems) out << "  " << p << "\n";
    bool sound = problems.empty();
    for (const auto& s : server::pg::sequenceStatus(pg.conn)) {
        out << "sequence " << QString::fromStdString(s.name).toUpper().toStdString() << ": last "
            << (s.lastValue ? std::to_string(*s.lastValue) : std::string("none")) << ", highest key "
            << (s.highestKey ? std::to_string(*s.highestKey) : std::string("none"))
            << (s.behind() ? ": BEHIND, numbers would be handed out again" : ": ok") << "\n";
        sound = sound && !s.behind();
    }
    return sound ? 0 : 1;
}

int cmdCheck(const std::vector<std::string>& a, std::ostream& out) {
    if (a.size() != 2) throw UsageError("check needs FILE");
    if (isConnectionString(a[1])) return checkPostgres(a[1], out);
    const std::string& file = a[1];
    if (!std::filesystem::exists(file)) throw server::DatabaseError("no database " + file);
    const std::string companion = server::SequenceStore::companionPath(file);
    sqlite3* db = openRaw(file);
    sqlite3* counters = std::filesystem::exists(companion) ? openRaw(companion) : nullptr;
    bool sound = true;
    try {
        for (const auto& [name, handle] :
             {std::pair<std::string, sqlite3*>{file, db}, {companion, counters}}) {
            if (!handle) {
                out << companion << ": none (the counters start above the stored keys)\n";
                continue;
            }
            const auto problems = integrityProblems(handle);
            out << name << ": " << (problems.empty() ? "integrity ok" : "INTEGRITY FAILED") << "\n";
            for (const auto& p : problems) out << "  " << p << "\n";
            sound = sound && problems.empty();
        }
        for (const auto& s : server::SequenceStore::status(db, counters)) {
            out << "sequence " << s.name << ": last "
                << (s.lastValue ? std::to_string(*s.lastValue) : std::string("none")) << ", highest key "
                << (s.highestKey ? std::to_string(*s.highestKey) : std::string("none"))
                << (s.behind() ? ": BEHIND, numbers would be handed out again" : ": ok") << "\n";
            sound = sound && !s.behind();
        }
    } catch (...) {
        sqlite3_close(counters);
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(counters);
    sqlite3_close(db);
    return sound ? 0 : 1;
}

int cmdTranslate(const std::vector<std::string>& a, std::ostream& out) {
    std::vector<std::string> statements;
    bool postgres = false;
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--postgresql")
            postgres = true;
        else
            statements.push_back(a[i]);
    }
    if (statements.size() != 1) throw UsageError("translate needs exactly one STATEMENT");
    const server::Translation t = server::translateStatement(
        statements.front(), postgres ? server::Dialect::PostgreSql : server::Dialect::Sqlite);
    if (t.kind == server::Translation::Kind::SetRole) {
        out << "-- SET ROLE " << t.roleName << (t.roleHasPassword ? " (identified by a password)" : "")
            << "\n";
        return 0;
    }
    for (const auto& step : t.steps) out << step << ";\n";
    return 0;
}

}  // namespace

int runConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) throw UsageError("a command is needed");
        const std::string& cmd = args[0];
        if (cmd == "create") return cmdCreate(args, out, err);
        if (cmd == "user") return cmdUser(args, in, out, err);
        if (cmd == "sql") return cmdSql(args, in, out);
        if (cmd == "summary") return cmdSummary(args, out);
        if (cmd == "translate") return cmdTranslate(args, out);
        if (cmd == "backup") return cmdBackup(args, out);
        if (cmd == "check") return cmdCheck(args, out);
        if (cmd == "--help" || cmd == "help") {
            out << kUsage;
            return 0;
        }
        throw UsageError("unknown command '" + cmd + "'");
    } catch (const UsageError& e) {
        err << "solicitacao-db: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        err << e.what() << "\n";
        return 1;
    }
}
