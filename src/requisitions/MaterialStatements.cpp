/*
 * Builds the Oracle texts that check and look up materials and warehouses for a requisition, read
 * lead times, and supply the stock panel, its consumption chart and the pending requisitions.
 * Nothing runs here: binding the named parameters and executing the text is left to the caller.
 * Fixed texts, including both variants of the pending list, are built on first use, kept in
 * function statics and returned by const reference; texts assembled from optional conditions are
 * built on each call and returned by value. The material check and the material lookup share one
 * FROM and WHERE block, so both apply the same permission rules.
 */
#include "requisitions/MaterialStatements.h"

#include <QVariant>

#include "platform/db/Conversions.h"

namespace requisitions {

namespace {

// A number as it is written into a statement: plain decimal digits, never an exponent.
QString numero(double value) { return db::detail::toText(QVariant(value)); }

// The tables and conditions that tell which materials the user may request: a stock row in an
// existing warehouse (its storage address does not restrict), an active group the user may
// request from.
const QStringList& materiaisDoUsuario() {
    // The block starts at FROM and ends inside WHERE, so a caller puts its SELECT list before it
    // and may append only lines that begin with AND, or the ORDER BY. The aliases E, M, G and U
    // are relied on by those added lines. USER is the database login, so the same text gives
    // different materials on different connections. The outer join (+) keeps stock rows that have
    // no storage address. A material comes back once per matching stock row, which is why both
    // callers select DISTINCT.
    static const QStringList lines = {
        QStringLiteral(
            "  FROM DUDEV_MAT.ESTOQUE E, DUDEV_MAT.ALMOXARIFADO A, DUDEV_MAT.ENDERECO_ALMOXARIFADO EA,"),
        QStringLiteral("       DUDEV_MAT.GRUPO G, DUDEV_MAT.GRUPO_USUARIO U, DUDEV_MAT.MATERIAL M"),
        QStringLiteral(" WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO"),
        QStringLiteral("   AND E.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO(+)"),
        QStringLiteral("   AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL"),
        QStringLiteral("   AND M.CODIGO_FAMILIA = G.CODIGO_FAMILIA"),
        QStringLiteral("   AND M.CODIGO_GRUPO = G.CODIGO_GRUPO"),
        QStringLiteral("   AND U.CODIGO_FAMILIA = G.CODIGO_FAMILIA"),
        QStringLiteral("   AND U.CODIGO_GRUPO = G.CODIGO_GRUPO"),
        QStringLiteral("   AND U.USUARIO = TRIM(USER)"),
        QStringLiteral("   AND G.ATIVO = 1"),
        QStringLiteral("   AND U.SOLICITA_COMPRA = 1"),
    };
    return lines;
}

}  // namespace

// DECODE turns material 0 into a comparison of the column with itself, so 0 accepts any material,
// while 25 accepts only stock rows of material 25. A null material is not 0: the comparison
// becomes unknown and no row comes back. E.ativo is selected and not filtered, so a warehouse with
// both active and inactive stock rows yields two rows, and the caller has to look at the state
// itself. No row at all means that no stock row fits the company, warehouse and material.
const QStringList& warehouseCheckStatement() {
    static const QStringList lines = {
        QStringLiteral("SELECT Distinct A.Nome, A.Codigo_Almoxarifado, E.ativo "),
        QStringLiteral("  FROM DUDEV_MAT.v_Almoxarifado A, dudev_mat.estoque E "),
        QStringLiteral(" WHERE codigo_empresa = :codigo_empresa "),
        QStringLiteral("   AND A.codigo_almoxarifado = E.codigo_almoxarifado "),
        QStringLiteral(
            "   AND E.codigo_material = Decode(:codigo_material,0,e.codigo_material,:codigo_material)"),
        QStringLiteral("   AND A.codigo_almoxarifado = :codigo_almoxarifado "),
    };
    return lines;
}

// Appends its own conditions to the shared permission block, in the order the SQL needs: SELECT
// list, FROM and WHERE, extra ANDs, ORDER BY. The result can hold more than one row for one
// material, because the stock row's state is among the DISTINCT columns: active in one warehouse
// and inactive in another gives two rows.
QStringList materialCheckStatement(bool soEstoque, bool comAlmoxarifado) {
    // DISTINCT with ORDER BY needs the ordering column among those selected on every server.
    QStringList lines = {
        QStringLiteral("SELECT /*PRG #1597*/ DISTINCT M.CODIGO_FAMILIA, M.CODIGO_GRUPO, M.CODIGO_MATERIAL,"),
        QStringLiteral(
            "       M.CODIGO_ALMOXARIFADO, nvl(M.aplicacao_direta,0)aplicacao_direta, M.TIPO_MATERIAL,"),
        QStringLiteral("       E.Ativo, M.NOME"),
    };
    lines += materiaisDoUsuario();
    lines << QStringLiteral("   AND M.CODIGO_MATERIAL = :COD_MATERIAL");
    // NVL makes a material with no value for direct application count as a stock material; a bare
    // comparison with 0 would drop it.
    if (soEstoque) lines << QStringLiteral(" AND nvl(M.APLICACAO_DIRETA,0) = 0");
    // The parameter exists in the text only when this line is added, so the caller must bind
    // COD_ALMOXARIFADO under the same condition. Without the line, stock rows of all warehouses
    // qualify.
    if (comAlmoxarifado) lines << QStringLiteral("   AND E.CODIGO_ALMOXARIFADO = :COD_ALMOXARIFADO");
    lines << QStringLiteral(" ORDER BY M.NOME ");
    return lines;
}

// Starts from the same permission block as materialCheckStatement, then removes blocked materials.
// The subquery reads the type of the entry with the latest date: a last entry of 'B' hides the
// material, any other type leaves it in, and NVL supplies 'D' when there is no entry, since
// comparing 'B' with null would otherwise drop the material. Unlike the check, it does not select
// the stock row's state, so a material stocked in several warehouses appears once.
QString materialLookupStatement(bool soEstoque, std::optional<qint64> almoxarifado) {
    QStringList lines = {
        QStringLiteral("SELECT /*PRG #1597*/ DISTINCT M.CODIGO_MATERIAL \"Código\", M.NOME \"Descrição\""),
    };
    lines += materiaisDoUsuario();
    // A material whose latest blocking entry blocks it is not offered; without entries it is free.
    lines
        << QStringLiteral("   AND 'B' <>  NVL((SELECT DISTINCT H1.TIPO")
        << QStringLiteral("                      FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H1")
        << QStringLiteral("                     WHERE H1.CODIGO_MATERIAL = M.CODIGO_MATERIAL")
        << QStringLiteral("                       AND H1.DATA = (SELECT MAX(H2.DATA)")
        << QStringLiteral(
               "                                        FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H2")
        << QStringLiteral(
               "                                       WHERE H2.CODIGO_MATERIAL = M.CODIGO_MATERIAL)),'D')");
    if (soEstoque) lines << QStringLiteral(" AND nvl(M.APLICACAO_DIRETA,0) = 0");
    // Testing the optional itself, not its value, means a warehouse code of 0 is written as a real
    // condition and does not stand for "any". Only an integer is written into the text, so it
    // needs no quoting. The other branch compares the column with itself, which holds for each
    // stock row with a warehouse code and so restricts nothing.
    if (almoxarifado)
        lines << QStringLiteral("  AND E.CODIGO_ALMOXARIFADO = ") + QString::number(*almoxarifado);
    else
        lines << QStringLiteral("  AND E.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO");
    lines << QStringLiteral("ORDER BY M.NOME ");
    // Line breaks keep the pieces apart; several of them have no trailing space and would run
    // together if joined with nothing.
    return lines.join(QLatin1Char('\n'));
}

// NVL reports a missing direct application value as 0, the same reading the soEstoque condition
// uses. An unknown material gives no row, which the caller must tell apart from a row holding 0.
// The two adjacent literals form a single list line.
const QStringList& applicationTypeStatement() {
    static const QStringList lines = {
        QStringLiteral("SELECT /*PRG #1597*/ nvl(APLICACAO_DIRETA,0)APLICACAO_DIRETA, TIPO_MATERIAL "
                       "FROM DUDEV_MAT.Material  WHERE codigo_material = :cod_material"),
    };
    return lines;
}

// Both codes become part of the text through numero, because an exponent form such as 1e+06 is not
// how a code should reach the statement. The join to the stock table repeats a warehouse for each
// active stock row, and DISTINCT reduces these to one line per warehouse.
QString warehouseLookupStatement(double codigoEmpresa, std::optional<double> codigoMaterial) {
    QStringList lines = {
        QStringLiteral(
            "SELECT /*PRG #1597*/ DISTINCT A.Nome \"Nome\", A.Codigo_Almoxarifado \"Almoxarifado\""),
        QStringLiteral("  FROM DUDEV_MAT.V_Almoxarifado A, dudev_mat.estoque E"),
        QStringLiteral(" WHERE A.codigo_empresa = ") + numero(codigoEmpresa),
        QStringLiteral("   AND A.codigo_almoxarifado = E.codigo_almoxarifado"),
        QStringLiteral("   AND E.ativo = 1"),
    };
    // Without a material, a warehouse qualifies through an active stock row of any material. As
    // with the lookup of materials, an engaged optional holding 0 is taken literally, unlike the 0
    // of warehouseCheckStatement.
    if (codigoMaterial) lines << QStringLiteral("   AND E.Codigo_material = ") + numero(*codigoMaterial);
    return lines.join(QLatin1Char('\n'));
}

// There is no WHERE clause, so the number of rows is that of the configuration table, and an empty
// table gives none.
const QStringList& leadTimeConfigStatement() {
    static const QStringList lines = {
        QStringLiteral("SELECT /*PRG #1597*/ UTILIZA_LEAD_TIME FROM DUDEV.CONFIG_DUDEV"),
    };
    return lines;
}

// A null lead time is read as 0, so the two cannot be told apart in the result; a material that
// does not exist gives no row.
const QStringList& leadTimeStatement() {
    static const QStringList lines = {
        QStringLiteral("SELECT /*PRG #1597*/ NVL(LEAD_TIME,0) LEAD_TIME"),
        QStringLiteral("  FROM DUDEV_MAT.MATERIAL"),
        QStringLiteral(" WHERE CODIGO_MATERIAL=:material"),
    };
    return lines;
}

// Keep the column aliases and parameter names equal to those of stockPanelStatement, since the two
// results stand in for each other. The stock table is absent, so the limits come straight from the
// material. The outer join to the warehouse keeps the row when the material has no standard
// warehouse; the company passed to the consumption routines is then null. For the previous month,
// a server date of 15 March 2024 10:30 gives 1 February 00:00 to 29 February 23:59:59.
const QStringList& stockPanelWithoutStockRowStatement() {
    static const QStringList lines = {
        QStringLiteral(
            " select /*prg #1597*/ "
            "dudev_mat.estoque_atual_almoxarifado(m.codigo_material,decode(:codigo_almoxarifado, 0, "
            "m.codigo_almoxarifado, :codigo_almoxarifado), sysdate) estoque_atual,"),
        QStringLiteral("m.estoque_minimo estoque_minimo,"),
        QStringLiteral("m.estoque_maximo estoque_maximo,"),
        QStringLiteral(
            "dudev_mat.saidas(m.codigo_material, trunc(sysdate, 'MONTH'), sysdate, a.codigo_empresa) "
            "consumo_mes_atual,"),
        // The previous month ends at the last second of its last day: LAST_DAY keeps the time of day
        // it is given, which would leave out that day's later issues.
        QStringLiteral("dudev_mat.saidas(m.codigo_material, add_months(trunc(sysdate, 'MONTH'), - 1), "
                       "trunc(last_day(add_months(sysdate, - 1))) + 86399/86400, a.codigo_empresa) "
                       "consumo_mes_anterior,"),
        QStringLiteral("nvl(dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(m.codigo_material, "
                       ":data_solicitacao, a.codigo_empresa),0) consumo_medio_trimestral,"),
        QStringLiteral("nvl(dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(m.codigo_material, "
                       "decode(:codigo_almoxarifado, 0, m.codigo_almoxarifado, :codigo_almoxarifado), "
                       ":codigo_empresa, :data_solicitacao, :ano_solicitacao, :numero_solicitacao),0) "
                       "qtde_solicitacao_pendente,"),
        QStringLiteral(
            "nvl(dudev_mat.pkg_ordem_compra.quantidade_pendente(m.codigo_material, :codigo_empresa),0) "
            "oc_pendente,"),
        QStringLiteral("nvl(dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(m.codigo_material,"
                       ":data_solicitacao, :codigo_empresa),0) preco_ultima_compra"),
        QStringLiteral("from dudev_mat.material m, dudev_mat.almoxarifado a"),
        QStringLiteral("where m.codigo_almoxarifado = a.codigo_almoxarifado(+) "),
        QStringLiteral("and m.codigo_material = :codigo_material "),
    };
    return lines;
}

// The text is built once, yet it does not go stale when the month changes: it holds SYSDATE
// expressions, which the server evaluates at each execution. The conditions on the stock row are
// all outer-joined, so a material without an active stock row still gives its row, with the limits
// falling back to the material's.
const QStringList& consumptionChartStatement() {
    static const QStringList lines = [] {
        // Each month from its first second to its last: the issue routine counts both ends, and a
        // date holds whole seconds, so a movement late on a month's last day is that month's.
        const auto inicio = [](int mesesAtras) {
            // Takes a count of months back and writes the minus sign itself: 12 gives
            // add_months(trunc(sysdate, 'MONTH'), -12). The count must not be negative, because
            // the resulting double minus would start an SQL comment.
            return QStringLiteral("add_months(trunc(sysdate, 'MONTH'), -%1)").arg(mesesAtras);
        };
        QStringList l = {
            QStringLiteral("select /*PRG #1597*/ ") + inicio(12) + QStringLiteral(" primeiro_mes,"),
            QStringLiteral("nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo,"),
            QStringLiteral("nvl(e.estoque_maximo, m.estoque_maximo) estoque_maximo,"),
        };
        for (int mes = 1; mes <= 12; ++mes) {
            // Turns the column number, oldest first, into months back. In March 2024, column 1 is
            // 12 months back, 1 to 31 March 2023, and column 12 is 1 month back, 1 to 29 February
            // 2024; the current month is left out.
            const int atras = 13 - mes;
            // A month ends one second (1/86400 of a day) before the next one starts, which handles
            // months of any length. For the last column the next month is the current one, so its
            // start is written without a shift.
            const QString fim = atras == 1 ? QStringLiteral("trunc(sysdate, 'MONTH') - 1/86400")
                                           : inicio(atras - 1) + QStringLiteral(" - 1/86400");
            // The month is padded to two digits, giving mes_01 to mes_12 as column names. The last
            // column takes no comma because FROM follows it.
            l << QStringLiteral("dudev_mat.saidas(m.codigo_material, %1, %2, a.codigo_empresa) mes_%3%4")
                     .arg(inicio(atras), fim, QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0')),
                          mes < 12 ? QStringLiteral(",") : QString());
        }
        // The stock row the panel shows the limits of: the active one of the warehouse concerned,
        // else the material's own limits.
        l << QStringLiteral("from dudev_mat.material m, dudev_mat.almoxarifado a, dudev_mat.estoque e")
          << QStringLiteral("where m.codigo_almoxarifado = a.codigo_almoxarifado(+) ")
          << QStringLiteral("and e.codigo_material(+) = m.codigo_material ")
          << QStringLiteral(
                 "and e.codigo_almoxarifado(+) = decode(:codigo_almoxarifado, 0, m.codigo_almoxarifado, "
                 ":codigo_almoxarifado) ")
          << QStringLiteral("and e.ativo(+) = 1 ")
          << QStringLiteral("and m.codigo_material = :codigo_material ");
        return l;
    }();
    return lines;
}

// With write-off in use, a requisition written off by the base date stays in the result with
// quantity 0: 10 units written off on the 5th count as 10 for base date the 4th and as 0 for the
// 5th. That form joins the stock table, so a material without any stock row gives nothing. It does
// not name p_ano_solicitacao or p_numero_solicitacao; only the other form excludes the edited
// requisition.
const QStringList& pendingRequisitionsStatement(bool baixaEmUso) {
    // Both forms first take the requisitions apart from the rows the joins repeat, then add up
    // their open quantities.
    static const QStringList comBaixa = {
        QStringLiteral("SELECT P.CODIGO_EMPRESA, P.DATA, P.ANO_SOLICITACAO, P.NUMERO_SOLICITACAO,"),
        QStringLiteral("       SUM(P.QUANTIDADE) QUANTIDADE"),
        QStringLiteral(
            "  FROM (SELECT DISTINCT S.CODIGO_EMPRESA, S.DATA, S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO,"),
        // Written off by the base date: nothing of it is open any more.
        QStringLiteral("               S.QUANTIDADE - CASE WHEN S.DATA_BAIXA IS NOT NULL"),
        QStringLiteral("                                    AND TRUNC(S.DATA_BAIXA) <= :p_data_base"),
        QStringLiteral("                                   THEN S.QUANTIDADE ELSE 0 END QUANTIDADE"),
        QStringLiteral(
            "          FROM DUDEV_MAT.SOLICITACAO_COMPRA S, DUDEV_MAT.ESTOQUE E, DUDEV_MAT.MATERIAL M"),
        QStringLiteral("         WHERE M.CODIGO_MATERIAL = S.CODIGO_MATERIAL"),
        QStringLiteral("           AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL"),
        QStringLiteral("           AND S.CODIGO_MATERIAL = :p_codigo_material"),
        QStringLiteral("           AND S.CODIGO_EMPRESA = DECODE(:p_codigo_empresa, 0, S.CODIGO_EMPRESA, "
                       ":p_codigo_empresa)"),
        QStringLiteral("           AND S.CODIGO_ALMOXARIFADO = DECODE(:p_codigo_almoxarifado, 0, "
                       "S.CODIGO_ALMOXARIFADO, :p_codigo_almoxarifado)"),
        QStringLiteral("           AND S.APROVADO IN ('S', 'P')"),
        QStringLiteral("           AND S.ID_ITEM_COMPRA IS NULL"),
        QStringLiteral("           AND TRUNC(S.DATA) <= :p_data_base) P"),
        QStringLiteral(" GROUP BY P.CODIGO_EMPRESA, P.DATA, P.ANO_SOLICITACAO, P.NUMERO_SOLICITACAO"),
        QStringLiteral(" ORDER BY P.CODIGO_EMPRESA, P.DATA, P.NUMERO_SOLICITACAO, P.ANO_SOLICITACAO"),
    };
    // NOT EXISTS drops requisitions whose process matches a purchase order; one with no process
    // matches none and stays. The year and number of the requisition to exclude must not both be
    // null: the NOT condition would then be unknown for each row and the result empty. For a
    // requisition without a number yet, a non-null pair that matches nothing excludes nothing.
    static const QStringList semBaixa = {
        QStringLiteral("SELECT P.CODIGO_EMPRESA, P.DATA, P.ANO_SOLICITACAO, P.NUMERO_SOLICITACAO,"),
        QStringLiteral("       SUM(P.QUANTIDADE) QUANTIDADE"),
        QStringLiteral(
            "  FROM (SELECT DISTINCT S.CODIGO_EMPRESA, S.DATA, S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO,"),
        QStringLiteral("               S.QUANTIDADE"),
        QStringLiteral("          FROM DUDEV_MAT.SOLICITACAO_COMPRA S, DUDEV_MAT.MATERIAL M"),
        QStringLiteral("         WHERE M.CODIGO_MATERIAL = S.CODIGO_MATERIAL"),
        QStringLiteral("           AND S.CODIGO_MATERIAL = :p_codigo_material"),
        QStringLiteral("           AND S.CODIGO_EMPRESA = DECODE(:p_codigo_empresa, 0, S.CODIGO_EMPRESA, "
                       ":p_codigo_empresa)"),
        QStringLiteral("           AND S.CODIGO_ALMOXARIFADO = DECODE(:p_codigo_almoxarifado, 0, "
                       "S.CODIGO_ALMOXARIFADO, :p_codigo_almoxarifado)"),
        QStringLiteral("           AND S.APROVADO IN ('S', 'P')"),
        QStringLiteral("           AND S.ID_ITEM_COMPRA IS NULL"),
        QStringLiteral("           AND TRUNC(S.DATA) <= :p_data_base"),
        QStringLiteral("           AND NOT EXISTS (SELECT 1 FROM DUDEV_MAT.ORDEM_COMPRA O"),
        QStringLiteral("                            WHERE O.ANO_ORDEM_COMPRA = S.ANO_PROCESSO"),
        QStringLiteral("                              AND O.NUMERO_ORDEM_COMPRA = S.NUMERO_PROCESSO)"),
        QStringLiteral("           AND NOT (S.ANO_SOLICITACAO = :p_ano_solicitacao"),
        QStringLiteral("                    AND S.NUMERO_SOLICITACAO = :p_numero_solicitacao)) P"),
        QStringLiteral(" GROUP BY P.CODIGO_EMPRESA, P.DATA, P.ANO_SOLICITACAO, P.NUMERO_SOLICITACAO"),
        QStringLiteral(" ORDER BY P.CODIGO_EMPRESA, P.DATA, P.NUMERO_SOLICITACAO, P.ANO_SOLICITACAO"),
    };
    return baixaEmUso ? comBaixa : semBaixa;
}

}  // namespace requisitions
