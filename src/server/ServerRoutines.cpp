#include "server/ServerRoutines.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/Session.h"
#include "server/Value.h"

namespace server {

namespace {

// The statements the routines run. They are prepared once per session, on first use, and
// reused: the stock functions run once per row of large queries.
enum StmtId {
    kUserFlags,
    kUserCompany,
    kErrorMessage,
    kWriteInconsistency,
    kHasChildren,
    kStock,
    kIssues,
    kRequestedAnyWarehouse,
    kRequestedInWarehouse,
    kLastPurchase,
    kPendingOrders,
    kPostingAccount,
    kStmtCount
};

constexpr std::array<const char*, kStmtCount> kSql = {
    // kUserFlags
    "SELECT NO_INSERT, NO_UPDATE, NO_DELETE FROM main.DUDEV__USUARIO WHERE USUARIO = ?1",
    // kUserCompany
    "SELECT 1 FROM main.DUDEV__USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2 LIMIT 1",
    // kErrorMessage: the first pattern in the order the rows were written
    "SELECT MENSAGEM FROM main.DUDEV__MENSAGEM_ERRO WHERE ?1 LIKE PADRAO ORDER BY ROWID LIMIT 1",
    // kWriteInconsistency
    "INSERT INTO main.DUDEV_FIS__INCONSISTENCIA_CONTABILIZACAO"
    " (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
    // kHasChildren
    "SELECT 1 FROM main.DUDEV_FIS__CONTA_CONTABIL WHERE CODIGO_CONTA_CONTABIL_PAI = ?1 LIMIT 1",
    // kStock: material, warehouse, up to the moment
    "SELECT TOTAL(CASE TIPO WHEN 'E' THEN QUANTIDADE WHEN 'S' THEN -QUANTIDADE END)"
    " FROM main.DUDEV_MAT__MOVIMENTO_ESTOQUE"
    " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO = ?2 AND DATA <= ?3",
    // kIssues: material, first, last (both inclusive), company
    "SELECT TOTAL(M.QUANTIDADE) FROM main.DUDEV_MAT__MOVIMENTO_ESTOQUE M"
    " WHERE M.CODIGO_MATERIAL = ?1"
    " AND M.CODIGO_ALMOXARIFADO IN"
    " (SELECT A.CODIGO_ALMOXARIFADO FROM main.DUDEV_MAT__ALMOXARIFADO A WHERE A.CODIGO_EMPRESA = ?4)"
    " AND M.DATA >= ?2 AND M.DATA <= ?3 AND M.TIPO = 'S'",
    // kRequestedAnyWarehouse: material, company, before (exclusive), year, number
    "SELECT TOTAL(QUANTIDADE) FROM main.DUDEV_MAT__SOLICITACAO_COMPRA"
    " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_EMPRESA = ?2 AND DATA < ?3"
    " AND APROVADO IN ('S', 'P') AND ID_ITEM_COMPRA IS NULL AND DATA_BAIXA IS NULL"
    " AND NOT (ANO_SOLICITACAO IS ?4 AND NUMERO_SOLICITACAO IS ?5)",
    // kRequestedInWarehouse: the same in one warehouse (?6)
    "SELECT TOTAL(QUANTIDADE) FROM main.DUDEV_MAT__SOLICITACAO_COMPRA"
    " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_EMPRESA = ?2 AND CODIGO_ALMOXARIFADO = ?6 AND DATA < ?3"
    " AND APROVADO IN ('S', 'P') AND ID_ITEM_COMPRA IS NULL AND DATA_BAIXA IS NULL"
    " AND NOT (ANO_SOLICITACAO IS ?4 AND NUMERO_SOLICITACAO IS ?5)",
    // kLastPurchase: material, before (exclusive), company
    "SELECT I.VALOR_UNITARIO FROM main.DUDEV_MAT__ITEM_ORDEM_COMPRA I"
    " JOIN main.DUDEV_MAT__ORDEM_COMPRA O"
    " ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
    " WHERE I.CODIGO_MATERIAL = ?1 AND O.CODIGO_EMPRESA = ?3 AND O.DATA < ?2"
    " ORDER BY O.DATA DESC, O.ANO_ORDEM_COMPRA DESC, O.NUMERO_ORDEM_COMPRA DESC, I.VALOR_UNITARIO DESC"
    " LIMIT 1",
    // kPendingOrders: material, company
    "SELECT TOTAL(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0)) FROM main.DUDEV_MAT__ITEM_ORDEM_COMPRA I"
    " JOIN main.DUDEV_MAT__ORDEM_COMPRA O"
    " ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
    " WHERE I.CODIGO_MATERIAL = ?1 AND O.CODIGO_EMPRESA = ?2 AND O.SITUACAO = 'A'",
    // kPostingAccount: commitment, company (its own accounts or those of its head company)
    "SELECT 1 FROM main.DUDEV_FIS__CONTA_CONTABIL WHERE CONTA = ?1 AND (CODIGO_EMPRESA = ?2 OR "
    "CODIGO_EMPRESA IN"
    " (SELECT F.CODIGO_EMPRESA FROM main.DUDEV_FIS__FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = ?2)) LIMIT 1",
};

struct Routines {
    Session& session;
    sqlite3* db;
    std::array<sqlite3_stmt*, kStmtCount> stmts{};

