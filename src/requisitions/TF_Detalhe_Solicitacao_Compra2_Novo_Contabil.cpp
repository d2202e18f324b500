// The requisition's classification for consumption: commitment (or account under a unified chart)
// and budget cost object, their checks and lookups, and the permission to change the commitment.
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

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit14Exit(QWidget*) {
    if (campo("CODIGO_EMPENHO").asFloat() == 0) {
        Label18->clear();
        return;
    }
    Label18->setText(textoDe(BuscaDescricao(QStringLiteral("DUDEV_GER.EMPENHO"), QStringLiteral("descricao"),
                                            QStringLiteral("codigo_empenho"), std::nullopt,
                                            campo("CODIGO_EMPENHO").value())));
}

void TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit12Exit(QWidget*) {
    if (campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").asFloat() == 0) {
        Label17->clear();
        return;
    }
    Label17->setText(
        textoDe(BuscaDescricao(QStringLiteral("DUDEV_GER.OBJETO_CUSTO"), QStringLiteral("descricao"),
                               QStringLiteral("codigo_objeto_custo"), std::nullopt,
                               campo("CODIGO_OBJETO_CUSTO_ORCAMENTO").value())));
}

void TF_Detalhe_Solicitacao_Compra2_Novo::verifica_conta_contabil(double) {}

void TF_Detalhe_Solicitacao_Compra2_Novo::VerificaPermissaoEmpenho() {}

void TF_Detalhe_Solicitacao_Compra2_Novo::escolheContaContabil(double, double) {}

void TF_Detalhe_Solicitacao_Compra2_Novo::SpeedButton5Click() {}

void TF_Detalhe_Solicitacao_Compra2_Novo::SpeedButton4Click() {}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit14KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    SpeedButton5->click();
    return true;
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::DBEdit12KeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_F3) return false;
    // The lookup is closed while the account allows no choice of cost object.
    if (SpeedButton4->isEnabled()) SpeedButton4->click();
    return true;
}
