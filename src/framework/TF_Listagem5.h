#pragma once

#include "framework/TF_Relatorio_Default5.h"

namespace db {
class Field;
}
namespace ui {
class DbGrid;
}

namespace framework {

// The run-time listing on the second-generation frame. From an ordinary grid it prints every
// column, hidden ones too, aligned by the kind of the column's field rather than by the grid.
class TF_Listagem5 : public TF_Relatorio_Default5 {
  public:
    TF_Listagem5();

    // The report's data becomes the grid's query; without one the report stays without columns.
    void CriaRelatorio(const ui::DbGrid& grid);
};

// Numbers print against the right edge, everything else against the left; a field that cannot be
// found (closed query, unknown name) counts as text.
report::Align alinhamentoPorTipo(const db::Field* field);

}  // namespace framework
