// Every statement the requisition module sends, run through the database console on a small
// database whose answers were worked out by hand from its rows (fixture.h lists them).
//
// Cases that change data, draw sequence numbers or switch the configuration run on a private copy
// of the database; all others share one copy and must leave it as they found it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Console.h"
#include "TempDir.h"
#include "fixture.h"
#include "requisitions/RequisitionStatements.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The table's shape

struct Case {
    // Becomes the googletest parameter name through caseName, so it has to be unique in the table
    // and made of letters, digits and underscores; googletest rejects other characters when the
    // suite is registered.
    std::string name;
    // The count picks the route in the test body: exactly one statement is appended to the
    // arguments, anything else is written to standard input. A script of one statement would
    // therefore still go by the command line.
    std::vector<std::string> statements;  // one: passed on the command line; more: a script on stdin
    // Compared byte for byte, line ends included, unless the case names columns, is unordered or
    // holds a placeholder; in those three situations it is parsed with records() and compared
    // field by field.
    std::string expected;                 // what the console prints on standard output
    std::vector<std::string> binds;       // NAME=TYPE:VALUE
    // USER inside the statements follows this name, and with it the permitted companies, material
    // rights and read-only flags. A case that says nothing runs as COMPRADOR, whose expected
    // answers cover company 1 alone.
    std::string user = "COMPRADOR";
    // Left empty, no --company argument is passed at all, which is different from passing 0.
    std::optional<int> company;
    // Empty means the run must end with code 0. Otherwise code 1 is required, this text must occur
    // somewhere in standard error, and standard output must still equal expected, so the failing
    // cases pass "" to demand that nothing was printed.
    std::string error;               // when set, the run must fail with this on standard error
    // Runs through rawExec straight on the SQLite file, so it has to use the names stored there
    // (DUDEV__CONFIG_DUDEV) and not the schema-qualified names the console accepts
    // (DUDEV.CONFIG_DUDEV). A non-empty list forces a private copy even when writes is false.
    std::vector<std::string> setup;  // raw SQLite run on the private copy before the console
    // Nothing detects a case that changes data without this flag. Its changes would stay in the
    // shared file and alter the answers of cases that run later, so set it for sequence draws and
    // for statements expected to fail as well.
    bool writes = false;
    // The header keeps its place as the first record; the sorting starts at the second one.
    bool unordered = false;            // a query without ORDER BY: rows compared as a set
    std::vector<std::string> columns;  // compare only these columns (the header is still checked whole)
    // Used together with columns: the first record printed must encode to exactly this text, so a
    // column added, dropped or moved is noticed even when its values are not compared.
    std::string header;
    // Looked for in both standard output and standard error, on successful and failing runs alike.
    std::string secret;  // must not appear in anything the console prints

    // Braced lists choose this overload, ready-made vectors the next one. Both append, so a case
    // can take situations(...) first and add its own key afterwards. The setters return a
    // reference into the temporary made by sql or script; push_back copies the case before that
    // temporary dies, so do not keep the reference beyond the statement.
    Case& with(std::initializer_list<std::string> b) {
        binds.insert(binds.end(), b);
        return *this;
    }
    Case& with(const std::vector<std::string>& b) {
        binds.insert(binds.end(), b.begin(), b.end());
        return *this;
    }
    Case& as(std::string u) {
        user = std::move(u);
        return *this;
    }
    Case& inCompany(int c) {
        company = c;
        return *this;
    }
    // Needed for whatever leaves a trace in the file: inserts, updates, deletes and NEXTVAL.
    Case& onCopy() {
        writes = true;
        return *this;
    }
    // Adds one raw statement; several calls run in the order written, before the console opens the
    // copy. There is no need to add onCopy(), since a non-empty setup already causes the copy.
    Case& after(std::string sql) {
        setup.push_back(std::move(sql));
        return *this;
    }
    Case& anyOrder() {
        unordered = true;
        return *this;
    }
    // Sets both halves at once because the column comparison depends on them together: cols names
    // what is projected out of the answer, fullHeader is the complete header line the console must
    // still print.
    Case& only(std::vector<std::string> cols, std::string fullHeader) {
        columns = std::move(cols);
        header = std::move(fullHeader);
        return *this;
    }
    // The fragment is matched as a substring, so an error number or a few telling words are
    // enough. It must not be empty, because an empty error marks a case that has to succeed.
    Case& fails(std::string fragment) {
        error = std::move(fragment);
        return *this;
    }
    Case& hiding(std::string s) {
        secret = std::move(s);
        return *this;
    }
};

// googletest finds this by argument-dependent lookup when it prints a parameter. Without it the
// fallback is a dump of the object's bytes in the test listing and in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A case with one statement, which the test hands over as the last command-line argument.
Case sql(std::string name, std::string statement, std::string expected) {
    Case c;
    c.name = std::move(name);
    c.statements = {std::move(statement)};
    c.expected = std::move(expected);
    return c;
}

// A case with several statements run in one console session, so a later statement sees what
// earlier ones changed: an insert can be read back, a company once set stays set. The expected
// text is the outputs of the statements one after the other.
Case script(std::string name, std::vector<std::string> statements, std::string expected) {
    Case c;
    c.name = std::move(name);
    c.statements = std::move(statements);
    c.expected = std::move(expected);
    return c;
}

// Lines of a statement, joined as a query component joins its SQL lines.
std::string lines(std::initializer_list<std::string_view> parts) {
    // Puts a line feed between parts and none at the end: {"a", "b"} gives "a\nb". The test is
    // whether anything has been collected yet, so an empty first part leaves no blank line, while
    // an empty part further on does. Callers that go on composing have to add their own "\n".
    std::string s;
    for (auto p : parts) {
        if (!s.empty()) s += '\n';
        s += p;
    }
    return s;
}

// A query's output: header and rows, each ended by CRLF.
std::string csv(std::initializer_list<std::string_view> rows) {
    // Rows are taken as already encoded, so a field holding a comma must arrive in quotes. A list
    // with the header alone stands for a query that found nothing, while {"LOGOTIPO", ""} is one
    // row whose single field is empty and yields "LOGOTIPO\r\n\r\n".
    std::string s;
    for (auto r : rows) {
        s += r;
        s += "\r\n";
    }
    return s;
}
// The same format for rows put together at run time, where a braced list of literals will not do.
std::string csv(const std::string& header, const std::vector<std::string>& rows) {
    std::string s = header + "\r\n";
    for (const auto& r : rows) s += r + "\r\n";
    return s;
}

// Ends in a bare line feed, unlike the CRLF of query output. SET ROLE and PL/SQL blocks are
// expected to report 0 here, whatever they did inside.
std::string changed(int n) { return std::to_string(n) + " row(s)\n"; }

// Counts copies of the whole string, not bytes. The inconsistency case relies on that: 300 copies
// of "ç" go in and substr(..., 1, 250) must give back 250 copies, which holds only if characters
// are counted even though the letter takes more than one byte in UTF-8.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The role's password exists only in this process: generated here, given to the fixture.
const std::string& rolePassword() {
    // A function-local static is filled on first use and then kept, so the case table and the
    // fixture builder receive the same password whichever asks first.
    static const std::string password = [] {
        std::random_device rd;
        std::string p = "p";
        // Sixteen hexadecimal digits after the letter "p" make 17 characters. The leading letter
        // matters because the value stands unquoted after IDENTIFIED BY, where a word starting
        // with a digit would not read as an identifier.
        for (int i = 0; i < 16; ++i) p += "0123456789abcdef"[rd() % 16];
        return p;
    }();
    return password;
}

// ---------------------------------------------------------------------------------------------
// The statements, composed from the lines and clauses the module writes

// The module's statements as its queries send them: the lines joined by line feeds.
std::string joined(const QStringList& statementLines) { return statementLines.join(u'\n').toStdString(); }

// The requisition list, plain and with write-off in use.
const std::string kPlainList = joined(requisitions::plainListStatement()) + "\n";
// The added line feed puts the closing parenthesis of the statements that wrap the list on a line
// of its own.
const std::string kWriteOffList = joined(requisitions::writeOffListStatement()) + "\n";

// The plain and the write-off list must both print exactly this header, in this order. The case
// that checks one row in full also splits this text at its commas to get its column names, so a
// name containing a comma would break it.
const std::string kListHeader =
    "ANO_SOLICITACAO,NUMERO_SOLICITACAO,CODIGO_OBJETO_CUSTO,CODIGO_MATERIAL,ANO_PROCESSO,NUMERO_PROCESSO,"
    "DATA,QUANTIDADE,PREVISAO_ENTREGA,APROVADO,AUTORIZANTE,MARCA,CODIGO_USUARIO,TIPO,FORMA,"
    "CODIGO_OBJETO_CUSTO_ORCAMENTO,CODIGO_EMPENHO,OBSERVACAO,CODIGO_FUNCIONARIO,USO_INTERNO,"
    "CODIGO_UNIDADE_MEDIDA,CODIGO_EMPRESA,DATA_APROVACAO,PRIORIDADE,CODIGO_ALMOXARIFADO,"
    "SEQUENCIAL_ORDEM_SERVICO,DATA_BAIXA,USUARIO_BAIXA,ID_ITEM_COMPRA,ID_SOLICITACAO_COMPRA,"
    "ID_SOLICITACAO_LOTE,CODIGO_ANTIGO,BK_USUARIO,USUARIO_REDIRECIONAMENTO,DATA_REDIRECIONAMENTO,MATERIAL,"
    "CODIGO_FAMILIA,FAMILIA,CODIGO_GRUPO,GRUPO,UNIDADE_MEDIDA,ORDEM_COMPRA,DESCRICAO_ORDEM_SERVICO,"
    "UNIDADE_MEDIDA_MATERIAL,EMPENHO,CODIGO_GRUPO_EMPENHO,GRUPO_EMPENHO";

// The list's parameters: company (0 = all) and the situation switches, "S" or "N".
std::vector<std::string> situations(int company, std::string_view on, std::optional<char> baixada = {}) {
    // Bind order follows the names array: situations(1, "SNNNN") gives CODIGO_EMPRESA=float:1,
    // AGUARDANDO=text:S and "N" for the other four. The string must hold at least five characters,
    // since indexing a string_view is not checked.
    std::vector<std::string> b = {"CODIGO_EMPRESA=float:" + std::to_string(company)};
    const char* names[] = {"AGUARDANDO", "APROVADA", "NAO_APROVADA", "EM_COMPRA", "COMPRADA"};
    for (int i = 0; i < 5; ++i)
        b.push_back(std::string(names[i]) + "=text:" + on[static_cast<std::size_t>(i)]);
    // Added when a value is given, which the cases do for the write-off list; the plain list runs
    // without this bind.
    if (baixada) b.push_back(std::string("BAIXADA=text:") + *baixada);
    return b;
}

// The list columns the situation cases compare, and each requisition's values in them.
const std::vector<std::string> kListKey = {"NUMERO_SOLICITACAO", "DATA", "MATERIAL", "ORDEM_COMPRA"};
// The empty entry at index 0 makes the index equal the requisition number, so n has to lie between
// 1 and 10. The values are written as CSV: "CABO FLEXIVEL 2,5MM" carries quotes because of its
// comma, "Cabo rígido 4mm" needs none.
std::string req(int n) {
    static const char* rows[] = {
        "",
        "1,2020-03-01 00:00:00,\"CABO FLEXIVEL 2,5MM\",0",
        "2,2020-03-02 00:00:00,\"CABO FLEXIVEL 2,5MM\",0",
        "3,2020-03-03 00:00:00,Cabo rígido 4mm,0",
        "4,2020-03-04 00:00:00,\"CABO FLEXIVEL 2,5MM\",0",
        "5,2020-03-05 00:00:00,\"CABO FLEXIVEL 2,5MM\",2",
        "6,2020-03-06 00:00:00,\"CABO FLEXIVEL 2,5MM\",0",
        "7,2020-03-07 00:00:00,PAPEL A4,0",
        "8,2020-03-08 00:00:00,\"CABO FLEXIVEL 2,5MM\",0",
        "9,2020-04-11 00:00:00,\"CABO FLEXIVEL 2,5MM\",0",
        "10,2020-03-10 00:00:00,Cabo rígido 4mm,0",
    };
    return rows[n];
}
// Rows come out in the order of the numbers, which is itself the expectation unless the case adds
// anyOrder(). An empty list leaves the header, the form used for "nothing found".
std::string listed(std::initializer_list<int> numbers) {
    std::vector<std::string> rows;
    for (int n : numbers) rows.push_back(req(n));
    return csv("NUMERO_SOLICITACAO,DATA,MATERIAL,ORDEM_COMPRA", rows);
}

// The requisition's row statements.
const std::string kInsertRequisition = joined(requisitions::insertRequisitionStatement());
// This text and its neighbours come from the module's own functions, so a change in the module's
// SQL reaches these cases without being copied here.
const std::string kUpdateRequisition = joined(requisitions::updateRequisitionStatement());
const std::string kDeleteRequisition = joined(requisitions::deleteRequisitionStatement());

// A new requisition as the detail window leaves it: number 11, material 11, budget cost object 503.
std::vector<std::string> newRequisition(const std::string& commitment) {
    // No bind supplies CODIGO_OBJETO_CUSTO or the row's key. The insert case nevertheless expects
    // 503 in both cost object columns and a key present, so both are filled in on the way. The
    // commitment is the one value that varies: 3001 has an account of company 1, 3006 does not,
    // and that decides the case with online posting switched on.
    return {"ANO_SOLICITACAO=float:2020",
            "NUMERO_SOLICITACAO=float:11",
            "CODIGO_OBJETO_CUSTO_ORCAMENTO=float:503",
            "CODIGO_MATERIAL=float:11",
            "ANO_PROCESSO=null:",
            "NUMERO_PROCESSO=null:",
            "DATA=date:2020-04-15 10:20:30",
            "QUANTIDADE=float:2.5",
            "PREVISAO_ENTREGA=date:2020-04-30",
            "APROVADO=text:P",
            "AUTORIZANTE=null:",
            "MARCA=text:",
            "CODIGO_USUARIO=null:",
            "TIPO=float:1",
            "FORMA=float:1",
            "CODIGO_EMPENHO=float:" + commitment,
            "OBSERVACAO=text:Urgente, para a obra",
            "CODIGO_FUNCIONARIO=float:100",
            "USO_INTERNO=text:",
            "CODIGO_UNIDADE_MEDIDA=text:M",
            "CODIGO_EMPRESA=float:1",
            "DATA_APROVACAO=null:",
            "PRIORIDADE=float:0",
            "CODIGO_ALMOXARIFADO=float:1",
            "SEQUENCIAL_ORDEM_SERVICO=null:"};
}

// The second-generation lookup's five-line wrapper, with the search and ordering it may add.
std::string lookup2(const std::string& callerSql, const std::string& where = {},
                    const std::string& orderBy = {}) {
    // The search and the ordering work on the result of the inner query, so they can name only its
    // column titles, quoted as in "Descrição". Both arguments bring their own keyword. When they
    // are empty the two marker comments stay in the text, and the order of the inner query is what
    // the cases expect to see.
    std::string s = "SELECT * FROM (\n" + callerSql + "\n)\n/* Clausula WHERE */\n";
    if (!where.empty()) s += where + "\n";
    s += "/* Clausula ORDER BY */";
    if (!orderBy.empty()) s += "\n" + orderBy;
    return s;
}

// The materials the user may request (material check and material lookup share the joins).
const std::string kMaterialRights = lines({
    "  FROM DUDEV_MAT.ESTOQUE E, DUDEV_MAT.ALMOXARIFADO A, DUDEV_MAT.ENDERECO_ALMOXARIFADO EA,",
    "       DUDEV_MAT.GRUPO G, DUDEV_MAT.GRUPO_USUARIO U, DUDEV_MAT.MATERIAL M",
    " WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO",
    "   AND E.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO(+)",
    "   AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
    "   AND M.CODIGO_FAMILIA = G.CODIGO_FAMILIA",
    "   AND M.CODIGO_GRUPO = G.CODIGO_GRUPO",
    "   AND U.CODIGO_FAMILIA = G.CODIGO_FAMILIA",
    "   AND U.CODIGO_GRUPO = G.CODIGO_GRUPO",
    "   AND U.USUARIO = TRIM(USER)",
    "   AND G.ATIVO = 1",
    "   AND U.SOLICITA_COMPRA = 1",
});

