#pragma once

#include "framework/TF_Consult_Form5.h"
#include "platform/db/Query.h"

namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

// The write-offs of one requisition and their cancellations, newest first: when, which action, who
// and why. Read-only; the list window creates it for one look and releases it.
class TF_Historico_Baixas : public framework::TF_Consult_Form5 {
    Q_OBJECT
  public:
    explicit TF_Historico_Baixas(QWidget* parent = nullptr);
    ~TF_Historico_Baixas() override;

    db::Query Q_Historico_Baixas;
    ui::DataSource* DS_Historico_Baixas = nullptr;
    ui::DbGrid* DBGrid1 = nullptr;

    // Reads the history of the requisition whose key is `idSolicitacao`; the number and the year
    // name it in the title.
    void abre(const QVariant& idSolicitacao, const QString& numero, const QString& ano);
};
