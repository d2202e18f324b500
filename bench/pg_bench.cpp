// The module's figures on PostgreSQL. Each is measured twice in the same run: through the engine
// (Oracle text, translation, server cursors, values as the datasets receive them) and through
// plain libpq running the statements the engine ran for it: the translated text, heard from the
// session once, with the same values and the same parameter types, prepared once. bench/run prints
// the ratios of the medians.
//
// Times are wall times (UseRealTime): most of a client-server statement's cost is the server's
// work and the round trips, which the CPU time of this process would not count.
//
//   SOLICITACAO_BENCH_PG          the database (made by `solicitacao-db create postgresql://…`),
//                                 named with its user (the module's owner, dudev)
//   SOLICITACAO_BENCH_PG_WRITERS  concurrent writers of the Writers figures (50)
//   SOLICITACAO_BENCH_PG_SAVES    saves each writer makes (20)
//
// Figures:
//   Lookup          a one-row lookup of the detail window (a material's application and type);
//                   the raw side runs its prepared statement once
//   ListFirst50     the list window's statement, its first 50 rows; the raw side reads them
//                   through a cursor of its own in one round trip (a plain execution would read
//                   the whole list)
//   ListAll         the same statement read to its end; the raw side reads it in one execution
//   StockPanel      the detail window's stock panel, one material after another
//   Save            a new requisition: its number drawn from the sequence and its insert, in one
//                   transaction, committed
//   Writers         the same save by many connections at once, each a session of its own (raw:
//                   a libpq connection of its own); the figure is saves per second
//
// Notes from a run on a shared, busy two-core machine (PostgreSQL 15 on the same machine, Unix
// socket, fsync on; a million requisitions and ten million movements, created in 11 min 39 s;
// medians of five, engine / raw): lookup 110 / 109 us, first 50 rows of the list 38.9 / 44.1 ms,
// the whole list 20.0 / 14.8 s, stock panel 17.7 / 22.2 ms, save 6.6 / 6.0 ms, fifty writers
// 525 / 655 saves/s. Wall times on such a machine move by tens of percent from run to run. The
// whole list is the one figure where the engine waits longer: it fetches batch after batch, each
// asked for when the one before is read, where a single execution streams.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ListStatement.h"
#include "StockPanelStatement.h"
#include "requisitions/MaterialStatements.h"
#include "requisitions/RequisitionStatements.h"
#include "server/Session.h"

