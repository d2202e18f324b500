#include "requisitions/ContabilStatements.h"

namespace requisitions::contabil {

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Indents every line of a block by `by` spaces, so that a block reads in its place.
QStringList recuo(const QStringList& lines, int by) {
    QStringList out;
    const QString pad(by, QLatin1Char(' '));
    for (const QString& line : lines) out << pad + line;
    return out;
}

// The accounts CC usable for company `empresa`: of the company or of the company it is a branch of,
// and without child accounts.
QStringList contaFolhaDaEmpresa(const QString& empresa) {
    return {S("   AND (CC.CODIGO_EMPRESA = ") + empresa,
            S("        OR CC.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA"),
            S("                                   FROM DUDEV_FIS.FILIAL FI"),
            S("                                  WHERE FI.CODIGO_EMPRESA_FILIAL = ") + empresa + S("))"),
            S("   AND DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0")};
}

// The commitments configured for the group: those listed for it with their cost objects, and the
// group's own commitment when the group is not open to every account. Columns CODIGO_EMPENHO,
// DESCRICAO.
QStringList empenhosDoGrupo(const QString& grupo, const QString& familia) {
    return {S("SELECT GOE.CODIGO_EMPENHO, P.DESCRICAO"),
            S("  FROM DUDEV_MAT.GRUPO_OBJETO_EMPENHO GOE, DUDEV_GER.EMPENHO P, DUDEV_GER.OBJETO_CUSTO O"),
            S(" WHERE GOE.CODIGO_GRUPO = ") + grupo,
            S("   AND GOE.CODIGO_FAMILIA = ") + familia,
            S("   AND P.CODIGO_EMPENHO = GOE.CODIGO_EMPENHO"),
            S("   AND O.CODIGO_OBJETO_CUSTO(+) = GOE.CODIGO_OBJETO_CUSTO"),
            S("UNION"),
            S("SELECT G.CODIGO_EMPENHO, P.DESCRICAO"),
            S("  FROM DUDEV_MAT.GRUPO G, DUDEV_MAT.FAMILIA F, DUDEV_GER.EMPENHO P"),
            S(" WHERE G.CODIGO_GRUPO = ") + grupo,
            S("   AND G.CODIGO_FAMILIA = ") + familia,
            S("   AND F.CODIGO_FAMILIA = G.CODIGO_FAMILIA"),
            S("   AND P.CODIGO_EMPENHO = G.CODIGO_EMPENHO"),
            S("   AND G.PERMITE_TODAS_CONTAS_CONSUMO = 0")};
}

// Every active commitment, when the material's group is open to every account.
QStringList empenhosAbertosAoMaterial(const QString& material, bool pesquisa) {
    QStringList lines{S("SELECT P.CODIGO_EMPENHO, P.DESCRICAO"),
                      S("  FROM DUDEV_GER.EMPENHO P, DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO G"),
                      S(" WHERE M.CODIGO_MATERIAL = ") + material,
                      S("   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA"),
                      S("   AND G.CODIGO_GRUPO = M.CODIGO_GRUPO"),
                      S("   AND G.PERMITE_TODAS_CONTAS_CONSUMO = 1"),
                      S("   AND P.ATIVO = 1")};
    if (pesquisa) lines << S("   AND p.descricao like :wordsearch");
    return lines;
}

// The commitments of `origem` (columns CODIGO_EMPENHO, DESCRICAO) that are the number of a usable
// account of company `empresa`, without repetition when several accounts share the number.
QStringList contasDe(const QStringList& origem, const QString& empresa) {
    QStringList lines{S("SELECT DISTINCT GE.DESCRICAO, GE.CODIGO_EMPENHO"), S("  FROM (")};
    lines << recuo(origem, 8);
    lines << S("       ) GE, DUDEV_FIS.CONTA_CONTABIL CC") << S(" WHERE CC.CONTA = GE.CODIGO_EMPENHO");
    lines << contaFolhaDaEmpresa(empresa);
    return lines;
}

// Whether no commitment configured for the group is the number of a usable account of `empresa`.
QStringList semContaConfigurada(const QString& grupo, const QString& familia, const QString& empresa) {
    QStringList lines{S("   AND NOT EXISTS (SELECT 1"), S("                     FROM (")};
    lines << recuo(empenhosDoGrupo(grupo, familia), 27);
    lines << S("                          ) GE, DUDEV_FIS.CONTA_CONTABIL CC")
          << S("                    WHERE CC.CONTA = GE.CODIGO_EMPENHO");
    lines << recuo(contaFolhaDaEmpresa(empresa), 19);
    lines.last() += S(")");
    return lines;
}

// Whether commitment P is the number of a usable account of `empresa`.
QStringList contaDaEmpresa(const QString& empresa) {
    QStringList lines{S("   AND EXISTS (SELECT 1"), S("                 FROM DUDEV_FIS.CONTA_CONTABIL CC"),
                      S("                WHERE CC.CONTA = P.CODIGO_EMPENHO")};
    lines << recuo(contaFolhaDaEmpresa(empresa), 15);
    lines.last() += S(")");
    return lines;
}

}  // namespace