// Material check: stock requisition ("Estoque") and warehouse typed are the two optional clauses.
std::string materialCheck(bool stock, bool warehouse) {
    // DISTINCT includes E.Ativo, so a material stocked in several warehouses gives one row per
    // differing flag: material 10 returns two rows, one with 1 and one with 0, when no warehouse
    // is named. The rights clauses read USER, so the answer depends on the user the case runs as.
    std::string s =
        lines({
            "SELECT /*PRG #1597*/ DISTINCT M.codigo_familia, M.codigo_grupo, M.codigo_material,",
            "       M.codigo_almoxarifado, nvl(M.aplicacao_direta,0)aplicacao_direta, M.tipo_material,",
            "       E.Ativo, M.NOME",
        }) +
        "\n" + kMaterialRights + "\n   AND M.CODIGO_MATERIAL = :COD_MATERIAL\n";
    // NVL makes a material without a value count as stock material; comparing an empty value with
    // 0 directly would drop it.
    if (stock) s += " AND nvl(M.APLICACAO_DIRETA,0) = 0\n";
    // Adds a second bind, so a case that passes true here must also bind COD_ALMOXARIFADO. Without
    // the clause the stock rows of all warehouses take part.
    if (warehouse) s += "   AND E.CODIGO_ALMOXARIFADO = :COD_ALMOXARIFADO\n";
    return s + " ORDER BY M.NOME ";
}
const std::string kMaterialCheckHeader =
    "CODIGO_FAMILIA,CODIGO_GRUPO,CODIGO_MATERIAL,CODIGO_ALMOXARIFADO,APLICACAO_DIRETA,TIPO_MATERIAL,"
    "ATIVO,NOME";

// Material lookup: blocked materials left out; warehouseLiteral is the quoted code or empty.
std::string materialLookup(bool stock, const std::string& warehouseLiteral) {
    // The subquery reads the kind of the latest block record of the material. Material 30, whose
    // latest kind is "B", is left out; a material without any history gets 'D' from NVL and stays.
    // Without that default the comparison with NULL would silently remove materials that were
    // never blocked.
    std::string s =
        "SELECT /*PRG #1597*/ DISTINCT M.CODIGO_MATERIAL \"Código\", M.NOME \"Descrição\"\n" +
        kMaterialRights + "\n" +
        lines({
            "AND 'B' <>  NVL((SELECT DISTINCT H1.TIPO",
            "                   FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H1",
            "                  WHERE H1.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
            "                    AND H1.DATA = (SELECT MAX(H2.DATA)",
            "                                     FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H2",
            "                                    WHERE H2.CODIGO_MATERIAL = M.CODIGO_MATERIAL)),'D')",
        }) +
        "\n";
    if (stock) s += " AND nvl(M.APLICACAO_DIRETA,0) = 0\n";
    // The warehouse condition is written in both situations: with a literal such as '2' it
    // restricts, and with none the column is compared with itself, which holds for each stock row
    // that has a warehouse. The quotes belong to the argument.
    s += "  AND E.CODIGO_ALMOXARIFADO = " +
         (warehouseLiteral.empty() ? "E.CODIGO_ALMOXARIFADO" : warehouseLiteral);
    return s + "\nORDER BY M.NOME ";
}

// Decode turns material 0 into "whatever the row holds", so the same text serves a check with and
// without a material. The stock row's active flag is returned and not filtered, which lets the
// caller tell "not stocked there" (no row) from "stocked but inactive" (a row ending in 0).
const std::string kValidaAlmoxarifado = lines({
    "SELECT Distinct A.Nome, A.Codigo_Almoxarifado, E.ativo ",
    "  FROM DUDEV_MAT.v_Almoxarifado A, dudev_mat.estoque E ",
    " WHERE codigo_empresa = :codigo_empresa ",
    "   AND A.codigo_almoxarifado = E.codigo_almoxarifado ",
    "   AND E.codigo_material = Decode(:codigo_material,0,e.codigo_material,:codigo_material)",
    "   AND A.codigo_almoxarifado = :codigo_almoxarifado ",
});

// Company and material are written into the text as numbers, so these cases bind nothing. Unlike
// the warehouse check, the lookup filters on E.ativo = 1: warehouse 2 is found without a material
// but not for material 10, whose stock row there is inactive.
std::string warehouseLookup(int company, std::optional<int> material) {
    std::string s = lines({
        "SELECT /*PRG #1597*/ DISTINCT A.Nome \"Nome\", A.Codigo_Almoxarifado \"Almoxarifado\"",
        "  FROM DUDEV_MAT.V_Almoxarifado A, dudev_mat.estoque E",
    });
    s += "\n WHERE codigo_empresa = " + std::to_string(company) +
         "\n   AND A.codigo_almoxarifado = E.codigo_almoxarifado\n   AND E.ativo = 1";
    if (material) s += "\n   AND E.Codigo_material = " + std::to_string(*material);
    return s;
}

const std::string kStockPanel = requisitions::stockPanelStatement().join(QLatin1Char('\n')).toStdString();
// One line of nine figures: stock and its two limits, three consumption figures, pending
// requisitions, open orders and the last purchase price.
const std::string kStockPanelHeader =
    "ESTOQUE_ATUAL,ESTOQUE_MINIMO,ESTOQUE_MAXIMO,CONSUMO_MES_ATUAL,CONSUMO_MES_ANTERIOR,"
    "CONSUMO_MEDIO_TRIMESTRAL,QTDE_SOLICITACAO_PENDENTE,OC_PENDENTE,PRECO_ULTIMA_COMPRA";

// The requisitions of a material still to be bought, in both configurations.
const std::string kMatching = lines({
    "           AND S.CODIGO_MATERIAL = :p_codigo_material",
    "           AND S.CODIGO_EMPRESA = DECODE(:p_codigo_empresa, 0, S.CODIGO_EMPRESA, :p_codigo_empresa)",
    "           AND S.CODIGO_ALMOXARIFADO = DECODE(:p_codigo_almoxarifado, 0, S.CODIGO_ALMOXARIFADO, "
    ":p_codigo_almoxarifado)",
    "           AND S.APROVADO IN ('S', 'P')",
    "           AND S.ID_ITEM_COMPRA IS NULL",
    "           AND TRUNC(S.DATA) <= :p_data_base",
});
// Both halves test the same switch in opposite ways, so one half yields rows in a given
// configuration. With write-off on, the quantity written off up to the base date is subtracted;
// with it off, requisitions that have an order and the one being edited are left out. The inner
// DISTINCT matters because ESTOQUE is joined by material alone: otherwise SUM would count a
// requisition once per stock row of its material.
const std::string kPendingRequisitions =
    lines({
        "SELECT X.CODIGO_EMPRESA, X.DATA, X.ANO_SOLICITACAO, X.NUMERO_SOLICITACAO, SUM(X.QUANTIDADE) "
        "QUANTIDADE",
        "  FROM (SELECT DISTINCT S.CODIGO_EMPRESA, TRUNC(S.DATA) DATA, S.ANO_SOLICITACAO, "
        "S.NUMERO_SOLICITACAO,",
        "               S.QUANTIDADE - NVL((SELECT B.QUANTIDADE",
        "                                     FROM DUDEV_MAT.SOLICITACAO_COMPRA B",
        "                                    WHERE B.ANO_SOLICITACAO = S.ANO_SOLICITACAO",
        "                                      AND B.NUMERO_SOLICITACAO = S.NUMERO_SOLICITACAO",
        "                                      AND B.DATA_BAIXA IS NOT NULL",
        "                                      AND TRUNC(B.DATA_BAIXA) <= :p_data_base), 0) QUANTIDADE",
        "          FROM DUDEV_MAT.SOLICITACAO_COMPRA S, DUDEV_MAT.ESTOQUE E, DUDEV_MAT.MATERIAL M,",
        "               DUDEV.CONFIG_DUDEV C",
        "         WHERE C.UTILIZA_BAIXA_SOLICIT_COMPRA = 1",
        "           AND M.CODIGO_MATERIAL = S.CODIGO_MATERIAL",
        "           AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
    }) +
    "\n" + kMatching + "\n" +
    lines({
        "        UNION ALL",
        "        SELECT DISTINCT S.CODIGO_EMPRESA, TRUNC(S.DATA) DATA, S.ANO_SOLICITACAO, "
        "S.NUMERO_SOLICITACAO,",
        "               S.QUANTIDADE",
        "          FROM DUDEV_MAT.SOLICITACAO_COMPRA S, DUDEV.CONFIG_DUDEV C",
        "         WHERE NVL(C.UTILIZA_BAIXA_SOLICIT_COMPRA, 0) <> 1",
    }) +
    "\n" + kMatching + "\n" +
    lines({
        "           AND NOT EXISTS (SELECT 1",
        "                             FROM DUDEV_MAT.ORDEM_COMPRA O",
        "                            WHERE O.ANO_ORDEM_COMPRA = S.ANO_PROCESSO",
        "                              AND O.NUMERO_ORDEM_COMPRA = S.NUMERO_PROCESSO)",
        "           AND NOT (S.ANO_SOLICITACAO = :p_ano_solicitacao",
        "                    AND S.NUMERO_SOLICITACAO = :p_numero_solicitacao)) X",
        " GROUP BY X.CODIGO_EMPRESA, X.DATA, X.ANO_SOLICITACAO, X.NUMERO_SOLICITACAO",
        " ORDER BY X.CODIGO_EMPRESA, X.DATA, X.NUMERO_SOLICITACAO, X.ANO_SOLICITACAO",
    });
// Fixes everything but the date: material 10, company 1, warehouse 0 (which DECODE turns into no
// restriction) and requisition 1 of 2020 as the one being edited.
std::vector<std::string> pendingBinds(const std::string& baseDate) {
    return {"p_codigo_material=float:10",   "p_codigo_empresa=float:1",     "p_codigo_almoxarifado=float:0",
            "p_data_base=date:" + baseDate, "p_ano_solicitacao=float:2020", "p_numero_solicitacao=float:1"};
}

// The companies (or the company of which a company is a branch) whose accounts a company uses.
std::string companyOrHead(std::string_view column, std::string_view company) {
    // The company text is pasted in twice, so it may be a bind name such as :CODIGO_EMPRESA or a
    // literal such as 1. For branch 2 the FILIAL subquery supplies its head company. The outer
    // parentheses are needed because callers go on with AND, which binds tighter than the OR
    // inside.
    const std::string k(company);
    return "(" + std::string(column) + " = " + k + " OR " + std::string(column) +
           " IN (SELECT FI.CODIGO_EMPRESA FROM DUDEV_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = " + k +
           "))";
}
// Accounts that have child accounts are dropped by the POSSUI_FILHOS test; account 3003 of the
// fixture is one. The result is a bare one-column SELECT, meant to stand inside IN (...).
std::string leafAccountsOf(std::string_view company) {
    return "SELECT CC.CONTA FROM DUDEV_FIS.CONTA_CONTABIL CC\n WHERE " +
           companyOrHead("CC.CODIGO_EMPRESA", company) +
           "\n   AND DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0";
}
// Commitments configured for the group: its allowed commitments and, unless it is open to every
// account, its own.
std::string configuredForGroup(std::string_view group, std::string_view family) {
    // UNION removes the duplicate when a group's own commitment is also among its allowed ones.
    // The argument order is group first, then family, the reverse of unifiedCommitmentLookup and
    // groupBinds; swapping them still gives valid SQL with a wrong answer.
    return "SELECT GOE.CODIGO_EMPENHO\n  FROM DUDEV_MAT.GRUPO_OBJETO_EMPENHO GOE, DUDEV_GER.EMPENHO EG, "
           "DUDEV_GER.OBJETO_CUSTO OC\n WHERE GOE.CODIGO_EMPENHO = EG.CODIGO_EMPENHO\n"
           "   AND GOE.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO(+)\n   AND GOE.CODIGO_GRUPO = " +
           std::string(group) + "\n   AND GOE.CODIGO_FAMILIA = " + std::string(family) +
           "\nUNION\nSELECT G.CODIGO_EMPENHO\n  FROM DUDEV_MAT.GRUPO G, DUDEV_MAT.FAMILIA FA, "
           "DUDEV_GER.EMPENHO EG\n"
           " WHERE G.CODIGO_FAMILIA = FA.CODIGO_FAMILIA\n   AND G.CODIGO_EMPENHO = EG.CODIGO_EMPENHO\n"
           "   AND G.CODIGO_GRUPO = " +
           std::string(group) + "\n   AND G.CODIGO_FAMILIA = " + std::string(family) +
           "\n   AND g.permite_todas_contas_consumo = 0";
}
// Yields every active commitment when the material's group is open to all accounts and nothing
// otherwise, since the commitment table is not joined to the other two. extra is pasted after the
// last condition, so it must begin with its own line break and AND.
std::string openToMaterial(std::string_view material, std::string_view extra = {}) {
    return "SELECT p.CODIGO_EMPENHO\n  FROM DUDEV_GER.EMPENHO p, DUDEV_MAT.MATERIAL MT, DUDEV_MAT.GRUPO g\n"
           " WHERE MT.CODIGO_MATERIAL = " +
           std::string(material) +
           "\n   AND g.CODIGO_FAMILIA = MT.CODIGO_FAMILIA\n   AND g.CODIGO_GRUPO = MT.CODIGO_GRUPO\n"
           "   AND g.permite_todas_contas_consumo = 1\n   AND p.ativo = 1" +
           std::string(extra);
}

// The accounts a material's group may be charged to (the final line restricts it to one code).
std::string verificaContaContabil(bool oneCode) {
    // The first half, marked '0', offers the company's own leaf accounts, but only while nothing
    // configured for the group is a leaf account of company 1. The second half, marked '1', offers
    // what is configured for or open to the group, limited to accounts of company 1 whatever
    // company is bound. UNION ALL keeps the halves apart because the mark differs anyway.
    std::string s =
        "SELECT * FROM (\nSELECT E.DESCRICAO \"DESCRIÇÃO\", E.CODIGO_EMPENHO \"CÓDIGO\", '0' mensagem\n"
        "  FROM DUDEV_GER.EMPENHO E\n WHERE ATIVO = 1 AND TIPO_EMPENHO_FINANCEIRO = 1\n"
        "   AND E.CODIGO_EMPENHO IN (" +
        leafAccountsOf(":CODIGO_EMPRESA") + ")\n   AND NOT EXISTS (SELECT 1 FROM (" +
        configuredForGroup(":CODIGO_GRUPO", ":CODIGO_FAMILIA") + ") CF\n WHERE CF.CODIGO_EMPENHO IN (" +
        leafAccountsOf("1") +
        "))\nUNION ALL\nSELECT E.DESCRICAO, E.CODIGO_EMPENHO, '1'\n  FROM DUDEV_GER.EMPENHO E\n"
        " WHERE E.CODIGO_EMPENHO IN (" +
        configuredForGroup(":CODIGO_GRUPO", ":CODIGO_FAMILIA") + "\nUNION\n" +
        openToMaterial(":codigo_material") + ")\n   AND E.CODIGO_EMPENHO IN (" + leafAccountsOf("1") + ")\n)";
    // The condition stands outside the parentheses, so it filters both halves by the title CÓDIGO.
    // A case asking for one code has to add the CODIGO_EMPENHO bind to those of groupBinds.
    if (oneCode) s += "\nWHERE CÓDIGO = :CODIGO_EMPENHO";
    return s;
}
// Four integers in a row are easy to mix up: groupBinds(2, 1, 3, 20) means family 2, group 1,
// company 3, material 20.
std::vector<std::string> groupBinds(int family, int group, int company, int material) {
    return {"CODIGO_FAMILIA=float:" + std::to_string(family), "CODIGO_GRUPO=float:" + std::to_string(group),
            "CODIGO_EMPRESA=float:" + std::to_string(company),
            "codigo_material=float:" + std::to_string(material)};
}

