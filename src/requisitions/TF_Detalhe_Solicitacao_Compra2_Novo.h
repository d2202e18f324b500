#pragma once

#include "framework/TF_DetailGrid2.h"

class TF_Solicitacao_Compra2_Novo;

// "Detalhe Solicitação de Compra": one requisition created, changed or looked at. The window keeps
// no copy of the requisition: its controls are bound to the list window's data source, so it edits
// the current row of the list's main query in place.
class TF_Detalhe_Solicitacao_Compra2_Novo : public framework::TF_DetailGrid2 {
    Q_OBJECT
  public:
    explicit TF_Detalhe_Solicitacao_Compra2_Novo(TF_Solicitacao_Compra2_Novo* lista);
    ~TF_Detalhe_Solicitacao_Compra2_Novo() override;

    // The list window whose query this window edits.
    TF_Solicitacao_Compra2_Novo* const Lista;

    // PLANO_CONTAS_UNIFICADO of the configuration, read each time the window is shown.
    int plano_contas_unificado = 0;
};

// The detail window of the list window of the latest opening of the screen.
extern TF_Detalhe_Solicitacao_Compra2_Novo* F_Detalhe_Solicitacao_Compra2_Novo;
