#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"

#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

TF_Detalhe_Solicitacao_Compra2_Novo* F_Detalhe_Solicitacao_Compra2_Novo = nullptr;

TF_Detalhe_Solicitacao_Compra2_Novo::TF_Detalhe_Solicitacao_Compra2_Novo(TF_Solicitacao_Compra2_Novo* lista)
    : TF_DetailGrid2(lista), Lista(lista) {
    setObjectName(QStringLiteral("F_Detalhe_Solicitacao_Compra2_Novo"));
    setWindowTitle(QStringLiteral("Detalhe Solicitação de Compra"));
    F_Detalhe_Solicitacao_Compra2_Novo = this;
}

TF_Detalhe_Solicitacao_Compra2_Novo::~TF_Detalhe_Solicitacao_Compra2_Novo() {
    if (F_Detalhe_Solicitacao_Compra2_Novo == this) F_Detalhe_Solicitacao_Compra2_Novo = nullptr;
}
