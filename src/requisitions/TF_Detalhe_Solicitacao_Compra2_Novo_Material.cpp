// The requisition's material and warehouse: their checks and lookups, the type rule and the stock
// panel.
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "frame/RotinasBanco.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Interaction.h"
#include "requisitions/DetalheControles.h"
#include "requisitions/GraficoConsumo.h"
#include "requisitions/MaterialStatements.h"
#include "requisitions/RequisitionStatements.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_SolicitacoesPendentes.h"

using requisitions::detalhe::textoDe;

namespace {

// A code as a person reads it in a message: plain decimal digits, without decimals when whole.
QString numero(double value) { return db::detail::toText(QVariant(value)); }

// A figure of the stock panel: thousands separator and two decimals of the workstation's number
// format. A value that rounds to nothing reads as zero, never as "-0.00".
QString figura(double value) {
    if (std::round(value * 100) == 0) value = 0;
    return QLocale().toString(value, 'f', 2);
}

// Whether a figure's text says nothing is there, in either number format.
bool figuraZero(const QString& text) {
    return text == QLatin1String("0,00") || text == QLatin1String("0.00");
}

}  // namespace

// --- the stock panel -----------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::AtualizaEstoque() {
    QLabel* const figuras[] = {stEstoqueInicial,        stEstoqueMinimo,   stEstoqueMaximo,
                               stConsumoAtual,          stConsumoAnterior, stConsumoTrimestral,
                               stSolicitacoesPendentes, stOrdensPendentes, stPrecoUltimaCompra};
    const auto mostra = [&](const db::Query* linha) {
        for (int i = 0; i < 9; ++i)
            figuras[i]->setText(linha ? figura(linha->field(i).asFloat()) : QStringLiteral("0.00"));
        B_SolicitacoesPendentes->setVisible(!figuraZero(stSolicitacoesPendentes->text()));
        // The consumption chart goes with the figures, for the same material and warehouse, drawn
        // once the window is free.
        if (graficoConsumo) {
            const db::Field& material = campo("CODIGO_MATERIAL");
            const db::Field& almoxarifado = campo("CODIGO_ALMOXARIFADO");
            graficoConsumo->pede(material.isNull() ? std::nullopt : std::optional<double>(material.asFloat()),
                                 almoxarifado.isNull() ? 0 : almoxarifado.asFloat());
        }
    };
    if (campo("CODIGO_MATERIAL").isNull()) {
        mostra(nullptr);
        return;
    }

    const auto abre = [this](db::Query& q, const QStringList& sql) {
        q.setSql(sql);
        const auto numerico = [&q](const char* name, const db::Field& f, double seNulo) {
            db::Param& p = q.paramByName(QLatin1String(name));
            p.setDataType(db::FieldType::Float);
            if (f.isNull() && std::isnan(seNulo))
                p.clear();
            else
                p.setAsFloat(f.isNull() ? seNulo : f.asFloat());
        };
        numerico("codigo_almoxarifado", campo("CODIGO_ALMOXARIFADO"), 0);
        numerico("codigo_material", campo("CODIGO_MATERIAL"), NAN);
        numerico("codigo_empresa", campo("CODIGO_EMPRESA"), NAN);
        numerico("ano_solicitacao", campo("ANO_SOLICITACAO"), NAN);
        numerico("numero_solicitacao", campo("NUMERO_SOLICITACAO"), NAN);
        db::Param& dia = q.paramByName(QStringLiteral("data_solicitacao"));
        dia.setDataType(db::FieldType::DateTime);
        if (campo("DATA").isNull())
            dia.clear();
        else
            dia.setAsDateTime(campo("DATA").asDateTime().date().startOfDay());
        q.open();
    };
    db::Query q;
    abre(q, requisitions::stockPanelStatement());
    if (q.isEmpty()) {
        // No active stock row of the material in the warehouse concerned. The figures still
        // come from the same routines, so that requisitions and orders waiting for this material
        // are never hidden behind zeros.
        q.close();
        abre(q, requisitions::stockPanelWithoutStockRowStatement());
    }
    mostra(q.isEmpty() ? nullptr : &q);
}

