#include "framework/TF_Listagem.h"

#include "platform/ui/DbGrid.h"

namespace framework {

TF_Listagem::TF_Listagem() {
    report::Band& header = report_.pageHeader();
    header.height = 44;
    report::Element& logo = QRImage1();
    logo.width = 146;
    logo.height = 41;
    elemento(QStringLiteral("QRShape1")).enabled = false;

    report::Band& footer = report_.pageFooter();
    elemento(QStringLiteral("QRShape2")).enabled = false;
    footer.frame.top = true;
    elemento(QStringLiteral("QRLabel5")).left = 435;
    report::Element& quando = elemento(QStringLiteral("QRSysData1"));
    quando.left = 496;
    quando.width = 120;
    elemento(QStringLiteral("QRLabel6")).left = 624;
    report::Element& numero = elemento(QStringLiteral("QRSysData2"));
    numero.left = 676;
    numero.width = 42;

    report::Band& titles = report_.columnHeader();
    titles.name = QStringLiteral("ColumnHeaderBand1");
    titles.height = 18;
    titles.background = QColor(0xC0, 0xC0, 0xC0);  // silver

    report::Band& detail = report_.detail();
    detail.name = QStringLiteral("DetailBand1");
    detail.height = 14;
    detail.background = Qt::white;
    detail.font = QFont(QStringLiteral("Arial"), 9);
}

report::Align alinhamentoRelatorio(Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight) return report::Align::Right;
    if (alignment & Qt::AlignHCenter) return report::Align::Center;
    return report::Align::Left;
}

void TF_Listagem::CriaRelatorio(const ui::DbGrid& grid) {
    db::Query* query = grid.dataSet();
    setDataSet(query);
    if (!query) return;
    for (int i = 0; i < grid.columnCount(); ++i) {
        const ui::GridColumn column = grid.column(i);
        if (!column.visible) continue;
        adicionaColuna(column.title, column.width, column.fieldName,
                       alinhamentoRelatorio(column.titleAlignment), alinhamentoRelatorio(column.alignment));
    }
}

}  // namespace framework