    Routines(Session& s, sqlite3* d) : session(s), db(d) {}
    ~Routines() { release(); }
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    void release() {
        for (auto*& s : stmts) {
            sqlite3_finalize(s);
            s = nullptr;
        }
    }
};

sqlite3_stmt* prepare(sqlite3* db, StmtId id) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v3(db, kSql[id], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(s);
        throw DatabaseError(message, rc);
    }
    return s;
}

// One run of a kept statement; resets it afterwards whatever happens, so it never holds a read
// position or a lock between calls. Should a routine be re-entered while its statement runs, a
// fresh statement is used for the inner call.
class Run {
  public:
    Run(Routines& r, StmtId id) : db_(r.db) {
        sqlite3_stmt*& slot = r.stmts[id];
        if (!slot) slot = prepare(db_, id);
        if (sqlite3_stmt_busy(slot)) {
            stmt_ = prepare(db_, id);
            owned_ = true;
        } else {
            stmt_ = slot;
        }
        if (const StatementTrace& trace = r.session.statementTrace()) trace({sqlite3_sql(stmt_), {}, true});
    }
    ~Run() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void bind(int i, sqlite3_value* v) { sqlite3_bind_value(stmt_, i, v); }
    void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DatabaseError(sqlite3_errmsg(db_), rc);
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = false;
};

Routines& routinesOf(sqlite3_context* ctx) {
    return **static_cast<std::shared_ptr<Routines>*>(sqlite3_user_data(ctx));
}

bool isNull(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

std::string textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

// A number as a message writes it: 15, 2.5.
std::string numberText(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return formatNumber(sqlite3_value_double(v));
        case SQLITE_NULL:
            return "";
        default:
            return textOf(v);
    }
}

std::optional<double> numberOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        case SQLITE_TEXT: {
            const std::string t = textOf(v);
            char* end = nullptr;
            const double d = std::strtod(t.c_str(), &end);
            if (end == t.c_str() || *end != '\0') return std::nullopt;
            return d;
        }
        default:
            return std::nullopt;
    }
}

// A date argument in the stored form ("YYYY-MM-DD" is taken as midnight).
std::string dateArg(sqlite3_value* v, const char* routine) {
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        if (auto d = normalizeDateText(textOf(v))) return *d;
    std::string shown = sqlite3_value_type(v) == SQLITE_TEXT ? "'" + textOf(v) + "'" : numberText(v);
    throw DatabaseError(std::string(routine) + ": " + shown + " is not a date");
}

QDate dayOf(const std::string& stored) {
    return QDate::fromString(QString::fromLatin1(stored.data(), 10), u"yyyy-MM-dd");
}

std::string dayStart(const QDate& d) { return d.toString(u"yyyy-MM-dd").toStdString() + " 00:00:00"; }

// Sums of quantities: six decimals are all a quantity carries; the rest is binary drift.
void resultQuantity(sqlite3_context* ctx, double v) {
    const double rounded = std::round(v * 1e6) / 1e6;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 9.0e15) {
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(rounded));
    } else {
        sqlite3_result_double(ctx, rounded);
    }
}

double total(Run& run) {
    if (!run.step()) return 0;
    return sqlite3_column_double(run.get(), 0);
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// DUDEV: company, permissions, national settings, error messages

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t company = 0;
    if (!isNull(argv[0])) {
        const auto n = numberOf(argv[0]);
        if (!n)
            throw DatabaseError("SET_EMPRESA: the company must be a number, not '" + textOf(argv[0]) + "'");
        company = static_cast<std::int64_t>(std::trunc(*n));
    }
    routinesOf(ctx).session.state().company = company;
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, routinesOf(ctx).session.state().company);
}

