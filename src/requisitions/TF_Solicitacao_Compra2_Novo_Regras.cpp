// The save rules: what the list window's main query does when a requisition row is created, written
// or deleted, whichever window caused it.
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>

#include "frame/RotinasBanco.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

namespace {

// Turns the literals into one SQL line each, reading them as UTF-8 so that accents survive. An
// item may itself hold several lines joined by the compiler, as kEmpresaOuMatriz does; its pieces
// then need their leading blanks, since nothing else separates them.
QStringList linhas(std::initializer_list<const char*> texto) {
    QStringList sql;
    for (const char* linha : texto) sql << QString::fromUtf8(linha);
    return sql;
}

// Returns the row's own field, not a copy, so a value set through it changes the row about to be
// written.
db::Field& campo(db::Query& row, const char* name) { return row.fieldByName(QLatin1String(name)); }

// A number of a field or column, empty when null: how the messages write codes.
QString numero(const db::Field& f) { return f.isNull() ? QString() : QString::number(f.asFloat(), 'f', 0); }

// A stock or pending figure of the panel, as shown: both decimal separators write zero.
bool figuraZero(const QString& texto) {
    // Only these two spellings count as zero. "0", "0,000" or an empty text counts as a figure,
    // and the save then asks its question about pending requisitions.
    const QString t = texto.trimmed();
    return t == QLatin1String("0,00") || t == QLatin1String("0.00");
}

// The row's company or the one it is a branch of: the accounts of either serve the requisition.
const char* const kEmpresaOuMatriz =
    "   AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA"
    "        OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM DUDEV_FIS.FILIAL F"
    "                                 WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))";

// Shared by the save and the delete, so that both refuse a company with the same words.
const QString kSemPermissaoEmpresa =
    QStringLiteral("Usuário não tem Permissão para esta Empresa! - Verifique!");

// Whether the session's user may work with the company, by the rule the company box lists them by.
bool empresaPermitida(const QVariant& codigoEmpresa) {
    // Asks the database on every call and keeps no answer, so a permission changed during the
    // session takes effect at the next save or delete. A null company equals no row in SQL, and
    // the answer is then false.
    db::Query q;
    q.setSql(linhas({"SELECT /*PRG# 2073*/ 1 FROM DUDEV_FIS.EMPRESA E",
                     " WHERE DUDEV.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1",
                     "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA"}));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(codigoEmpresa);
    q.open();
    return !q.isEmpty();
}

}  // namespace

// Switches the save rules off for the length of one reload and does nothing when the list is
// closed or has no rows, as there is no current row to read again.
void TF_Solicitacao_Compra2_Novo::releLinhaAtual() {
    if (!Q_Solicitacao_Compra.active() || Q_Solicitacao_Compra.isEmpty()) return;
    // The reload posts the fresh values through the cache; the rules are the post's event.
    struct Suspensas {
        // The order of the two members matters: `query` is bound first, because the initialiser of
        // `regras` takes the handler out of it and leaves it empty. The destructor puts the
        // handler back even when the reload throws; otherwise later saves would run without any
        // rules.
        db::Query& query;
        std::function<void(db::Query&)> regras = std::exchange(query.beforePost, nullptr);
        ~Suspensas() { query.beforePost = std::move(regras); }
    } suspensas{Q_Solicitacao_Compra};
    AtualizaValueFields(QStringLiteral("ID_SOLICITACAO_COMPRA"));
}