QStringList contaContabilStatement() {
    return {
        S("SELECT /*PRG #1597*/ Tmp.*,"), S("       oc.descricao"), S("  FROM (SELECT e.codigo_empenho,"),
        S("               c.possui_centro_custo,"), S("               (SELECT COUNT(*)"),
        S("                  FROM dudev_fis.conta_contabil_objeto_custo co"),
        S("                 WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) possui_objeto_custo,"),
        S("               (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(co.codigo_objeto_custo) END"),
        S("                  FROM dudev_fis.conta_contabil_objeto_custo co"),
        S("                 WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) codigo_objeto_custo,"),
        S("               c.codigo_conta_contabil,"), S("               c.conta,"),
        S("               c.codigo_empresa"),
        S("          FROM dudev_fis.conta_contabil c, dudev_ger.empenho e"),
        S("         WHERE e.codigo_empenho = c.conta"), S("           AND c.conta = :codigo_empenho"),
        S("           AND (c.codigo_empresa = :codigo_empresa"),
        S("                OR c.codigo_empresa IN (SELECT f.codigo_empresa"),
        S("                                          FROM dudev_fis.filial f"),
        S("                                         WHERE f.codigo_empresa_filial = :codigo_empresa))) Tmp,"),
        S("       dudev_ger.objeto_custo oc"),
        S(" WHERE oc.codigo_objeto_custo(+) = Tmp.codigo_objeto_custo"),
        // The company's own account before its head company's.
        S(" ORDER BY DECODE(Tmp.codigo_empresa, :codigo_empresa, 0, 1), Tmp.codigo_conta_contabil")};
}

QString verificaContaContabilCodigo() { return S("WHERE CÓDIGO = :CODIGO_EMPENHO"); }

QStringList verificaContaContabilStatement() {
    const QString empresa = S(":CODIGO_EMPRESA");
    const QString grupo = S(":CODIGO_GRUPO");
    const QString familia = S(":CODIGO_FAMILIA");
    // The group's configuration is weighed against the accounts of company 1, the head of the chart.
    const QString matriz = S("1");
    QStringList lines{
        S("SELECT *"),
        S("  FROM (SELECT P.DESCRICAO \"DESCRIÇÃO\", P.CODIGO_EMPENHO \"CÓDIGO\", '0' MENSAGEM"),
        S("          FROM DUDEV_GER.EMPENHO P"),
        S("         WHERE P.ATIVO = 1 AND P.TIPO_EMPENHO_FINANCEIRO = 1")};
    lines << recuo(contaDaEmpresa(empresa), 8);
    lines << recuo(semContaConfigurada(grupo, familia, matriz), 8);
    lines << S("        UNION ALL") << S("        SELECT K.DESCRICAO, K.CODIGO_EMPENHO, '1'")
          << S("          FROM (");
    QStringList origem = empenhosDoGrupo(grupo, familia);
    origem << S("UNION") << empenhosAbertosAoMaterial(S(":CODIGO_MATERIAL"), false);
    lines << recuo(contasDe(origem, matriz), 16);
    lines << S("               ) K") << S("         ORDER BY 3, 1)");
    lines << verificaContaContabilCodigo();
    return lines;
}

