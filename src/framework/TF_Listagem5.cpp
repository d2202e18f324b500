#include "framework/TF_Listagem5.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"

namespace framework {

TF_Listagem5::TF_Listagem5() {
    report::Band& header = report_.pageHeader();
    header.height = 66;
    report::Element& logo = QRImage1();
    logo.width = 145;
    logo.height = 61;
    QRLabel1().top = 40;
    element(QStringLiteral("QRShape2")).enabled = false;

    report::Band& footer = report_.pageFooter();
    element(QStringLiteral("ShapeRodape")).enabled = false;
    footer.frame.top = true;
    // The emission box of this frame was drawn 68 wide and grew with its text; a fixed box must
    // hold the whole date and time, so it takes the room up to "Página:".
    placeFooter(393, 451, 160, 624, 672, 46);
    element(QStringLiteral("QRSysData1")).format = QStringLiteral("dd/MM/yyyy hh:mm");
    createColumnBands(20, 17);
}

report::Align typeAlignment(const db::Field* field) {
    if (!field) return report::Align::Left;
    switch (field->dataType()) {
        case db::FieldType::Integer:
        case db::FieldType::Float:
            return report::Align::Right;
        default:
            return report::Align::Left;
    }
}

report::Align viewAlignment(const db::Field* field) {
    if (!field) return report::Align::Left;
    switch (field->dataType()) {
        case db::FieldType::String:
        case db::FieldType::Integer:
        case db::FieldType::Float:
        case db::FieldType::DateTime:
            return report::Align::Right;
        default:
            return report::Align::Left;
    }
}

void TF_Listagem5::CriaRelatorio(const ui::DbGrid& grid) { addViewColumns(grid, false, &typeAlignment); }

void TF_Listagem5::CriaRelatorio(TableView tableView) {
    addViewColumns(tableView.view, false, &viewAlignment);
}

void TF_Listagem5::CriaRelatorio(BandedTableView bandedView) {
    addViewColumns(bandedView.view, true, &viewAlignment);
}

void TF_Listagem5::addViewColumns(const ui::DbGrid& grid, bool soVisiveis,
                                  report::Align (*alinhamento)(const db::Field*)) {
    db::Query* query = grid.dataSet();
    setDataSet(query);
    if (!query) return;
    const auto& own = grid.gridModel()->columns();
    for (int i = 0; i < grid.columnCount(); ++i) {
        ui::GridColumn column = grid.column(i);
        if (!column.visible) {
            if (soVisiveis) continue;
            // A hidden column has no width on screen; it prints with the width it was given.
            if (i < static_cast<int>(own.size())) column.width = own[static_cast<size_t>(i)].width;
        }
        const report::Align align = alinhamento(query->findField(column.fieldName));
        addColumn(column.title, column.width, column.fieldName, align, align);
    }
}

}  // namespace framework