// The commitment lookup under a unified chart: the same shape, with the requisition's company,
// group, family and material written in and the search word applied.
std::string unifiedCommitmentLookup(const std::string& company, const std::string& family,
                                    const std::string& group, const std::string& material) {
    // Differs from verificaContaContabil in that both halves are limited to the accounts of the
    // given company and that UNION merges a commitment found by both. The text holds :WORDSEARCH
    // and :wordsearch while the cases bind WORDSEARCH once, so they also rely on bind names being
    // matched without regard to case.
    return "SELECT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código\"\n  FROM DUDEV_GER.EMPENHO E\n"
           "WHERE TRIM(UPPER(DESCRICAO)) LIKE TRIM(UPPER(:WORDSEARCH)) AND ATIVO = 1 AND "
           "TIPO_EMPENHO_FINANCEIRO = 1\n"
           "   AND E.CODIGO_EMPENHO IN (" +
           leafAccountsOf(company) + ")\n   AND NOT EXISTS (SELECT 1 FROM (" +
           configuredForGroup(group, family) + ") CF\n WHERE CF.CODIGO_EMPENHO IN (" +
           leafAccountsOf(company) +
           "))\nUNION\nSELECT DESCRICAO \"Descrição\", CODIGO_EMPENHO \"Código\"\n"
           "  FROM (SELECT EM.DESCRICAO, EM.CODIGO_EMPENHO\n          FROM DUDEV_GER.EMPENHO EM\n"
           "         WHERE EM.CODIGO_EMPENHO IN (" +
           configuredForGroup(group, family) + "\nUNION\n" +
           openToMaterial(material, "\n   AND p.descricao like :wordsearch") +
           ")\n           AND EM.CODIGO_EMPENHO IN (" + leafAccountsOf(company) +
           "))\n    WHERE  TRIM(UPPER(DESCRICAO)) LIKE TRIM(UPPER(:WORDSEARCH)) ";
}

// The cost object is filled in only when the account has exactly one: account 3001 counts 1 and
// yields 500 with its description, account 3002 counts 3 and yields NULL. The outer join to
// objeto_custo keeps that second row, with an empty description, where a plain join would lose the
// account altogether.
const std::string kContaContabil = lines({
    "SELECT /*PRG #1597*/ Tmp.*,",
    "       oc.descricao",
    "  FROM (SELECT e.codigo_empenho,",
    "               c.possui_centro_custo,",
    "               (SELECT COUNT(*)",
    "                  FROM dudev_fis.conta_contabil_objeto_custo co",
    "                 WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) possui_objeto_custo,",
    "               (SELECT DECODE(COUNT(*), 1, MAX(co.codigo_objeto_custo), NULL)",
    "                  FROM dudev_fis.conta_contabil_objeto_custo co",
    "                 WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) codigo_objeto_custo,",
    "               c.codigo_conta_contabil,",
    "               c.conta",
    "          FROM dudev_fis.conta_contabil c, dudev_ger.empenho e",
    "         WHERE e.codigo_empenho = c.conta",
    "           AND e.codigo_empenho = :codigo_empenho",
    "           AND (c.codigo_empresa = :codigo_empresa",
    "                OR c.codigo_empresa IN (SELECT f.codigo_empresa",
    "                                          FROM dudev_fis.filial f",
    "                                         WHERE f.codigo_empresa_filial = :codigo_empresa))) Tmp,",
    "       dudev_ger.objeto_custo oc",
    " WHERE Tmp.codigo_objeto_custo = oc.codigo_objeto_custo(+)",
});

// Collects the cost objects listed for the employee and the employee's own one. An object that is
// both would appear twice because of UNION ALL; the outer DISTINCT removes the repetition.
std::string costObjectLookup(bool restricted) {
    const std::string rights = lines({
        "   AND F.UserName = :username ",
        "   AND O.Descricao like :wordsearch ",
        "   and O.Ativo = 1 ",
    });
    // The same three conditions close both halves, so the user, the search word and the active
    // flag have to match whichever way the object is reached. The username is compared as stored,
    // without UPPER.
    std::string s =
        "SELECT /*PRG #1597*/ DISTINCT t.*\n"
        "  FROM (SELECT O.Descricao \"Descrição\", O.Codigo_Objeto_Custo \"Objeto de Custo\"\n"
        "          FROM DUDEV_GER.Objeto_Custo_Funcionario OCF, DUDEV_RH.Funcionario F, "
        "DUDEV_GER.Objeto_Custo O\n"
        "         WHERE OCF.Codigo_Funcionario = F.Codigo_Funcionario\n"
        "           AND O.Codigo_Objeto_Custo = OCF.Codigo_Objeto_Custo\n" +
        rights +
        "\n        UNION ALL\n"
        "        SELECT O.Descricao \"Descrição\", O.Codigo_Objeto_Custo \"Objeto de Custo\"\n"
        "          FROM DUDEV_RH.Funcionario F, DUDEV_GER.Objeto_Custo O\n"
        "         WHERE O.Codigo_Objeto_Custo = F.Codigo_Objeto_Custo\n" +
        rights + "\n       ) t";
    // Keeps the objects tied to one account and adds the codigo_conta_contabil bind. The column
    // has to be named by its quoted title, since that is the only name the inner query gives it.
    if (restricted)
        s += "\n" + lines({
                        "   where exists (select 1 from dudev_fis.conta_contabil_objeto_custo co ",
                        "                  where co.codigo_objeto_custo = t.\"Objeto de Custo\"",
                        "                  and co.codigo_conta_contabil = :codigo_conta_contabil) ",
                    });
    return s;
}

// Has no ORDER BY, so a case finding several employees must either add one or compare without
// order.
const std::string kEmployeeLookup =
    "SELECT /*PRG #1597*/ nome \"Nome\", codigo_funcionario \"Código\" from dudev_rh.funcionario\n"
    "Where nome like :wordsearch";

// The permission function is asked row by row and answers for the session's user, so the same text
// lists one company for COMPRADOR and three for GERENTE.
const std::string kCompanyLookup = lines({
    "SELECT /*PRG #1597*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\"",
    "  from dudev_fis.empresa",
    " where dudev.permissao_empresa(empresa.codigo_empresa) = 1",
});

// An order counts as open while both closing dates are empty; a pre-closed order is already out.
// The ordering here survives the lookup wrapper when no other is asked for.
const std::string kServiceOrderLookup = lines({
    "SELECT /*PRG #1597*/ os.sequencial_ordem_servico \"Código\", os.data_abertura \"Data Abertura\",",
    "       os.descricao_ordem_servico \"Descrição\"",
    "  FROM dudev_man.ordem_servico os",
    " WHERE os.data_pre_encerramento IS NULL",
    "   AND os.data_encerramento IS NULL",
    " ORDER BY os.data_abertura desc",
});

// Repeats the two conditions of the lookup, so a typed number is accepted exactly when the dialog
// would have offered it. Changing one without the other would let the two disagree.
const std::string kServiceOrderCheck = lines({
    "SELECT /*PRG #1597*/ os.descricao_ordem_servico, os.sequencial_ordem_servico",
    "  FROM dudev_man.ordem_servico os",
    " WHERE os.data_pre_encerramento IS NULL",
    "   AND os.data_encerramento IS NULL",
    "   AND os.sequencial_ordem_servico = :sequencial_ordem_servico",
});

// Returns the content column as well, which the console prints in hexadecimal. Without an ORDER BY
// the rows are compared as a set.
const std::string kAttachmentList = lines({
    "SELECT a.id_solicitacao_compra_anexos,",
    "       a.ano_solicitacao,",
    "       a.numero_solicitacao,",
    "       a.nome_arquivo,",
    "       a.observacao,",
    "       a.anexo,",
    "       a.enviar_fornecedor,",
    "       a.usuario,",
    "       a.data",
    "  FROM dudev_mat.solicitacao_compra_anexos a",
    " WHERE a.ano_solicitacao    = :ano_solicitacao",
    "   AND a.numero_solicitacao = :numero_solicitacao",
});

// OBSERVACAO is not among the columns, so a new attachment starts without a remark and gets one
// through the separate update. The id is bound, which means it has to be drawn from the sequence
// beforehand.
const std::string kAttachmentInsert = lines({
    "insert into DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS ",
    "(id_solicitacao_compra_anexos,",
    " ano_solicitacao, ",
    " numero_solicitacao, ",
    " nome_arquivo, ",
    " anexo, ",
    " enviar_fornecedor, ",
    " usuario, ",
    " data) ",
    "values ",
    "(:id_solicitacao_compra_anexos,",
    " :ano_solicitacao, ",
    " :numero_solicitacao, ",
    " :nome_arquivo, ",
    " :anexo, ",
    " :enviar_fornecedor, ",
    " :usuario, ",
    " :data) ",
});

const std::string kGravaInconsistencia =
    "BEGIN  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;";
// One block that calls the package and then empties the table. Being a block it reports 0 rows
// although rows are deleted, so its case counts what is left afterwards.
const std::string kZeraInconsistencia =
    "BEGIN  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
    "DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO;END;";

// ---------------------------------------------------------------------------------------------
// The table