template <int Column>
void userFlag(sqlite3_context* ctx, int, sqlite3_value**) {
    Routines& r = routinesOf(ctx);
    Run run(r, kUserFlags);
    run.bind(1, r.session.user());
    if (run.step()) {
        sqlite3_result_value(ctx, sqlite3_column_value(run.get(), Column));
    } else {
        sqlite3_result_null(ctx);  // a user without a row: callers read NULL as "allowed"
    }
}

void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    routinesOf(ctx).session.state().nlsParametersSet = true;
    sqlite3_result_null(ctx);
}

void permissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Routines& r = routinesOf(ctx);
    if (isNull(argv[0])) return sqlite3_result_int(ctx, 0);
    Run run(r, kUserCompany);
    run.bind(1, r.session.user());
    run.bind(2, argv[0]);
    sqlite3_result_int(ctx, run.step() ? 1 : 0);
}

void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string raw = isNull(argv[0]) ? std::string() : textOf(argv[0]);
    Run run(routinesOf(ctx), kErrorMessage);
    run.bind(1, raw);
    if (run.step() && sqlite3_column_type(run.get(), 0) != SQLITE_NULL) {
        sqlite3_result_value(ctx, sqlite3_column_value(run.get(), 0));
        return;
    }
    const std::string readable =
        raw.empty() ? "Erro no banco de dados." : "Erro no banco de dados:\r\n" + raw;
    sqlite3_result_text(ctx, readable.data(), static_cast<int>(readable.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------------------------------------
// DUDEV_FIS: accounting

void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    Routines& r = routinesOf(ctx);
    for (const Inconsistency& i : r.session.state().inconsistencies) {
        Run run(r, kWriteInconsistency);
        run.bind(1, i.company);
        run.bind(2, i.date);
        run.bind(3, i.key);
        run.bind(4, i.species);
        run.bind(5, i.document);
        run.bind(6, i.description);
        run.step();
    }
    sqlite3_result_null(ctx);
}

void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
    routinesOf(ctx).session.state().inconsistencies.clear();
    sqlite3_result_null(ctx);
}

void possuiFilhos(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_int(ctx, 0);
    Run run(routinesOf(ctx), kHasChildren);
    run.bind(1, argv[0]);
    sqlite3_result_int(ctx, run.step() ? 1 : 0);
}

// Online posting of a requisition just written (called by the session's trigger): the commitment
// must be an account of the company or of its head company. When it is not, the inconsistency is
// kept in the session (it outlives the failed statement) and the statement fails with CTB_ONLINE,
// which the module answers by writing and showing the inconsistencies.
void postRequisition(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Routines& r = routinesOf(ctx);
    sqlite3_value* company = argv[0];
    sqlite3_value* commitment = argv[1];
    const std::string key = numberText(argv[2]) + "/" + numberText(argv[3]);
    bool found = false;
    if (!isNull(commitment) && !isNull(company)) {
        Run run(r, kPostingAccount);
        run.bind(1, commitment);
        run.bind(2, company);
        found = run.step();
    }
    if (found) return sqlite3_result_null(ctx);

    Inconsistency i;
    if (const auto n = numberOf(company)) i.company = static_cast<std::int64_t>(*n);
    i.date = r.session.serverNow();
    i.key = key;
    i.species = "SOLICITACAO COMPRA";
    i.document = numberText(argv[3]);
    i.description = isNull(commitment)
                        ? "Solicitação de compra " + key + " sem empenho (conta contábil) para contabilizar."
                        : "Não existe conta contábil para o empenho " + numberText(commitment) +
                              " na empresa " + numberText(company) + " (solicitação de compra " + key + ").";
    r.session.state().inconsistencies.push_back(std::move(i));
    throw DatabaseError("ORA-20100: CTB_ONLINE: inconsistências na contabilização da solicitação " + key);
}

// ---------------------------------------------------------------------------------------------
// DUDEV_MAT: stock, consumption, requisitions and purchase orders

void estoqueAtual(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    Run run(routinesOf(ctx), kStock);
    run.bind(1, argv[0]);
    run.bind(2, argv[1]);
    run.bind(3, dateArg(argv[2], "ESTOQUE_ATUAL_ALMOXARIFADO"));
    resultQuantity(ctx, total(run));
}

