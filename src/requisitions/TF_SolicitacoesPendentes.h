#pragma once

#include <QDateTime>
#include <QString>

#include "framework/TF_Consult_Form5.h"
#include "platform/db/Query.h"

class QLabel;

namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

// "Solicitações Pendentes": the requisitions of a material still waiting to be purchased, with
// their open quantities and their sum. The detail window creates it for one look and releases it.
class TF_SolicitacoesPendentes : public framework::TF_Consult_Form5 {
    Q_OBJECT
  public:
    explicit TF_SolicitacoesPendentes(QWidget* parent = nullptr);
    ~TF_SolicitacoesPendentes() override;

    db::Query Q_SolicitacoesPendentes;
    ui::DataSource* DS_SolicitacoesPendentes = nullptr;
    ui::DbGrid* cxGrid1 = nullptr;
    // The grid's footer under "Quantidade": the sum of the open quantities.
    QLabel* cxGrid1Soma = nullptr;

    // Reads the list again: the requisitions of the material (of the company and the warehouse,
    // 0 meaning any) made up to the day of `p_data_base`, leaving out the requisition being edited
    // (`p_ano_solicitacao`, `p_numero_solicitacao`) where write-off is not in use.
    void atualiza_Grid(double p_codigo_material, double p_codigo_empresa, double p_codigo_almoxarifado,
                       const QDateTime& p_data_base, double p_ano_solicitacao, double p_numero_solicitacao);

    // The footer's text for a sum: " 1.234,50", "- 1.234,50" in the workstation's number format.
    static QString textoSoma(double soma);
    // A quantity as the grid shows it: "###,##0.00" in the workstation's number format.
    static QString textoQuantidade(const QVariant& quantidade);

  private:
    void updateSum();
};
