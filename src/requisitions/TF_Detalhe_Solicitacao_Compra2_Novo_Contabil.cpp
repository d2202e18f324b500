// The requisition's classification for consumption: commitment (or account under a unified chart)
// and budget cost object, their checks and lookups, and the permission to change the commitment.
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

#include "frame/RotinasBanco.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Interaction.h"
#include "requisitions/ContabilStatements.h"
#include "requisitions/DetalheControles.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

using requisitions::detalhe::textoDe;
namespace contabil = requisitions::contabil;

namespace {

// A whole number of the database, or none.
std::optional<qint64> inteiro(const QVariant& value) {
    // A null has to stay apart from zero: the commitment lookup gets "none" for a company, group
    // or family that is not set, and 0 only when the database really holds 0.
    if (db::detail::isNullValue(value)) return std::nullopt;
    return db::detail::toInteger(value);
}

void aviso(QWidget* parent, ui::MessageIcon icon, const QString& text) {
    ui::interaction().message(parent, icon, text, ui::Buttons::Ok);
}

// A typed number as a whole number, or none when it is not one (a material code never has a fraction).
std::optional<qint64> inteiroDigitado(double value) {
    // The finite test comes first, so NaN and infinity never reach the other two. The bound of
    // 9.0e15 stays below 2^53, where a double still holds whole numbers exactly, and it keeps the
    // cast within qint64. So 1234 gives 1234, while 12.5 and 1e16 give none.
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 9.0e15) return std::nullopt;
    return static_cast<qint64>(value);
}

}  // namespace

// Gives the long-lived queries their statements once; the methods below only bind parameters and
// open them. It must therefore run before any of them. Q_Verifica_conta_contabil is the exception:
// verificaContaPorCodigo later exchanges its last line.
void TF_Detalhe_Solicitacao_Compra2_Novo::preparaClassificacao() {
    Q_ContaContabil.setSql(contabil::contaContabilStatement());
    Q_Verifica_conta_contabil.setSql(contabil::verificaContaContabilStatement());
    Q_Checagem.setSql({QStringLiteral("SELECT /*PRG #1597*/ COUNT(*) CONTADOR"),
                       QStringLiteral("  FROM DUDEV_MAT.GRUPO_OBJETO_EMPENHO"),
                       QStringLiteral("WHERE CODIGO_FAMILIA = :familia"),
                       QStringLiteral("AND   CODIGO_GRUPO = :grupo")});
    // Unlike the count above, this one is narrowed to a single commitment, so DBEdit14Exit can
    // read the cost object that the group pairs with it.
    Q_Checagem3.setSql({QStringLiteral("SELECT /*PRG #1597*/ CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO"),
                        QStringLiteral("  FROM DUDEV_MAT.GRUPO_OBJETO_EMPENHO"),
                        QStringLiteral("WHERE CODIGO_FAMILIA = :familia"),
                        QStringLiteral("AND   CODIGO_GRUPO = :grupo"),
                        QStringLiteral("AND   CODIGO_EMPENHO = :empenho")});
}

// Switches the account check between two forms by exchanging the last line of its statement: the
// filter by code, or an empty line. The statement must therefore keep its last line for this
// purpose; a condition added after it would be overwritten.
void TF_Detalhe_Solicitacao_Compra2_Novo::verificaContaPorCodigo(bool porCodigo) {
    QStringList lines = Q_Verifica_conta_contabil.sql();
    const QString codigo = porCodigo ? contabil::verificaContaContabilCodigo() : QString();
    // When the statement already has the wanted form it is not set again, so repeated calls cost
    // nothing.
    if (lines.last() == codigo) return;
    lines.last() = codigo;
    Q_Verifica_conta_contabil.setSql(lines);
}

// Reads the family and group of the material code shown in DBEdit2, not of the field behind it.
// Both results are overwritten in every case: a code that is not in the table gives two nulls,
// which the callers must be ready to bind.
void TF_Detalhe_Solicitacao_Compra2_Novo::familiaGrupoDoMaterial(QVariant& familia, QVariant& grupo) {
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG #1597*/ codigo_familia, codigo_grupo FROM DUDEV_MAT.Material"),
              QStringLiteral("WHERE codigo_material = :cod_material")});
    q.paramByName(QStringLiteral("cod_material")).setAsInteger(db::detail::parseInteger(DBEdit2->text()));
    q.open();
    familia = q.isEmpty() ? QVariant() : q.field(0).value();
    grupo = q.isEmpty() ? QVariant() : q.field(1).value();
}

