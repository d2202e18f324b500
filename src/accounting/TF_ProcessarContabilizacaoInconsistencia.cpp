/*
 * Lists the recorded accounting inconsistencies in a grid and prints them as a report, both fed by
 * the one query Q_Inconsistencia. The constructor sets the SQL, builds the grid and the report
 * around the still closed query, then opens it and fixes the company and period texts. Those texts
 * reach the paper only when the report's beforePrint hook copies them into the page header.
 * showRecorded is the entry that decides whether there is anything to show; the destructor
 * detaches grid and report from the query again.
 */
#include "accounting/TF_ProcessarContabilizacaoInconsistencia.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/RotinasBanco.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/QueryData.h"
#include "platform/report/Render.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridFooter.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Teardown.h"

namespace accounting {

namespace {

// The star brings the whole descricao_erro, which the report prints; the grid shows the alias
// descricao, cut to 250 characters. A message of 400 characters thus loses its last 150 on screen
// but not on paper. The order set here is the order of both.
const QStringList kInconsistencias = {
    QStringLiteral("select i.*,"),
    QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
    QStringLiteral("  from dudev_fis.inconsistencia_contabilizacao i"),
    QStringLiteral("order by i.data,"),
    QStringLiteral("         i.especie"),
};

// Serves as the heading on the page and as Relatorio.title, which B_ImprimeClick hands on as the
// title of the print job.
const QString kTitulo = QStringLiteral("Relação Inconsistências Contabilização");

// A column of the printed list: its title and the field under it, at `left` with `width`.
struct ColunaRelatorio {
    const char* title;
    const char* field;
    double left;
    double width;
    // Applies to the column's title and to its values alike.
    report::Align align;
};

}  // namespace

// DS_Inconsistencia must exist before buildGrid, which attaches the grid to it and connects the
// total's update to its reset signal; opening last means that connection is already in place.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });

    Q_Inconsistencia.setSql(kInconsistencias);
    DS_Inconsistencia = new ui::DataSource(&Q_Inconsistencia, this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    buildGrid();
    buildReport();

    Q_Inconsistencia.open();
    // Read once per window: a later change of the current company does not alter what this window
    // prints.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual());
    // Both ends of the period are the day of the posting, read from the server's clock each time.
    const QString inicio = DataHoraServidor().date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString fim = DataHoraServidor().date().toString(QStringLiteral("dd/MM/yyyy"));
    // A window created on 5 March 2024 gives "05/03/2024 a 05/03/2024".
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The grid and the report let go of the query before it closes.
    ui::releaseChildren(this);
    // Relatorio holds a bare pointer to the object relatorioDados_ owns. Clearing it here, before
    // the members are destroyed, keeps their order of destruction from mattering.
    Relatorio.setData(nullptr);
}

// The window lives on the stack without a parent, so it is gone when the modal call returns. With
// no rows nothing appears at all.
void TF_ProcessarContabilizacaoInconsistencia::showRecorded() {
    TF_ProcessarContabilizacaoInconsistencia window;
    // The constructor has already opened the query; this runs it again, so the test for emptiness
    // looks at a fresh result.
    window.Q_Inconsistencia.close();
    window.Q_Inconsistencia.open();
    if (!window.Q_Inconsistencia.isEmpty()) ui::interaction().showModal(window);
}

void TF_ProcessarContabilizacaoInconsistencia::buildGrid() {
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cxGrid1 = new ui::DbGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setRowSelect(true);
    // The columns keep their traditional widths: a size smaller than the window's lets a whole
    // date fit in its 74 pixels.
    QFont gridFont = cxGrid1->font();
    gridFont.setPointSize(8);
    cxGrid1->setFont(gridFont);
    // Must follow setFont, since the height comes from the font in use: a text height of 13 gives
    // rows of 19.
    cxGrid1->setRowHeight(cxGrid1->fontMetrics().height() + 6);
    // The five fixed widths add up to 491; with 4 more taken off, the window's initial 885 leaves
    // 390 for the description. The 885 repeats the one in the constructor's resize, so change both
    // together.
    std::vector<ui::GridColumn> columns = {
        {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 76},
        {QStringLiteral("DATA"), QStringLiteral("Data"), 74},
        {QStringLiteral("CHAVE"), QStringLiteral("Chave"), 69},
        {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), 126},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 146},
        // The rest of the width: the last column stretches to the grid's edge.
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 885 - 76 - 74 - 69 - 126 - 146 - 4},
    };
    for (ui::GridColumn& c : columns) c.titleAlignment = Qt::AlignCenter;
    // Goes by position: CODIGO_EMPRESA has to stay the first column. Changes to the columns belong
    // before the move below, which empties the vector.
    columns[0].alignment = Qt::AlignRight | Qt::AlignVCenter;  // a number
    cxGrid1->setColumns(std::move(columns));
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setDataSource(DS_Inconsistencia);
    layout->addWidget(cxGrid1, 1);

    // The footer line of the grid, its count standing under the first column wherever that is.
    auto* footer = new ui::GridFooter(cxGrid1, 0, QStringLiteral("cxGrid1Total"), clientArea());
    footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Total = footer->label();
    layout->addWidget(footer);
    // Connected only after cxGrid1Total is set, because updateTotal uses that pointer without a
    // check.
    ui::connectGuarded(DS_Inconsistencia, &ui::DataSource::dataSetReset, this, [this] { updateTotal(); });
}

