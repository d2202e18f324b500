// The requisition's rules as users meet them, in the real windows offscreen on the benchmark
// database: the save of a new requisition from the detail window's save button until it is
// committed (its own checks, the save rules, the insert, the commit), and the material check with
// its stock panel (leaving the material edit). Each is measured against the raw SQLite C API
// running the very statements the engine ran for it (heard from the session once, as SQLite ran
// them), in the same order with the same values, prepared once. bench/run prints the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDateTime>
#include <QToolButton>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "module/EntryPoints.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/ScriptedInteraction.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/OracleFunctions.h"
#include "server/ServerRoutines.h"
#include "server/Session.h"

namespace {

using bench::engine;

// Every modal window runs its scripted action; every question is answered Yes (the save asks
// about pending purchases when the material has some), every message is recorded.
class Respostas : public ui::ScriptedInteraction {
  public:
    ui::Answer message(QWidget* parent, ui::MessageIcon icon, const QString& text,
                       ui::Buttons buttons) override {
        if (buttons == ui::Buttons::Ok) return ScriptedInteraction::message(parent, icon, text, buttons);
        ++perguntas;
        return ui::Answer::Yes;
    }
    int perguntas = 0;
};

Respostas& script() {
    static Respostas instance;
    return instance;
}

// A requisition the rules accept for the benchmark's user: a released material of an active
// group he may request, stocked and active in a warehouse, with its group's commitment.
struct Requisicao {
    std::int64_t material = 0, almoxarifado = 0, empresa = 0, empenho = 0;
};

std::vector<Requisicao> candidatas() {
    auto stmt = engine().prepare(
        "SELECT M.CODIGO_MATERIAL, E.CODIGO_ALMOXARIFADO, A.CODIGO_EMPRESA, G.CODIGO_EMPENHO"
        "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.ESTOQUE E, DUDEV_MAT.V_ALMOXARIFADO A, DUDEV_MAT.GRUPO G,"
        "       DUDEV_MAT.GRUPO_USUARIO U, DUDEV_MAT.IDENTIFICACAO I"
        " WHERE E.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND E.ATIVO = 1"
        "   AND A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO"
        "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO AND G.ATIVO = 1"
        "   AND G.CODIGO_EMPENHO IS NOT NULL"
        "   AND U.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND U.CODIGO_GRUPO = M.CODIGO_GRUPO"
        "   AND U.USUARIO = USER AND U.SOLICITA_COMPRA = 1"
        "   AND I.CODIGO_IDENTIFICACAO = M.CODIGO_IDENTIFICACAO AND I.COMPRA = 1"
        "   AND M.DATA_VISTO IS NOT NULL AND NVL(M.APLICACAO_DIRETA, 0) = 0"
        " ORDER BY M.CODIGO_MATERIAL, E.CODIGO_ALMOXARIFADO");
    stmt->execute();
    std::vector<Requisicao> out;
    while (stmt->next())
        out.push_back({stmt->column(0).asInteger(), stmt->column(1).asInteger(), stmt->column(2).asInteger(),
                       stmt->column(3).asInteger()});
    return out;
}

TF_Solicitacao_Compra2_Novo& lista() {
    static TF_Solicitacao_Compra2_Novo* window = [] {
        ui::setInteraction(&script());
        module::startUp();
        module::DBSync(engine().handle());
        module::executa_solicitacao2(false);
        if (!F_Solicitacao_Compra2_Novo)
            throw std::runtime_error("executa_solicitacao2 opened no list window");
        QCoreApplication::processEvents();
        return F_Solicitacao_Compra2_Novo;
    }();
    return *window;
}

// A new requisition in the detail window, filled as a person would leave it before the material
// check: `medido` runs on the shown window.
void novaRequisicao(const Requisicao& r,
                    const std::function<void(TF_Detalhe_Solicitacao_Compra2_Novo&)>& medido) {
    engine().state().company = r.empresa;
    TF_Solicitacao_Compra2_Novo& l = lista();
    script().modal([&](QWidget&) {
        TF_Detalhe_Solicitacao_Compra2_Novo& d = *l.Detalhe;
        db::Query& q = l.Q_Solicitacao_Compra;
        q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(r.empresa);
        q.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsInteger(r.almoxarifado);
        q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).setAsInteger(r.material);
        q.fieldByName(QStringLiteral("QUANTIDADE")).setAsInteger(1);
        q.fieldByName(QStringLiteral("CODIGO_EMPENHO")).setAsInteger(r.empenho);
        d.DBEdit5->setFocus();
        medido(d);
        if (q.state() == db::DataSetState::Insert) q.cancel();
        return 0;
    });
    l.B_Novo->click();
}