double issues(Routines& r, sqlite3_value* material, const std::string& first, const std::string& last,
              sqlite3_value* company) {
    Run run(r, kIssues);
    run.bind(1, material);
    run.bind(2, first);
    run.bind(3, last);
    run.bind(4, company);
    return total(run);
}

void saidas(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string first = dateArg(argv[1], "SAIDAS");
    const std::string last = dateArg(argv[2], "SAIDAS");
    resultQuantity(ctx, issues(routinesOf(ctx), argv[0], first, last, argv[3]));
}

// The three whole months before the month of the date, averaged.
void consumoMedioTrimestre(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QDate day = dayOf(dateArg(argv[1], "CONSUMO_MEDIO_TRIMESTRE"));
    const QDate monthStart(day.year(), day.month(), 1);
    const std::string first = dayStart(monthStart.addMonths(-3));
    const std::string last = monthStart.addDays(-1).toString(u"yyyy-MM-dd").toStdString() + " 23:59:59";
    resultQuantity(ctx, issues(routinesOf(ctx), argv[0], first, last, argv[2]) / 3.0);
}

// Requisitions still waiting to be bought. The date is a day: requisitions made any time that
// day count.
void quantidadeSolicitacao(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* material = argv[0];
    sqlite3_value* warehouse = argv[1];
    sqlite3_value* company = argv[2];
    if (isNull(material) || isNull(company) || isNull(argv[3])) return sqlite3_result_null(ctx);
    const std::string before = dayStart(dayOf(dateArg(argv[3], "QUANTIDADE_SOLICITACAO")).addDays(1));
    const auto w = numberOf(warehouse);
    const bool anyWarehouse = isNull(warehouse) || (w && *w == 0);
    Run run(routinesOf(ctx), anyWarehouse ? kRequestedAnyWarehouse : kRequestedInWarehouse);
    run.bind(1, material);
    run.bind(2, company);
    run.bind(3, before);
    run.bind(4, argv[4]);
    run.bind(5, argv[5]);
    if (!anyWarehouse) run.bind(6, warehouse);
    resultQuantity(ctx, total(run));
}

void valorUltimaCompra(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const std::string before = dayStart(dayOf(dateArg(argv[1], "VALOR_ULTIMA_COMPRA")).addDays(1));
    Run run(routinesOf(ctx), kLastPurchase);
    run.bind(1, argv[0]);
    run.bind(2, before);
    run.bind(3, argv[2]);
    if (run.step()) {
        sqlite3_result_value(ctx, sqlite3_column_value(run.get(), 0));
    } else {
        sqlite3_result_null(ctx);
    }
}

void quantidadePendente(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    Run run(routinesOf(ctx), kPendingOrders);
    run.bind(1, argv[0]);
    run.bind(2, argv[1]);
    resultQuantity(ctx, total(run));
}

// ---------------------------------------------------------------------------------------------
// Registration

using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Implementation {
    std::string_view oracleName;
    Body body;
};

constexpr std::array<Implementation, 17> kImplementations = {{
    {"DUDEV.PKG_DUDEV.SET_EMPRESA", setEmpresa},
    {"DUDEV.PKG_DUDEV.GET_EMPRESA", getEmpresa},
    {"DUDEV.PKG_DUDEV.GET_NO_INSERT", userFlag<0>},
    {"DUDEV.PKG_DUDEV.GET_NO_UPDATE", userFlag<1>},
    {"DUDEV.PKG_DUDEV.GET_NO_DELETE", userFlag<2>},
    {"DUDEV.SET_NLS_PARAMETERS", setNlsParameters},
    {"DUDEV.PERMISSAO_EMPRESA", permissaoEmpresa},
    {"DUDEV.PKG_ERRO.MENSAGEM_ERRO", mensagemErro},
    {"DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", gravaInconsistencia},
    {"DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", zeraInconsistencia},
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", possuiFilhos},
    {"DUDEV_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", estoqueAtual},
    {"DUDEV_MAT.SAIDAS", saidas},
    {"DUDEV_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE", consumoMedioTrimestre},
    {"DUDEV_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO", quantidadeSolicitacao},
    {"DUDEV_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA", valorUltimaCompra},
    {"DUDEV_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE", quantidadePendente},
}};

// Engine-internal: called by the posting trigger, not part of the Oracle catalogue.
constexpr const char* kPostFunction = "ENGINE_POST_REQUISITION";