// A closed query counts as 0, so the count is never asked of it. The Brazilian locale groups
// thousands: 1234 rows read "Total:1.234".
void TF_ProcessarContabilizacaoInconsistencia::updateTotal() {
    // The list holds what one failed posting recorded: counting it reads only a few rows.
    const int rows = Q_Inconsistencia.active() ? Q_Inconsistencia.recordCount() : 0;
    cxGrid1Total->setText(QStringLiteral("Total:") +
                          QLocale(QLocale::Portuguese, QLocale::Brazil).toString(rows));
}

void TF_ProcessarContabilizacaoInconsistencia::buildReport() {
    Relatorio.title = kTitulo;
    Relatorio.pageSize = QPageSize(QPageSize::A4);
    Relatorio.orientation = report::Orientation::Portrait;
    Relatorio.margins = {6.35, 6.35, 6.35, 19.05};  // left, top, right, bottom
    Relatorio.font = QFont(QStringLiteral("Arial"), 8);
    // Taken after page size, orientation and margins, on which it depends; everything below that
    // reaches the right edge is measured from it.
    const double width = Relatorio.printableWidth();

    report::Band& header = Relatorio.pageHeader();
    header.name = QStringLiteral("ppHeaderBand1");
    // From the top: title 0 to 24, line at 28, company 34 to 50, period 52 to 68, line at 76,
    // column titles 80 to 96, line at 100. Another row means moving what follows and raising this
    // height.
    header.height = 104;
    report::Element& title = header.addLabel(kTitulo, 0, 0, width, 24);
    title.font = QFont(QStringLiteral("Arial"), 13);
    title.bold = true;
    title.alignment = report::Align::Center;
    header.addShape(report::ShapeKind::HorizontalLine, 0, 28, width, 1);
    header.addLabel(QStringLiteral("Empresa:"), 0, 34, 58, 16).bold = true;
    header.addLabel({}, 60, 34, width - 60, 16).name = QStringLiteral("pplbEmpresa");
    header.addLabel(QStringLiteral("Período:"), 0, 52, 58, 16).bold = true;
    header.addLabel({}, 60, 52, width - 60, 16).name = QStringLiteral("pplbPeriodo");
    header.addShape(report::ShapeKind::HorizontalLine, 0, 76, width, 1);
    header.addShape(report::ShapeKind::HorizontalLine, 0, 100, width, 1);

    // Each column starts 6 or 8 units after the previous one ends, for example 184 + 72 = 256 and
    // then 262. The description takes what remains of the width.
    const ColunaRelatorio colunas[] = {
        {"Empresa", "CODIGO_EMPRESA", 0, 58, report::Align::Right},
        {"Data", "DATA", 66, 112, report::Align::Left},
        {"Chave", "CHAVE", 184, 72, report::Align::Left},
        {"Espécie", "ESPECIE", 262, 100, report::Align::Left},
        {"Documento", "DOCUMENTO", 368, 72, report::Align::Left},
        {"Descrição", "DESCRICAO_ERRO", 446, width - 446, report::Align::Left},
    };
    report::Band& detail = Relatorio.detail();
    detail.name = QStringLiteral("ppDetailBand1");
    detail.height = 18;
    // One pass places a title in the header and its field in the detail band with the same left
    // and width, which keeps them aligned.
    for (const ColunaRelatorio& c : colunas) {
        report::Element& t = header.addLabel(QString::fromUtf8(c.title), c.left, 80, c.width, 16);
        t.bold = true;
        t.alignment = c.align;
        const QString field = QString::fromUtf8(c.field);
        // The description prints in full, over as many lines as it needs.
        report::Element& e = field == QLatin1String("DESCRICAO_ERRO")
                                 ? detail.addMemo(field, c.left, 1, c.width, 16)
                                 : detail.addDataField(field, c.left, 1, c.width, 16);
        e.name = field;
        e.alignment = c.align;
    }

    report::Band& footer = Relatorio.pageFooter();
    footer.height = 20;
    report::Element& page = footer.addSystemData(report::SystemField::PageOfPages, width - 120, 4, 120, 14);
    page.format = QStringLiteral("Página %1 de %2");
    page.alignment = report::Align::Right;

    // Reads the grid's own query, so the paper carries the rows on screen without a second SELECT.
    relatorioDados_ = std::make_unique<report::QueryData>(Q_Inconsistencia);
    Relatorio.setData(relatorioDados_.get());
    Relatorio.beforePrint = [this](report::Report&) { RelatorioBeforePrint(); };
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    report::Band& header = Relatorio.pageHeader();
    // Found by the names given in buildReport, and the result is used directly: rename a label in
    // both places.
    header.find(QStringLiteral("pplbEmpresa"))->text = sEmpresaContabil;
    header.find(QStringLiteral("pplbPeriodo"))->text = sPeriodoContabil;
}

// Printer is only the target asked for; the job passed back carries the one to use, hence a branch
// for each.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    ui::interaction().printReport(Relatorio.title, ui::PrintTarget::Printer, [this](const ui::PrintJob& job) {
        switch (job.target) {
            case ui::PrintTarget::Pdf:
                report::writePdf(Relatorio, job.pdfFile);
                break;
            case ui::PrintTarget::Preview:
                report::preview(Relatorio, this);
                break;
            case ui::PrintTarget::Printer: {
                // The default printer as it is set up: no dialog stands between the click and the paper.
                QPrinter printer(QPrinter::HighResolution);
                report::print(Relatorio, printer);
                break;
            }
        }
    });
}

}  // namespace accounting