// --- the account --------------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::verifica_conta_contabil(double codigo_empenho) {
    // Reads the account for this commitment and the requisition's company, then decides whether
    // the cost object is fixed, open to choice or not allowed. The query stays open on purpose:
    // SpeedButton4Click reads from it afterwards to choose its lookup.
    Q_ContaContabil.close();
    Q_ContaContabil.paramByName(QStringLiteral("codigo_empenho")).setAsFloat(codigo_empenho);
    db::Param& empresa = Q_ContaContabil.paramByName(QStringLiteral("codigo_empresa"));
    // The type is stated before the value because a cleared parameter has no value to take a type
    // from.
    empresa.setDataType(db::FieldType::Float);
    if (campo("CODIGO_EMPRESA").isNull())
        empresa.clear();
    else
        empresa.setAsFloat(campo("CODIGO_EMPRESA").asFloat());
    Q_ContaContabil.open();
    // Comes before the branches because two of them may write the cost object field.
    garanteEdicao();

    // No account reads as an account that takes no cost object.
    const auto coluna = [this](const char* name) -> double {
        return Q_ContaContabil.isEmpty() ? 0 : Q_ContaContabil.fieldByName(QLatin1String(name)).asFloat();
    };
    db::Field& objeto = campo("CODIGO_OBJETO_CUSTO_ORCAMENTO");
    // With possui_centro_custo 1, a possui_objeto_custo of 1 fixes the cost object, while 3 falls
    // to the next branch and leaves the choice to the person. With possui_centro_custo 0 the last
    // branch empties the field, whatever the other column says.
    if (coluna("possui_centro_custo") == 1 && coluna("possui_objeto_custo") == 1) {
        // The account allows exactly one cost object: it is the requisition's, and not to be changed.
        const QVariant unico = Q_ContaContabil.fieldByName(QStringLiteral("codigo_objeto_custo")).value();
        // Written only when it differs, so a requisition that already has this cost object is not
        // changed by a mere check. Null is tested first so that it is not compared as a number.
        if (objeto.isNull() || objeto.asFloat() != db::detail::toFloat(unico)) objeto.setValue(unico);
        Label17->setText(textoDe(Q_ContaContabil.fieldByName(QStringLiteral("descricao")).value()));
        SpeedButton4->setEnabled(false);
        DBEdit12->setReadOnly(true);
    } else if (coluna("possui_centro_custo") != 0) {
        SpeedButton4->setEnabled(true);
        DBEdit12->setReadOnly(false);
    } else {
        if (!objeto.isNull()) objeto.clear();
        Label17->clear();
        SpeedButton4->setEnabled(false);
        DBEdit12->setReadOnly(true);
    }
}

// Enables or disables the commitment controls by the employee record of the database user,
// compared without regard to case. Only a stored 1 grants the change: no employee row, a null or
// another number leaves the controls disabled.
void TF_Detalhe_Solicitacao_Compra2_Novo::VerificaPermissaoEmpenho() {
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG #1597*/ f.alterar_empenho_solicit_compra \"Empenho\""),
              QStringLiteral("  FROM dudev_rh.funcionario f"),
              QStringLiteral(" WHERE UPPER(f.Username) = UPPER(:username) ")});
    q.paramByName(QStringLiteral("username")).setAsString(UsuarioBanco());
    q.open();
    const bool pode = !q.isEmpty() && !q.field(0).isNull() && q.field(0).asFloat() == 1;
    for (QWidget* control : std::initializer_list<QWidget*>{DBEdit14, SpeedButton5, Label15, Label18})
        control->setEnabled(pode);
}