namespace {

constexpr Oid kTextOid = 25, kByteaOid = 17, kTimestampOid = 1114;

const std::string& target() {
    static const std::string t = [] {
        const char* env = std::getenv("SOLICITACAO_BENCH_PG");
        if (!env || !*env)
            throw std::runtime_error(
                "SOLICITACAO_BENCH_PG must name a PostgreSQL database made by solicitacao-db create");
        return std::string(env);
    }();
    return t;
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

server::Session& engine() {
    static auto session = server::Session::open(target());
    return *session;
}

std::string oracle(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// A plain libpq connection set up as the engine sets up its own.
PGconn* rawConnect() {
    PGconn* c = PQconnectdb(target().c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    PGresult* r =
        PQexec(c, "SET datestyle = 'ISO, YMD'; SET intervalstyle = 'postgres'; SET extra_float_digits = 1");
    PQclear(r);
    return c;
}

PGconn* raw() {
    static PGconn* c = rawConnect();
    return c;
}

void check(PGresult* r, PGconn* c, const std::string& what) {
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return;
    const std::string message = what + ": " + PQerrorMessage(c);
    PQclear(r);
    throw std::runtime_error(message);
}

void exec(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    check(r, c, sql);
    PQclear(r);
}

// Every statement the engine runs for `work`, as it sent it to the server.
std::vector<server::TracedStatement> hear(server::Session& s, const std::function<void()>& work) {
    std::vector<server::TracedStatement> heard;
    s.setStatementTrace([&](const server::TracedStatement& t) {
        if (!t.nested) heard.push_back(t);
    });
    work();
    s.setStatementTrace({});
    return heard;
}

// One heard statement on a raw connection: prepared once with the parameter types the engine
// gives it (dates as timestamps, blobs as bytea, a parameter the server cannot type as text), run
// with the heard values or others in their place.
class RawStatement {
  public:
    RawStatement(PGconn* c, const server::TracedStatement& heard) : conn_(c), sql_(heard.sql) {
        static std::atomic<int> counter{0};
        name_ = "raw_" + std::to_string(++counter);
        const std::size_t n = heard.values.size();
        types_.assign(n, 0);
        texts_.resize(n);
        lengths_.assign(n, 0);
        formats_.assign(n, 0);
        null_.assign(n, false);
        for (std::size_t k = 0; k < n; ++k) {
            const server::Value& v = heard.values[k];
            switch (v.type()) {
                case server::ValueType::Null:
                    null_[k] = true;
                    break;
                case server::ValueType::Date:
                    types_[k] = kTimestampOid;
                    texts_[k] = v.asDate().text;
                    break;
                case server::ValueType::Blob:
                    types_[k] = kByteaOid;
                    texts_[k].assign(v.asBlob().begin(), v.asBlob().end());
                    lengths_[k] = static_cast<int>(texts_[k].size());
                    formats_[k] = 1;
                    break;
                default:
                    texts_[k] = v.asText();
            }
        }
        for (;;) {
            PGresult* r = PQprepare(conn_, name_.c_str(), sql_.c_str(), static_cast<int>(n), types_.data());
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const char* message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            if (state && std::strcmp(state, "42P18") == 0 && message && std::strrchr(message, '$')) {
                const int k = std::atoi(std::strrchr(message, '$') + 1) - 1;
                PQclear(r);
                if (k < 0 || static_cast<std::size_t>(k) >= n || types_[k] != 0)
                    throw std::runtime_error("cannot type a parameter of " + sql_);
                types_[k] = kTextOid;
                continue;
            }
            check(r, conn_, sql_);
            PQclear(r);
            break;
        }
    }

    const std::string& sql() const { return sql_; }
    const std::vector<Oid>& types() const { return types_; }
    void set(std::size_t k, std::string text) {
        texts_.at(k) = std::move(text);
        null_.at(k) = false;
    }
    // The values as libpq takes them (valid until the next set).
    std::vector<const char*> values() const {
        std::vector<const char*> v(texts_.size());
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = null_[k] ? nullptr : texts_[k].data();
        return v;
    }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }
    int count() const { return static_cast<int>(texts_.size()); }

    // Runs it; the caller clears the result.
    PGresult* run() const {
        const auto v = values();
        PGresult* r = PQexecPrepared(conn_, name_.c_str(), count(), v.data(), lengths(), formats(), 0);
        check(r, conn_, sql_);
        return r;
    }

  private:
    PGconn* conn_;
    std::string sql_;
    std::string name_;
    std::vector<Oid> types_;
    std::vector<std::string> texts_;
    std::vector<int> lengths_, formats_;
    std::vector<bool> null_;
};

// The engine's query heard: the one statement it sent.
server::TracedStatement heardQuery(const std::function<void()>& work) {
    for (const auto& t : hear(engine(), work))
        if (t.sql.rfind("BEGIN", 0) != 0 && t.sql.rfind("COMMIT", 0) != 0) return t;
    throw std::runtime_error("the engine sent no statement");
}

// The numbered parameter ($1 is 0) that carries a bind of an engine statement.
std::size_t parameterOf(const server::Statement& stmt, const std::string& bind) {
    const auto& names = stmt.translation().stepBinds.front();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == bind) return k;
    throw std::runtime_error("no parameter " + bind);
}

void readAll(PGresult* r) {
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < cols; ++c) benchmark::DoNotOptimize(PQgetvalue(r, i, c));
}

std::int64_t materialCount() {
    static const std::int64_t n = [] {
        auto s = engine().prepare("SELECT MAX(CODIGO_MATERIAL) FROM DUDEV_MAT.MATERIAL");
        s->execute();
        s->next();
        return s->column(0).asInteger();
    }();
    return n;
}

// ----------------------------------------------------------------------------------------------
// A one-row lookup.

void runLookup(server::Statement& stmt, std::int64_t material) {
    stmt.bind("cod_material", server::Value::integer(material));
    stmt.execute();
    while (stmt.next())
        for (int i = 0; i < stmt.columnCount(); ++i) benchmark::DoNotOptimize(stmt.column(i));
}

void PgEngine_Lookup(benchmark::State& state) {
    auto stmt = engine().prepare(oracle(requisitions::applicationTypeStatement()));
    std::int64_t material = 0;
    for (auto _ : state) runLookup(*stmt, material = material % materialCount() + 1);
}

void PgRaw_Lookup(benchmark::State& state) {
    auto stmt = engine().prepare(oracle(requisitions::applicationTypeStatement()));
    RawStatement r(raw(), heardQuery([&] { runLookup(*stmt, 1); }));
    const std::size_t at = parameterOf(*stmt, "COD_MATERIAL");
    std::int64_t material = 0;
    for (auto _ : state) {
        material = material % materialCount() + 1;
        r.set(at, std::to_string(material));
        PGresult* result = r.run();
        readAll(result);
        PQclear(result);
    }
}

// ----------------------------------------------------------------------------------------------
// The requisition list: first rows and all rows.

const std::string& oracleList() {
    static const std::string sql = oracle(requisitions::plainListStatement());
    return sql;
}

std::int64_t engineList(server::Statement& stmt, std::int64_t limit) {
    stmt.bind("CODIGO_EMPRESA", server::Value::real(0));
    for (const char* s : {"AGUARDANDO", "APROVADA", "NAO_APROVADA", "EM_COMPRA", "COMPRADA"})
        stmt.bind(s, server::Value::text("S"));
    stmt.execute();
    std::int64_t rows = 0;
    const int n = stmt.columnCount();
    while ((limit < 0 || rows < limit) && stmt.next()) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(stmt.column(i));
        ++rows;
    }
    stmt.close();
    return rows;
}