template <Body F>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        F(ctx, argc, argv);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

struct Entry {
    std::string_view oracleName;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

template <std::size_t... I>
constexpr std::array<Entry, sizeof...(I)> guardedEntries(std::index_sequence<I...>) {
    return {{{kImplementations[I].oracleName, guarded<kImplementations[I].body>}...}};
}

constexpr auto kEntries = guardedEntries(std::make_index_sequence<kImplementations.size()>());

void destroyShared(void* p) { delete static_cast<std::shared_ptr<Routines>*>(p); }

// The kept statements must be finalized before the connection can close; SQLite announces the
// close through the trace hook before it checks for open statements.
int onClose(unsigned type, void* context, void*, void*) {
    if (type == SQLITE_TRACE_CLOSE) static_cast<Routines*>(context)->release();
    return 0;
}

void createFunction(sqlite3* db, const char* name, int nArg,
                    void (*fn)(sqlite3_context*, int, sqlite3_value**),
                    const std::shared_ptr<Routines>& routines) {
    auto* data = new std::shared_ptr<Routines>(routines);
    // Not deterministic: the routines read tables and session state that change between calls.
    const int rc =
        sqlite3_create_function_v2(db, name, nArg, SQLITE_UTF8, data, fn, nullptr, nullptr, destroyShared);
    if (rc != SQLITE_OK)  // SQLite has already called destroyShared on the data
        throw DatabaseError(std::string("cannot register routine ") + name + ": " + sqlite3_errmsg(db), rc);
}

bool hasColumn(sqlite3* db, const char* table, const char* column) {
    return sqlite3_table_column_metadata(db, "main", table, column, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == SQLITE_OK;
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DatabaseError(message, rc);
    }
}

// TEMP triggers belong to this connection only: tools that open the file never run the posting.
void installPostingTriggers(sqlite3* db) {
    if (!hasColumn(db, "DUDEV_MAT__SOLICITACAO_COMPRA", "CODIGO_EMPENHO") ||
        !hasColumn(db, "DUDEV__CONFIG_DUDEV", "CONTABILIZACAO_ONLINE"))
        return;
    exec(db,
         "CREATE TEMP TRIGGER IF NOT EXISTS ENGINE_POSTING_INSERT"
         " AFTER INSERT ON main.DUDEV_MAT__SOLICITACAO_COMPRA"
         " WHEN EXISTS (SELECT 1 FROM main.DUDEV__CONFIG_DUDEV WHERE CONTABILIZACAO_ONLINE = 1)"
         " BEGIN SELECT ENGINE_POST_REQUISITION(NEW.CODIGO_EMPRESA, NEW.CODIGO_EMPENHO,"
         " NEW.ANO_SOLICITACAO, NEW.NUMERO_SOLICITACAO); END;"
         // Saving a requisition writes these columns; a write-off, which touches none of them,
         // posts nothing.
         "CREATE TEMP TRIGGER IF NOT EXISTS ENGINE_POSTING_UPDATE"
         " AFTER UPDATE OF CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_MATERIAL, QUANTIDADE"
         " ON main.DUDEV_MAT__SOLICITACAO_COMPRA"
         " WHEN EXISTS (SELECT 1 FROM main.DUDEV__CONFIG_DUDEV WHERE CONTABILIZACAO_ONLINE = 1)"
         " BEGIN SELECT ENGINE_POST_REQUISITION(NEW.CODIGO_EMPRESA, NEW.CODIGO_EMPENHO,"
         " NEW.ANO_SOLICITACAO, NEW.NUMERO_SOLICITACAO); END;");
}

}  // namespace

void registerServerRoutines(sqlite3* db, Session& session) {
    auto routines = std::make_shared<Routines>(session, db);
    for (const RoutineInfo& info : serverRoutines()) {
        const Entry* entry = nullptr;
        for (const Entry& e : kEntries)
            if (e.oracleName == info.oracleName) entry = &e;
        if (!entry)
            throw DatabaseError("no implementation for server routine " + std::string(info.oracleName));
        const std::string name = sqliteName(info.oracleName);
        for (int n = info.minArgs; n <= info.maxArgs; ++n)
            createFunction(db, name.c_str(), n, entry->fn, routines);
    }
    createFunction(db, kPostFunction, 4, guarded<postRequisition>, routines);
    sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, onClose, routines.get());
    installPostingTriggers(db);
}

}  // namespace server