std::vector<Case> allCases() {
    // The entries are independent of one another: each states its user, company and binds, and
    // none relies on the order of the table.
    std::vector<Case> t;
    // The password is pasted in unquoted, as SET ROLE takes it, so this text must not be used in a
    // case name or in expected output.
    const std::string role = "SET ROLE DUDEV_USER IDENTIFIED BY " + rolePassword();
    const std::string setEmpresa = "BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(:empresa); END;";
    const std::string getEmpresa = "select DUDEV.PKG_DUDEV.Get_Empresa EMPRESA from dual";

    // --- The session: role, national settings, company ------------------------------------
    t.push_back(sql("session_role_with_its_password", role, changed(0)).hiding(rolePassword()));
    // The wrong password is the right one with "x" added. The right one is thus contained in the
    // rejected text, and hiding() also proves that the error message does not echo the statement.
    t.push_back(
        sql("session_role_with_a_wrong_password", role + "x", "").fails("ORA-01979").hiding(rolePassword()));
    // Four statements in one session: role, national settings, company, and a query that must read
    // back the 7 set by the third. Run separately, the last would not see it. The bind is given
    // once for the whole script although a single statement uses it.
    t.push_back(script("session_after_connect_sets_the_company",
                       {role, "BEGIN DUDEV.SET_NLS_PARAMETERS; END;", setEmpresa, getEmpresa},
                       changed(0) + changed(0) + changed(0) + csv({"EMPRESA", "7"}))
                    .with({"empresa=float:7"})
                    .hiding(rolePassword()));

    // --- Shared routines --------------------------------------------------------------------
    const std::string nomeEmpresa =
        "select RAZAO_SOCIAL NOME from DUDEV_FIS.EMPRESA WHERE Codigo_Empresa=:empresa";
    t.push_back(
        sql("nome_empresa", nomeEmpresa, csv({"NOME", "ALFA FILIAL NORTE"})).with({"empresa=float:2"}));
    // An unknown company is an answer without rows, not an error, so the run still has to end with
    // code 0.
    t.push_back(sql("nome_empresa_unknown", nomeEmpresa, csv({"NOME"})).with({"empresa=float:9"}));
    const std::string logo = lines(
        {"SELECT LOGOTIPO FROM DUDEV_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = DUDEV.PKG_DUDEV.GET_EMPRESA"});
    // The statement has no bind; the company reaches it through the session, which inCompany sets.
    // The binary content is expected as hexadecimal digits.
    t.push_back(sql("carrega_logotipo", logo, csv({"LOGOTIPO", "424D2A00FF"})).inCompany(1));
    // Company 3 exists but has no logo: one row with an empty field, visible as a blank line after
    // the header, as opposed to a header with nothing below it.
    t.push_back(sql("carrega_logotipo_none", logo, csv({"LOGOTIPO", ""})).inCompany(3));
    t.push_back(
        sql("usuario_banco", "select user \"USER\" from dual", csv({"USER", "GERENTE"})).as("GERENTE"));
    // The key is bound as text although the column is compared with numbers elsewhere, and must
    // still be found. The header shows the column name in capitals, however the statement spells
    // it.
    t.push_back(sql("busca_descricao_empresa",
                    "SELECT Razao_social FROM DUDEV_FIS.EMPRESA WHERE Codigo_Empresa = :1",
                    csv({"RAZAO_SOCIAL", "BETA COMERCIO SA"}))
                    .with({"1=text:3"}));
    // An empty text is NULL under Oracle's rules, and nothing equals NULL, so the lookup finds no
    // row.
    t.push_back(sql("busca_descricao_null_key",
                    "SELECT Razao_social FROM DUDEV_FIS.EMPRESA WHERE Codigo_Empresa = :1",
                    csv({"RAZAO_SOCIAL"}))
                    .with({"1=text:"}));
    t.push_back(sql("busca_descricao_objeto_custo",
                    "SELECT descricao FROM DUDEV_GER.OBJETO_CUSTO WHERE codigo_objeto_custo = :1",
                    csv({"DESCRICAO", "MANUTENCAO ELETRICA"}))
                    .with({"1=text:500"}));
    t.push_back(sql("busca_descricao_empenho",
                    "SELECT descricao FROM DUDEV_GER.EMPENHO WHERE codigo_empenho = :1",
                    csv({"DESCRICAO", "MATERIAL DE ESCRITORIO"}))
                    .with({"1=text:3002"}));
    t.push_back(sql("busca_descricao_funcionario",
                    "SELECT nome FROM DUDEV_RH.FUNCIONARIO WHERE codigo_funcionario = :1",
                    csv({"NOME", "CARLA SILVEIRA"}))
                    .with({"1=text:102"}));
    const std::string warehouseName =
        "SELECT NOME FROM DUDEV_MAT.V_ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :1";
    t.push_back(sql("busca_descricao_almoxarifado", warehouseName, csv({"NOME", "ALMOX CENTRAL"}))
                    .with({"1=text:1"}));
    // Warehouse 3 is inactive and the view leaves it out, so its name cannot be looked up.
    // Statements reading the ALMOXARIFADO table directly do not get this filtering.
    t.push_back(
        sql("busca_descricao_almoxarifado_inactive", warehouseName, csv({"NOME"})).with({"1=text:3"}));
    t.push_back(sql("valor_configuracao_data", "SELECT DATA_SOLICITACAO_COMPRA FROM DUDEV.CONFIG_DUDEV",
                    csv({"DATA_SOLICITACAO_COMPRA", "0"})));
    t.push_back(sql("valor_configuracao_replicacao",
                    "SELECT utiliza_replicacao_dados FROM DUDEV.CONFIG_DUDEV",
                    csv({"UTILIZA_REPLICACAO_DADOS", "1"})));
    t.push_back(sql("valor_configuracao_plano", "SELECT plano_contas_unificado FROM DUDEV.CONFIG_DUDEV",
                    csv({"PLANO_CONTAS_UNIFICADO", "1"})));
    // Reads back the value given with --company, without any statement having set it.
    t.push_back(sql("empresa_atual", getEmpresa, csv({"EMPRESA", "2"})).inCompany(2));
    // Three attachments are stored, so the sequence goes on from 4; each call draws a new number.
    const std::string nextAttachment =
        "SELECT DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS.NEXTVAL SEQUENCIAL FROM DUAL";
    // Two draws in one session must differ by one. Run on the shared file, they would move the
    // sequence on and make the attachment case, which expects 4, fail.
    t.push_back(script("proximo_valor_sequencia", {nextAttachment, nextAttachment},
                       csv({"SEQUENCIAL", "4"}) + csv({"SEQUENCIAL", "5"}))
                    .onCopy());
    // The quoted alias keeps its mixed case in the header. The value is checked as a time close to
    // the test's clock, since its text cannot be known in advance.
    t.push_back(sql("data_hora_servidor", "SELECT SYSDATE \"Data\" FROM DUAL", csv({"Data", "{NOW}"})));
    t.push_back(sql("sincroniza_parametros_read",
                    "select * from dudev.dudev_session where name like '*BDE*%' order by n_value",
                    csv({"NAME,N_VALUE,C_VALUE", "*BDE*USER NAME,1,COMPRADOR", "*BDE*SERVER NAME,2,base.db",
                         "*BDE*LANGUAGE*BDE*,3,2"})));
    // The three names that remain show how the pattern is read: "*bde*ROLE" survives because LIKE
    // heeds case, "X*BDE*Y" because the pattern is tied to the start of the name. SQLite's own
    // LIKE ignores the case of ASCII letters and would delete the first of them.
    t.push_back(script("sincroniza_parametros_delete",
                       {"delete dudev.dudev_session where name like '*BDE*%'",
                        "select name from dudev.dudev_session order by n_value"},
                       changed(3) + csv({"NAME", "LANGUAGE", "*bde*ROLE", "X*BDE*Y"}))
                    .onCopy());

    // --- Error window -----------------------------------------------------------------------
    const std::string readable = "select dudev.pkg_erro.mensagem_erro(:1) mensagem from dual";
    // The pattern table turns the raw database text into the sentence shown to the user; the
    // constraint name inside the text does not get in the way.
    t.push_back(sql("mensagem_erro_known", readable, csv({"MENSAGEM", "Registro já cadastrado."}))
                    .with({"1=text:ORA-00001: unique constraint (DUDEV_MAT.PK_SOLICITACAO) violated"}));
    // Patterns match as LIKE does: with case.
    t.push_back(
        sql("mensagem_erro_unknown", readable, csv({"MENSAGEM", "{HAS:ORA-00001: UNIQUE CONSTRAINT}"}))
            .with({"1=text:ORA-00001: UNIQUE CONSTRAINT"}));
    // The block must leave the three stored inconsistencies alone when the session has none of its
    // own to write.
    t.push_back(
        script("grava_inconsistencia_without_any",
               {kGravaInconsistencia, "select count(*) n from dudev_fis.inconsistencia_contabilizacao"},
               changed(0) + csv({"N", "3"}))
            .onCopy());
    // Starts from three stored rows and must end with none, while the block itself reports 0 rows.
    t.push_back(
        script("zera_inconsistencia",
               {kZeraInconsistencia, "select count(*) n from dudev_fis.inconsistencia_contabilizacao"},
               changed(0) + csv({"N", "0"}))
            .onCopy());

    // --- List browsing: permissions, ordering, row refresh ------------------------------------
    const std::string permissions =
        "SELECT NVL(dudev.pkg_dudev.get_NO_INSERT,0) NO_INSERT, NVL(dudev.pkg_dudev.get_NO_UPDATE,0) "
        "NO_UPDATE, "
        "NVL(dudev.pkg_dudev.get_NO_DELETE,0) NO_DELETE from DUAL";
    t.push_back(sql("permissions_free", permissions, csv({"NO_INSERT,NO_UPDATE,NO_DELETE", "0,0,0"})));
    // CONSULTA gets 1 in all three columns; 1 means the action is forbidden.
    t.push_back(sql("permissions_read_only", permissions, csv({"NO_INSERT,NO_UPDATE,NO_DELETE", "1,1,1"}))
                    .as("CONSULTA"));
    // Wraps the plain list as a grid does when a title is clicked. The order of listed() is part
    // of the expectation here, which is why anyOrder() is missing.
    t.push_back(
        sql("list_ordered_by_column",
            "SELECT * FROM (" + kPlainList + ") X\n/* Clausula ORDER BY */\nORDER BY \"NUMERO_SOLICITACAO\"",
            listed({1, 2, 3, 4, 5, 6, 9}))
            .with(situations(0, "SSSSS"))
            .only(kListKey, kListHeader));
    // Sorting is by date and not by number: requisition 9, dated 2020-04-11, comes before 10,
    // dated 2020-03-10. The trailing comment is part of the text sent and must not disturb the
    // ORDER BY.
    t.push_back(sql("list_ordered_by_title_descending",
                    "SELECT * FROM (" + kWriteOffList +
                        ") X\n/* Clausula ORDER BY */\nORDER BY \"DATA\" DESC /* ORDER DESC */",
                    listed({9, 10, 8, 7, 6, 5, 4, 3, 2, 1}))
                    .with(situations(0, "SSSSS", 'S'))
                    .only(kListKey, kListHeader)
                    .as("GERENTE"));
    // Reads one row again through the complete list statement, so the list's own parameters have
    // to be bound along with the key. A row that no longer meets the list's conditions disappears
    // instead of being refreshed.
    const std::string refresh =
        "SELECT * FROM ( " + kPlainList + " )\n WHERE ID_SOLICITACAO_COMPRA = :pChaveUnica";
    t.push_back(sql("list_row_refresh", refresh, listed({5}))
                    .with(situations(0, "SSSSS"))
                    .with({"pChaveUnica=float:5"})
                    .only(kListKey, kListHeader));
    // Requisition 8 exists but is not in the list: the refresh finds nothing.
    t.push_back(sql("list_row_refresh_outside_the_list", refresh, listed({}))
                    .with(situations(0, "SSSSS"))
                    .with({"pChaveUnica=float:8"})
                    .only(kListKey, kListHeader));
    // Sets a value to itself, yet it is a write and so needs its own copy.
    t.push_back(sql("update_dual", "UPDATE DUAL SET DUMMY = DUMMY", changed(1)).onCopy());

    // --- Lookup dialogs -------------------------------------------------------------------------
    t.push_back(sql("lookup_material_stock", lookup2(materialLookup(true, "")),
                    csv({"Código,Descrição", "10,\"CABO FLEXIVEL 2,5MM\"", "11,Cabo rígido 4mm"})));
    // Without the stock condition, materials for direct application (20 and 21) join material 10;
    // the quoted '2' limits the answer to what warehouse 2 stocks.
    t.push_back(sql("lookup_material_direct_in_warehouse", lookup2(materialLookup(false, "'2'")),
                    csv({"Código,Descrição", "10,\"CABO FLEXIVEL 2,5MM\"", "20,PAPEL A4", "21,TONER"})));
    // Finds "Cabo rígido 4mm" only if Upper turns "í" into "Í". SQLite's built-in function changes
    // ASCII letters alone and would find nothing.
    t.push_back(sql("lookup_material_search_upper",
                    lookup2(materialLookup(false, ""), "WHERE Upper(\"Descrição\") LIKE :WordSearch"),
                    csv({"Código,Descrição", "11,Cabo rígido 4mm"}))
                    .with({"WordSearch=text:%RÍGIDO%"}));
    // Both cables match once lowered, whatever their stored case. The ordering uses the title of
    // the code column, so 10 comes before 11.
    t.push_back(sql("lookup_material_search_lower",
                    lookup2(materialLookup(false, ""), "WHERE Lower(\"Descrição\") LIKE :WordSearch",
                            "ORDER BY \"Código\""),
                    csv({"Código,Descrição", "10,\"CABO FLEXIVEL 2,5MM\"", "11,Cabo rígido 4mm"}))
                    .with({"WordSearch=text:%cabo%"}));
    // The counterpart of the two cases before it: with no function applied, "cabo" matches neither
    // "CABO" nor "Cabo", so the answer is empty.
    t.push_back(sql("lookup_material_search_identical",
                    lookup2(materialLookup(false, ""), "WHERE \"Descrição\" LIKE :WordSearch"),
                    csv({"Código,Descrição"}))
                    .with({"WordSearch=text:%cabo%"}));
    t.push_back(sql("lookup_company", lookup2(kCompanyLookup),
                    csv({"Código Empresa,Razão Social", "1,ALFA INDUSTRIA LTDA", "2,ALFA FILIAL NORTE",
                         "3,BETA COMERCIO SA"}))
                    .as("GERENTE")
                    .anyOrder());
    // The search word arrives as text and must equal a numeric code.
    t.push_back(sql("lookup_company_search_equal",
                    lookup2(kCompanyLookup, "WHERE \"Código Empresa\" = :WordSearch"),
                    csv({"Código Empresa,Razão Social", "2,ALFA FILIAL NORTE"}))
                    .as("GERENTE")
                    .with({"WordSearch=text:2"}));
    // The same statement as COMPRADOR: the permission function leaves company 1.
    t.push_back(sql("lookup_company_only_permitted", lookup2(kCompanyLookup),
                    csv({"Código Empresa,Razão Social", "1,ALFA INDUSTRIA LTDA"})));
    t.push_back(sql("lookup_warehouse_of_material", lookup2(warehouseLookup(1, 10)),
                    csv({"Nome,Almoxarifado", "ALMOX CENTRAL,1"})));
    t.push_back(sql("lookup_warehouse_any_material", lookup2(warehouseLookup(2, std::nullopt)),
                    csv({"Nome,Almoxarifado", "ALMOX FILIAL,2"})));
    // Material 10 has a stock row in warehouse 2, but an inactive one, and the lookup must not
    // offer it.
    t.push_back(
        sql("lookup_warehouse_inactive_stock", lookup2(warehouseLookup(2, 10)), csv({"Nome,Almoxarifado"})));
    // No outer ordering is given, so the newest order coming first proves that the inner ORDER BY
    // holds through the wrapper.
    t.push_back(sql("lookup_service_order", lookup2(kServiceOrderLookup),
                    csv({"Código,Data Abertura,Descrição", "4,2020-04-01 08:00:00,ILUMINACAO EXTERNA",
                         "1,2020-02-01 08:00:00,TROCA DE CABOS DO GALPAO"})));
    // An outer ordering by title replaces the inner one and turns the two rows round.
    t.push_back(sql("lookup_service_order_by_title", lookup2(kServiceOrderLookup, "", "ORDER BY \"Código\""),
                    csv({"Código,Data Abertura,Descrição", "1,2020-02-01 08:00:00,TROCA DE CABOS DO GALPAO",
                         "4,2020-04-01 08:00:00,ILUMINACAO EXTERNA"})));
    t.push_back(
        sql("lookup_employee", kEmployeeLookup, csv({"Nome,Código", "ANA SILVA,100", "CARLA SILVEIRA,102"}))
            .with({"wordsearch=text:%SILV%"})
            .anyOrder());
    // The first-generation dialog's title click rewrites the caller's statement.
    t.push_back(
        sql("lookup_employee_by_title",
            "SELECT /*PRG #1597*/ nome \"Nome\", codigo_funcionario \"Código\" from dudev_rh.funcionario\n"
            " where nome like :wordsearch order by \"Código\" DESC /* ORDER DESC */",
            csv({"Nome,Código", "CARLA SILVEIRA,102", "ANA SILVA,100"}))
            .with({"wordsearch=text:%SILV%"}));
    // ALFA% matches two companies, and ordering by name puts "ALFA FILIAL NORTE" (code 2) before
    // "ALFA INDUSTRIA LTDA" (code 1), so the result cannot be mistaken for ordering by code.
    t.push_back(sql("lookup_located_with_order_field",
                    lookup2(kCompanyLookup, "WHERE Upper(\"Razão Social\") LIKE :WordSearch",
                            "ORDER BY \"Razão Social\""),
                    csv({"Código Empresa,Razão Social", "2,ALFA FILIAL NORTE", "1,ALFA INDUSTRIA LTDA"}))
                    .as("GERENTE")
                    .with({"WordSearch=text:ALFA%"}));
    // Ends on the ordering marker with no ordering after it. To the parser that marker is blank
    // space, so the " AND ATIVO = ..." the cases append still belongs to the WHERE clause above.
    // The inner query must therefore expose ATIVO as a column.
    const std::string activeCostObjects = lines({
        "SELECT T.*  FROM (",
        "SELECT CODIGO_OBJETO_CUSTO \"Código\", DESCRICAO \"Descrição\", ATIVO FROM DUDEV_GER.OBJETO_CUSTO",
        ") T ",
        "/* Clausula WHERE */",
        "WHERE Upper(\"Descrição\") LIKE :WordSearch",
        "/* Clausula ORDER BY */",
    });
    // The pattern "%%" is what an empty search word leaves between two percent signs, and it
    // matches every description.
    t.push_back(sql("lookup_report_active_only", activeCostObjects + "\n AND ATIVO = 1 ",
                    csv({"Código,Descrição,ATIVO", "500,MANUTENCAO ELETRICA,1", "501,ADMINISTRACAO FILIAL,1",
                         "503,OFICINA,1"}))
                    .with({"WordSearch=text:%%"})
                    .anyOrder());
    t.push_back(sql("lookup_report_inactive_only", activeCostObjects + "\n AND ATIVO = 0 ",
                    csv({"Código,Descrição,ATIVO", "502,PROJETO ANTIGO,0"}))
                    .with({"WordSearch=text:%%"}));

    // --- Requisition list and row statements ----------------------------------------------------
    t.push_back(sql("list_plain_every_situation", kPlainList, listed({1, 2, 3, 4, 5, 6, 9}))
                    .with(situations(0, "SSSSS"))
                    .only(kListKey, kListHeader)
                    .anyOrder());
    t.push_back(sql("list_plain_waiting_of_company_1", kPlainList, listed({1, 9}))
                    .with(situations(1, "SNNNN"))
                    .only(kListKey, kListHeader)
                    .anyOrder());
    // Requisition 7 is 'P' with an approval date: no plain situation holds it.
    t.push_back(sql("list_plain_company_2", kPlainList, listed({}))
                    .with(situations(2, "SSSSS"))
                    .only(kListKey, kListHeader));
    // Two switches at once give the union of their requisitions: 4 from one and 5, which has order
    // 2, from the other.
    t.push_back(sql("list_plain_bought_and_in_purchase", kPlainList, listed({4, 5}))
                    .with(situations(0, "NNNSS"))
                    .only(kListKey, kListHeader)
                    .anyOrder());
    // Run as GERENTE because company 2's requisition 7 is expected too. The write-off list also
    // holds 8 and 10, which the plain list leaves out under the same switches.
    t.push_back(sql("list_write_off_every_situation", kWriteOffList, listed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
                    .with(situations(0, "SSSSS", 'S'))
                    .only(kListKey, kListHeader)
                    .anyOrder()
                    .as("GERENTE"));
    // Every company is every company the user may work with: COMPRADOR's is company 1 alone.
    t.push_back(
        sql("list_write_off_every_company_of_the_user", kWriteOffList, listed({1, 2, 3, 4, 5, 6, 8, 9, 10}))
            .with(situations(0, "SSSSS", 'S'))
            .only(kListKey, kListHeader)
            .anyOrder());
    // With the five situations off and BAIXADA on, what remains are the two requisitions that
    // carry a write-off date, 6 and 10.
    t.push_back(sql("list_write_off_written_off_only", kWriteOffList, listed({6, 10}))
                    .with(situations(0, "NNNNN", 'S'))
                    .only(kListKey, kListHeader)
                    .anyOrder());
    // The opposite setting: being written off outweighs the other situations, so 6 and 10 are
    // missing although all five are switched on.
    t.push_back(sql("list_write_off_all_but_written_off", kWriteOffList, listed({1, 2, 3, 4, 5, 7, 8, 9}))
                    .with(situations(0, "SSSSS", 'N'))
                    .only(kListKey, kListHeader)
                    .anyOrder()
                    .as("GERENTE"));
    {
        // One row in full, the view's meaningful derived columns included.
        std::vector<std::string> all;
        // Builds the list of compared columns from the full header, minus four that are not
        // compared. They are still checked for presence, because only() receives the untouched
        // kListHeader.
        std::stringstream names(kListHeader);
        for (std::string name; std::getline(names, name, ',');)
            if (name != "UNIDADE_MEDIDA_MATERIAL" && name != "EMPENHO" && name != "CODIGO_GRUPO_EMPENHO" &&
                name != "GRUPO_EMPENHO")
                all.push_back(name);
        std::string header;
        // Writes the header of the expected text from the same names, so it cannot drift from the
        // projected columns. A comma goes in front of each name but the first.
        for (const auto& n : all) header += (header.empty() ? "" : ",") + n;
        // Neighbouring commas in the expected row are empty columns. Their number has to fit the
        // header, since a record with a different field count fails before any value is compared.
        t.push_back(
            sql("list_write_off_one_row_in_full", kWriteOffList,
                csv(header,
                    {"2020,7,501,20,,,2020-03-07 00:00:00,2,2020-03-20 00:00:00,P,GERENTE,CHAMEX,,2,1,"
                     "501,3002,Uso na recepção,101,,CX,2,2020-03-07 00:00:00,1,2,1,,,,7,,,,,,PAPEL A4,"
                     "2,ESCRITORIO,1,PAPEL,CAIXA,0,TROCA DE CABOS DO GALPAO"}))
                .with(situations(2, "SSSSS", 'S'))
                .only(all, kListHeader)
                .as("GERENTE"));
    }
    // The key is reduced to 'S' or 'N' so that the expectation states that a key was given without
    // fixing its value. Reading through the view also checks the derived material name and order
    // number.
    const std::string requisition11 = lines({
        "SELECT S.NUMERO_SOLICITACAO, S.CODIGO_OBJETO_CUSTO, S.CODIGO_OBJETO_CUSTO_ORCAMENTO, S.QUANTIDADE,",
        "       S.MARCA, S.OBSERVACAO, S.DATA, S.PREVISAO_ENTREGA, S.MATERIAL, S.ORDEM_COMPRA,",
        "       DECODE(S.ID_SOLICITACAO_COMPRA, NULL, 'N', 'S') TEM_CHAVE",
        "  FROM DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO S",
        " WHERE S.NUMERO_SOLICITACAO = 11",
    });
    // Inserts and reads back in one session. The time of day in DATA must survive, the comma in
    // the remark must come back quoted, and the empty brand must come back empty.
    t.push_back(
        script("requisition_insert", {kInsertRequisition, requisition11},
               changed(1) + csv({"NUMERO_SOLICITACAO,CODIGO_OBJETO_CUSTO,CODIGO_OBJETO_CUSTO_ORCAMENTO,"
                                 "QUANTIDADE,MARCA,OBSERVACAO,DATA,PREVISAO_ENTREGA,MATERIAL,ORDEM_COMPRA,"
                                 "TEM_CHAVE",
                                 "11,503,503,2.5,,\"Urgente, para a obra\",2020-04-15 10:20:30,"
                                 "2020-04-30 00:00:00,Cabo rígido 4mm,0,S"}))
            .with(newRequisition("3001"))
            .onCopy());
    // With online posting on, a commitment without an account of the company fails the save.
    t.push_back(sql("requisition_insert_posting_refused", kInsertRequisition, "")
                    .with(newRequisition("3006"))
                    .after("UPDATE DUDEV__CONFIG_DUDEV SET CONTABILIZACAO_ONLINE = 1")
                    .fails("CTB_ONLINE"));
    // Eleven rows are the ten of the fixture plus the new one, so the posting accepted the
    // commitment and the insert stayed. The private copy comes from after(), which is why onCopy()
    // is not repeated.
    t.push_back(script("requisition_insert_posting_accepted",
                       {kInsertRequisition, "select count(*) n from dudev_mat.solicitacao_compra"},
                       changed(1) + csv({"N", "11"}))
                    .with(newRequisition("3001"))
                    .after("UPDATE DUDEV__CONFIG_DUDEV SET CONTABILIZACAO_ONLINE = 1"));
    // None of the binds mentions the approval date, the authorizer or the write-off, and all of
    // them must be unchanged afterwards. The row is found by the OLD_ values, while DATA,
    // quantity, brand and cost object take the new ones.
    t.push_back(
        script("requisition_update_keeps_approval_and_write_off",
               {kUpdateRequisition,
                "SELECT QUANTIDADE, MARCA, CODIGO_OBJETO_CUSTO, DATA_APROVACAO, AUTORIZANTE, DATA_BAIXA, "
                "USUARIO_BAIXA FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 6"},
               changed(1) + csv({"QUANTIDADE,MARCA,CODIGO_OBJETO_CUSTO,DATA_APROVACAO,AUTORIZANTE,DATA_BAIXA,"
                                 "USUARIO_BAIXA",
                                 "4.75,NOVA,503,2020-03-06 00:00:00,GERENTE,2020-03-20 10:00:00,COMPRADOR"}))
            .with({"ANO_SOLICITACAO=float:2020",
                   "NUMERO_SOLICITACAO=float:6",
                   "CODIGO_OBJETO_CUSTO_ORCAMENTO=float:503",
                   "CODIGO_MATERIAL=float:10",
                   "DATA=date:2020-03-06 15:00:00",
                   "QUANTIDADE=float:4.75",
                   "PREVISAO_ENTREGA=date:2020-03-16",
                   "APROVADO=text:S",
                   "MARCA=text:NOVA",
                   "CODIGO_USUARIO=null:",
                   "TIPO=float:1",
                   "FORMA=float:1",
                   "CODIGO_EMPENHO=float:3001",
                   "OBSERVACAO=text:",
                   "CODIGO_FUNCIONARIO=float:100",
                   "USO_INTERNO=text:",
                   "CODIGO_UNIDADE_MEDIDA=text:M",
                   "CODIGO_EMPRESA=float:1",
                   "PRIORIDADE=float:0",
                   "CODIGO_ALMOXARIFADO=float:1",
                   "SEQUENCIAL_ORDEM_SERVICO=null:",
                   "OLD_ANO_SOLICITACAO=float:2020",
                   "OLD_NUMERO_SOLICITACAO=float:6",
                   "OLD_DATA=date:2020-03-06 00:00:00"})
            .onCopy());
    // Adds the two counts, so a result of 0 proves that both the requisition and its attachments
    // are gone; neither count can be negative and hide the other.
    const std::string requisitionAndAttachments =
        "SELECT (SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 1) + "
        "(SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE NUMERO_SOLICITACAO = 1) N FROM DUAL";
    // The order is essential: the attachments refer to the requisition, so they have to go first.
    // Requisition 1 has two of them, hence 2 rows and then 1. The binds of both statements are
    // given together.
    t.push_back(
        script("requisition_delete_after_its_attachments",
               {"DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS\n WHERE ANO_SOLICITACAO = :ANO_SOLICITACAO\n"
                "   AND NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO",
                kDeleteRequisition, requisitionAndAttachments},
               changed(2) + changed(1) + csv({"N", "0"}))
            .with({"ANO_SOLICITACAO=float:2020", "NUMERO_SOLICITACAO=float:1",
                   "OLD_ANO_SOLICITACAO=float:2020", "OLD_NUMERO_SOLICITACAO=float:1"})
            .onCopy());
    // The same delete without the first step must be refused by the foreign key. It still runs on
    // a copy, so that a run in which the refusal fails to happen cannot remove the row for the
    // other cases.
    t.push_back(sql("requisition_delete_with_attachments_refused", kDeleteRequisition, "")
                    .with({"OLD_ANO_SOLICITACAO=float:2020", "OLD_NUMERO_SOLICITACAO=float:1"})
                    .fails("FOREIGN KEY")
                    .onCopy());

    // --- List window ------------------------------------------------------------------------------
    const std::string companyBox = lines({
        "select codigo_empresa, '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social",
        "  from dudev_fis.empresa",
        " where dudev.permissao_empresa(codigo_empresa) = 1",
        "union",
        "select 0, '<Todos>' from dual",
        "order by 2",
    });
    t.push_back(sql("company_box", companyBox,
                    csv({"CODIGO_EMPRESA,RAZAO_SOCIAL", "1,( 01) ALFA INDUSTRIA LTDA", "0,<Todos>"})));
    t.push_back(sql("company_box_every_company", companyBox,
                    csv({"CODIGO_EMPRESA,RAZAO_SOCIAL", "1,( 01) ALFA INDUSTRIA LTDA",
                         "2,( 02) ALFA FILIAL NORTE", "3,( 03) BETA COMERCIO SA", "0,<Todos>"}))
                    .as("GERENTE"));
    // A user with no permitted company still gets the entry for all of them, since the second half
    // of the union asks for no permission.
    t.push_back(sql("company_box_no_company", companyBox, csv({"CODIGO_EMPRESA,RAZAO_SOCIAL", "0,<Todos>"}))
                    .as("DUDEV"));
    t.push_back(sql("parametros_write_off", "SELECT UTILIZA_BAIXA_SOLICIT_COMPRA FROM DUDEV.CONFIG_DUDEV",
                    csv({"UTILIZA_BAIXA_SOLICIT_COMPRA", "0"})));
    // Used after both write-off updates; it lists whatever is written off at that point, including
    // the two requisitions the fixture already has so.
    const std::string writtenOff =
        "SELECT NUMERO_SOLICITACAO, DATA_BAIXA, USUARIO_BAIXA FROM DUDEV_MAT.SOLICITACAO_COMPRA "
        "WHERE DATA_BAIXA IS NOT NULL ORDER BY NUMERO_SOLICITACAO";
    // The IN list has one bind per marked requisition, here two. The new rows must carry the
    // current time and the session's user GERENTE, while the earlier write-offs of 6 and 10 keep
    // their own date and user.
    t.push_back(
        script("write_off",
               {lines({"UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA", "   SET DATA_BAIXA = SYSDATE,",
                       "       USUARIO_BAIXA = USER", " WHERE NUMERO_SOLICITACAO IN (:NUMERO_1, :NUMERO_2)"}),
                writtenOff},
               changed(2) +
                   csv({"NUMERO_SOLICITACAO,DATA_BAIXA,USUARIO_BAIXA", "2,{NOW},GERENTE", "4,{NOW},GERENTE",
                        "6,2020-03-20 10:00:00,COMPRADOR", "10,2020-03-25 09:00:00,GERENTE"}))
            .as("GERENTE")
            .with({"NUMERO_1=int:2", "NUMERO_2=int:4"})
            .onCopy());
    // Clearing requisition 6 empties both columns, so it drops out of the query and 10 remains.
    t.push_back(
        script("write_off_cancel",
               {lines({"UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA", "   SET DATA_BAIXA = NULL,",
                       "       USUARIO_BAIXA = NULL", " WHERE NUMERO_SOLICITACAO IN (:NUMERO_1)"}),
                writtenOff},
               changed(1) +
                   csv({"NUMERO_SOLICITACAO,DATA_BAIXA,USUARIO_BAIXA", "10,2020-03-25 09:00:00,GERENTE"}))
            .with({"NUMERO_1=int:6"})
            .onCopy());

    // --- Save rules ---------------------------------------------------------------------------------
    const std::string blocked = lines({
        "SELECT /*PRG# 2073*/ H.TIPO",
        "  FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H",
        " WHERE H.CODIGO_MATERIAL = :CODIGO_MATERIAL",
        "   AND H.DATA = (SELECT MAX(H2.DATA)",
        "                   FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H2",
        "                  WHERE H2.CODIGO_MATERIAL = :CODIGO_MATERIAL)",
    });
    t.push_back(
        sql("material_bloqueado_blocked", blocked, csv({"TIPO", "B"})).with({"CODIGO_MATERIAL=float:30"}));
    // Material 20 has a history whose latest entry is a release, so the answer is 'D' and not an
    // older state.
    t.push_back(
        sql("material_bloqueado_released", blocked, csv({"TIPO", "D"})).with({"CODIGO_MATERIAL=float:20"}));
    // No history gives no row at all. A caller has to read that as not blocked, just as the lookup
    // does through its NVL default.
    t.push_back(
        sql("material_bloqueado_no_history", blocked, csv({"TIPO"})).with({"CODIGO_MATERIAL=float:11"}));
    const std::string approval =
        "SELECT /*PRG# 2073*/ APROVADO FROM DUDEV_MAT.SOLICITACAO_COMPRA\n"
        " WHERE ANO_SOLICITACAO = :ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO";
    t.push_back(sql("approval_reread", approval, csv({"APROVADO", "P"}))
                    .with({"ANO_SOLICITACAO=float:2020", "NUMERO_SOLICITACAO=float:7"}));
    // Both sides are raised to capitals, so COMPRADOR finds the employee whose username is stored
    // in lower case.
    const std::string employee =
        "SELECT /*PRG# 2073*/ codigo_objeto_custo, codigo_funcionario FROM DUDEV_RH.Funcionario\n"
        " WHERE UPPER(username) = UPPER(:username) ";
    t.push_back(sql("employee_of_user", employee, csv({"CODIGO_OBJETO_CUSTO,CODIGO_FUNCIONARIO", "500,100"}))
                    .with({"username=text:COMPRADOR"}));
    // The employee exists but has no cost object: an empty first field, which is different from
    // the header alone expected for GERENTE, a user with no employee.
    t.push_back(sql("employee_of_user_without_cost_object", employee,
                    csv({"CODIGO_OBJETO_CUSTO,CODIGO_FUNCIONARIO", ",101"}))
                    .with({"username=text:CONSULTA"}));
    t.push_back(sql("employee_of_user_none", employee, csv({"CODIGO_OBJETO_CUSTO,CODIGO_FUNCIONARIO"}))
                    .with({"username=text:GERENTE"}));
    // Joins the same rights as the material check but reads the warehouse through V_ALMOXARIFADO,
    // so an inactive warehouse gives no row. It takes stock materials alone, by the last
    // condition.
    const std::string stockedForUser = lines({
        "SELECT /*PRG# 2073*/ E.CODIGO_MATERIAL, E.CODIGO_ALMOXARIFADO",
        "  FROM DUDEV_MAT.ESTOQUE E, DUDEV_MAT.V_ALMOXARIFADO A, DUDEV_MAT.ENDERECO_ALMOXARIFADO EA,",
        "       DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO G, DUDEV_MAT.GRUPO_USUARIO U",
        " WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO",
        "   AND E.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO(+)",
        "   AND M.CODIGO_MATERIAL = E.CODIGO_MATERIAL",
        "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA",
        "   AND G.CODIGO_GRUPO = M.CODIGO_GRUPO",
        "   AND U.CODIGO_FAMILIA = M.CODIGO_FAMILIA",
        "   AND U.CODIGO_GRUPO = M.CODIGO_GRUPO",
        "   AND U.USUARIO = TRIM(USER)",
        "   AND U.SOLICITA_COMPRA = 1",
        "   AND G.ATIVO = 1",
        "   AND E.CODIGO_MATERIAL = :CODIGO_MATERIAL",
        "   AND E.CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO",
        " AND NVL(M.APLICACAO_DIRETA,0) = 0",
    });
    t.push_back(
        sql("stocked_in_warehouse", stockedForUser, csv({"CODIGO_MATERIAL,CODIGO_ALMOXARIFADO", "10,1"}))
            .with({"CODIGO_MATERIAL=float:10", "CODIGO_ALMOXARIFADO=float:1"}));
    t.push_back(
        sql("stocked_in_inactive_warehouse", stockedForUser, csv({"CODIGO_MATERIAL,CODIGO_ALMOXARIFADO"}))
            .with({"CODIGO_MATERIAL=float:10", "CODIGO_ALMOXARIFADO=float:3"}));
    // Material and warehouse are those of the case that succeeds; only the user differs, so the
    // missing row comes from the group rights.
    t.push_back(
        sql("stocked_but_user_may_not_request", stockedForUser, csv({"CODIGO_MATERIAL,CODIGO_ALMOXARIFADO"}))
            .as("CONSULTA")
            .with({"CODIGO_MATERIAL=float:10", "CODIGO_ALMOXARIFADO=float:1"}));
    t.push_back(
        sql("group_account",
            lines({"SELECT /*PRG# 2073*/ C.CONTA",
                   "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO G, DUDEV_FIS.CONTA_CONTABIL C",
                   " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
                   "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA", "   AND G.CODIGO_GRUPO = M.CODIGO_GRUPO",
                   "   AND C.CODIGO_CONTA_CONTABIL = G.CONTA_CONTABIL"}),
            csv({"CONTA", "3001"}))
            .with({"CODIGO_MATERIAL=float:10"}));
    // The account may belong to the company itself or to the company it is a branch of, the same
    // rule that companyOrHead writes for the other statements.
    const std::string groupStockAccount = lines({
        "SELECT /*PRG# 2073*/ C.CONTA",
        "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO_CONTA_CONTABIL GC, DUDEV_FIS.CONTA_CONTABIL C",
        " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
        "   AND GC.CODIGO_FAMILIA = M.CODIGO_FAMILIA",
        "   AND GC.CODIGO_GRUPO = M.CODIGO_GRUPO",
        "   AND C.CODIGO_CONTA_CONTABIL = GC.CONTA_ESTOQUE",
        "   AND (GC.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "        OR GC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM DUDEV_FIS.FILIAL F",
        "                                  WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))",
    });
    // Company 2 has to receive 3002 through its head company; company 3, asked next, is no branch
    // of it and receives nothing.
    t.push_back(sql("group_stock_account_of_head_company", groupStockAccount, csv({"CONTA", "3002"}))
                    .with({"CODIGO_MATERIAL=float:10", "CODIGO_EMPRESA=float:2"}));
    t.push_back(sql("group_stock_account_other_company", groupStockAccount, csv({"CONTA"}))
                    .with({"CODIGO_MATERIAL=float:10", "CODIGO_EMPRESA=float:3"}));
    const std::string warehouseCostObject =
        "SELECT /*PRG# 2073*/ CODIGO_OBJETO_CUSTO FROM DUDEV_MAT.V_ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = "
        ":CODIGO_ALMOXARIFADO";
    t.push_back(sql("warehouse_cost_object", warehouseCostObject, csv({"CODIGO_OBJETO_CUSTO", "500"}))
                    .with({"CODIGO_ALMOXARIFADO=float:1"}));
    t.push_back(sql("warehouse_cost_object_inactive", warehouseCostObject, csv({"CODIGO_OBJETO_CUSTO"}))
                    .with({"CODIGO_ALMOXARIFADO=float:3"}));
    const std::string defaultUnit =
        "SELECT /*PRG# 2073*/ UNIDADE_MEDIDA_CONVERSAO FROM DUDEV_MAT.CONVERSAO_UNIDADE\n"
        " WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL AND UNIDADE_DEFAULT = 1";
    t.push_back(sql("default_unit", defaultUnit, csv({"UNIDADE_MEDIDA_CONVERSAO", "M"}))
                    .with({"CODIGO_MATERIAL=float:10"}));
    // A material without a default unit yields no row, so the caller needs its own fallback.
    t.push_back(sql("default_unit_none", defaultUnit, csv({"UNIDADE_MEDIDA_CONVERSAO"}))
                    .with({"CODIGO_MATERIAL=float:31"}));
    // Fetches the server's time in the same row as the date the material was seen, so that the two
    // can be compared without relying on the client's clock.
    const std::string release = lines({
        "SELECT /*PRG# 2073*/ SYSDATE AGORA, NVL(I.CONFIRMA,0) CONFIRMA, NVL(I.COMPRA,0) COMPRA, "
        "M.DATA_VISTO",
        "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.IDENTIFICACAO I",
        " WHERE I.CODIGO_IDENTIFICACAO = M.CODIGO_IDENTIFICACAO",
        "   AND M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
    });
    t.push_back(sql("purchase_release_needs_confirmation", release,
                    csv({"AGORA,CONFIRMA,COMPRA,DATA_VISTO", "{NOW},1,1,2020-01-10 00:00:00"}))
                    .with({"CODIGO_MATERIAL=float:11"}));
    t.push_back(sql("purchase_release_not_for_purchase", release,
                    csv({"AGORA,CONFIRMA,COMPRA,DATA_VISTO", "{NOW},0,0,2020-01-10 00:00:00"}))
                    .with({"CODIGO_MATERIAL=float:21"}));
    // The trailing comma is an empty DATA_VISTO: the material may be bought but has no date. The
    // row must still appear.
    t.push_back(
        sql("purchase_release_not_seen", release, csv({"AGORA,CONFIRMA,COMPRA,DATA_VISTO", "{NOW},0,1,"}))
            .with({"CODIGO_MATERIAL=float:31"}));
    // The flag is selected and not filtered, so an inactive group comes back by name with 0 and
    // can be mentioned in a message.
    t.push_back(
        sql("active_group",
            lines({"SELECT /*PRG# 2076*/ F.CODIGO_FAMILIA, F.NOME FAMILIA, G.CODIGO_GRUPO, G.NOME GRUPO, "
                   "G.ATIVO",
                   "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.FAMILIA F, DUDEV_MAT.GRUPO G",
                   " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
                   "   AND F.CODIGO_FAMILIA = M.CODIGO_FAMILIA", "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA",
                   "   AND G.CODIGO_GRUPO = M.CODIGO_GRUPO"}),
            csv({"CODIGO_FAMILIA,FAMILIA,CODIGO_GRUPO,GRUPO,ATIVO", "1,ELETRICOS,2,LAMPADAS,0"}))
            .with({"CODIGO_MATERIAL=float:12"}));
    // Joins the commitment to the account by number and accepts leaf accounts of the company or
    // its head.
    const std::string accountNeedsCostObject = lines({
        "SELECT /*PRG# 2073*/ C.POSSUI_CENTRO_CUSTO",
        "  FROM DUDEV_FIS.CONTA_CONTABIL C, DUDEV_GER.EMPENHO E",
        " WHERE E.CODIGO_EMPENHO = C.CONTA",
        "   AND C.CONTA = :CODIGO_EMPENHO",
        "   AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "        OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM DUDEV_FIS.FILIAL F",
        "                                 WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))",
        "   AND DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0",
    });
    t.push_back(sql("account_needs_cost_object", accountNeedsCostObject, csv({"POSSUI_CENTRO_CUSTO", "1"}))
                    .with({"CODIGO_EMPENHO=float:3001", "CODIGO_EMPRESA=float:2"}));
    // Account 3003 belongs to company 1 but has child accounts, so it gives no row. That is a
    // different answer from a row with 0, which would mean that no cost object is needed.
    t.push_back(sql("account_with_children_not_usable", accountNeedsCostObject, csv({"POSSUI_CENTRO_CUSTO"}))
                    .with({"CODIGO_EMPENHO=float:3003", "CODIGO_EMPRESA=float:1"}));
    // Accepts the employee's own cost object or one listed for the employee. The username is
    // compared in capitals here, while the cost object lookup compares it as stored.
    const std::string costObjectAllowed = lines({
        "SELECT /*PRG# 2073*/ F.CODIGO_FUNCIONARIO",
        "  FROM DUDEV_RH.FUNCIONARIO F",
        " WHERE UPPER(F.USERNAME) = UPPER(:USERNAME)",
        "   AND (F.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO",
        "        OR EXISTS (SELECT 1 FROM DUDEV_GER.OBJETO_CUSTO_FUNCIONARIO OCF",
        "                    WHERE OCF.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO",
        "                      AND OCF.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO))",
    });
    t.push_back(sql("cost_object_listed_for_employee", costObjectAllowed, csv({"CODIGO_FUNCIONARIO", "100"}))
                    .with({"USERNAME=text:COMPRADOR", "CODIGO_OBJETO_CUSTO=float:503"}));
    t.push_back(sql("cost_object_not_for_employee", costObjectAllowed, csv({"CODIGO_FUNCIONARIO"}))
                    .with({"USERNAME=text:COMPRADOR", "CODIGO_OBJETO_CUSTO=float:501"}));
    // A COUNT without GROUP BY returns one row in any event, so the answer is read from the number
    // and not from the presence of a row.
    const std::string apportionment = lines({
        "SELECT /*PRG# 2073*/ COUNT(*) CONTADOR",
        "  FROM DUDEV_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO, DUDEV_GER.OBJETO_CUSTO O",
        " WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO",
        "   AND O.ATIVO = 1",
        "   AND CO.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL",
        "   AND CO.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO",
    });
    t.push_back(sql("apportionment_allows", apportionment, csv({"CONTADOR", "1"}))
                    .with({"CODIGO_CONTA_CONTABIL=float:9002", "CODIGO_OBJETO_CUSTO=float:501"}));
    // Cost object 502 is inactive, so the join's ATIVO condition brings the count to 0.
    t.push_back(sql("apportionment_inactive_cost_object", apportionment, csv({"CONTADOR", "0"}))
                    .with({"CODIGO_CONTA_CONTABIL=float:9002", "CODIGO_OBJETO_CUSTO=float:502"}));
    // Puts together the conditions a commitment must meet to be saved: active, financial, and
    // matching a leaf account of the company or its head. The cases after it break one of them at
    // a time.
    const std::string validCommitment = lines({
        "SELECT /*PRG# 2073*/ E.CODIGO_EMPENHO",
        "  FROM DUDEV_GER.EMPENHO E, DUDEV_FIS.CONTA_CONTABIL C",
        " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO",
        "   AND E.ATIVO = 1",
        "   AND E.TIPO_EMPENHO_FINANCEIRO = 1",
        "   AND C.CONTA = E.CODIGO_EMPENHO",
        "   AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "        OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM DUDEV_FIS.FILIAL F",
        "                                 WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))",
        "   AND DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0",
    });
    t.push_back(sql("commitment_valid_for_branch", validCommitment, csv({"CODIGO_EMPENHO", "3002"}))
                    .with({"CODIGO_EMPENHO=float:3002", "CODIGO_EMPRESA=float:2"}));
    t.push_back(sql("commitment_not_financial", validCommitment, csv({"CODIGO_EMPENHO"}))
                    .with({"CODIGO_EMPENHO=float:3005", "CODIGO_EMPRESA=float:1"}));
    t.push_back(sql("commitment_of_other_company", validCommitment, csv({"CODIGO_EMPENHO"}))
                    .with({"CODIGO_EMPENHO=float:3006", "CODIGO_EMPRESA=float:1"}));

    // --- Pending requisitions ----------------------------------------------------------------------
    const std::string pendingHeader = "CODIGO_EMPRESA,DATA,ANO_SOLICITACAO,NUMERO_SOLICITACAO,QUANTIDADE";
    // With write-off not in use, requisition 1 is missing as the one being edited and 5 because
    // order 2 exists for it. Requisition 6 counts with its full 4, since this half does not look
    // at write-offs.
    t.push_back(sql("pending_without_write_off", kPendingRequisitions,
                    csv({pendingHeader, "1,2020-03-02 00:00:00,2020,2,5", "1,2020-03-04 00:00:00,2020,4,7",
                         "1,2020-03-06 00:00:00,2020,6,4"}))
                    .with(pendingBinds("2020-04-10")));
    // One day later requisition 9, dated 2020-04-11, comes in. The comparison is made on
    // TRUNC(S.DATA), so a time of day on the base date would not push a requisition out.
    t.push_back(sql("pending_counts_the_whole_base_day", kPendingRequisitions,
                    csv({pendingHeader, "1,2020-03-02 00:00:00,2020,2,5", "1,2020-03-04 00:00:00,2020,4,7",
                         "1,2020-03-06 00:00:00,2020,6,4", "1,2020-04-11 00:00:00,2020,9,9"}))
                    .with(pendingBinds("2020-04-11")));
    // The other half excludes neither the edited requisition nor those with an order, so 1 and 5
    // appear. Requisition 6 was written off on 2020-03-20, before the base date, and 4 - 4 leaves
    // 0; the row stays in the answer.
    t.push_back(sql("pending_with_write_off", kPendingRequisitions,
                    csv({pendingHeader, "1,2020-03-01 00:00:00,2020,1,10", "1,2020-03-02 00:00:00,2020,2,5",
                         "1,2020-03-04 00:00:00,2020,4,7", "1,2020-03-05 00:00:00,2020,5,8",
                         "1,2020-03-06 00:00:00,2020,6,0"}))
                    .with(pendingBinds("2020-04-10"))
                    .after("UPDATE DUDEV__CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1"));
    // With the base date at 2020-03-10 the write-off of 2020-03-20 has not happened yet, so
    // nothing is subtracted and requisition 6 keeps its 4.
    t.push_back(sql("pending_with_write_off_after_the_base_date", kPendingRequisitions,
                    csv({pendingHeader, "1,2020-03-01 00:00:00,2020,1,10", "1,2020-03-02 00:00:00,2020,2,5",
                         "1,2020-03-04 00:00:00,2020,4,7", "1,2020-03-05 00:00:00,2020,5,8",
                         "1,2020-03-06 00:00:00,2020,6,4"}))
                    .with(pendingBinds("2020-03-10"))
                    .after("UPDATE DUDEV__CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1"));

    // --- Detail window: numbering ------------------------------------------------------------------
    t.push_back(sql("numero_solicitacao",
                    "SELECT /*PRG #1597*/ DUDEV_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL NUMERO FROM DUAL",
                    csv({"NUMERO", "11"}))
                    .onCopy());

    // --- Material and stock -------------------------------------------------------------------------
    t.push_back(sql("material_check_any_warehouse", materialCheck(true, false),
                    csv({kMaterialCheckHeader, "1,1,10,1,0,P,1,\"CABO FLEXIVEL 2,5MM\"",
                         "1,1,10,1,0,P,0,\"CABO FLEXIVEL 2,5MM\""}))
                    .with({"COD_MATERIAL=float:10"})
                    .anyOrder());
    // The stock row of warehouse 2 is inactive, yet the check returns it with 0 in ATIVO. The 1 in
    // CODIGO_ALMOXARIFADO is the material's own warehouse, not the one asked for.
    t.push_back(sql("material_check_inactive_stock_counts", materialCheck(true, true),
                    csv({kMaterialCheckHeader, "1,1,10,1,0,P,0,\"CABO FLEXIVEL 2,5MM\""}))
                    .with({"COD_MATERIAL=float:10", "COD_ALMOXARIFADO=float:2"}));
    // Material 20 is for direct application, so asking for it as stock finds nothing; the next
    // case drops that clause and finds it.
    t.push_back(sql("material_check_direct_application_as_stock", materialCheck(true, false),
                    csv({kMaterialCheckHeader}))
                    .with({"COD_MATERIAL=float:20"}));
    t.push_back(sql("material_check_direct_application", materialCheck(false, false),
                    csv({kMaterialCheckHeader, "2,1,20,2,1,P,1,PAPEL A4"}))
                    .with({"COD_MATERIAL=float:20"}));
    // Depends on the outer join to ENDERECO_ALMOXARIFADO: a stock row without a storage address
    // has to stay in the answer.
    t.push_back(sql("material_check_without_storage_address", materialCheck(false, true),
                    csv({kMaterialCheckHeader, "1,1,11,1,0,P,1,Cabo rígido 4mm"}))
                    .with({"COD_MATERIAL=float:11", "COD_ALMOXARIFADO=float:1"}));
    t.push_back(sql("material_check_inactive_group", materialCheck(true, false), csv({kMaterialCheckHeader}))
                    .with({"COD_MATERIAL=float:12"}));
    t.push_back(
        sql("material_check_user_without_right", materialCheck(false, false), csv({kMaterialCheckHeader}))
            .as("CONSULTA")
            .with({"COD_MATERIAL=float:20"}));
    // Uses unaliased tables and inner joins throughout, so a material lacking a family, group,
    // unit or identification would give no row. The purchase flag is returned for the caller to
    // judge, as the case for material 21 shows.
    const std::string materialData = lines({
        "SELECT /*PRG #1597*/ MATERIAL.NOME MATERIAL, MATERIAL.CODIGO_FAMILIA, MATERIAL.CODIGO_GRUPO,",
        "       MATERIAL.CODIGO_UNIDADE_MEDIDA, FAMILIA.NOME FAMILIA, GRUPO.NOME GRUPO, GRUPO.ATIVO "
        "GRUPO_ATIVO,",
        "       UNIDADE_MEDIDA.DESCRICAO UNIDADE_MEDIDA, IDENTIFICACAO.COMPRA EFETUA_COMPRA",
        "  FROM DUDEV_MAT.MATERIAL, DUDEV_MAT.FAMILIA, DUDEV_MAT.GRUPO, DUDEV_MAT.UNIDADE_MEDIDA,",
        "       DUDEV_MAT.IDENTIFICACAO",
        " WHERE MATERIAL.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA",
        "   AND MATERIAL.CODIGO_FAMILIA = GRUPO.CODIGO_FAMILIA",
        "   AND MATERIAL.CODIGO_GRUPO = GRUPO.CODIGO_GRUPO",
        "   AND MATERIAL.CODIGO_UNIDADE_MEDIDA = UNIDADE_MEDIDA.CODIGO_UNIDADE_MEDIDA",
        "   AND MATERIAL.CODIGO_IDENTIFICACAO = IDENTIFICACAO.CODIGO_IDENTIFICACAO",
        "   AND MATERIAL.CODIGO_MATERIAL=:material",
    });
    const std::string materialDataHeader =
        "MATERIAL,CODIGO_FAMILIA,CODIGO_GRUPO,CODIGO_UNIDADE_MEDIDA,FAMILIA,GRUPO,GRUPO_ATIVO,UNIDADE_MEDIDA,"
        "EFETUA_COMPRA";
    t.push_back(sql("material_data", materialData,
                    csv({materialDataHeader, "\"CABO FLEXIVEL 2,5MM\",1,1,M,ELETRICOS,CABOS,1,METRO,1"}))
                    .with({"material=int:10"}));
    t.push_back(sql("material_data_not_for_purchase", materialData,
                    csv({materialDataHeader, "TONER,2,1,UN,ESCRITORIO,PAPEL,1,UNIDADE,0"}))
                    .with({"material=int:21"}));
    // NVL turns a missing lead time into 0, so the caller can add it to a date directly; material
    // 11 is the example.
    const std::string leadTime =
        "SELECT /*PRG #1597*/ NVL(LEAD_TIME,0) LEAD_TIME\nFROM DUDEV_MAT.MATERIAL\nWHERE "
        "CODIGO_MATERIAL=:material";
    t.push_back(sql("lead_time", leadTime, csv({"LEAD_TIME", "15"})).with({"material=float:10"}));
    t.push_back(sql("lead_time_empty", leadTime, csv({"LEAD_TIME", "0"})).with({"material=float:11"}));
    t.push_back(sql("uses_lead_time", "SELECT /*PRG #1597*/ UTILIZA_LEAD_TIME FROM DUDEV.CONFIG_DUDEV",
                    csv({"UTILIZA_LEAD_TIME", "1"})));
    const std::string applicationType =
        "SELECT /*PRG #1597*/ nvl(APLICACAO_DIRETA,0)APLICACAO_DIRETA, TIPO_MATERIAL FROM DUDEV_MAT.Material "
        " "
        "WHERE codigo_material = :cod_material";
    t.push_back(sql("application_type", applicationType, csv({"APLICACAO_DIRETA,TIPO_MATERIAL", "1,P"}))
                    .with({"cod_material=float:20"}));
    t.push_back(
        sql("application_type_service", applicationType, csv({"APLICACAO_DIRETA,TIPO_MATERIAL", "1,S"}))
            .with({"cod_material=float:21"}));
    // The next cases share this header; those that print nothing below it cover a warehouse of
    // another company and an inactive one.
    const std::string validaHeader = "NOME,CODIGO_ALMOXARIFADO,ATIVO";
    t.push_back(
        sql("valida_almoxarifado", kValidaAlmoxarifado, csv({validaHeader, "ALMOX CENTRAL,1,1"}))
            .with({"codigo_almoxarifado=float:1", "codigo_empresa=float:1", "codigo_material=float:10"}));
    t.push_back(
        sql("valida_almoxarifado_inactive_for_material", kValidaAlmoxarifado,
            csv({validaHeader, "ALMOX FILIAL,2,0"}))
            .with({"codigo_almoxarifado=float:2", "codigo_empresa=float:2", "codigo_material=float:10"}));
    t.push_back(
        sql("valida_almoxarifado_other_company", kValidaAlmoxarifado, csv({validaHeader}))
            .with({"codigo_almoxarifado=float:1", "codigo_empresa=float:2", "codigo_material=float:10"}));
    t.push_back(
        sql("valida_almoxarifado_inactive_warehouse", kValidaAlmoxarifado, csv({validaHeader}))
            .with({"codigo_almoxarifado=float:3", "codigo_empresa=float:1", "codigo_material=float:10"}));
    // Material 0 switches the material condition off, and DISTINCT reduces the stock rows of
    // warehouse 2 to one for each active flag, hence two rows for one warehouse.
    t.push_back(
        sql("valida_almoxarifado_any_material", kValidaAlmoxarifado,
            csv({validaHeader, "ALMOX FILIAL,2,0", "ALMOX FILIAL,2,1"}))
            .with({"codigo_almoxarifado=float:2", "codigo_empresa=float:2", "codigo_material=float:0"})
            .anyOrder());
    // Stock 100 in less 30.5 out; this month's out 3; last month's 4 and 6; the three months
    // before April 2020 hold 2 and 2.5; requisitions 2, 4 and 5 wait (1 is the one being edited);
    // open orders 2 and 4 miss 25 and 5; order 2 (2020-03-15) is the last before the date.
    t.push_back(sql("stock_panel", kStockPanel, csv({kStockPanelHeader, "69.5,5,60,3,10,1.5,20,30,2.75"}))
                    .with({"codigo_almoxarifado=float:0", "codigo_material=float:10",
                           "data_solicitacao=date:2020-04-10", "codigo_empresa=float:1",
                           "ano_solicitacao=float:2020", "numero_solicitacao=float:1"}));
    // Figures without any movement have to come out as 0 and not empty, which the zeros for
    // consumption and pending requisitions check. Requisition 3 is the one being edited and so
    // does not count as pending.
    t.push_back(sql("stock_panel_own_limits", kStockPanel, csv({kStockPanelHeader, "20,2,20,0,0,0,0,10,8"}))
                    .with({"codigo_almoxarifado=float:1", "codigo_material=float:11",
                           "data_solicitacao=date:2020-04-10", "codigo_empresa=float:1",
                           "ano_solicitacao=float:2020", "numero_solicitacao=float:3"}));
    // An inactive stock row gives no record at all, as opposed to a record of zeros.
    t.push_back(sql("stock_panel_inactive_stock_row", kStockPanel, csv({kStockPanelHeader}))
                    .with({"codigo_almoxarifado=float:2", "codigo_material=float:10",
                           "data_solicitacao=date:2020-04-10", "codigo_empresa=float:1",
                           "ano_solicitacao=float:2020", "numero_solicitacao=float:1"}));

    // --- Accounts, cost objects, commitments ---------------------------------------------------------
    const std::string contaHeader =
        "CODIGO_EMPENHO,POSSUI_CENTRO_CUSTO,POSSUI_OBJETO_CUSTO,CODIGO_OBJETO_CUSTO,CODIGO_CONTA_CONTABIL,"
        "CONTA,"
        "DESCRICAO";
    t.push_back(sql("conta_contabil_single_cost_object", kContaContabil,
                    csv({contaHeader, "3001,1,1,500,9001,3001,MANUTENCAO ELETRICA"}))
                    .with({"codigo_empenho=float:3001", "codigo_empresa=float:2"}));
    // Three cost objects belong to account 3002, so the count is 3 and both the code and its
    // description stay empty.
    t.push_back(
        sql("conta_contabil_several_cost_objects", kContaContabil, csv({contaHeader, "3002,1,3,,9002,3002,"}))
            .with({"codigo_empenho=float:3002", "codigo_empresa=float:1"}));
    t.push_back(sql("conta_contabil_of_other_company", kContaContabil, csv({contaHeader}))
                    .with({"codigo_empenho=float:3006", "codigo_empresa=float:1"}));
    const std::string mayChangeCommitment =
        "SELECT /*PRG #1597*/ f.alterar_empenho_solicit_compra \"Empenho\"\n  FROM dudev_rh.funcionario f\n"
        " WHERE UPPER(f.Username) = UPPER(:username) ";
    t.push_back(sql("may_change_commitment", mayChangeCommitment, csv({"Empenho", "1"}))
                    .with({"username=text:COMPRADOR"}));
    t.push_back(sql("may_not_change_commitment", mayChangeCommitment, csv({"Empenho", "0"}))
                    .with({"username=text:CONSULTA"}));
    // The count tells the caller whether the group has commitments configured. Group 1 of family 1
    // has two, 3001 and 3002, which the cost object cases further on read one by one.
    const std::string checagem =
        "SELECT /*PRG #1597*/ COUNT(*) CONTADOR\nFROM DUDEV_MAT.GRUPO_OBJETO_EMPENHO\nWHERE CODIGO_FAMILIA = "
        ":familia\n"
        "AND   CODIGO_GRUPO = :grupo";
    t.push_back(sql("group_commitments_counted", checagem, csv({"CONTADOR", "2"}))
                    .with({"familia=int:1", "grupo=int:1"}));
    t.push_back(sql("group_commitments_none", checagem, csv({"CONTADOR", "0"}))
                    .with({"familia=int:2", "grupo=int:1"}));
    const std::string commitmentExists =
        "SELECT /*PRG #1597*/ Codigo_Empenho FROM DUDEV_GER.Empenho\nWHERE Codigo_Empenho = :empenho";
    t.push_back(sql("commitment_exists", commitmentExists, csv({"CODIGO_EMPENHO", "3001"}))
                    .with({"empenho=int:3001"}));
    t.push_back(
        sql("commitment_missing", commitmentExists, csv({"CODIGO_EMPENHO"})).with({"empenho=int:9999"}));
    t.push_back(
        sql("commitment_active",
            " Select /*PRG #1597*/ ativo from dudev_ger.empenho \n  Where codigo_empenho = :codigo_empenho ",
            csv({"ATIVO", "0"}))
            .with({"codigo_empenho=text:3004"}));
    t.push_back(sql("material_family_and_group",
                    "SELECT /*PRG #1597*/ codigo_familia, codigo_grupo FROM DUDEV_MAT.Material\n"
                    "WHERE codigo_material = :cod_material",
                    csv({"CODIGO_FAMILIA,CODIGO_GRUPO", "2,1"}))
                    .with({"cod_material=int:20"}));
    // Separates a commitment tied to a cost object (3001 with 500) from one allowed without any
    // (3002, empty field); a commitment that is not configured would give no row.
    const std::string checagem3 =
        "SELECT /*PRG #1597*/ CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO\nFROM DUDEV_MAT.GRUPO_OBJETO_EMPENHO\n"
        "WHERE CODIGO_FAMILIA = :familia\nAND CODIGO_GRUPO = :grupo\nAND CODIGO_EMPENHO = :empenho";
    t.push_back(sql("group_commitment_cost_object", checagem3,
                    csv({"CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO", "3001,500"}))
                    .with({"familia=int:1", "grupo=int:1", "empenho=int:3001"}));
    t.push_back(sql("group_commitment_without_cost_object", checagem3,
                    csv({"CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO", "3002,"}))
                    .with({"familia=int:1", "grupo=int:1", "empenho=int:3002"}));
    // Quoted titles keep their spelling and accents, while the unquoted alias mensagem is expected
    // in capitals.
    const std::string verificaHeader = "DESCRIÇÃO,CÓDIGO,MENSAGEM";
    t.push_back(sql("allowed_accounts_configured_for_group", verificaContaContabil(false),
                    csv({verificaHeader, "MATERIAL ELETRICO,3001,1", "MATERIAL DE ESCRITORIO,3002,1"}))
                    .with(groupBinds(1, 1, 1, 10))
                    .anyOrder());
    // Filters the previous answer down to one code; the second with() adds its bind to the four of
    // groupBinds.
    t.push_back(sql("allowed_accounts_one_code", verificaContaContabil(true),
                    csv({verificaHeader, "MATERIAL DE ESCRITORIO,3002,1"}))
                    .with(groupBinds(1, 1, 1, 10))
                    .with({"CODIGO_EMPENHO=float:3002"}));
    t.push_back(
        sql("allowed_accounts_code_not_configured", verificaContaContabil(true), csv({verificaHeader}))
            .with(groupBinds(1, 1, 1, 10))
            .with({"CODIGO_EMPENHO=float:3003"}));
    // Nothing is configured for this group, so the first half offers 3006, the account of company
    // 3, with mark 0. The open group adds the active commitments that have a leaf account in
    // company 1. PROVISAO (3005) is among them although it is not financial, because only the
    // first half tests that.
    t.push_back(sql("allowed_accounts_group_open_to_all", verificaContaContabil(false),
                    csv({verificaHeader, "SERVICOS BETA,3006,0", "MATERIAL ELETRICO,3001,1",
                         "MATERIAL DE ESCRITORIO,3002,1", "PROVISAO,3005,1"}))
                    .with(groupBinds(2, 1, 3, 20))
                    .anyOrder());
    t.push_back(sql("allowed_accounts_company_commitment", verificaContaContabil(true),
                    csv({verificaHeader, "SERVICOS BETA,3006,0"}))
                    .with(groupBinds(2, 1, 3, 20))
                    .with({"CODIGO_EMPENHO=float:3006"}));
    // The search word has blanks around it and small letters; TRIM and UPPER on both sides are
    // what make it match "MATERIAL ELETRICO".
    t.push_back(
        sql("lookup_commitment_separate",
            lines({"SELECT * ", "  FROM ( ", "SELECT X.* ", "  FROM ( ", "        SELECT S.* ",
                   "          FROM ( ",
                   "SELECT DESCRICAO \"Descrição\", CODIGO_EMPENHO \"Código\"\n  FROM DUDEV_GER.EMPENHO\n"
                   "WHERE TRIM(UPPER(DESCRICAO)) LIKE TRIM(UPPER(:WORDSEARCH)) AND ATIVO = 1 AND "
                   "TIPO_EMPENHO_FINANCEIRO = 1",
                   "               )S ", " )x) "}),
            csv({"Descrição,Código", "MATERIAL ELETRICO,3001", "MATERIAL DE ESCRITORIO,3002"}))
            .with({"WORDSEARCH=text: %material% "})
            .anyOrder());
    // The group has its own commitments in company 1, so the first half is shut off by NOT EXISTS
    // and both rows come from the second.
    t.push_back(sql("lookup_commitment_unified", unifiedCommitmentLookup("1", "1", "1", "10"),
                    csv({"Descrição,Código", "MATERIAL ELETRICO,3001", "MATERIAL DE ESCRITORIO,3002"}))
                    .with({"WORDSEARCH=text:%MATERIAL%"})
                    .anyOrder());
    // For company 3 both halves find 3006, one as an account of the company and the other through
    // the open group. UNION leaves a single row.
    t.push_back(sql("lookup_commitment_unified_company_only", unifiedCommitmentLookup("3", "2", "1", "20"),
                    csv({"Descrição,Código", "SERVICOS BETA,3006"}))
                    .with({"WORDSEARCH=text:%"}));
    const std::string costObjectExists =
        "SELECT /*PRG #1597*/ Codigo_Objeto_Custo FROM DUDEV_GER.Objeto_Custo\nWHERE Codigo_Objeto_Custo = "
        ":objeto";
    t.push_back(sql("cost_object_exists", costObjectExists, csv({"CODIGO_OBJETO_CUSTO", "500"}))
                    .with({"objeto=int:500"}));
    t.push_back(
        sql("cost_object_missing", costObjectExists, csv({"CODIGO_OBJETO_CUSTO"})).with({"objeto=int:999"}));
    t.push_back(sql("cost_object_active",
                    "SELECT /*PRG #1597*/ ativo from DUDEV_ger.objeto_custo\n"
                    "where codigo_objeto_custo = :codigo_objeto_custo ",
                    csv({"ATIVO", "0"}))
                    .with({"codigo_objeto_custo=text:502"}));
    // Employee 100's username is stored in lower case; this lookup compares it as stored.
    t.push_back(sql("lookup_cost_object", costObjectLookup(false),
                    csv({"Descrição,Objeto de Custo", "MANUTENCAO ELETRICA,500", "OFICINA,503"}))
                    .with({"username=text:comprador", "wordsearch=text:%"})
                    .anyOrder());
    t.push_back(sql("lookup_cost_object_username_as_stored", costObjectLookup(false),
                    csv({"Descrição,Objeto de Custo"}))
                    .with({"username=text:COMPRADOR", "wordsearch=text:%"}));
    // Of the two objects the user may choose, 500 and 503, account 9002 allows 500. The account is
    // given by its internal key and not by its number 3002.
    t.push_back(
        sql("lookup_cost_object_of_account", costObjectLookup(true),
            csv({"Descrição,Objeto de Custo", "MANUTENCAO ELETRICA,500"}))
            .with({"username=text:comprador", "wordsearch=text:%", "codigo_conta_contabil=float:9002"}));

    // --- Attachments ---------------------------------------------------------------------------------
    const std::string attachmentHeader =
        "ID_SOLICITACAO_COMPRA_ANEXOS,ANO_SOLICITACAO,NUMERO_SOLICITACAO,NOME_ARQUIVO,OBSERVACAO,ANEXO,"
        "ENVIAR_FORNECEDOR,USUARIO,DATA";
    t.push_back(
        sql("attachments_of_requisition", kAttachmentList,
            csv({attachmentHeader,
                 "1,2020,1,orcamento.v2.pdf,Orçamento do fornecedor,25504446,1,COMPRADOR,2020-03-01 00:00:00",
                 "2,2020,1,foto.jpg,,FFD8FF,0,COMPRADOR,2020-03-02 00:00:00"}))
            .with({"ano_solicitacao=float:2020", "numero_solicitacao=float:1"})
            .anyOrder());
    t.push_back(sql("attachments_none", kAttachmentList, csv({attachmentHeader}))
                    .with({"ano_solicitacao=float:2020", "numero_solicitacao=float:3"}));
    // Leaves the content column out and orders by id, so the new row has a fixed place after the
    // existing attachment 3.
    const std::string attachmentsOf2 =
        "SELECT a.id_solicitacao_compra_anexos, a.nome_arquivo, a.observacao, a.enviar_fornecedor, "
        "a.usuario, a.data\n"
        "  FROM dudev_mat.solicitacao_compra_anexos a WHERE a.numero_solicitacao = 2 ORDER BY 1";
    // The script cannot pass the drawn number on to the insert, so the bind states 4 in advance
    // and the first expected output confirms that the sequence really gave it. The remark comes
    // back empty because the insert does not set it.
    t.push_back(
        script("attachment_insert", {nextAttachment, kAttachmentInsert, attachmentsOf2},
               csv({"SEQUENCIAL", "4"}) + changed(1) +
                   csv({"ID_SOLICITACAO_COMPRA_ANEXOS,NOME_ARQUIVO,OBSERVACAO,ENVIAR_FORNECEDOR,USUARIO,DATA",
                        "3,nota.txt,Nota,1,GERENTE,2020-03-02 00:00:00",
                        "4,relatorio.final.xlsx,,1,COMPRADOR,2020-04-01 00:00:00"}))
            .with({"id_solicitacao_compra_anexos=float:4", "ano_solicitacao=float:2020",
                   "numero_solicitacao=float:2", "nome_arquivo=text:relatorio.final.xlsx",
                   "anexo=text:conteudo", "enviar_fornecedor=float:1", "usuario=text:COMPRADOR",
                   "data=date:2020-04-01"})
            .onCopy());
    // Lists all attachments afterwards, not just the changed one, so an update that touched more
    // than id 2 would show. The accented letters in the bind must come back unaltered.
    t.push_back(
        script("attachment_update",
               {lines({"update dudev_mat.solicitacao_compra_anexos", "   set OBSERVACAO = :OBSERVACAO,",
                       "       ENVIAR_FORNECEDOR = :ENVIAR_FORNECEDOR",
                       " where ID_SOLICITACAO_COMPRA_ANEXOS = :OLD_ID_SOLICITACAO_COMPRA_ANEXOS"}),
                "SELECT ID_SOLICITACAO_COMPRA_ANEXOS, NOME_ARQUIVO, OBSERVACAO, ENVIAR_FORNECEDOR\n"
                "  FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS ORDER BY 1"},
               changed(1) + csv({"ID_SOLICITACAO_COMPRA_ANEXOS,NOME_ARQUIVO,OBSERVACAO,ENVIAR_FORNECEDOR",
                                 "1,orcamento.v2.pdf,Orçamento do fornecedor,1", "2,foto.jpg,Foto da peça,1",
                                 "3,nota.txt,Nota,1"}))
            .with({"OBSERVACAO=text:Foto da peça", "ENVIAR_FORNECEDOR=float:1",
                   "OLD_ID_SOLICITACAO_COMPRA_ANEXOS=float:2"})
            .onCopy());
    t.push_back(
        script("attachment_delete",
               {lines({"delete from dudev_mat.solicitacao_compra_anexos",
                       " where ID_SOLICITACAO_COMPRA_ANEXOS = :OLD_ID_SOLICITACAO_COMPRA_ANEXOS"}),
                "SELECT ID_SOLICITACAO_COMPRA_ANEXOS FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS ORDER BY 1"},
               changed(1) + csv({"ID_SOLICITACAO_COMPRA_ANEXOS", "2", "3"}))
            .with({"OLD_ID_SOLICITACAO_COMPRA_ANEXOS=float:1"})
            .onCopy());

    // --- Company, requester, service order ------------------------------------------------------------
    const std::string companyCheck =
        "select 1 from dudev_fis.empresa e where dudev.permissao_empresa(e.codigo_empresa) = 1 and "
        "e.codigo_empresa = "
        ":p_codigo_empresa";
    // The selected constant has no alias, so its header is "1" as well: the first "1" is the
    // header and the second the row. A refused company prints the header alone.
    t.push_back(sql("company_check", companyCheck, csv({"1", "1"})).with({"p_codigo_empresa=float:1"}));
    t.push_back(
        sql("company_check_not_permitted", companyCheck, csv({"1"})).with({"p_codigo_empresa=float:2"}));
    // GERENTE is used so that permission cannot be the reason for the empty answer; company 4 is
    // not stored.
    t.push_back(sql("company_check_unknown", companyCheck, csv({"1"}))
                    .as("GERENTE")
                    .with({"p_codigo_empresa=float:4"}));
    const std::string requesterCheck =
        "SELECT /*PRG #1597*/ Codigo_Funcionario FROM DUDEV_RH.Funcionario\nWHERE Codigo_Funcionario = "
        ":funcionario";
    t.push_back(sql("requester_check", requesterCheck, csv({"CODIGO_FUNCIONARIO", "101"}))
                    .with({"funcionario=int:101"}));
    t.push_back(sql("requester_check_unknown", requesterCheck, csv({"CODIGO_FUNCIONARIO"}))
                    .with({"funcionario=int:999"}));
    const std::string serviceOrderHeader = "DESCRICAO_ORDEM_SERVICO,SEQUENCIAL_ORDEM_SERVICO";
    t.push_back(
        sql("service_order_open", kServiceOrderCheck, csv({serviceOrderHeader, "TROCA DE CABOS DO GALPAO,1"}))
            .with({"sequencial_ordem_servico=int:1"}));
    // Order 2 has a pre-closing date and order 3, in the next case, a closing date. Together they
    // check that either date is enough to refuse the number.
    t.push_back(sql("service_order_pre_closed", kServiceOrderCheck, csv({serviceOrderHeader}))
                    .with({"sequencial_ordem_servico=int:2"}));
    t.push_back(sql("service_order_closed", kServiceOrderCheck, csv({serviceOrderHeader}))
                    .with({"sequencial_ordem_servico=int:3"}));

    // --- Accounting inconsistencies ---------------------------------------------------------------------
    t.push_back(sql(
        "inconsistencies",
        lines({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
               "  from dudev_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie"}),
        csv("CODIGO_EMPRESA,DATA,CHAVE,ESPECIE,DOCUMENTO,DESCRICAO_ERRO,DESCRICAO",
            {"1,2020-03-01 00:00:00,K2,REQ,5,Conta sem centro de custo,Conta sem centro de custo",
             "1,2020-03-02 00:00:00,K3,AD,9,Adiantamento sem conta,Adiantamento sem conta",
             "1,2020-03-02 00:00:00,K1,NF,123," + repeat("ç", 300) + "," + repeat("ç", 250)})));
    return t;
}

// ---------------------------------------------------------------------------------------------
// Comparing what the console printed

// Records of the console's output: CSV rows (quoted fields may hold line breaks) and "N row(s)"
// lines alike, split into fields.
std::vector<std::vector<std::string>> records(const std::string& text) {
    // Splits the text character by character. fields gathers the current record, field the current
    // value; quoted says whether commas and line breaks are plain text at this point.
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> fields;
    std::string field;
    // any remembers that the record under way has content even if field is still empty, as after
    // an opening quote.
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote, so the second is
            // skipped; a single one ends the quoted part. For example "a""b" is read as a"b.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == '"') {
            quoted = true;
            any = true;
        } else if (ch == ',') {
            fields.push_back(field);
            field.clear();
        } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Drops the CR of a CRLF so that both line endings in the output, CRLF after rows and
            // LF after "N row(s)", close a record in the same branch. A CR standing alone is kept
            // as data.
            continue;
        } else if (ch == '\n') {
            // The last field has no comma after it, so it is stored here. A blank line therefore
            // becomes a record with one empty field, which is how a row holding a single NULL is
            // recognised.
            fields.push_back(field);
            out.push_back(fields);
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += ch;
            any = true;
        }
    }
    // Keeps a last record that has no line feed after it. Text ending in a line feed leaves all
    // three empty, so no extra record is made.
    if (any || !field.empty() || !fields.empty()) {
        fields.push_back(field);
        out.push_back(fields);
    }
    return out;
}