const RawStatement& rawList() {
    static const RawStatement r = [] {
        auto stmt = engine().prepare(oracleList());
        return RawStatement(raw(), heardQuery([&] { engineList(*stmt, 1); }));
    }();
    return r;
}

void PgEngine_ListFirst50(benchmark::State& state) {
    for (auto _ : state) {
        auto stmt = engine().prepare(oracleList());
        benchmark::DoNotOptimize(engineList(*stmt, 50));
    }
}

// The least libpq takes for a first page: a cursor of its own declared, fetched and closed in one
// round trip.
void PgRaw_ListFirst50(benchmark::State& state) {
    const RawStatement& list = rawList();
    const std::string declare = "DECLARE raw_list NO SCROLL CURSOR FOR " + list.sql();
    const auto values = list.values();
    for (auto _ : state) {
        PGconn* c = raw();
        PQenterPipelineMode(c);
        PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsendQueryParams(c, declare.c_str(), list.count(), list.types().data(), values.data(),
                          list.lengths(), list.formats(), 0);
        PQsendQueryParams(c, "FETCH 50 FROM raw_list", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsendQueryParams(c, "CLOSE raw_list", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQpipelineSync(c);
        std::int64_t rows = 0;
        for (int k = 0; k < 5; ++k) {
            PGresult* r = PQgetResult(c);
            if (k == 2) {
                check(r, c, "FETCH");
                readAll(r);
                rows = PQntuples(r);
            }
            PQclear(r);
            while (PGresult* extra = PQgetResult(c)) PQclear(extra);
        }
        PQclear(PQgetResult(c));  // the sync
        PQexitPipelineMode(c);
        if (rows != 50) state.SkipWithError("the list has fewer than 50 rows");
    }
}

void PgEngine_ListAll(benchmark::State& state) {
    std::int64_t rows = 0;
    for (auto _ : state) {
        auto stmt = engine().prepare(oracleList());
        rows = engineList(*stmt, -1);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void PgRaw_ListAll(benchmark::State& state) {
    const RawStatement& list = rawList();
    std::int64_t rows = 0;
    for (auto _ : state) {
        PGresult* r = list.run();
        readAll(r);
        rows = PQntuples(r);
        PQclear(r);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// ----------------------------------------------------------------------------------------------
// The stock panel of the detail window, once per material of a fixed cycle.

void runPanel(server::Statement& stmt, std::int64_t material) {
    stmt.bind("codigo_almoxarifado", server::Value::real(0));
    stmt.bind("codigo_material", server::Value::real(static_cast<double>(material)));
    stmt.bind("data_solicitacao", server::Value::date(kStockPanelDate));
    stmt.bind("codigo_empresa", server::Value::real(1));
    stmt.bind("ano_solicitacao", server::Value::real(2026));
    stmt.bind("numero_solicitacao", server::Value::real(0));
    stmt.execute();
    while (stmt.next())
        for (int i = 0; i < stmt.columnCount(); ++i) benchmark::DoNotOptimize(stmt.column(i));
}

void PgEngine_StockPanel(benchmark::State& state) {
    auto stmt = engine().prepare(oracle(requisitions::stockPanelStatement()));
    std::int64_t material = 0;
    for (auto _ : state) runPanel(*stmt, material = material % materialCount() + 1);
}

void PgRaw_StockPanel(benchmark::State& state) {
    auto stmt = engine().prepare(oracle(requisitions::stockPanelStatement()));
    RawStatement r(raw(), heardQuery([&] { runPanel(*stmt, 1); }));
    const std::size_t at = parameterOf(*stmt, "CODIGO_MATERIAL");
    std::int64_t material = 0;
    for (auto _ : state) {
        material = material % materialCount() + 1;
        r.set(at, std::to_string(material));
        PGresult* result = r.run();
        readAll(result);
        PQclear(result);
    }
}

// ----------------------------------------------------------------------------------------------
// The save of a new requisition: the number drawn as the detail window draws it, the list's
// insert with the values of a requisition the database holds, committed.

const char* const kNumberDraw =
    "SELECT /*PRG #1597*/ DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL NUMERO FROM DUAL";

// The insert's values: those of an awaiting requisition of the database.
const server::Binds& saveValues() {
    static const server::Binds binds = [] {
        auto insert = engine().prepare(oracle(requisitions::insertRequisitionStatement()));
        std::string columns;
        for (const auto& name : insert->bindNames()) columns += (columns.empty() ? "" : ", ") + name;
        auto row = engine().prepare("SELECT " + columns +
                                    " FROM DUDEV_MAT.SOLICITACAO_COMPRA"
                                    " WHERE APROVADO = 'P' AND DATA_APROVACAO IS NULL");
        row->execute();
        if (!row->next()) throw std::runtime_error("the database has no awaiting requisition");
        server::Binds b;
        for (int i = 0; i < row->columnCount(); ++i) b.set(row->columnName(i), row->column(i));
        b.set("OBSERVACAO", server::Value::text("benchmark"));
        return b;
    }();
    return binds;
}

// One save through a session.
class EngineSave {
  public:
    explicit EngineSave(server::Session& s)
        : session_(s),
          draw_(s.prepare(kNumberDraw)),
          insert_(s.prepare(oracle(requisitions::insertRequisitionStatement()))) {
        insert_->bindAll(saveValues());
    }
    void run() {
        session_.begin();
        try {
            draw_->execute();
            draw_->next();
            insert_->bind("NUMERO_SOLICITACAO", draw_->column(0));
            draw_->close();
            insert_->execute();
            session_.commit();
        } catch (...) {
            session_.rollback();
            throw;
        }
    }

  private:
    server::Session& session_;
    std::unique_ptr<server::Statement> draw_, insert_;
};

// The same statements heard from the engine, on a raw connection.
struct Heard {
    server::TracedStatement draw, insert;
    std::size_t number = 0;  // the insert's parameter of the number
};

const Heard& heardSave() {
    static const Heard h = [] {
        EngineSave save(engine());
        Heard out;
        for (const auto& t : hear(engine(), [&] { save.run(); })) {
            if (t.sql.find("sq_solicitacao_compra") != std::string::npos ||
                t.sql.find("SQ_SOLICITACAO_COMPRA") != std::string::npos)
                out.draw = t;
            else if (t.sql.rfind("INSERT", 0) == 0)
                out.insert = t;
        }
        if (out.draw.sql.empty() || out.insert.sql.empty())
            throw std::runtime_error("the save's statements were not heard");
        auto insert = engine().prepare(oracle(requisitions::insertRequisitionStatement()));
        out.number = parameterOf(*insert, "NUMERO_SOLICITACAO");
        return out;
    }();
    return h;
}

class RawSave {
  public:
    explicit RawSave(PGconn* c) : conn_(c), draw_(c, heardSave().draw), insert_(c, heardSave().insert) {}
    void run() {
        exec(conn_, "BEGIN");
        PGresult* n = draw_.run();
        insert_.set(heardSave().number, PQgetvalue(n, 0, 0));
        PQclear(n);
        PQclear(insert_.run());
        exec(conn_, "COMMIT");
    }

  private:
    PGconn* conn_;
    RawStatement draw_, insert_;
};

void PgEngine_Save(benchmark::State& state) {
    EngineSave save(engine());
    for (auto _ : state) save.run();
}

void PgRaw_Save(benchmark::State& state) {
    RawSave save(raw());
    for (auto _ : state) save.run();
}

// Many writers at once, each with a connection of its own, started together; the figure is the
// saves of all of them per second of the whole.
template <typename Writer>
void writers(benchmark::State& state, const std::function<std::unique_ptr<Writer>()>& make) {
    const int count = envInt("SOLICITACAO_BENCH_PG_WRITERS", 50);
    const int saves = envInt("SOLICITACAO_BENCH_PG_SAVES", 20);
    heardSave();
    saveValues();
    double perSecond = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Writer>> each;
        for (int i = 0; i < count; ++i) each.push_back(make());
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::mutex failureMutex;
        std::string failure;
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (!go) std::this_thread::yield();
                try {
                    for (int k = 0; k < saves; ++k) each[static_cast<std::size_t>(i)]->run();
                } catch (const std::exception& e) {
                    const std::lock_guard<std::mutex> lock(failureMutex);
                    failure = e.what();
                }
            });
        while (ready < count) std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        go = true;
        for (auto& t : threads) t.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        perSecond = count * saves / seconds;
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
    state.counters["saves_per_second"] = perSecond;
    state.counters["writers"] = count;
}

struct EngineWriter {
    std::unique_ptr<server::Session> session = server::Session::open(target());
    EngineSave save{*session};
    void run() { save.run(); }
};

struct RawWriter {
    PGconn* conn = rawConnect();
    RawSave save{conn};
    ~RawWriter() { PQfinish(conn); }
    void run() { save.run(); }
};

void PgEngine_Writers(benchmark::State& state) {
    writers<EngineWriter>(state, [] { return std::make_unique<EngineWriter>(); });
}

void PgRaw_Writers(benchmark::State& state) {
    writers<RawWriter>(state, [] { return std::make_unique<RawWriter>(); });
}

}  // namespace

BENCHMARK(PgEngine_Lookup)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgRaw_Lookup)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgEngine_ListFirst50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgRaw_ListFirst50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgEngine_ListAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PgRaw_ListAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PgEngine_StockPanel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgRaw_StockPanel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgEngine_Save)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgRaw_Save)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PgEngine_Writers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(PgRaw_Writers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
