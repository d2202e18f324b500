#include "framework/TF_Listagem.h"

#include "platform/ui/DbGrid.h"

namespace framework {

TF_Listagem::TF_Listagem() {
    report::Band& header = report_.pageHeader();
    header.height = 44;
    report::Element& logo = QRImage1();
    logo.width = 146;
    logo.height = 41;
    element(QStringLiteral("QRShape1")).enabled = false;

    report::Band& footer = report_.pageFooter();
    element(QStringLiteral("QRShape2")).enabled = false;
    footer.frame.top = true;
    placeFooter(435, 496, 120, 624, 676, 42);
    createColumnBands(18, 14);
}

report::Align reportAlignment(Qt::Alignment alignment) {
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
        addColumn(column.title, column.width, column.fieldName, reportAlignment(column.titleAlignment),
                  reportAlignment(column.alignment));
    }
}

}  // namespace framework