// Proposes the account for a material's family and group. A requisition that is not for stock gets
// one only if the group has no commitments of its own and exactly one account is found: a count of
// 2, or a count of 0 with three accounts, changes nothing. A stock requisition (item 0) passes
// both tests regardless.
void TF_Detalhe_Solicitacao_Compra2_Novo::escolheContaContabil(double codigo_familia, double codigo_grupo) {
    Q_Checagem.close();
    Q_Checagem.paramByName(QStringLiteral("familia")).setAsFloat(codigo_familia);
    Q_Checagem.paramByName(QStringLiteral("grupo")).setAsFloat(codigo_grupo);
    Q_Checagem.open();
    const bool estoque = rgTipoSolicitacao->itemIndex() == 0;
    if (Q_Checagem.fieldByName(QStringLiteral("CONTADOR")).asFloat() != 0 && !estoque) return;

    Q_Verifica_conta_contabil.close();
    // DBEdit14Exit may have left the statement filtered by code. Here the code is what is being
    // looked for, so that filter has to go before the parameters are bound.
    verificaContaPorCodigo(false);
    Q_Verifica_conta_contabil.paramByName(QStringLiteral("codigo_grupo")).setAsFloat(codigo_grupo);
    Q_Verifica_conta_contabil.paramByName(QStringLiteral("codigo_familia")).setAsFloat(codigo_familia);
    db::Param& empresa = Q_Verifica_conta_contabil.paramByName(QStringLiteral("Codigo_empresa"));
    empresa.setDataType(db::FieldType::Integer);
    if (campo("CODIGO_EMPRESA").isNull())
        empresa.clear();
    else
        empresa.setAsInteger(campo("CODIGO_EMPRESA").asInteger());
    db::Param& material = Q_Verifica_conta_contabil.paramByName(QStringLiteral("codigo_material"));
    material.setDataType(db::FieldType::Float);
    if (campo("CODIGO_MATERIAL").isNull())
        material.clear();
    else
        material.setAsFloat(campo("CODIGO_MATERIAL").asFloat());
    Q_Verifica_conta_contabil.open();
    // Past this line a stock requisition may have several rows or none, the others exactly one.
    if (Q_Verifica_conta_contabil.recordCount() != 1 && !estoque) return;

    garanteEdicao();
    Q_Verifica_conta_contabil.first();
    // Only a stock requisition can arrive here with no row; it gets 0 instead of a null. With
    // several rows the first one is taken.
    const QVariant codigo = Q_Verifica_conta_contabil.isEmpty()
                                ? QVariant(0)
                                : Q_Verifica_conta_contabil.fieldByName(QStringLiteral("CÓDIGO")).value();
    campo("CODIGO_EMPENHO").setValue(codigo);
    // Setting the field from code does not leave the edit, so its checks are called by hand. A
    // refusal there throws db::Abort through this method to its caller.
    DBEdit14Exit(DBEdit14);
}