QStringList empenhoLookupStatement(bool planoUnificado, std::optional<qint64> empresa,
                                   std::optional<qint64> grupo, std::optional<qint64> familia,
                                   std::optional<qint64> material) {
    const auto numero = [](std::optional<qint64> n) {
        return n ? QString::number(*n) : QStringLiteral("NULL");
    };
    const QStringList empenhos{
        S("SELECT DESCRICAO \"Descrição\", CODIGO_EMPENHO \"Código\""), S("  FROM DUDEV_GER.EMPENHO"),
        S(" WHERE TRIM(UPPER(DESCRICAO)) LIKE TRIM(UPPER(:WORDSEARCH)) AND ATIVO = 1 AND "
          "TIPO_EMPENHO_FINANCEIRO = 1")};
    if (!planoUnificado) {
        QStringList lines{S("SELECT * "), S("  FROM ( "),           S("SELECT X.* "),
                          S("  FROM ( "), S("        SELECT S.* "), S("          FROM ( ")};
        lines << empenhos << S("               )S ") << S(" )x) ");
        return lines;
    }
    const QString e = numero(empresa);
    const QString g = numero(grupo);
    const QString f = numero(familia);
    QStringList lines{S("SELECT *"), S("  FROM (SELECT P.\"Descrição\", P.\"Código\""),
                      S("          FROM (")};
    lines << recuo(empenhos, 16);
    lines << S("               ) P") << S("         WHERE 1 = 1");
    // The search's own commitments stand in for EMPENHO: their code column is "Código".
    QStringList existe = recuo(contaDaEmpresa(e), 8);
    for (QString& line : existe) line.replace(S("P.CODIGO_EMPENHO"), S("P.\"Código\""));
    lines << existe;
    lines << recuo(semContaConfigurada(g, f, e), 8);
    lines << S("        UNION ALL") << S("        SELECT DESCRICAO, CODIGO_EMPENHO") << S("          FROM (");
    QStringList origem = empenhosDoGrupo(g, f);
    origem << S("UNION") << empenhosAbertosAoMaterial(numero(material), true);
    lines << recuo(contasDe(origem, e), 16);
    lines << S("               )") << S("    WHERE  TRIM(UPPER(DESCRICAO)) LIKE TRIM(UPPER(:WORDSEARCH)) ")
          << S("       )");
    return lines;
}

QStringList objetoCustoLookupStatement(bool porConta) {
    // Both sides in capitals: an employee is tied to his database user whatever the case it was
    // typed in.
    QStringList lines{
        S("SELECT /*PRG #1597*/ DISTINCT"),
        S("       T.\"Descrição\", T.\"Objeto de Custo\""),
        S("  FROM (SELECT O.Descricao \"Descrição\", O.Codigo_Objeto_Custo \"Objeto de Custo\""),
        S("          FROM DUDEV_GER.Objeto_Custo_Funcionario OCF, DUDEV_RH.Funcionario F,"),
        S("               DUDEV_GER.Objeto_Custo O"),
        S("         WHERE F.Codigo_Funcionario = OCF.Codigo_Funcionario"),
        S("           AND O.Codigo_Objeto_Custo = OCF.Codigo_Objeto_Custo"),
        S("   AND UPPER(F.UserName) = UPPER(:username) "),
        S("   AND O.Descricao like :wordsearch "),
        S("   and O.Ativo = 1 "),
        S("        UNION ALL"),
        S("        SELECT O.Descricao, O.Codigo_Objeto_Custo"),
        S("          FROM DUDEV_RH.Funcionario F, DUDEV_GER.Objeto_Custo O"),
        S("         WHERE O.Codigo_Objeto_Custo = F.Codigo_Objeto_Custo"),
        S("   AND UPPER(F.UserName) = UPPER(:username) "),
        S("   AND O.Descricao like :wordsearch "),
        S("   and O.Ativo = 1 "),
        S("       ) t")};
    if (porConta)
        lines << S("   where exists (select 1 from dudev_fis.conta_contabil_objeto_custo co ")
              << S("                  where co.codigo_objeto_custo = T.\"Objeto de Custo\" ")
              << S("                  and co.codigo_conta_contabil = :codigo_conta_contabil) ");
    return lines;
}

}  // namespace requisitions::contabil
