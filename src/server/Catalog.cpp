/*
 * Holds the fixed lists of names the SQL engine recognises and answers lookups in them. The
 * lookups scan their list and compare exactly, so callers pass names already in upper case, dotted
 * where the list is; sqliteName is the one function that changes case. The spans and the
 * RoutineInfo pointer handed out refer to constexpr arrays and stay valid for the whole run.
 */
#include "server/Catalog.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace server {

namespace {
constexpr std::array<std::string_view, 6> kSchemas = {"DUDEV",     "DUDEV_MAT", "DUDEV_FIS",
                                                      "DUDEV_GER", "DUDEV_RH",  "DUDEV_MAN"};

// Each row gives the name, the least and most arguments, whether it is a procedure and, where
// present, whether it writes tables; the rows without a fifth value take the default false. The
// array size is written out and has to grow with the list.
constexpr std::array<RoutineInfo, 17> kRoutines = {{
    {"DUDEV.PKG_DUDEV.SET_EMPRESA", 1, 1, true},
    {"DUDEV.PKG_DUDEV.GET_EMPRESA", 0, 0, false},
    {"DUDEV.PKG_DUDEV.GET_NO_INSERT", 0, 0, false},
    {"DUDEV.PKG_DUDEV.GET_NO_UPDATE", 0, 0, false},
    {"DUDEV.PKG_DUDEV.GET_NO_DELETE", 0, 0, false},
    {"DUDEV.SET_NLS_PARAMETERS", 0, 0, true},
    {"DUDEV.PERMISSAO_EMPRESA", 1, 1, false},
    {"DUDEV.PKG_ERRO.MENSAGEM_ERRO", 1, 1, false},
    {"DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0, 0, true, true},
    {"DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, 0, true},
    {"DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", 1, 1, false},
    {"DUDEV_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", 3, 3, false},
    {"DUDEV_MAT.SAIDAS", 4, 4, false},
    {"DUDEV_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE", 3, 3, false},
    {"DUDEV_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO", 6, 6, false},
    {"DUDEV_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA", 3, 3, false},
    {"DUDEV_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE", 2, 2, false},
}};

// Those the engine registers with Oracle's semantics (OracleFunctions) and SQLite's own built-ins
// whose meaning is Oracle's.
// (CAST is not among them: SQLite's CAST to NUMBER or DATE turns any text into a number.)
constexpr std::array<std::string_view, 39> kFunctions = {
    "NVL",   "DECODE",     "TRUNC", "ADD_MONTHS", "LAST_DAY", "TO_CHAR",   "UPPER",         "LOWER",
    "TRIM",  "LTRIM",      "RTRIM", "SUBSTR",     "LENGTH",   "COUNT",     "SUM",           "AVG",
    "MIN",   "MAX",        "ABS",   "SIGN",       "ROUND",    "COALESCE",  "NULLIF",        "REPLACE",
    "INSTR", "ROW_NUMBER", "RANK",  "DENSE_RANK", "TO_DATE",  "TO_NUMBER", "LPAD",          "RPAD",
    "NVL2",  "GREATEST",   "LEAST", "NEXT_DAY",   "CONCAT",   "MOD",       "MONTHS_BETWEEN"};

constexpr std::array<std::string_view, 2> kSequences = {"DUDEV_MAT.SQ_SOLICITACAO_COMPRA",
                                                        "DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS"};
}  // namespace

std::span<const std::string_view> knownSchemas() { return kSchemas; }

bool isKnownSchema(std::string_view upperName) {
    return std::find(kSchemas.begin(), kSchemas.end(), upperName) != kSchemas.end();
}

std::span<const RoutineInfo> serverRoutines() { return kRoutines; }

// Gives a pointer into kRoutines, which the caller must not free, or nullptr for a name not
// listed.
const RoutineInfo* findRoutine(std::string_view upperDottedName) {
    for (const auto& r : kRoutines)
        if (r.oracleName == upperDottedName) return &r;
    return nullptr;
}

std::span<const std::string_view> knownSequences() { return kSequences; }

bool isKnownFunction(std::string_view upperName) {
    return std::find(kFunctions.begin(), kFunctions.end(), upperName) != kFunctions.end();
}

// For example, dudev.pkg_erro.mensagem_erro becomes DUDEV__PKG_ERRO__MENSAGEM_ERRO.
std::string sqliteName(std::string_view dottedName) {
    std::string out;
    // Each dot grows by one character, so four spare places cover names with up to four dots
    // without another allocation.
    out.reserve(dottedName.size() + 4);
    for (char c : dottedName) {
        if (c == '.')
            out += "__";
        else
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace server