// --- the commitment -----------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit14Exit(QWidget*) {
    // Checks the commitment in a fixed order: it exists, it is active, and then the rule of the
    // chart in use. plano_contas_unificado 0 leads to step 3; any other value leads to step 4, and
    // only for item 1 of the requisition type. An empty edit passes, so leaving the commitment
    // blank is not refused here.
    if (DBEdit14->text().isEmpty()) return;
    // A stock requisition under a unified chart takes its account from the save rules.
    if (GroupBox1->isHidden()) return;
    // Never returns: db::Abort also stops the lookup or proposal that called this handler. The
    // code after a call to it can therefore rely on the check having passed. The label is cleared
    // so that no description stands beside a refused code.
    const auto recusa = [this](ui::MessageIcon icon, const QString& text) {
        aviso(this, icon, text);
        Label18->clear();
        DBEdit14->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    };
    // The checks below use this typed number, while the description and the account rules read the
    // CODIGO_EMPENHO field. The edit must have handed its text to the field before this handler
    // runs.
    const qint64 empenho = db::detail::parseInteger(DBEdit14->text());

    // 1. The commitment exists.
    {
        db::Query q;
        q.setSql({QStringLiteral("SELECT /*PRG #1597*/ Codigo_Empenho FROM DUDEV_GER.Empenho"),
                  QStringLiteral("WHERE Codigo_Empenho = :empenho")});
        q.paramByName(QStringLiteral("empenho")).setAsInteger(empenho);
        q.open();
        if (q.isEmpty())
            recusa(ui::MessageIcon::Error, plano_contas_unificado != 0
                                               ? QStringLiteral("Conta contábil inexistente !")
                                               : QStringLiteral("Empenho Inexistente !"));
        Label18->setText(textoDe(BuscaDescricao(QStringLiteral("DUDEV_GER.EMPENHO"),
                                                QStringLiteral("descricao"), QStringLiteral("codigo_empenho"),
                                                std::nullopt, campo("CODIGO_EMPENHO").value())));
        // Needs the existence check before it, since it may lock, replace or empty the cost object
        // according to the account found.
        if (plano_contas_unificado == 1) verifica_conta_contabil(campo("CODIGO_EMPENHO").asFloat());
    }

    // 2. The commitment is active.
    {
        db::Query q;
        q.setSql({QStringLiteral(" Select /*PRG #1597*/ ativo from dudev_ger.empenho "),
                  QStringLiteral("  Where codigo_empenho = :codigo_empenho ")});
        q.paramByName(QStringLiteral("codigo_empenho")).setAsInteger(empenho);
        q.open();
        // Only an explicit 0 counts as inactive; a commitment whose flag is null is accepted.
        if (!q.isEmpty() && !q.field(0).isNull() && q.field(0).asFloat() == 0) {
            // Does not go through recusa: this commitment exists, so its description stays in
            // Label18 while the focus goes back to the code.
            aviso(this, ui::MessageIcon::Warning, QStringLiteral("Empenho Desativado!!"));
            DBEdit14->setFocus(Qt::OtherFocusReason);
            throw db::Abort();
        }
    }

    // 3. Separate commitments: the cost object the group proposes for the commitment, when the
    // requisition has none yet.
    if (plano_contas_unificado == 0) {
        QVariant familia, grupo;
        familiaGrupoDoMaterial(familia, grupo);
        Q_Checagem3.close();
        Q_Checagem3.paramByName(QStringLiteral("familia")).setValue(familia);
        Q_Checagem3.paramByName(QStringLiteral("grupo")).setValue(grupo);
        Q_Checagem3.paramByName(QStringLiteral("empenho")).setAsInteger(empenho);
        for (const char* name : {"familia", "grupo"}) {
            db::Param& p = Q_Checagem3.paramByName(QLatin1String(name));
            // A null family or group, as for an unknown material, may leave its parameter unbound;
            // it then needs an explicit type before the query opens.
            if (!p.bound()) p.setDataType(db::FieldType::Float);
        }
        Q_Checagem3.open();
        // Points into the open query, so it may be used only until Q_Checagem3 is closed or opened
        // again. With several matching rows the first one proposes.
        const db::Field* proposto =
            Q_Checagem3.isEmpty() ? nullptr : &Q_Checagem3.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"));
        if (proposto && !proposto->isNull() && campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").isNull()) {
            garanteEdicao();
            campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").setValue(proposto->value());
            // The proposal goes through the same checks as a typed cost object; an inactive one
            // aborts this handler too.
            DBEdit12Exit(DBEdit12);
        }
    }

    // 4. Unified chart, direct application: the account must be one the material's group may be
    // charged to.
    if (plano_contas_unificado != 0 && rgTipoSolicitacao->itemIndex() == 1) {
        QVariant familia, grupo;
        familiaGrupoDoMaterial(familia, grupo);
        db::Query& v = Q_Verifica_conta_contabil;
        v.close();
        // Comes before the binding because it may set a new statement, and Codigo_empenho is given
        // a value only for this form.
        verificaContaPorCodigo(true);
        db::Param& empresa = v.paramByName(QStringLiteral("Codigo_empresa"));
        empresa.setDataType(db::FieldType::Integer);
        if (campo("CODIGO_EMPRESA").isNull())
            empresa.clear();
        else
            empresa.setAsInteger(campo("CODIGO_EMPRESA").asInteger());
        for (const auto& [name, value] :
             {std::pair{"Codigo_grupo", grupo}, std::pair{"Codigo_familia", familia}}) {
            db::Param& p = v.paramByName(QLatin1String(name));
            p.setDataType(db::FieldType::Float);
            if (db::detail::isNullValue(value))
                p.clear();
            else
                p.setAsFloat(db::detail::toFloat(value));
        }
        v.paramByName(QStringLiteral("Codigo_material"))
            .setAsInteger(db::detail::parseInteger(DBEdit2->text()));
        v.paramByName(QStringLiteral("Codigo_empenho")).setAsInteger(empenho);
        v.open();
        if (!v.isEmpty()) return;

        // The account was not accepted, and the second reading only finds out why. Without the
        // filter by code, a first row with MENSAGEM "1" means the account is not configured for
        // the material's group, any other row means it is not valid for the company, and no row
        // means the code does not exist. All three end in recusa, so nothing continues from here.
        v.close();
        verificaContaPorCodigo(false);
        // No parameter is bound again before this opening: it counts on the values given above
        // surviving the change of statement.
        v.open();
        if (!v.isEmpty() && v.fieldByName(QStringLiteral("MENSAGEM")).asString() == QLatin1String("1"))
            recusa(ui::MessageIcon::Warning,
                   QStringLiteral("Conta contábil inválida para o material informado (Material: ") +
                       DBEdit4->text() + QStringLiteral(").") + QLatin1Char('\n') +
                       QStringLiteral("Só serão permitidas o uso das contas contábeis configuradas na aba "
                                      "\"Consumo\" do cadastro do grupo deste material(Grupo: ") +
                       DBEdit9->text() + QStringLiteral(")."));
        if (!v.isEmpty())
            recusa(ui::MessageIcon::Warning, QStringLiteral("Conta contábil inválida para esta empresa"));
        recusa(ui::MessageIcon::Warning, QStringLiteral("Código conta contábil informado não existe"));
    }
}

