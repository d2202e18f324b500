#pragma once

#include "framework/TF_Relatorio_Default.h"

namespace ui {
class DbGrid;
}

namespace framework {

// A listing built at run time from the grid on screen: one printed column per visible grid column,
// with the grid's titles, widths and alignments, on the first-generation page frame.
class TF_Listagem : public TF_Relatorio_Default {
  public:
    TF_Listagem();

    // The report's data becomes the grid's query; without one the report stays without columns.
    void CriaRelatorio(const ui::DbGrid& grid);
};

// The translation of a grid alignment into the printed one (left when neither right nor centre).
report::Align reportAlignment(Qt::Alignment alignment);

}  // namespace framework