// What the engine ran, heard once: for the material check and for the save.
struct Ouvido {
    std::vector<server::TracedStatement> verificacao, gravacao;
    Requisicao requisicao;
};

void completaParaGravar(TF_Solicitacao_Compra2_Novo& l) {
    db::Field& previsao = l.Q_Solicitacao_Compra.fieldByName(QStringLiteral("PREVISAO_ENTREGA"));
    if (previsao.isNull()) previsao.setAsDateTime(QDateTime::currentDateTime().addDays(30));
}

const Ouvido& ouvido() {
    static const Ouvido o = [] {
        for (const Requisicao& r : candidatas()) {
            Ouvido tentativa;
            tentativa.requisicao = r;
            std::vector<server::TracedStatement>* destino = nullptr;
            engine().setStatementTrace([&](const server::TracedStatement& t) {
                if (destino && !t.nested) destino->push_back(t);
            });
            script().clearRecords();
            bool gravada = false;
            novaRequisicao(r, [&](TF_Detalhe_Solicitacao_Compra2_Novo& d) {
                destino = &tentativa.verificacao;
                d.DBEdit2Exit(d.DBEdit2);
                destino = nullptr;
                completaParaGravar(*d.Lista);
                destino = &tentativa.gravacao;
                d.B_Grava->click();
                destino = nullptr;
                gravada = d.Lista->Q_Solicitacao_Compra.state() == db::DataSetState::Browse;
            });
            engine().setStatementTrace({});
            if (gravada && script().messages().empty() && !tentativa.gravacao.empty()) return tentativa;
        }
        throw std::runtime_error("no requisition of the benchmark database passes the save rules");
    }();
    return o;
}

// The raw connection of the replays: the engine's functions and routines on one plain SQLite
// connection that may write, set up as the engine sets up its own.
sqlite3* rawWriter() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open_v2(bench::benchDatabase().c_str(), &d, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the benchmark database");
        sqlite3_busy_timeout(d, 10000);
        sqlite3_exec(d, "PRAGMA foreign_keys = ON; PRAGMA case_sensitive_like = ON;", nullptr, nullptr,
                     nullptr);
        server::registerOracleFunctions(d, engine());
        server::registerServerRoutines(d, engine());
        return d;
    }();
    return db;
}