// Offers the commitments that suit the material, company and chart in use, then treats the choice
// as if it had been typed. An unknown material does not stop it: family and group are then passed
// as none.
void TF_Detalhe_Solicitacao_Compra2_Novo::SpeedButton5Click() {
    DBEdit14->setFocus(Qt::OtherFocusReason);
    db::Query material;
    material.setSql(
        {QStringLiteral("SELECT /*PRG #1597*/ codigo_familia, codigo_grupo, codigo_almoxarifado,"),
         QStringLiteral("       nvl(aplicacao_direta,0)aplicacao_direta, tipo_material"),
         QStringLiteral("  FROM DUDEV_MAT.Material"),
         QStringLiteral(" WHERE codigo_material = :cod_material")});
    const double codigoMaterial = db::detail::parseFloat(DBEdit2->text());
    material.paramByName(QStringLiteral("cod_material")).setAsFloat(codigoMaterial);
    material.open();
    const QVariant familia = material.isEmpty() ? QVariant() : material.field(0).value();
    const QVariant grupo = material.isEmpty() ? QVariant() : material.field(1).value();

    // Only numbers this program holds are written into the statement: the row's company, the family
    // and group read from the database and the material code converted above.
    const QStringList sql = contabil::empenhoLookupStatement(
        plano_contas_unificado == 1, inteiro(campo("CODIGO_EMPRESA").value()), inteiro(grupo),
        inteiro(familia), inteiroDigitado(codigoMaterial));

    lookup::TF_PesquisaGlobal& pesquisa = pesquisaGlobal();
    // The cost object lookup gets its window from the same pesquisaGlobal(), so each of the two
    // closes the query and sets statement, result field and search mode again rather than relying
    // on what the last use left.
    pesquisa.Query->close();
    pesquisa.Query->setSql(sql);
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = true;
    const QVariant escolhido = pesquisa.Open();
    // Leaving without a choice returns before garanteEdicao, so merely looking does not touch the
    // requisition.
    if (db::detail::isNullValue(escolhido)) return;
    garanteEdicao();
    campo("CODIGO_EMPENHO").setValue(escolhido);
    DBEdit14Exit(DBEdit14);
}

