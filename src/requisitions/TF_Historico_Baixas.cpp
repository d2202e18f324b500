/*
 * Shows the write-off history of one requisition in a read-only grid. The constructor lays out the
 * window and gives the query its statement but reads nothing; rows appear once abre has bound the
 * requisition's key and opened the query. The data source and the grid hang on the window through
 * Qt parentage, while the query is a plain member, so the order in which they are released
 * matters.
 */
#include "requisitions/TF_Historico_Baixas.h"

#include <QHeaderView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/Conversions.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Teardown.h"
#include "requisitions/AuditoriaBaixa.h"

TF_Historico_Baixas::TF_Historico_Baixas(QWidget* parent) : TF_Consult_Form5(parent) {
    const requisitions::TextosAuditoriaBaixa& t = requisitions::textosAuditoriaBaixa();
    setObjectName(QStringLiteral("F_Historico_Baixas"));
    setWindowTitle(t.menuHistorico);
    // Only the close button: the history is looked at, not searched, detailed or printed.
    for (QWidget* button : {static_cast<QWidget*>(B_Localiza), static_cast<QWidget*>(b_detalhe),
                            static_cast<QWidget*>(b_imprime)})
        for (QAction* a : ToolBar1->actions())
            if (ToolBar1->widgetForAction(a) == button) a->setVisible(false);

    Q_Historico_Baixas.setSql(requisitions::HistoricoBaixasStatement());
    DS_Historico_Baixas = new ui::DataSource(&Q_Historico_Baixas, this);
    DS_Historico_Baixas->setObjectName(QStringLiteral("DS_Historico_Baixas"));

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    DBGrid1 = new ui::DbGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    // The date and action columns are measured in the grid's own font, with 16 pixels to spare, so
    // that a full date with seconds and the cancellation word fit.
    std::vector<ui::GridColumn> columns = {
        {QStringLiteral("DATA"), t.colunaData,
         DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16},
        {QStringLiteral("ACAO"), t.colunaAcao,
         DBGrid1->fontMetrics().horizontalAdvance(ui::translated(t.acaoCancelamento)) + 16},
        {QStringLiteral("USUARIO"), t.colunaUsuario, 110},
        {QStringLiteral("MOTIVO"), t.colunaMotivo, 300},
    };
    // Index 1 is the ACAO column and must follow it if the columns are reordered. A code that
    // matches neither action is shown as stored.
    columns[1].displayText = [](const QVariant& acao) {
        const requisitions::TextosAuditoriaBaixa& textos = requisitions::textosAuditoriaBaixa();
        const QString codigo = db::detail::toText(acao);
        if (codigo == QLatin1Char(requisitions::kAcaoBaixa)) return ui::translated(textos.acaoBaixa);
        if (codigo == QLatin1Char(requisitions::kAcaoCancelamento))
            return ui::translated(textos.acaoCancelamento);
        return codigo;
    };
    DBGrid1->setColumns(std::move(columns));
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setDataSource(DS_Historico_Baixas);
    layout->addWidget(DBGrid1, 1);
    resize(760, 300);
}

// C++ destroys members before the QObject base deletes its children, so without this step the grid
// and the data source would outlive the query they read.
TF_Historico_Baixas::~TF_Historico_Baixas() {
    // The grid lets go of the query before it closes.
    ui::releaseChildren(this);
}

void TF_Historico_Baixas::abre(const QVariant& idSolicitacao, const QString& numero, const QString& ano) {
    setWindowTitle(requisitions::textosAuditoriaBaixa().historicoTitulo.arg(numero, ano));
    // Closed first so that the open below reads with the new key even when the window already
    // showed another requisition.
    Q_Historico_Baixas.close();
    db::Param& id = Q_Historico_Baixas.paramByName(QStringLiteral("ID_SOLICITACAO_COMPRA"));
    // A row not yet stored has no key, and no history.
    id.setDataType(db::FieldType::Float);
    if (db::detail::isNullValue(idSolicitacao))
        id.clear();
    else
        id.setAsFloat(db::detail::toFloat(idSolicitacao));
    Q_Historico_Baixas.open();
}
