// Page "Anexos" of the requisition detail window: the files attached to the requisition.
#include "platform/db/Query.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

void TF_Detalhe_Solicitacao_Compra2_Novo::AbreAnexos() {
    Q_Anexos.close();
    Q_Anexos.paramByName(QStringLiteral("ano_solicitacao")).setAsFloat(campo("ano_solicitacao").asFloat());
    Q_Anexos.paramByName(QStringLiteral("numero_solicitacao"))
        .setAsFloat(campo("numero_solicitacao").asFloat());
    Q_Anexos.open();
}