// --- the cost object ----------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit12Exit(QWidget*) {
    // An empty cost object is accepted, but its old description must go. This comes before the
    // test of the hidden group, so the label is cleared in that case too.
    if (DBEdit12->text().isEmpty()) {
        Label17->clear();
        return;
    }
    if (GroupBox1->isHidden()) return;
    const qint64 objeto = db::detail::parseInteger(DBEdit12->text());

    // 1. The cost object exists; a missing one is told and then found inactive below.
    {
        db::Query q;
        q.setSql({QStringLiteral("SELECT /*PRG #1597*/ Codigo_Objeto_Custo FROM DUDEV_GER.Objeto_Custo"),
                  QStringLiteral("WHERE Codigo_Objeto_Custo = :objeto")});
        q.paramByName(QStringLiteral("objeto")).setAsInteger(objeto);
        q.open();
        if (!q.isEmpty()) {
            Label17->setText(
                textoDe(BuscaDescricao(QStringLiteral("DUDEV_GER.OBJETO_CUSTO"), QStringLiteral("descricao"),
                                       QStringLiteral("codigo_objeto_custo"), std::nullopt,
                                       campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").value())));
        } else {
            aviso(this, ui::MessageIcon::Error, QStringLiteral("Objeto de Custo Inexistente !"));
            DBEdit12->setFocus(Qt::OtherFocusReason);
            Label17->clear();
        }
    }

    // 2. The cost object is active.
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG #1597*/ ativo from DUDEV_ger.objeto_custo"),
              QStringLiteral("where codigo_objeto_custo = :codigo_objeto_custo ")});
    q.paramByName(QStringLiteral("codigo_objeto_custo")).setAsInteger(objeto);
    q.open();
    // The row test comes first, so the flag is never read from an empty result. A missing cost
    // object is refused here, whereas the commitment's own active check lets a missing row pass
    // because existence was settled before it.
    if (q.isEmpty() || q.field(0).asFloat() == 0) {
        aviso(this, ui::MessageIcon::Warning, QStringLiteral("Objeto de Custo não esta Ativo!!"));
        DBEdit12->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    }
}

void TF_Detalhe_Solicitacao_Compra2_Novo::SpeedButton4Click() {
    DBEdit12->setFocus(Qt::OtherFocusReason);
    // Read again before the lookup because the commitment may have changed since the account was
    // last read; the choice of statement below depends on its possui_objeto_custo.
    if (plano_contas_unificado == 1) verifica_conta_contabil(campo("CODIGO_EMPENHO").asFloat());

    // Under a unified chart an account that allows several cost objects offers only those.
    const bool porConta = plano_contas_unificado == 1 && Q_ContaContabil.active() &&
                          !Q_ContaContabil.isEmpty() &&
                          Q_ContaContabil.fieldByName(QStringLiteral("possui_objeto_custo")).asFloat() > 1;
    // With possui_objeto_custo 4 the lookup is limited to the account's own cost objects; with 0
    // or 1, or with separate commitments, the general statement is used.
    lookup::TF_PesquisaGlobal& pesquisa = pesquisaGlobal();
    pesquisa.Query->close();
    pesquisa.Query->setSql(contabil::objetoCustoLookupStatement(porConta));
    pesquisa.Query->paramByName(QStringLiteral("username")).setAsString(UsuarioBanco());
    // The account code is bound only for the limited form; the user name above is bound for both.
    if (porConta)
        pesquisa.Query->paramByName(QStringLiteral("codigo_conta_contabil"))
            .setValue(Q_ContaContabil.fieldByName(QStringLiteral("codigo_conta_contabil")).value());
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = true;
    const QVariant escolhido = pesquisa.Open();
    if (db::detail::isNullValue(escolhido)) return;
    garanteEdicao();
    campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").setValue(escolhido);
    // As with the commitment, the chosen value has to be checked by hand, which also fills in its
    // description.
    DBEdit12Exit(DBEdit12);
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit14KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    // QToolButton ignores click() while disabled, so the key cannot open the lookup for someone
    // VerificaPermissaoEmpenho has shut out.
    SpeedButton5->click();
    return true;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit12KeyDown(QKeyEvent* key) {
    // F3 is reported as handled even when the lookup stays closed; other keys are left to the
    // caller.
    if (key->key() != Qt::Key_F3) return false;
    // The lookup is closed while the account allows no choice of cost object.
    if (SpeedButton4->isEnabled()) SpeedButton4->click();
    return true;
}