// Fills in the defaults of a row just created: cost object and employee from the session's user,
// company from the box, priority 0. They are only a start, since the rules before the post may
// still replace the cost object.
void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraAfterInsert(db::Query& row) {
    db::Query funcionario;
    // Both sides are put in upper case, so the user name matches however it was typed in the
    // employee table. The columns are read by position below: 0 is the cost object, 1 the employee
    // code.
    funcionario.setSql(
        linhas({"SELECT /*PRG# 2073*/ codigo_objeto_custo, codigo_funcionario FROM DUDEV_RH.Funcionario",
                " WHERE UPPER(username) = UPPER(:username) "}));
    funcionario.paramByName(QStringLiteral("username")).setAsString(UsuarioBanco());
    funcionario.open();
    // No employee and an employee without a cost object both leave the cost object null. The
    // employee code, however, becomes 0 when no employee is found.
    const bool existe = !funcionario.isEmpty();
    db::Field& objeto = campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO");
    if (existe && !funcionario.field(0).isNull())
        objeto.setAsFloat(funcionario.field(0).asFloat());
    else
        objeto.clear();
    campo(row, "CODIGO_FUNCIONARIO").setAsFloat(existe ? funcionario.field(1).asFloat() : 0.0);
    const double empresa = empresaEscolhida();
    campo(row, "CODIGO_EMPRESA").setAsFloat(empresa != 0 ? empresa : EmpresaAtual());
    campo(row, "PRIORIDADE").setAsInteger(0);
}