// --- the material --------------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit2Exit(QWidget*) {
    // A requisition only looked at is not checked: nothing in it can be changed here.
    if (!editandoOuInserindo()) return;
    const auto recusa = [this](const QString& texto) {
        ui::interaction().message(this, ui::MessageIcon::Error, texto, ui::Buttons::Ok);
        DBEdit2->setFocus(Qt::OtherFocusReason);
        throw db::Abort();
    };

    // 1. A blocked material is refused before anything else.
    if (Lista->Material_Bloqueado(campo("CODIGO_MATERIAL").asFloat()))
        recusa(QStringLiteral("Não é possível realizar esta operação com um material bloqueado !"));

    // 2. No material: a new requisition has no delivery date to propose either.
    if (DBEdit2->text().trimmed().isEmpty()) {
        if (inserindo()) campo("PREVISAO_ENTREGA").clear();
        materialConferido_.clear();
        return;
    }

    // 3. The material among those the user may request (for stock, not one of direct application;
    //    in the warehouse typed first, when there is one).
    const qint64 codigo = db::detail::parseInteger(DBEdit2->text());
    const bool comAlmoxarifado = !DBEdit13->text().trimmed().isEmpty();
    db::Query q;
    q.setSql(requisitions::materialCheckStatement(rgTipoSolicitacao->itemIndex() == 0, comAlmoxarifado));
    q.paramByName(QStringLiteral("COD_MATERIAL")).setAsInteger(codigo);
    if (comAlmoxarifado)
        q.paramByName(QStringLiteral("COD_ALMOXARIFADO"))
            .setAsInteger(db::detail::parseInteger(DBEdit13->text()));
    q.open();

    // 4. Not found.
    if (q.isEmpty())
        recusa(
            Lista->BaixaEmUso()
                ? QStringLiteral("Material não cadastrado para o almoxarifado informado ou não Existente !")
                : QStringLiteral("Material não Existente !"));

    // 5. Without a standard warehouse the material cannot be stocked nor requested.
    if (q.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).isNull())
        recusa(QStringLiteral("ATENÇÃO: O Material informado não possui um estoque padrão cadastrado !"));

    // 6. The warehouse typed must suit the material.
    if (comAlmoxarifado) {
        try {
            ValidaAlmoxarifado(campo("CODIGO_ALMOXARIFADO").asFloat(), campo("CODIGO_EMPRESA").asFloat(),
                               campo("CODIGO_MATERIAL").asFloat());
        } catch (const db::Abort&) {
            DBEdit2->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }

    // 7, 8. The commitment the material's group proposes, and the cost object for it.
    const double familia = q.fieldByName(QStringLiteral("CODIGO_FAMILIA")).asFloat();
    const double grupo = q.fieldByName(QStringLiteral("CODIGO_GRUPO")).asFloat();
    q.close();
    escolheContaContabil(familia, grupo);
    DBEdit12Exit(DBEdit12);

    // 9. The names the row shows for the material.
    Q_Pesquisa_Material.close();
    Q_Pesquisa_Material.paramByName(QStringLiteral("material")).setAsInteger(codigo);
    Q_Pesquisa_Material.open();
    const bool encontrado = !Q_Pesquisa_Material.isEmpty();
    for (const char* name : {"MATERIAL", "FAMILIA", "GRUPO", "UNIDADE_MEDIDA"})
        campo(name).setAsString(encontrado ? Q_Pesquisa_Material.fieldByName(QLatin1String(name)).asString()
                                           : QString());
    const double efetuaCompra =
        encontrado ? Q_Pesquisa_Material.fieldByName(QStringLiteral("EFETUA_COMPRA")).asFloat() : 0;
    Q_Pesquisa_Material.close();

    // 10. The material's identification must allow buying it.
    if (efetuaCompra == 0)
        recusa(QStringLiteral(
            "ATENÇÃO: De acordo com a identificação deste material, ele não está liberado para compra ! "));

    // 11. The stock panel.
    AtualizaEstoque();

    // 12. A new requisition's delivery date: proposed from the lead time and locked, or to be
    //     typed. Checking again the material already checked for this requisition (before a save)
    //     keeps the date the person typed.
    if (inserindo()) {
        const QString conferido = campo("ANO_SOLICITACAO").asString() + QLatin1Char('/') +
                                  campo("NUMERO_SOLICITACAO").asString() + QLatin1Char('/') +
                                  QString::number(codigo);
        db::Query config;
        config.setSql(requisitions::leadTimeConfigStatement());
        config.open();
        const bool leadTime = !config.isEmpty() && config.field(0).asFloat() == 1;
        config.close();
        if (leadTime) {
            Q_Lead_Time.close();
            Q_Lead_Time.setSql(requisitions::leadTimeStatement());
            Q_Lead_Time.paramByName(QStringLiteral("material"))
                .setAsFloat(campo("CODIGO_MATERIAL").asFloat());
            Q_Lead_Time.open();
            const double dias = Q_Lead_Time.fieldByName(QStringLiteral("LEAD_TIME")).asFloat();
            Q_Lead_Time.close();
            if (campo("DATA").isNull())
                campo("PREVISAO_ENTREGA").clear();
            else
                campo("PREVISAO_ENTREGA")
                    .setAsDateTime(campo("DATA").asDateTime().addSecs(std::llround(dias * 86400)));
            edtPrevisaoEntrega->setEnabled(false);
        } else {
            edtPrevisaoEntrega->setEnabled(true);
            if (conferido != materialConferido_) campo("PREVISAO_ENTREGA").clear();
        }
        materialConferido_ = conferido;
    }
}

