#pragma once

#include "framework/TF_Relatorio_Default5.h"

namespace db {
class Field;
}
namespace ui {
class DbGrid;
}

namespace framework {

// The run-time listing on the second-generation frame. Its columns align by the kind of their field
// rather than by the grid, and which columns print depends on the kind of list the window shows.
class TF_Listagem5 : public TF_Relatorio_Default5 {
  public:
    // The two lists of the grid pack, shown by the same grid class as the ordinary grid: the tag
    // says which one the window declared, as the columns printed and their alignment differ.
    struct TableView {
        const ui::DbGrid& view;
    };
    struct BandedTableView {
        const ui::DbGrid& view;
    };

    TF_Listagem5();

    // The report's data becomes the list's query; without one the report stays without columns.
    // An ordinary grid prints every column, hidden ones too; numbers align right.
    void CriaRelatorio(const ui::DbGrid& grid);
    // A table view prints every column; a banded table view only the visible ones. Both align right
    // everything but binary and unknown fields.
    void CriaRelatorio(TableView tableView);
    void CriaRelatorio(BandedTableView bandedView);

  private:
    void addViewColumns(const ui::DbGrid& grid, bool soVisiveis,
                        report::Align (*alinhamento)(const db::Field*));
};

// Numbers print against the right edge, everything else against the left; a field that cannot be
// found (closed query, unknown name) counts as text.
report::Align typeAlignment(const db::Field* field);
// The grid pack's views: text, numbers and dates against the right edge; binary fields and fields
// that cannot be found against the left.
report::Align viewAlignment(const db::Field* field);

}  // namespace framework
