#pragma once

#include <QDateTime>
#include <string>

// The stock panel of the requisition detail window as the window sends it, and the same lookups
// written directly for SQLite (dates the engine derives from SYSDATE are computed here and bound).

inline constexpr const char* kStockPanelDate = "2026-11-20";

inline constexpr const char* kOracleStockPanel =
    " select /*prg #1597*/ "
    "dudev_mat.estoque_atual_almoxarifado(m.codigo_material,decode(:codigo_almoxarifado, 0, "
    "nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), sysdate) estoque_atual, "
    "nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo, "
    "nvl(e.estoque_maximo, m.estoque_maximo) estoque_maximo, "
    "dudev_mat.saidas(m.codigo_material, trunc(sysdate, 'MONTH'), sysdate, a.codigo_empresa) consumo_mes_atual, "
    "dudev_mat.saidas(m.codigo_material, add_months(trunc(sysdate, 'MONTH'), - 1), "
    "last_day(add_months(sysdate, - 1)), a.codigo_empresa) consumo_mes_anterior, "
    "nvl(dudev_mat.pkg_solicitacao_compra.consumo_medio_trimestre(m.codigo_material, :data_solicitacao, "
    "a.codigo_empresa),0) consumo_medio_trimestral, "
    "nvl(dudev_mat.pkg_solicitacao_compra.quantidade_solicitacao(m.codigo_material, "
    "decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), "
    ":codigo_empresa, :data_solicitacao, :ano_solicitacao, :numero_solicitacao),0) qtde_solicitacao_pendente, "
    "nvl(dudev_mat.pkg_ordem_compra.quantidade_pendente(m.codigo_material, :codigo_empresa),0) oc_pendente, "
    "nvl(dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(m.codigo_material,:data_solicitacao, "
    ":codigo_empresa),0) preco_ultima_compra "
    "from dudev_mat.estoque e, dudev_mat.material m, dudev_mat.almoxarifado a "
    "where m.codigo_material = e.codigo_material(+) "
    "and m.codigo_almoxarifado = a.codigo_almoxarifado "
    "and m.codigo_material = :codigo_material "
    "and nvl(e.codigo_almoxarifado,m.codigo_almoxarifado) = decode(:codigo_almoxarifado, 0, "
    "m.codigo_almoxarifado, :codigo_almoxarifado) "
    "and e.ativo = 1 ";