// The reverse of records() for one record, without the line end. It is used to compare the header
// as one line and to show a record in failure messages.
std::string encode(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        const std::string& f = fields[i];
        // Quotes go around a field only when it holds a comma, a quote or a line break. A column
        // list has none of these, so its encoded form is the plain text of kListHeader.
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

// A field of the expectation may stand for a value that depends on when the test runs:
// {NOW} is the server's current date and time (within a few minutes of the test's clock), and
// {HAS:text} is any value containing text.
bool fieldMatches(const std::string& expected, const std::string& actual) {
    if (expected == "{NOW}") {
        // Text that does not follow the pattern gives an invalid date and so no match. The parsed
        // value carries no zone and is taken as local time, like the clock it is compared with;
        // the difference may be 300 seconds either way.
        const QDateTime when = QDateTime::fromString(QString::fromStdString(actual), u"yyyy-MM-dd HH:mm:ss");
        return when.isValid() && std::abs(when.secsTo(QDateTime::currentDateTime())) <= 300;
    }
    // "{HAS:" takes five characters and the closing brace one, hence size() - 6: "{HAS:abc}" has
    // nine characters, and substr(5, 3) gives "abc".
    if (expected.rfind("{HAS:", 0) == 0 && expected.back() == '}')
        return actual.find(expected.substr(5, expected.size() - 6)) != std::string::npos;
    return expected == actual;
}

// Takes both tables by value because it may sort them. Its ASSERT lines leave this function alone
// and not the test, so callers return right after it.
void expectSameRecords(std::vector<std::vector<std::string>> expected,
                       std::vector<std::vector<std::string>> actual, bool unordered,
                       const std::string& shown) {
    if (unordered) {
        // Sorting starts after the header, and the size check protects begin() + 1 on an empty
        // table. A placeholder is sorted by its own text, so in an unordered case with several
        // rows the fields before it have to settle the order.
        if (expected.size() > 1) std::sort(expected.begin() + 1, expected.end());
        if (actual.size() > 1) std::sort(actual.begin() + 1, actual.end());
    }
    // Has to come before the loop, which uses the index of the expected record on the actual ones.
    // The same holds for the field counts checked inside it.
    ASSERT_EQ(expected.size(), actual.size()) << shown;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(expected[r].size(), actual[r].size()) << "record " << r << ": " << encode(actual[r]) << "\n"
                                                        << shown;
        for (std::size_t f = 0; f < expected[r].size(); ++f)
            EXPECT_TRUE(fieldMatches(expected[r][f], actual[r][f]))
                << "record " << r << " field " << f << ": expected " << expected[r][f] << ", got "
                << actual[r][f] << "\n"
                << shown;
    }
}

