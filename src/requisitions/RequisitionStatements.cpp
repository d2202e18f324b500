/*
 * Supplies the Oracle texts for the requisition list, for writing its rows back, and for the stock
 * panel. Two list statements, one for use with write-off and one without, extend a common SELECT
 * with their own situation conditions, and each has a companion list of situation names that
 * matches its flag parameters. The insert, update and delete texts are gathered into one
 * db::UpdateSql, in which the :OLD_ parameters identify the row as it was read. All texts are
 * fixed, built on first use and kept in function statics; the code here runs none of them.
 */
#include "requisitions/RequisitionStatements.h"

namespace requisitions {

namespace {

// Every column of the requisition and the view's derived ones; the list shows the day only.
const QStringList& listSelect() {
    // Ends inside the WHERE clause, so the statements built on it continue with AND. Company 0
    // makes DECODE compare the column with itself and lets each company through, after which the
    // CASE condition keeps those the user has permission for; a specific company passes the same
    // permission test. The CASE has no ELSE, so a company outside the permitted set gives null,
    // which is not equal to 1, and the row is dropped. The marker line comes after these
    // conditions and before the situation conditions.
    static const QStringList lines = {
        QStringLiteral("SELECT /*PRG# 2073*/ S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO, S.CODIGO_OBJETO_CUSTO, "
                       "S.CODIGO_MATERIAL,"),
        QStringLiteral("       S.ANO_PROCESSO, S.NUMERO_PROCESSO, TRUNC(S.DATA) DATA, S.QUANTIDADE, "
                       "S.PREVISAO_ENTREGA,"),
        QStringLiteral("       S.APROVADO, S.AUTORIZANTE, S.MARCA, S.CODIGO_USUARIO, S.TIPO, S.FORMA,"),
        QStringLiteral(
            "       S.CODIGO_OBJETO_CUSTO_ORCAMENTO, S.CODIGO_EMPENHO, S.OBSERVACAO, S.CODIGO_FUNCIONARIO,"),
        QStringLiteral("       S.USO_INTERNO, S.CODIGO_UNIDADE_MEDIDA, S.CODIGO_EMPRESA, S.DATA_APROVACAO, "
                       "S.PRIORIDADE,"),
        QStringLiteral(
            "       S.CODIGO_ALMOXARIFADO, S.SEQUENCIAL_ORDEM_SERVICO, S.DATA_BAIXA, S.USUARIO_BAIXA,"),
        QStringLiteral(
            "       S.ID_ITEM_COMPRA, S.ID_SOLICITACAO_COMPRA, S.ID_SOLICITACAO_LOTE, S.CODIGO_ANTIGO,"),
        QStringLiteral("       S.BK_USUARIO, S.USUARIO_REDIRECIONAMENTO, S.DATA_REDIRECIONAMENTO,"),
        QStringLiteral(
            "       S.MATERIAL, S.CODIGO_FAMILIA, S.FAMILIA, S.CODIGO_GRUPO, S.GRUPO, S.UNIDADE_MEDIDA,"),
        QStringLiteral(
            "       S.ORDEM_COMPRA, S.DESCRICAO_ORDEM_SERVICO, S.UNIDADE_MEDIDA_MATERIAL, S.EMPENHO,"),
        QStringLiteral("       S.CODIGO_GRUPO_EMPENHO, S.GRUPO_EMPENHO"),
        QStringLiteral("  FROM DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO S"),
        QStringLiteral(
            " WHERE S.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,S.CODIGO_EMPRESA,:CODIGO_EMPRESA)"),
        // Company 0 is every company the user may work with, by the rule the company box lists them
        // by; the permission is asked once per company, not once per requisition. Inside the CASE
        // the companies are a plain filter: as a join, or through the index on the company, they
        // would change the order the rows come in.
        QStringLiteral(
            "   AND CASE WHEN S.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM DUDEV_FIS.EMPRESA P"),
        QStringLiteral(
            "                   WHERE DUDEV.PERMISSAO_EMPRESA(P.CODIGO_EMPRESA) = 1) THEN 1 END = 1"),
        QString::fromLatin1(kSituationMarker),
    };
    return lines;
}

}  // namespace

// Each situation is switched on by binding 'S' to its flag; the branches are joined by OR, so a
// row that fits two chosen situations still appears once, and with no flag set the list is empty.
// NVL treats a null process number like 0, meaning no process. For example, process 37 with
// ORDEM_COMPRA 0 falls under EM_COMPRA, and with ORDEM_COMPRA 12 under COMPRADA. The outer
// parentheses keep the ORs from bypassing the company and permission conditions.
const QStringList& plainListStatement() {
    // The filter marker must stay after the closing parenthesis of the situations; inside it, text
    // put there would belong to the last OR branch alone.
    static const QStringList lines =
        listSelect() +
        QStringList{
            QStringLiteral("   AND ((:AGUARDANDO = 'S' AND S.APROVADO = 'P' AND S.DATA_APROVACAO IS NULL)"),
            QStringLiteral("     OR (:APROVADA = 'S' AND S.APROVADO = 'S' AND NVL(S.NUMERO_PROCESSO,0) = 0"),
            QStringLiteral("         AND S.DATA_APROVACAO IS NOT NULL)"),
            QStringLiteral("     OR (:NAO_APROVADA = 'S' AND S.APROVADO = 'N' AND S.DATA_BAIXA IS NULL)"),
            QStringLiteral(
                "     OR (:EM_COMPRA = 'S' AND NVL(S.NUMERO_PROCESSO,0) <> 0 AND S.ORDEM_COMPRA = 0)"),
            QStringLiteral("     OR (:COMPRADA = 'S' AND S.ORDEM_COMPRA > 0))"),
            QString::fromLatin1(kFilterMarker),
        };
    return lines;
}

// Needs one flag more than the plain list, :BAIXADA. An approved requisition without a process
// shows under APROVADA while DATA_BAIXA is null and moves to BAIXADA once it is filled. Waiting
// and approved are decided here by APROVADO and the write-off date, without looking at
// DATA_APROVACAO as plainListStatement does.
const QStringList& writeOffListStatement() {
    // A written-off requisition belongs to "Baixadas" alone, so every other situation excludes it.
    static const QStringList lines =
        listSelect() +
        QStringList{
            QStringLiteral("   AND ((:AGUARDANDO = 'S' AND S.APROVADO = 'P' AND S.DATA_BAIXA IS NULL)"),
            QStringLiteral("     OR (:APROVADA = 'S' AND S.APROVADO = 'S' AND NVL(S.NUMERO_PROCESSO,0) = 0"),
            QStringLiteral("         AND S.DATA_BAIXA IS NULL)"),
            QStringLiteral("     OR (:NAO_APROVADA = 'S' AND S.APROVADO = 'N' AND S.DATA_BAIXA IS NULL)"),
            QStringLiteral(
                "     OR (:EM_COMPRA = 'S' AND NVL(S.NUMERO_PROCESSO,0) <> 0 AND S.ORDEM_COMPRA = 0"),
            QStringLiteral("         AND S.DATA_BAIXA IS NULL)"),
            QStringLiteral("     OR (:COMPRADA = 'S' AND S.ORDEM_COMPRA > 0 AND S.DATA_BAIXA IS NULL)"),
            QStringLiteral("     OR (:BAIXADA = 'S' AND S.DATA_BAIXA IS NOT NULL))"),
            QString::fromLatin1(kFilterMarker),
        };
    return lines;
}

// The names are the flag parameters of plainListStatement without their colon, in the order the
// statement tests them. Renaming or adding a situation means changing both places together, or a
// flag is left without a value.
const QStringList& plainListSituations() {
    static const QStringList names = {QStringLiteral("AGUARDANDO"), QStringLiteral("APROVADA"),
                                      QStringLiteral("NAO_APROVADA"), QStringLiteral("EM_COMPRA"),
                                      QStringLiteral("COMPRADA")};
    return names;
}

const QStringList& writeOffListSituations() {
    // Extends the plain names, so a situation added there appears here too and then also needs its
    // branch in writeOffListStatement. BAIXADA stays last, as in that statement.
    static const QStringList names = plainListSituations() + QStringList{QStringLiteral("BAIXADA")};
    return names;
}

// CODIGO_OBJETO_CUSTO is never edited on its own: both writes take the budget cost object for it.
const QStringList& insertRequisitionStatement() {
    // Columns and values are matched by position, 26 of each, so a new column has to be added at
    // the same place in both lists. :CODIGO_OBJETO_CUSTO_ORCAMENTO appears twice and fills both
    // cost object columns with one value. Unlike the update, the insert also writes the process,
    // AUTORIZANTE and DATA_APROVACAO. Columns not named, such as DATA_BAIXA and ID_ITEM_COMPRA,
    // are not given a value by this statement.
    static const QStringList lines = {
        QStringLiteral("INSERT /*PRG# 2073*/ INTO DUDEV_MAT.SOLICITACAO_COMPRA"),
        QStringLiteral(
            "  (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_OBJETO_CUSTO, CODIGO_MATERIAL, ANO_PROCESSO,"),
        QStringLiteral(
            "   NUMERO_PROCESSO, DATA, QUANTIDADE, PREVISAO_ENTREGA, APROVADO, AUTORIZANTE, MARCA,"),
        QStringLiteral(
            "   CODIGO_USUARIO, TIPO, FORMA, CODIGO_OBJETO_CUSTO_ORCAMENTO, CODIGO_EMPENHO, OBSERVACAO,"),
        QStringLiteral(
            "   CODIGO_FUNCIONARIO, USO_INTERNO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, DATA_APROVACAO,"),
        QStringLiteral("   PRIORIDADE, CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO)"),
        QStringLiteral("VALUES"),
        QStringLiteral(
            "  (:ANO_SOLICITACAO, :NUMERO_SOLICITACAO, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :CODIGO_MATERIAL, "
            ":ANO_PROCESSO,"),
        QStringLiteral(
            "   :NUMERO_PROCESSO, :DATA, :QUANTIDADE, :PREVISAO_ENTREGA, :APROVADO, :AUTORIZANTE, :MARCA,"),
        QStringLiteral("   :CODIGO_USUARIO, :TIPO, :FORMA, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :CODIGO_EMPENHO, "
                       ":OBSERVACAO,"),
        QStringLiteral("   :CODIGO_FUNCIONARIO, :USO_INTERNO, :CODIGO_UNIDADE_MEDIDA, :CODIGO_EMPRESA, "
                       ":DATA_APROVACAO,"),
        QStringLiteral("   :PRIORIDADE, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_ORDEM_SERVICO)"),
    };
    return lines;
}

// The purchasing, approval and write-off columns are other programs' records: an edit made here
// never writes them.
const QStringList& updateRequisitionStatement() {
    // The row is found by the year and number it had when read, while SET writes the current ones,
    // so the key itself can be changed; searching by the new key would miss the row. DECODE
    // compares the bound date with the old one and counts two nulls as equal. A row stored as 5
    // March 14:20 is listed as 5 March: left alone it keeps 14:20, changed to 6 March it takes the
    // bound value. APROVADO is written, but AUTORIZANTE and DATA_APROVACAO are not.
    static const QStringList lines = {
        QStringLiteral("UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA SET"),
        QStringLiteral("  ANO_SOLICITACAO = :ANO_SOLICITACAO,"),
        QStringLiteral("  NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO,"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO_ORCAMENTO,"),
        QStringLiteral("  CODIGO_MATERIAL = :CODIGO_MATERIAL,"),
        // The list reads the day only: the stored time is kept unless the person changed the date.
        QStringLiteral("  DATA = DECODE(:DATA, :OLD_DATA, DATA, :DATA),"),
        QStringLiteral("  QUANTIDADE = :QUANTIDADE,"),
        QStringLiteral("  PREVISAO_ENTREGA = :PREVISAO_ENTREGA,"),
        QStringLiteral("  APROVADO = :APROVADO,"),
        QStringLiteral("  MARCA = :MARCA,"),
        QStringLiteral("  CODIGO_USUARIO = :CODIGO_USUARIO,"),
        QStringLiteral("  TIPO = :TIPO,"),
        QStringLiteral("  FORMA = :FORMA,"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO_ORCAMENTO = :CODIGO_OBJETO_CUSTO_ORCAMENTO,"),
        QStringLiteral("  CODIGO_EMPENHO = :CODIGO_EMPENHO,"),
        QStringLiteral("  OBSERVACAO = :OBSERVACAO,"),
        QStringLiteral("  CODIGO_FUNCIONARIO = :CODIGO_FUNCIONARIO,"),
        QStringLiteral("  USO_INTERNO = :USO_INTERNO,"),
        QStringLiteral("  CODIGO_UNIDADE_MEDIDA = :CODIGO_UNIDADE_MEDIDA,"),
        QStringLiteral("  CODIGO_EMPRESA = :CODIGO_EMPRESA,"),
        QStringLiteral("  PRIORIDADE = :PRIORIDADE,"),
        QStringLiteral("  CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO,"),
        QStringLiteral("  SEQUENCIAL_ORDEM_SERVICO = :SEQUENCIAL_ORDEM_SERVICO"),
        QStringLiteral(
            "WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"),
    };
    return lines;
}

// Uses the key as read, like the update, so a year or number edited on screen but not yet saved
// does not redirect the deletion to another requisition. If no row has that key, the statement
// succeeds and deletes nothing.
const QStringList& deleteRequisitionStatement() {
    static const QStringList lines = {
        QStringLiteral("DELETE /*PRG# 2073*/ FROM DUDEV_MAT.SOLICITACAO_COMPRA"),
        QStringLiteral(
            "WHERE ANO_SOLICITACAO = :OLD_ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"),
    };
    return lines;
}

// Returns a fresh object by value, so a caller may alter its copy without touching the static
// texts. The three texts belong together: whatever runs them has to supply both the current values
// and, for update and delete, the :OLD_ values from the row as read.
db::UpdateSql requisitionUpdateSql() {
    db::UpdateSql u;
    u.insertSql = insertRequisitionStatement();
    u.modifySql = updateRequisitionStatement();
    u.deleteSql = deleteRequisitionStatement();
    return u;
}

// Warehouse 0 stands for the material's standard warehouse; any other code selects that
// warehouse's stock row. The condition on e.ativo is not outer-joined, so a material without an
// active stock row there gives no row, the case stockPanelWithoutStockRowStatement covers with the
// same columns. Consumption is counted for the company of the material's standard warehouse,
// whereas pending quantities and the last price use :codigo_empresa. A stock row limit that is
// null falls back to the material's, while a limit of 0 is kept as 0.
const QStringList& stockPanelStatement() {
    // Several parameters, :codigo_almoxarifado and :data_solicitacao among them, occur more than
    // once, and each occurrence must receive the same value. The warehouse must not be null:
    // DECODE would then return null and the join condition would match no row.
    static const QStringList lines = {
        QStringLiteral(
            " select /*prg #1597*/ "
            "dudev_mat.estoque_atual_almoxarifado(m.codigo_material,decode(:codigo_almoxarifado, 0, "
            "nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), sysdate) "
            "estoque_atual,"),
        QStringLiteral("nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo,"),
        QStringLiteral("nvl(e.estoque_maximo, m.estoque_maximo) estoque_maximo,"),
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
                       "decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), "
                       ":codigo_almoxarifado), :codigo_empresa, :data_solicitacao, :ano_solicitacao, "
                       ":numero_solicitacao),0) qtde_solicitacao_pendente,"),
        QStringLiteral(
            "nvl(dudev_mat.pkg_ordem_compra.quantidade_pendente(m.codigo_material, :codigo_empresa),0) "
            "oc_pendente,"),
        QStringLiteral("nvl(dudev_mat.pkg_solicitacao_compra.valor_ultima_compra(m.codigo_material,"
                       ":data_solicitacao, :codigo_empresa),0) preco_ultima_compra"),
        QStringLiteral("from dudev_mat.estoque e, dudev_mat.material m, dudev_mat.almoxarifado a"),
        QStringLiteral("where m.codigo_material = e.codigo_material(+) "),
        QStringLiteral("and m.codigo_almoxarifado = a.codigo_almoxarifado "),
        QStringLiteral("and m.codigo_material = :codigo_material "),
        QStringLiteral(
            "and nvl(e.codigo_almoxarifado,m.codigo_almoxarifado) = decode(:codigo_almoxarifado, 0, "
            "m.codigo_almoxarifado, :codigo_almoxarifado) "),
        QStringLiteral("and e.ativo = 1 "),
    };
    return lines;
}

}  // namespace requisitions
