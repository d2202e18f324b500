/*
 * Builds a read-only window that lists one material's open requisitions and keeps the sum of their
 * quantities under the grid. atualiza_Grid closes the query, chooses the statement from a
 * configuration value, binds the parameters and opens it again. The data source sits between query
 * and grid, and its dataSetReset signal runs updateSum, which walks the rows and rewrites the
 * footer label. Grid cells and footer share one number formatter, so both round and print amounts
 * alike.
 */
#include "requisitions/TF_SolicitacoesPendentes.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "frame/RotinasBanco.h"
#include "platform/db/Conversions.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridFooter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Teardown.h"
#include "requisitions/MaterialStatements.h"

namespace {

// An index into the columns list built in the constructor, so it has to move with QUANTIDADE when
// a column is added before it.
constexpr int kQuantidade = 4;  // the grid's column of the open quantity

// Qt wraps a widget placed on a toolbar in an action, and that action controls its visibility;
// hiding the button itself would not last, so the matching action is looked up and hidden.
void escondeBotao(QToolBar* toolBar, QWidget* button) {
    for (QAction* a : toolBar->actions())
        if (toolBar->widgetForAction(a) == button) a->setVisible(false);
}

// Two decimals with the workstation's thousands separator; nothing left reads as zero, not "-0".
QString duasCasas(double value) {
    // A value of -0.004 gives -0.4, which rounds to -0 and compares equal to 0, so plain zero
    // replaces it before formatting.
    if (std::round(value * 100) == 0) value = 0;
    return QLocale().toString(value, 'f', 2);
}

}  // namespace

TF_SolicitacoesPendentes::TF_SolicitacoesPendentes(QWidget* parent) : TF_Consult_Form5(parent) {
    setObjectName(QStringLiteral("F_SolicitacoesPendentes"));
    setWindowTitle(QStringLiteral("Solicitações Pendentes"));
    // Only the close button: the list is looked at, not searched, detailed or printed.
    for (QWidget* button : {static_cast<QWidget*>(B_Localiza), static_cast<QWidget*>(b_detalhe),
                            static_cast<QWidget*>(b_imprime)})
        escondeBotao(ToolBar1, button);

    DS_SolicitacoesPendentes = new ui::DataSource(&Q_SolicitacoesPendentes, this);
    DS_SolicitacoesPendentes->setObjectName(QStringLiteral("DS_SolicitacoesPendentes"));

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cxGrid1 = new ui::DbGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setReadOnly(true);
    cxGrid1->setRowSelect(true);
    std::vector<ui::GridColumn> columns = {
        {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 70},
        // Wide enough for the whole date and time the requisition was made.
        {QStringLiteral("DATA"), QStringLiteral("Data"),
         cxGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16},
        {QStringLiteral("ANO_SOLICITACAO"), QStringLiteral("Ano"), 60},
        {QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número"), 90},
        {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 110},
    };
    for (ui::GridColumn& c : columns) {
        c.titleAlignment = Qt::AlignCenter;
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    columns[1].alignment = Qt::AlignLeft | Qt::AlignVCenter;
    columns[kQuantidade].displayText = [](const QVariant& v) { return textoQuantidade(v); };
    cxGrid1->setColumns(std::move(columns));
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setDataSource(DS_SolicitacoesPendentes);
    layout->addWidget(cxGrid1, 1);

    // The footer line: the sum stands under the quantities wherever their column is.
    auto* footer = new ui::GridFooter(cxGrid1, kQuantidade, QStringLiteral("cxGrid1Soma"), clientArea());
    footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Soma = footer->label();
    layout->addWidget(footer);
    ui::connectGuarded(DS_SolicitacoesPendentes, &ui::DataSource::dataSetReset, this,
                       [this] { updateSum(); });
    // The query is still closed here, so this first call shows a sum of zero rather than an empty
    // label.
    updateSum();
    resize(560, 320);
}

// C++ destroys the members after this body but the child widgets later, in the base classes, so
// without the call the query would be gone while the grid still refers to it.
TF_SolicitacoesPendentes::~TF_SolicitacoesPendentes() {
    // The grid lets go of the query before it closes.
    ui::releaseChildren(this);
}

void TF_SolicitacoesPendentes::atualiza_Grid(double p_codigo_material, double p_codigo_empresa,
                                             double p_codigo_almoxarifado, const QDateTime& p_data_base,
                                             double p_ano_solicitacao, double p_numero_solicitacao) {
    Q_SolicitacoesPendentes.close();
    const QVariant baixa = ValorConfiguracao(QStringLiteral("UTILIZA_BAIXA_SOLICIT_COMPRA"));
    // A missing setting counts as not in use; the switch is on at exactly 1.
    const bool baixaEmUso = !db::detail::isNullValue(baixa) && db::detail::toFloat(baixa) == 1;
    Q_SolicitacoesPendentes.setSql(requisitions::pendingRequisitionsStatement(baixaEmUso));
    db::Params& params = Q_SolicitacoesPendentes.params();
    // The statement depends on the setting and may lack some of these names, so a parameter that
    // is not found is skipped.
    const auto numero = [&params](const char* name, double value) {
        if (db::Param* p = params.findParam(QLatin1String(name))) p->setAsFloat(value);
    };
    numero("p_codigo_material", p_codigo_material);
    numero("p_codigo_empresa", p_codigo_empresa);
    numero("p_codigo_almoxarifado", p_codigo_almoxarifado);
    numero("p_ano_solicitacao", p_ano_solicitacao);
    numero("p_numero_solicitacao", p_numero_solicitacao);
    db::Param& dia = Q_SolicitacoesPendentes.paramByName(QStringLiteral("p_data_base"));
    dia.setDataType(db::FieldType::DateTime);
    // The time of day is cut off: 14:30 on the 10th binds as 00:00 on the 10th. An invalid date
    // binds null.
    if (p_data_base.isValid())
        dia.setAsDateTime(p_data_base.date().startOfDay());
    else
        dia.clear();
    Q_SolicitacoesPendentes.open();
}

QString TF_SolicitacoesPendentes::textoSoma(double soma) {
    const QString texto = duasCasas(std::fabs(soma));
    // The sign is set apart by hand: -1234.5 becomes "- " plus the text of 1234.5, while -0.004
    // prints as zero and gets the plain leading space.
    return (soma < 0 && texto != duasCasas(0) ? QStringLiteral("- ") : QStringLiteral(" ")) + texto;
}

QString TF_SolicitacoesPendentes::textoQuantidade(const QVariant& quantidade) {
    if (db::detail::isNullValue(quantidade)) return {};
    return duasCasas(db::detail::toFloat(quantidade));
}

void TF_SolicitacoesPendentes::updateSum() {
    double soma = 0;
    db::Query& q = Q_SolicitacoesPendentes;
    if (q.active()) {
        // The requisitions of one material: counting them reads only a few rows.
        const int rows = q.recordCount();
        const db::Field* quantidade = q.findField(QStringLiteral("QUANTIDADE"));
        if (quantidade)
            for (int row = 0; row < rows; ++row) {
                const QVariant v = q.valueAt(row, quantidade->index());
                if (!db::detail::isNullValue(v)) soma += db::detail::toFloat(v);
            }
    }
    cxGrid1Soma->setText(textoSoma(soma));
}