// ?1 warehouse (0 = the stock row's or the material's), ?2 material, ?3 requisition date,
// ?4 company, ?5 year, ?6 number, ?7 now; the period bounds are derived from ?7 and ?3 in SQL
// with SQLite's own date functions.
inline constexpr const char* kRawStockPanel =
    "WITH P AS (SELECT ?7 AS NOW, substr(?7, 1, 8) || '01 00:00:00' AS MONTH_START,"
    "  date(?7, 'start of month', '-1 month') || ' 00:00:00' AS PREV_START,"
    "  date(?7, 'start of month', '-1 day') || substr(?7, 11) AS PREV_END,"
    "  date(?3, 'start of month', '-3 months') || ' 00:00:00' AS Q_START,"
    "  date(?3, 'start of month') || ' 00:00:00' AS Q_END,"
    "  ?3 || ' 00:00:00' AS REQ_DATE) "
    "SELECT "
    " (SELECT TOTAL(CASE X.TIPO WHEN 'E' THEN X.QUANTIDADE WHEN 'S' THEN -X.QUANTIDADE END)"
    "    FROM DUDEV_MAT__MOVIMENTO_ESTOQUE X WHERE X.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
    "     AND X.CODIGO_ALMOXARIFADO = CASE WHEN ?1 = 0 THEN IFNULL(e.CODIGO_ALMOXARIFADO, m.CODIGO_ALMOXARIFADO) ELSE ?1 END"
    "     AND X.DATA <= P.NOW),"
    " IFNULL(e.ESTOQUE_MINIMO, m.ESTOQUE_MINIMO), IFNULL(e.ESTOQUE_MAXIMO, m.ESTOQUE_MAXIMO),"
    " (SELECT TOTAL(X.QUANTIDADE) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE X WHERE X.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
    "     AND X.CODIGO_ALMOXARIFADO IN (SELECT W.CODIGO_ALMOXARIFADO FROM DUDEV_MAT__ALMOXARIFADO W"
    "                                    WHERE W.CODIGO_EMPRESA = a.CODIGO_EMPRESA)"
    "     AND X.DATA >= P.MONTH_START AND X.DATA <= P.NOW AND X.TIPO = 'S'),"
    " (SELECT TOTAL(X.QUANTIDADE) FROM DUDEV_MAT__MOVIMENTO_ESTOQUE X WHERE X.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
    "     AND X.CODIGO_ALMOXARIFADO IN (SELECT W.CODIGO_ALMOXARIFADO FROM DUDEV_MAT__ALMOXARIFADO W"
    "                                    WHERE W.CODIGO_EMPRESA = a.CODIGO_EMPRESA)"
    "     AND X.DATA >= P.PREV_START AND X.DATA <= P.PREV_END AND X.TIPO = 'S'),"
    " (SELECT TOTAL(X.QUANTIDADE) / 3 FROM DUDEV_MAT__MOVIMENTO_ESTOQUE X WHERE X.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
    "     AND X.CODIGO_ALMOXARIFADO IN (SELECT W.CODIGO_ALMOXARIFADO FROM DUDEV_MAT__ALMOXARIFADO W"
    "                                    WHERE W.CODIGO_EMPRESA = a.CODIGO_EMPRESA)"
    "     AND X.DATA >= P.Q_START AND X.DATA < P.Q_END AND X.TIPO = 'S'),"
    " (SELECT TOTAL(R.QUANTIDADE) FROM DUDEV_MAT__SOLICITACAO_COMPRA R WHERE R.CODIGO_MATERIAL = m.CODIGO_MATERIAL"
    "     AND R.CODIGO_EMPRESA = ?4"
    "     AND R.CODIGO_ALMOXARIFADO = CASE WHEN ?1 = 0 THEN IFNULL(e.CODIGO_ALMOXARIFADO, m.CODIGO_ALMOXARIFADO) ELSE ?1 END"
    "     AND R.DATA <= P.REQ_DATE AND R.APROVADO IN ('S', 'P') AND R.ID_ITEM_COMPRA IS NULL"
    "     AND R.DATA_BAIXA IS NULL AND NOT (R.ANO_SOLICITACAO = ?5 AND R.NUMERO_SOLICITACAO = ?6)),"
    " (SELECT TOTAL(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0)) FROM DUDEV_MAT__ITEM_ORDEM_COMPRA I"
    "    JOIN DUDEV_MAT__ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA"
    "     AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
    "   WHERE I.CODIGO_MATERIAL = m.CODIGO_MATERIAL AND O.CODIGO_EMPRESA = ?4 AND O.SITUACAO = 'A'),"
    " IFNULL((SELECT I.VALOR_UNITARIO FROM DUDEV_MAT__ITEM_ORDEM_COMPRA I"
    "    JOIN DUDEV_MAT__ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA"
    "     AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
    "   WHERE I.CODIGO_MATERIAL = m.CODIGO_MATERIAL AND O.CODIGO_EMPRESA = ?4 AND O.DATA <= P.REQ_DATE"
    "   ORDER BY O.DATA DESC, O.ANO_ORDEM_COMPRA DESC, O.NUMERO_ORDEM_COMPRA DESC LIMIT 1), 0)"
    " FROM P, DUDEV_MAT__MATERIAL m"
    " JOIN DUDEV_MAT__ALMOXARIFADO a ON m.CODIGO_ALMOXARIFADO = a.CODIGO_ALMOXARIFADO"
    " LEFT JOIN DUDEV_MAT__ESTOQUE e ON m.CODIGO_MATERIAL = e.CODIGO_MATERIAL"
    " WHERE m.CODIGO_MATERIAL = ?2"
    "   AND IFNULL(e.CODIGO_ALMOXARIFADO, m.CODIGO_ALMOXARIFADO) = CASE WHEN ?1 = 0 THEN m.CODIGO_ALMOXARIFADO ELSE ?1 END"
    "   AND e.ATIVO = 1";

inline std::string stockPanelNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}