// Runs the numbered rules in order on the row about to be written; the first one that fails throws
// and the later ones do not run. Some rules also set fields, and later rules read those results,
// so the order matters: the account and cost object set in step 4 are what steps 9, 10 and 12 work
// on. Values set before a refusal are not put back here, so each rule must give the right result
// again on the next attempt.
void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraBeforePost(db::Query& row) {
    // The rules also read controls and queries of the detail window, so that window must exist
    // whenever a row is posted, whichever window caused the post.
    TF_Detalhe_Solicitacao_Compra2_Novo& detalhe = *Detalhe;
    // Never returns: after the message it throws db::Abort. The code after a refusal relies on
    // this, for example when it reads the first row of a query just tested for being empty.
    auto recusa = [&](ui::MessageIcon icon, const QString& texto) {
        ui::interaction().message(&detalhe, icon, texto, ui::Buttons::Ok);
        throw db::Abort();
    };
    auto erro = [&](const QString& texto) { recusa(ui::MessageIcon::Error, texto); };

    // No rule below changes the material or the company, so both are read once. The account and
    // the cost object do change on the way and are therefore read from the row each time.
    const double material = campo(row, "CODIGO_MATERIAL").asFloat();
    const double empresa = campo(row, "CODIGO_EMPRESA").asFloat();
    const QString usuario = UsuarioBanco();
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false while
    // the detail window is closed, and the rules on the classification would then be skipped.
    const bool classificacaoVisivel = !detalhe.GroupBox1->isHidden();
    const bool contasUnificadas = detalhe.plano_contas_unificado == 1 && classificacaoVisivel;
    // Posted before by a save whose write then failed, a new requisition is still not in the table.
    const bool nova = row.updateStatus() == db::UpdateStatus::Inserted;

    // The company must be one the user may work with. Only a new or changed company is asked
    // about: a requisition the user could already reach keeps being saved as before.
    {
        // Compares the company with the one the row had before the change: 3 kept as 3 asks
        // nothing, 3 changed to 5 asks about 5. A new row is asked about in any case, and the null
        // test must precede the conversion to a number.
        const db::Field& codigoEmpresa = campo(row, "CODIGO_EMPRESA");
        const QVariant anterior = codigoEmpresa.oldValue();
        if ((nova || db::detail::isNullValue(anterior) || db::detail::toFloat(anterior) != empresa) &&
            !empresaPermitida(codigoEmpresa.value()))
            recusa(ui::MessageIcon::Warning, kSemPermissaoEmpresa);
    }

    // 1. The warehouse, as its own check on leaving the edit sees it.
    detalhe.ValidaAlmoxarifado(campo(row, "CODIGO_ALMOXARIFADO").asFloat(), empresa, material);

    // 2. A blocked material cannot be requested.
    if (Material_Bloqueado(material))
        erro(QStringLiteral("Não é possível realizar esta operação com um material bloqueado !"));

    // 3. With write-off in use, the material must be stocked in the warehouse for this user.
    if (BaixaEmUso()) {
        // A row comes back only if the material is stocked in this warehouse, its group is active
        // and the user may request purchases for that group. One message covers all these cases.
        // The address table is joined with (+), so a stock entry without an address is not lost.
        db::Query estoque;
        QStringList sql = linhas(
            {"SELECT /*PRG# 2073*/ E.CODIGO_MATERIAL",
             "  FROM DUDEV_MAT.ESTOQUE E, DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO G,",
             "       DUDEV_MAT.GRUPO_USUARIO GU, DUDEV_MAT.V_ALMOXARIFADO A,",
             "       DUDEV_MAT.ENDERECO_ALMOXARIFADO EA", " WHERE E.CODIGO_MATERIAL = :CODIGO_MATERIAL",
             "   AND E.CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO",
             "   AND A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO",
             "   AND M.CODIGO_MATERIAL = E.CODIGO_MATERIAL", "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA",
             "   AND G.CODIGO_GRUPO = M.CODIGO_GRUPO", "   AND G.ATIVO = 1",
             "   AND GU.CODIGO_FAMILIA = M.CODIGO_FAMILIA", "   AND GU.CODIGO_GRUPO = M.CODIGO_GRUPO",
             "   AND GU.USUARIO = :USUARIO", "   AND GU.SOLICITA_COMPRA = 1",
             "   AND EA.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO"});
        // A stock requisition cannot be for a material that is applied directly.
        if (campo(row, "TIPO").asFloat() == 1) sql << QStringLiteral("   AND NVL(M.APLICACAO_DIRETA,0) = 0");
        // The statement is handed over only now, because the condition for stock requisitions may
        // just have been added to its end.
        estoque.setSql(sql);
        estoque.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
        estoque.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO"))
            .setValue(campo(row, "CODIGO_ALMOXARIFADO").value());
        // GU.USUARIO is compared as stored, without UPPER, unlike the user names of the employee
        // table.
        estoque.paramByName(QStringLiteral("USUARIO")).setAsString(usuario.trimmed());
        estoque.open();
        if (estoque.isEmpty())
            recusa(ui::MessageIcon::Information,
                   QStringLiteral("Material não pertence ao almoxarifado informado, verifique!"));
    }

    // 4. A stock requisition is charged to the group's account and to the warehouse's cost object,
    // whatever was chosen in the window.
    if (campo(row, "TIPO").asFloat() == 1) {
        // A missing setting becomes -1, which is neither mode, so the account chosen in the window
        // stays. Mode 0 takes the account held by the material's group; mode 1 takes the group's
        // stock account for the company or for the one it is a branch of.
        const QVariant grupoContas = ValorConfiguracao(QStringLiteral("UTILIZA_GRUPO_CONTAS"));
        const double modo = grupoContas.isNull() ? -1 : grupoContas.toDouble();
        if (modo == 0 || modo == 1) {
            db::Query conta;
            if (modo == 0)
                conta.setSql(linhas(
                    {"SELECT /*PRG# 2073*/ C.CONTA",
                     "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO G, DUDEV_FIS.CONTA_CONTABIL C",
                     " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
                     "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA", "   AND G.CODIGO_GRUPO = M.CODIGO_GRUPO",
                     "   AND C.CODIGO_CONTA_CONTABIL = G.CONTA_CONTABIL"}));
            else
                conta.setSql(linhas(
                    {"SELECT /*PRG# 2073*/ C.CONTA",
                     "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.GRUPO_CONTA_CONTABIL GC,",
                     "       DUDEV_FIS.CONTA_CONTABIL C", " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
                     "   AND GC.CODIGO_FAMILIA = M.CODIGO_FAMILIA", "   AND GC.CODIGO_GRUPO = M.CODIGO_GRUPO",
                     "   AND (GC.CODIGO_EMPRESA = :CODIGO_EMPRESA",
                     "        OR GC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM DUDEV_FIS.FILIAL F",
                     "                                  WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))",
                     "   AND C.CODIGO_CONTA_CONTABIL = GC.CONTA_ESTOQUE"}));
            conta.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
            // Only the statement of mode 1 has this parameter; the one of mode 0 does not depend
            // on the company.
            if (modo == 1) conta.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
            conta.open();
            // When no account is found the row keeps the one it had, and step 12 still checks it
            // where the unified chart applies.
            if (!conta.isEmpty() && !conta.field(0).isNull())
                campo(row, "CODIGO_EMPENHO").setAsFloat(conta.field(0).asFloat());
        }

        // Done in every mode, even when the account was left alone. A warehouse found without a
        // cost object empties the row's, which step 9 may then fill; a warehouse not found leaves
        // it as it was.
        db::Query almoxarifado;
        almoxarifado.setSql(linhas({"SELECT /*PRG# 2073*/ CODIGO_OBJETO_CUSTO FROM DUDEV_MAT.V_ALMOXARIFADO",
                                    " WHERE CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO"}));
        almoxarifado.paramByName(QStringLiteral("CODIGO_ALMOXARIFADO"))
            .setValue(campo(row, "CODIGO_ALMOXARIFADO").value());
        almoxarifado.open();
        if (!almoxarifado.isEmpty())
            campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO").setValue(almoxarifado.field(0).value());
    }

    // 5. The requisition is always in the material's default requisition unit.
    {
        // Looked up on every save, so a unit left from a material chosen earlier cannot stay on
        // the row. Without a default unit the save is refused.
        db::Query unidade;
        unidade.setSql(
            linhas({"SELECT /*PRG# 2073*/ UNIDADE_MEDIDA_CONVERSAO FROM DUDEV_MAT.CONVERSAO_UNIDADE",
                    " WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL AND UNIDADE_DEFAULT = 1"}));
        unidade.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
        unidade.open();
        if (unidade.isEmpty())
            erro(QStringLiteral("ATENÇÃO: Este material não possui uma unidade conversão default !"));
        campo(row, "CODIGO_UNIDADE_MEDIDA").setValue(unidade.field(0).value());
    }

    // 6. Purchasing must have released the material, and its identification must allow buying it.
    db::Query liberacao;
    // One statement reads the release, the two flags and the server's clock. The identification is
    // joined without (+), so a material lacking one gives no row and is refused as not released. A
    // null COMPRA counts as 0 and refuses the purchase, while a null CONFIRMA counts as 0 and
    // approves a new requisition in step 8.
    liberacao.setSql(linhas({"SELECT /*PRG# 2073*/ SYSDATE AGORA, NVL(I.CONFIRMA,0) CONFIRMA,",
                             "       NVL(I.COMPRA,0) COMPRA, M.DATA_VISTO",
                             "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.IDENTIFICACAO I",
                             " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
                             "   AND I.CODIGO_IDENTIFICACAO = M.CODIGO_IDENTIFICACAO"}));
    liberacao.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
    liberacao.open();
    if (liberacao.isEmpty() || liberacao.fieldByName(QStringLiteral("DATA_VISTO")).isNull())
        erro(
            QStringLiteral("ATENÇÃO: Este material não está liberado para compra.\n"
                           "Por favor entre em contato com o Departamento de Compras."));
    if (liberacao.fieldByName(QStringLiteral("COMPRA")).asFloat() == 0)
        erro(
            QStringLiteral("ATENÇÃO: De acordo com a identificação deste material, ele não está liberado "
                           "para compra ! "));
    // Kept for step 8, which dates an approval by the database's clock and not by that of the
    // user's machine.
    const QDateTime agoraServidor = liberacao.fieldByName(QStringLiteral("AGORA")).asDateTime();
    const double confirma = liberacao.fieldByName(QStringLiteral("CONFIRMA")).asFloat();

    // 7. Only materials of an active group may be bought.
    {
        // Family and group are joined with (+), so a material whose group is missing still gives a
        // row. ATIVO is null then, which refuses the save, and the message can still name what is
        // known.
        db::Query grupo;
        grupo.setSql(linhas(
            {"SELECT /*PRG# 2076*/ F.CODIGO_FAMILIA, F.NOME FAMILIA, G.CODIGO_GRUPO,",
             "       G.NOME GRUPO, G.ATIVO",
             "  FROM DUDEV_MAT.MATERIAL M, DUDEV_MAT.FAMILIA F, DUDEV_MAT.GRUPO G",
             " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL", "   AND F.CODIGO_FAMILIA(+) = M.CODIGO_FAMILIA",
             "   AND G.CODIGO_FAMILIA(+) = M.CODIGO_FAMILIA", "   AND G.CODIGO_GRUPO(+) = M.CODIGO_GRUPO"}));
        grupo.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
        grupo.open();
        const bool vazio = grupo.isEmpty();
        if (vazio || grupo.fieldByName(QStringLiteral("ATIVO")).isNull() ||
            grupo.fieldByName(QStringLiteral("ATIVO")).asFloat() != 1) {
            // Gives one part of the message. Codes go through numero(), so that 12 is written as
            // "12" without decimals, and a null code becomes an empty text.
            auto valor = [&](const char* coluna, bool numerico) {
                if (vazio) return QString();
                const db::Field& f = grupo.fieldByName(QLatin1String(coluna));
                return numerico ? numero(f) : f.asString();
            };
            erro(QStringLiteral("Não será possível comprar este material, pois o grupo do mesmo está "
                                "desativado! \n(FAMILIA = ") +
                 valor("CODIGO_FAMILIA", true) + QStringLiteral(" - ") + valor("FAMILIA", false) +
                 QStringLiteral("; GRUPO = ") + valor("CODIGO_GRUPO", true) + QStringLiteral(" - ") +
                 valor("GRUPO", false) + QStringLiteral(")"));
        }
    }

    // 8. The approval. A new requisition's follows the material's identification, decided afresh on
    // every save: what an earlier, refused save set is no decision, and the material may have
    // changed since. A stored requisition keeps what the table holds now, an empty value included:
    // only the approver decides it.
    if (nova) {
        // Both fields are emptied first, so that nothing from an earlier attempt survives.
        // CONFIRMA 0 then gives "S" with the server's date at midnight, so a save at 14:35 is
        // stored as 00:00 of that day; 1 gives "P" without a date; any other value leaves both
        // empty.
        campo(row, "APROVADO").clear();
        campo(row, "DATA_APROVACAO").clear();
        if (confirma == 0) {
            campo(row, "APROVADO").setAsString(QStringLiteral("S"));
            campo(row, "DATA_APROVACAO").setAsDateTime(QDateTime(agoraServidor.date(), QTime(0, 0)));
        } else if (confirma == 1) {
            campo(row, "APROVADO").setAsString(QStringLiteral("P"));
        }
    } else {
        // Acts on the main query itself and only while it is in edit state, which a stored
        // requisition being changed is in here.
        atualizaAprovacaoSolicitacaoCompra();
    }

    // 9. An account that demands a cost object takes the user's own when none was given.
    if (contasUnificadas) {
        // Finds the account only when it belongs to the row's company or its head company and
        // POSSUI_FILHOS gives 0 for it. A null account matches nothing, so no cost object is
        // filled in for it.
        db::Query conta;
        conta.setSql(
            linhas({"SELECT /*PRG# 2073*/ C.POSSUI_CENTRO_CUSTO",
                    "  FROM DUDEV_FIS.CONTA_CONTABIL C, DUDEV_GER.EMPENHO E",
                    " WHERE C.CONTA = :CODIGO_EMPENHO", "   AND E.CODIGO_EMPENHO = C.CONTA", kEmpresaOuMatriz,
                    "   AND DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0"}));
        conta.paramByName(QStringLiteral("CODIGO_EMPENHO")).setValue(campo(row, "CODIGO_EMPENHO").value());
        conta.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        conta.open();
        if (!conta.isEmpty() && conta.field(0).asFloat() == 1 &&
            campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO").isNull()) {
            // Closed before the parameter changes, so that opening it reads the employee of the
            // current user and not a result left from an earlier save.
            Q_Funcionario.close();
            Q_Funcionario.paramByName(QStringLiteral("USUARIO")).setAsString(usuario);
            Q_Funcionario.open();
            if (!Q_Funcionario.isEmpty()) {
                const db::Field& proprio = Q_Funcionario.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"));
                if (proprio.isNull())
                    erro(QStringLiteral(
                        "ATENÇÃO: Objeto de custo não informado para o usuário corrente. Verifique!"));
                campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO").setValue(proprio.value());
            }
        }
    }

    // 10. The cost object must be one the user may charge: his own or one listed for him.
    if (classificacaoVisivel && !campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO").isNull()) {
        // Checks the cost object as the earlier steps left it, so one taken from the warehouse or
        // from the user's own record is tested just like one typed in. A null cost object has
        // nothing to check and passes.
        db::Query permissao;
        permissao.setSql(
            linhas({"SELECT /*PRG# 2073*/ F.CODIGO_FUNCIONARIO", "  FROM DUDEV_RH.FUNCIONARIO F",
                    " WHERE UPPER(F.USERNAME) = UPPER(:USUARIO)",
                    "   AND (F.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO",
                    "        OR EXISTS (SELECT 1 FROM DUDEV_GER.OBJETO_CUSTO_FUNCIONARIO O",
                    "                    WHERE O.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO",
                    "                      AND O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO))"}));
        permissao.paramByName(QStringLiteral("USUARIO")).setAsString(usuario);
        permissao.paramByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))
            .setAsFloat(campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO").asFloat());
        permissao.open();
        if (permissao.isEmpty())
            erro(
                QStringLiteral("ATENÇÃO: O usuário corrente não tem permissão para utilizar o objeto custo "
                               "informado !"));
    }

    // 11. Something must be requested.
    if (!(campo(row, "QUANTIDADE").asFloat() > 0)) erro(QStringLiteral("A quantidade deve ser maior ZERO !"));

    // 12. Under a unified chart the account decides the cost object, and must be usable.
    if (contasUnificadas) {
        // Must come before daConta is used, which reads the detail window's account query. It gets
        // the account as step 4 may have replaced it.
        detalhe.verifica_conta_contabil(campo(row, "CODIGO_EMPENHO").asFloat());
        db::Query& contaContabil = detalhe.Q_ContaContabil;
        // Gives 0 when there is no account row. The account then demands no cost object, and the
        // test on possui_centro_custo below clears the one the row has.
        auto daConta = [&](const char* coluna) {
            if (!contaContabil.active() || contaContabil.isEmpty()) return 0.0;
            return contaContabil.fieldByName(QLatin1String(coluna)).asFloat();
        };
        // A reference to the row's field, so the clear() further down empties the requisition's
        // cost object itself.
        db::Field& objeto = campo(row, "CODIGO_OBJETO_CUSTO_ORCAMENTO");
        if (daConta("possui_objeto_custo") >= 1) {
            // Starts as false, so an account that demands a cost object also refuses a requisition
            // that has none, without asking the database. One that is given must be listed for the
            // account and be active.
            bool permitido = false;
            if (!objeto.isNull()) {
                db::Query rateio;
                rateio.setSql(
                    linhas({"SELECT /*PRG# 2073*/ CO.CODIGO_OBJETO_CUSTO",
                            "  FROM DUDEV_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO, DUDEV_GER.OBJETO_CUSTO O",
                            " WHERE CO.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL",
                            "   AND CO.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO",
                            "   AND O.CODIGO_OBJETO_CUSTO = CO.CODIGO_OBJETO_CUSTO", "   AND O.ATIVO = 1"}));
                rateio.paramByName(QStringLiteral("CODIGO_CONTA_CONTABIL"))
                    .setAsFloat(daConta("codigo_conta_contabil"));
                rateio.paramByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).setAsFloat(objeto.asFloat());
                rateio.open();
                permitido = !rateio.isEmpty();
            }
            if (!permitido)
                erro(
                    QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar "
                                   "Tabela de Rateio! "));
        }
        // The account takes no cost object, so the one left over is dropped quietly instead of
        // refusing the save.
        if (daConta("possui_centro_custo") == 0 && !objeto.isNull()) objeto.clear();
        if (!campo(row, "CODIGO_EMPENHO").isNull()) {
            // The account must be active, have TIPO_EMPENHO_FINANCEIRO 1, belong to the company or
            // its head company, and have no accounts below it by POSSUI_FILHOS. One message stands
            // for all of these, and a row without an account skips the check.
            db::Query empenho;
            empenho.setSql(
                linhas({"SELECT /*PRG# 2073*/ E.CODIGO_EMPENHO",
                        "  FROM DUDEV_GER.EMPENHO E, DUDEV_FIS.CONTA_CONTABIL C",
                        " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO", "   AND E.ATIVO = 1",
                        "   AND E.TIPO_EMPENHO_FINANCEIRO = 1", "   AND C.CONTA = E.CODIGO_EMPENHO",
                        kEmpresaOuMatriz,
                        "   AND DUDEV_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0"}));
            empenho.paramByName(QStringLiteral("CODIGO_EMPENHO"))
                .setAsFloat(campo(row, "CODIGO_EMPENHO").asFloat());
            empenho.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
            empenho.open();
            if (empenho.isEmpty())
                erro(
                    QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no "
                                   "Módulo Financeiro! É necessário configurá-la no cadastro de Plano de "
                                   "Contas! "));
        }
    }

    // 13. A new requisition of a material already pending is stored only when the user insists.
    if (row.state() == db::DataSetState::Insert &&
        (!figuraZero(detalhe.stSolicitacoesPendentes->text()) ||
         !figuraZero(detalhe.stOrdensPendentes->text())) &&
        ui::interaction().message(
            &detalhe, ui::MessageIcon::Question,
            QStringLiteral("Já existem Solicitações de Compra/Ordens de Compra pendentes "
                           "deste material. Realmente deseja continuar? "),
            ui::Buttons::YesNo) != ui::Answer::Yes)
        throw db::Abort();
}

