#pragma once

#include <QString>

#include "framework/TF_EntryGrid2.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

class TF_Detalhe_Solicitacao_Compra2_Novo;

// "Solicitação de Compra": the requisitions of one company (or of all) by situation. Its main query
// is the one dataset of requisitions: the detail window edits its current row through
// DSQ_Solicitacao_Compra, and the save rules are the query's events.
class TF_Solicitacao_Compra2_Novo : public framework::TF_EntryGrid2 {
    Q_OBJECT
  public:
    explicit TF_Solicitacao_Compra2_Novo(QWidget* parent = nullptr);
    ~TF_Solicitacao_Compra2_Novo() override;

    // "N" while a new requisition is being created, "A" while an existing one is being changed.
    QString situacao;
    // The requisition numbers gathered for write-off, separated by commas, and the latest added.
    QString soma;
    QString aux;

    db::Query Q_Solicitacao_Compra;
    db::UpdateSql UpdateSQL1;
    ui::DataSource* DSQ_Solicitacao_Compra = nullptr;
    ui::DbGrid* DBGrid1 = nullptr;

    // The one detail window, created with this window and owned by it.
    TF_Detalhe_Solicitacao_Compra2_Novo* Detalhe = nullptr;

    void B_NovoClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void FormShow() override;

  protected:
    void FormDestroy() override;
};

// The list window of the latest opening of the screen.
extern TF_Solicitacao_Compra2_Novo* F_Solicitacao_Compra2_Novo;