// The statements heard, prepared once on the raw connection.
class Replay {
  public:
    explicit Replay(const std::vector<server::TracedStatement>& heard) : heard_(heard) {
        for (const auto& t : heard_) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(rawWriter(), t.sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string(sqlite3_errmsg(rawWriter())) + ": " + t.sql);
            stmts_.push_back(s);
            insere_.push_back(t.sql.rfind("INSERT", 0) == 0);
        }
    }
    ~Replay() {
        for (auto* s : stmts_) sqlite3_finalize(s);
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Runs every statement to its end, reading every value. A new requisition takes `numero`.
    // `preparaCada`: each statement prepared anew and released, as a program that keeps none does.
    void run(std::int64_t numero, bool preparaCada = false) {
        for (std::size_t i = 0; i < stmts_.size(); ++i) {
            sqlite3_stmt* s = stmts_[i];
            if (preparaCada &&
                sqlite3_prepare_v2(rawWriter(), heard_[i].sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(rawWriter()));
            const auto& values = heard_[i].values;
            for (int p = 1; p <= static_cast<int>(values.size()); ++p) {
                const server::Value& v = values[static_cast<std::size_t>(p - 1)];
                const char* name = sqlite3_bind_parameter_name(s, p);
                if (insere_[i] && name && std::string(name) == ":NUMERO_SOLICITACAO") {
                    sqlite3_bind_int64(s, p, numero);
                    continue;
                }
                switch (v.type()) {
                    case server::ValueType::Null:
                        sqlite3_bind_null(s, p);
                        break;
                    case server::ValueType::Integer:
                        sqlite3_bind_int64(s, p, v.asInteger());
                        break;
                    case server::ValueType::Real:
                        sqlite3_bind_double(s, p, v.asReal());
                        break;
                    case server::ValueType::Blob:
                        sqlite3_bind_blob64(s, p, v.asBlob().data(), v.asBlob().size(), SQLITE_TRANSIENT);
                        break;
                    default: {
                        const std::string t =
                            v.type() == server::ValueType::Date ? v.asDate().text : v.asText();
                        sqlite3_bind_text(s, p, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                    }
                }
            }
            int rc;
            const int n = sqlite3_column_count(s);
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(rawWriter())));
            if (preparaCada)
                sqlite3_finalize(s);
            else
                sqlite3_reset(s);
        }
    }

  private:
    const std::vector<server::TracedStatement>& heard_;
    std::vector<sqlite3_stmt*> stmts_;
    std::vector<bool> insere_;  // a new requisition's insert, which takes a number of its own
};

void MaterialCheck_Window(benchmark::State& state) {
    const Ouvido& o = ouvido();
    for (auto _ : state) {
        state.PauseTiming();
        novaRequisicao(o.requisicao, [&](TF_Detalhe_Solicitacao_Compra2_Novo& d) {
            state.ResumeTiming();
            d.DBEdit2Exit(d.DBEdit2);
            state.PauseTiming();
        });
        state.ResumeTiming();
    }
    state.counters["statements"] = static_cast<double>(o.verificacao.size());
}

void MaterialCheck_Raw(benchmark::State& state) {
    Replay replay(ouvido().verificacao);
    for (auto _ : state) replay.run(0);
}

void SaveRequisition_Window(benchmark::State& state) {
    const Ouvido& o = ouvido();
    for (auto _ : state) {
        state.PauseTiming();
        novaRequisicao(o.requisicao, [&](TF_Detalhe_Solicitacao_Compra2_Novo& d) {
            d.DBEdit2Exit(d.DBEdit2);
            completaParaGravar(*d.Lista);
            state.ResumeTiming();
            d.B_Grava->click();
            state.PauseTiming();
            if (d.Lista->Q_Solicitacao_Compra.state() != db::DataSetState::Browse)
                state.SkipWithError("the save was refused");
        });
        state.ResumeTiming();
    }
    if (!script().unexpected().isEmpty())
        state.SkipWithError(script().unexpected().join(QLatin1Char('\n')).toStdString().c_str());
    state.counters["statements"] = static_cast<double>(o.gravacao.size());
}

// Numbers no requisition of the database has.
std::int64_t numeroLivre() {
    auto max = engine().prepare(
        "SELECT NVL(MAX(NUMERO_SOLICITACAO), 0) + 1000000 FROM DUDEV_MAT.SOLICITACAO_COMPRA");
    max->execute();
    max->next();
    return max->column(0).asInteger();
}

// The same statements prepared anew each time: what of the ratio is the engine's preparing.
void SaveRequisition_RawPrepareEach(benchmark::State& state) {
    Replay replay(ouvido().gravacao);
    std::int64_t numero = numeroLivre() + 500000;
    for (auto _ : state) replay.run(++numero, true);
}

void SaveRequisition_Raw(benchmark::State& state) {
    Replay replay(ouvido().gravacao);
    // Numbers no requisition of the database has, a new one for each insert.
    std::int64_t numero = numeroLivre();
    for (auto _ : state) replay.run(++numero);
}

}  // namespace

BENCHMARK(MaterialCheck_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(MaterialCheck_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveRequisition_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveRequisition_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveRequisition_RawPrepareEach)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::setInteraction(nullptr);
    return 0;
}