// Decides whether the expected text can be compared as it stands: a placeholder never equals the
// real output, so such cases must go through the field comparison.
bool hasPlaceholders(const std::string& text) {
    return text.find("{NOW}") != std::string::npos || text.find("{HAS:") != std::string::npos;
}

struct ConsoleRun {
    int code;
    std::string out;
    std::string err;
};

// Calls the console's entry function inside the test process with string streams, so no program is
// started and both outputs can be examined separately.
ConsoleRun console(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runConsole(args, in, out, err);
    return {code, out.str(), err.str()};
}

void rawExec(const std::string& file, const std::string& statement) {
    sqlite3* db = nullptr;
    // Opens without the create flag, so a wrong path fails here instead of leaving an empty
    // database for the case to run on.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &message);
    // The message is copied before it is freed, and the connection is closed before the assertion,
    // because a failing ASSERT returns at once and would skip the clean-up.
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close_v2(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// ---------------------------------------------------------------------------------------------
// The test

class ModuleStatements : public ::testing::TestWithParam<Case> {
  protected:
    // Runs once before the first case; the resulting file is the shared database, and cases that
    // need to change it copy it. An exception is stored as text instead of thrown, so that each
    // case can report why the fixture is missing.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        file_ = dir_->file("fixture.db");
        try {
            fixture::buildSmallDatabase(file_, rolePassword());
        } catch (const std::exception& e) {
            buildError_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Static because googletest creates a new object of this class for each case, while the
    // directory, the file path and the build error must outlive them all.
    static TempDir* dir_;
    static std::string file_;
    static std::string buildError_;
};
TempDir* ModuleStatements::dir_ = nullptr;
std::string ModuleStatements::file_;
std::string ModuleStatements::buildError_;

// Builds the argument list from the case, runs the console once, and then chooses one of four
// comparisons: expected failure, chosen columns, field by field, or exact text.
TEST_P(ModuleStatements, AnswerThroughTheConsole) {
    ASSERT_TRUE(buildError_.empty()) << "the fixture could not be built: " << buildError_;
    const Case& c = GetParam();
    TempDir own;
    std::string file = file_;
    // Setup statements change the file too, so they also demand a copy. The remaining cases read
    // the shared file directly, which saves a copy for each of them.
    if (c.writes || !c.setup.empty()) {
        file = own.file("case.db");
        fixture::copyDatabase(file_, file);
        // rawExec reports through ASSERT, which ends only rawExec itself. This wrapper carries the
        // failure over to the test, so that the console is not run on a half-prepared database.
        for (const auto& statement : c.setup) ASSERT_NO_FATAL_FAILURE(rawExec(file, statement));
    }

    std::vector<std::string> args = {"sql", file, "--user", c.user};
    if (c.company) args.insert(args.end(), {"--company", std::to_string(*c.company)});
    // One --bind per entry, in the order the case added them.
    for (const auto& b : c.binds) args.insert(args.end(), {"--bind", b});
    std::string input;
    if (c.statements.size() == 1) {
        args.push_back(c.statements.front());
    } else {
        // A line holding only "/" ends each statement, as in SQL*Plus. A semicolon could not do
        // so, since PL/SQL blocks contain their own.
        for (const auto& s : c.statements) input += s + "\n/\n";
    }
    const ConsoleRun run = console(args, input);

    // Stands ahead of the error branch, which returns early; otherwise the case with the wrong
    // password would never be checked for a leak. The messages do not repeat the output.
    if (!c.secret.empty()) {
        EXPECT_EQ(run.out.find(c.secret), std::string::npos) << "the secret was printed";
        EXPECT_EQ(run.err.find(c.secret), std::string::npos) << "the secret was printed";
    }
    if (!c.error.empty()) {
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // A failing statement must not have printed part of an answer, so standard output is
        // compared even here.
        EXPECT_EQ(run.out, c.expected);
        return;
    }
    // ASSERT and not EXPECT: after an unexpected failure the output is of no use, and standard
    // error tells more than a list of differences.
    ASSERT_EQ(run.code, 0) << run.err;

    const std::string shown = "got:\n" + run.out;
    if (!c.columns.empty()) {
        // Compare the chosen columns; the whole header line is checked first.
        auto actual = records(run.out);
        ASSERT_FALSE(actual.empty()) << shown;
        EXPECT_EQ(encode(actual.front()), c.header) << shown;
        std::vector<std::size_t> keep;
        for (const auto& name : c.columns) {
            // Columns are located by name in the printed header, and their positions are collected
            // in the order the case asks for, so the projected records follow kListKey and not the
            // order of the statement.
            auto it = std::find(actual.front().begin(), actual.front().end(), name);
            ASSERT_NE(it, actual.front().end()) << "no column " << name << "\n" << shown;
            keep.push_back(static_cast<std::size_t>(it - actual.front().begin()));
        }
        std::vector<std::vector<std::string>> projected;
        for (const auto& record : actual) {
            // Ensures that the positions taken from the header exist in each record before they
            // are used as indexes.
            ASSERT_EQ(record.size(), actual.front().size()) << shown;
            std::vector<std::string> p;
            for (auto k : keep) p.push_back(record[k]);
            projected.push_back(p);
        }
        // records() accepts a last line without a line end, so the closing CRLF is checked on the
        // raw text. An empty answer ends with the header's CRLF and passes too.
        EXPECT_TRUE(run.out.size() >= 2 && run.out.substr(run.out.size() - 2) == "\r\n") << shown;
        expectSameRecords(records(c.expected), projected, c.unordered, shown);
        return;
    }
    if (c.unordered || hasPlaceholders(c.expected)) {
        expectSameRecords(records(c.expected), records(run.out), c.unordered, shown);
        return;
    }
    // The strictest comparison, used for the ordinary case: quoting, line ends and row order all
    // have to agree.
    EXPECT_EQ(run.out, c.expected);
}

// googletest would otherwise number the cases; with this a single one can be picked by its name in
// a test filter.
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// The table is turned into parameters when the tests are registered, before SetUpTestSuite builds
// the database, so allCases() must not read the fixture file.
INSTANTIATE_TEST_SUITE_P(Module, ModuleStatements, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
