#pragma once

#include <QString>
#include <memory>

#include "framework/TF_Single_Form5.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

class QLabel;
class QToolButton;

namespace report {
class QueryData;
}
namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

namespace accounting {

// The inconsistencies the server recorded when an accounting posting failed, as a grid that can be
// printed. The error window creates it for that one error, shows it when there is something to
// show and releases it afterwards (showRecorded); nothing else opens it.
class TF_ProcessarContabilizacaoInconsistencia : public framework::TF_Single_Form5 {
    Q_OBJECT
  public:
    // Opens Q_Inconsistencia and reads the company and the period the report's header prints.
    // An error opening the list or asking the server leaves the constructor.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // The error window's accounting step: creates the window, reopens its list, shows it modally
    // (through the interaction) when the list has rows, and releases it, also on error.
    static void showRecorded();

    db::Query Q_Inconsistencia;
    ui::DataSource* DS_Inconsistencia = nullptr;
    ui::DbGrid* cxGrid1 = nullptr;
    // The grid's footer under "Empresa": "Total:" and the number of rows.
    QLabel* cxGrid1Total = nullptr;
    QToolButton* B_Imprime = nullptr;
    report::Report Relatorio;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Sends the report straight to the printer: no preview, no printer dialog.
    void B_ImprimeClick();
    // Fills the header's company and period labels.
    void RelatorioBeforePrint();

  private:
    void buildGrid();
    void buildReport();
    void updateTotal();

    std::unique_ptr<report::QueryData> relatorioDados_;
};

}  // namespace accounting