// Makes its two checks before it touches anything, because the attachments are deleted at once at
// the end. A refusal throws, so neither the later check nor that delete is reached.
void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraBeforeDelete(db::Query& row) {
    auto recusa = [&](ui::MessageIcon icon, const QString& texto) {
        ui::interaction().message(this, icon, texto, ui::Buttons::Ok);
        throw db::Abort();
    };
    if (!empresaPermitida(campo(row, "CODIGO_EMPRESA").value()))
        recusa(ui::MessageIcon::Warning, kSemPermissaoEmpresa);

    // A requisition that purchasing has taken into a process or an order feeds that process: it
    // stays. What the table holds now decides, not what the list read when it ran.
    {
        // The view is asked by year and number together, since the number alone may belong to
        // several requisitions. NVL turns a missing process or order into 0, which the test below
        // reads as none.
        db::Query compra;
        compra.setSql(linhas({"SELECT /*PRG# 2073*/ NVL(S.NUMERO_PROCESSO,0) NUMERO_PROCESSO,",
                              "       NVL(S.ORDEM_COMPRA,0) ORDEM_COMPRA",
                              "  FROM DUDEV_MAT.V_SOLICITACAO_COMPRA_ABERTO S",
                              " WHERE S.ANO_SOLICITACAO = :ANO_SOLICITACAO",
                              "   AND S.NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO"}));
        compra.paramByName(QStringLiteral("ANO_SOLICITACAO"))
            .setAsFloat(campo(row, "ANO_SOLICITACAO").asFloat());
        compra.paramByName(QStringLiteral("NUMERO_SOLICITACAO"))
            .setAsFloat(campo(row, "NUMERO_SOLICITACAO").asFloat());
        compra.open();
        // When the view has no such requisition, the values the list read decide instead. Both are
        // used through a reference, so no query is copied. Process 0 with order 15 refuses the
        // delete; 0 and 0 let it go on.
        const db::Query& fonte = compra.isEmpty() ? row : compra;
        if (fonte.fieldByName(QStringLiteral("NUMERO_PROCESSO")).asFloat() != 0 ||
            fonte.fieldByName(QStringLiteral("ORDEM_COMPRA")).asFloat() > 0)
            recusa(ui::MessageIcon::Error,
                   QStringLiteral("Esta Solicitação de Compra já está em processo de compra e não pode ser "
                                  "excluída!"));
    }

    // Runs at once inside the delete's transaction: should the requisition's own delete fail, the
    // attachments come back with it.
    db::Query anexos;
    anexos.setSql(linhas({"DELETE /*PRG# 2073*/ FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS",
                          " WHERE ANO_SOLICITACAO = :ANO_SOLICITACAO",
                          "   AND NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO"}));
    // Year and number are both needed here too; with the number alone, attachments of another
    // year's requisition would be deleted.
    anexos.paramByName(QStringLiteral("ANO_SOLICITACAO")).setAsFloat(campo(row, "ANO_SOLICITACAO").asFloat());
    anexos.paramByName(QStringLiteral("NUMERO_SOLICITACAO"))
        .setAsFloat(campo(row, "NUMERO_SOLICITACAO").asFloat());
    anexos.execSql();
}

