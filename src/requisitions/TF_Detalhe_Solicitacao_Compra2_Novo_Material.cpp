// The requisition's material and warehouse: their checks and lookups, the type rule and the stock
// panel.
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "frame/RotinasBanco.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Interaction.h"
#include "requisitions/MaterialStatements.h"
#include "requisitions/DetalheControles.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

using requisitions::detalhe::textoDe;

namespace {

// A code as a person reads it in a message: plain decimal digits, without decimals when whole.
QString numero(double value) { return db::detail::toText(QVariant(value)); }

}  // namespace

void TF_Detalhe_Solicitacao_Compra2_Novo::AtualizaEstoque() {
    for (QLabel* figure :
         {stEstoqueInicial, stEstoqueMinimo, stEstoqueMaximo, stConsumoAtual, stConsumoAnterior,
          stConsumoTrimestral, stSolicitacoesPendentes, stOrdensPendentes, stPrecoUltimaCompra})
        figure->setText(QStringLiteral("0.00"));
    B_SolicitacoesPendentes->setVisible(false);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit2Exit(QWidget*) {
    if (DBEdit2->text().trimmed().isEmpty() || !editandoOuInserindo()) return;
    Q_Pesquisa_Material.close();
    Q_Pesquisa_Material.paramByName(QStringLiteral("material"))
        .setAsInteger(db::detail::parseInteger(DBEdit2->text()));
    Q_Pesquisa_Material.open();
    if (!Q_Pesquisa_Material.isEmpty())
        for (const char* name : {"MATERIAL", "FAMILIA", "GRUPO", "UNIDADE_MEDIDA"})
            campo(name).setAsString(Q_Pesquisa_Material.fieldByName(QLatin1String(name)).asString());
    Q_Pesquisa_Material.close();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit13Exit(QWidget*) {
    if (DBEdit13->text().trimmed().isEmpty()) {
        lblAlmoxarifado->clear();
        return;
    }
    lblAlmoxarifado->setText(
        textoDe(BuscaDescricao(QStringLiteral("DUDEV_MAT.V_ALMOXARIFADO"), QStringLiteral("NOME"),
                               QStringLiteral("CODIGO_ALMOXARIFADO"), std::nullopt, DBEdit13->text())));
}

void TF_Detalhe_Solicitacao_Compra2_Novo::ValidaAlmoxarifado(double codigo_almoxarifado, double codigo_empresa,
                                                             double codigo_material) {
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

void TF_Detalhe_Solicitacao_Compra2_Novo::VerificaTipoAplicacao() {}

void TF_Detalhe_Solicitacao_Compra2_Novo::SpeedButton6Click() {}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_AlmoxarifadoClick() {}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_SolicitacoesPendentesClick() {}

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