void TF_Detalhe_Solicitacao_Compra2_Novo::SpeedButton6Click() {
    DBEdit2->setFocus(Qt::OtherFocusReason);
    // The warehouse typed restricts the list; only a whole number gets into the statement.
    const QString typed = DBEdit13->text().trimmed();
    std::optional<qint64> almoxarifado;
    if (!typed.isEmpty()) almoxarifado = db::detail::parseInteger(typed);
    const QVariant escolhido = pesquisaGlobal2().Open(
        requisitions::materialLookupStatement(rgTipoSolicitacao->itemIndex() == 0, almoxarifado), 1, 2, 1,
        lookup::pgWordSearch);
    if (db::detail::isNullValue(escolhido)) return;
    garanteEdicao();
    campo("CODIGO_MATERIAL").setValue(escolhido);
    DBEdit2Exit(DBEdit2);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::VerificaTipoAplicacao() {
    db::Query q;
    q.setSql(requisitions::applicationTypeStatement());
    db::Param& material = q.paramByName(QStringLiteral("cod_material"));
    material.setDataType(db::FieldType::Float);
    if (campo("CODIGO_MATERIAL").isNull())
        material.clear();
    else
        material.setAsFloat(campo("CODIGO_MATERIAL").asFloat());
    q.open();
    if (q.isEmpty()) return;
    // Materials of type "S" may be requested for stock even when marked for direct application.
    if (q.fieldByName(QStringLiteral("TIPO_MATERIAL")).asString() == QLatin1String("S")) return;
    if (q.fieldByName(QStringLiteral("APLICACAO_DIRETA")).asFloat() != 1) return;
    if (rgTipoSolicitacao->value() != QLatin1String("1") || !editandoOuInserindo()) return;
    campo("TIPO").setAsInteger(2);
    if (QRadioButton* item = rgTipoSolicitacao->button(std::max(0, rgTipoSolicitacao->itemIndex())))
        item->setFocus(Qt::OtherFocusReason);
    ui::interaction().message(
        this, ui::MessageIcon::Warning,
        QStringLiteral("Para o material informado, o tipo de Aplicação deve ser Direta."), ui::Buttons::Ok);
}

// --- the warehouse -------------------------------------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit13Exit(QWidget*) {
    if (DBEdit13->text().trimmed().isEmpty()) {
        lblAlmoxarifado->clear();
        return;
    }
    const QVariant nome =
        BuscaDescricao(QStringLiteral("DUDEV_MAT.V_ALMOXARIFADO"), QStringLiteral("NOME"),
                       QStringLiteral("CODIGO_ALMOXARIFADO"), std::nullopt, DBEdit13->text());
    if (db::detail::isNullValue(nome)) {
        ui::interaction().message(this, ui::MessageIcon::Warning,
                                  QStringLiteral("Almoxarifado não cadastrado ou inativo no Sistema!"),
                                  ui::Buttons::Ok);
        if (editandoOuInserindo()) campo("CODIGO_ALMOXARIFADO").clear();
        throw db::Abort();
    }
    lblAlmoxarifado->setText(textoDe(nome));
    if (!campo("CODIGO_MATERIAL").isNull())
        ValidaAlmoxarifado(campo("CODIGO_ALMOXARIFADO").asFloat(), campo("CODIGO_EMPRESA").asFloat(),
                           campo("CODIGO_MATERIAL").asFloat());
}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_AlmoxarifadoClick() {
    DBEdit13->setFocus(Qt::OtherFocusReason);
    std::optional<double> material;
    if (!campo("CODIGO_MATERIAL").isNull()) material = campo("CODIGO_MATERIAL").asFloat();
    const QVariant escolhido = pesquisaGlobal2().Open(
        requisitions::warehouseLookupStatement(campo("CODIGO_EMPRESA").asFloat(), material), 2, 1, 1,
        lookup::pgWordSearch);
    if (db::detail::isNullValue(escolhido)) return;
    garanteEdicao();
    campo("CODIGO_ALMOXARIFADO").setValue(escolhido);
    DBEdit13Exit(DBEdit13);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::ValidaAlmoxarifado(double codigo_almoxarifado,
                                                             double codigo_empresa, double codigo_material) {
    db::Query q;
    q.setSql(requisitions::warehouseCheckStatement());
    q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(codigo_empresa);
    q.paramByName(QStringLiteral("codigo_material")).setAsFloat(codigo_material);
    q.paramByName(QStringLiteral("codigo_almoxarifado")).setAsFloat(codigo_almoxarifado);
    q.open();
    const QString almoxarifado = numero(codigo_almoxarifado);
    const QString material = numero(codigo_material);
    if (q.isEmpty()) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("ATENÇÃO: O almoxarifado ") + almoxarifado +
                                      QStringLiteral(" não pertence a empresa ") + numero(codigo_empresa) +
                                      QStringLiteral(", ou não pertence ao material ") + material +
                                      QStringLiteral("! Por favor, verifique! "),
                                  ui::Buttons::Ok);
        throw db::Abort();
    }
    if (q.fieldByName(QStringLiteral("ATIVO")).asFloat() == 0) {
        ui::interaction().message(this, ui::MessageIcon::Error,
                                  QStringLiteral("Operação não permitida! Almoxarifado ") + almoxarifado +
                                      QStringLiteral(" desativado para o Material ") + material +
                                      QStringLiteral("! Verifique o cadastro de Materiais!"),
                                  ui::Buttons::Ok);
        throw db::Abort();
    }
}

// --- the pending requisitions of the material ----------------------------------------------------

void TF_Detalhe_Solicitacao_Compra2_Novo::B_SolicitacoesPendentesClick() {
    // Released when it closes and when reading its list fails alike.
    const auto janela = std::make_unique<TF_SolicitacoesPendentes>(this);
    janela->atualiza_Grid(campo("CODIGO_MATERIAL").asFloat(), campo("CODIGO_EMPRESA").asFloat(),
                          campo("CODIGO_ALMOXARIFADO").asFloat(), campo("DATA").asDateTime(),
                          campo("ANO_SOLICITACAO").asFloat(), campo("NUMERO_SOLICITACAO").asFloat());
    ui::interaction().showModal(*janela);
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit2KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    SpeedButton6->click();
    return true;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit13KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    B_Almoxarifado->click();
    return true;
}