// Reads the type of the material's latest history entry: "B" means blocked, any other type means
// not blocked. A material without history gives no row and counts as not blocked. Earlier entries
// play no part, so a "B" followed by a later entry of another type no longer blocks.
bool TF_Solicitacao_Compra2_Novo::Material_Bloqueado(double codigo_material) {
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG# 2073*/ H.TIPO"),
              QStringLiteral("  FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H"),
              QStringLiteral(" WHERE H.CODIGO_MATERIAL = :CODIGO_MATERIAL"),
              QStringLiteral("   AND H.DATA = (SELECT MAX(H2.DATA)"),
              QStringLiteral("                   FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H2"),
              QStringLiteral("                  WHERE H2.CODIGO_MATERIAL = :CODIGO_MATERIAL)")});
    q.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(codigo_material);
    q.open();
    // Entries sharing the latest date: the first one read decides.
    return !q.isEmpty() && q.field(0).asString() == QLatin1String("B");
}

// Called by the save rules for a stored requisition, just before it is written. Outside edit state
// it does nothing, so a row being inserted keeps the approval the rules gave it.
void TF_Solicitacao_Compra2_Novo::atualizaAprovacaoSolicitacaoCompra() {
    db::Query& row = Q_Solicitacao_Compra;
    if (row.state() != db::DataSetState::Edit) return;
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG# 2073*/ APROVADO FROM DUDEV_MAT.SOLICITACAO_COMPRA"),
              QStringLiteral(" WHERE ANO_SOLICITACAO = :ANO_SOLICITACAO"),
              QStringLiteral("   AND NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO")});
    q.paramByName(QStringLiteral("ANO_SOLICITACAO"))
        .setAsFloat(row.fieldByName(QStringLiteral("ANO_SOLICITACAO")).asFloat());
    q.paramByName(QStringLiteral("NUMERO_SOLICITACAO"))
        .setAsFloat(row.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asFloat());
    q.open();
    // The table no longer has this requisition, so there is no newer decision to take and the
    // row's own value stays.
    if (q.isEmpty()) return;
    db::Field& aprovado = row.fieldByName(QStringLiteral("APROVADO"));
    // A null in the table is carried over as null, so that an approval withdrawn elsewhere does
    // not come back with this save.
    if (q.field(0).isNull())
        aprovado.clear();
    else
        aprovado.setAsString(q.field(0).asString());
}
