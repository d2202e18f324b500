#pragma once

#include "framework/TF_Relatorio_Default.h"

namespace framework {

// The second-generation page frame: the same bands as the first, but it prints its frame even
// without records, its preview is always captioned "Visualização", and it asks for the logo
// before each page header as well (the logo is still read once per report).
class TF_Relatorio_Default5 : public TF_Relatorio_Default {
  public:
    TF_Relatorio_Default5();
};

}  // namespace framework
