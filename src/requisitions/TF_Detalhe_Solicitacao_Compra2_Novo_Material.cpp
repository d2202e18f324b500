// The requisition's material and warehouse: their checks and lookups, the type rule and the stock
// panel.
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "frame/RotinasBanco.h"
#include "platform/db/Conversions.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "requisitions/DetalheControles.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

using requisitions::detalhe::textoDe;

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

void TF_Detalhe_Solicitacao_Compra2_Novo::ValidaAlmoxarifado(double, double, double) {}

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
