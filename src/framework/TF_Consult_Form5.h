#pragma once

#include "framework/TF_Single_Form5.h"

class QAction;
class QPrintDialog;

namespace ui {
class DbGrid;
}

namespace framework {

// The consultation window: the single window with search, detail and print buttons, and a grid
// that a derived window may have ordered by a click on a column title (bindTitleClick).
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
  public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QToolButton* B_Localiza = nullptr;
    QToolButton* b_detalhe = nullptr;
    QToolButton* b_imprime = nullptr;
    QToolButton* b_grafico = nullptr;
    QAction* b_graficoAction = nullptr;  // the tool bar's item of b_grafico (hidden)
    QPrintDialog* PrintDialog1();        // made on first use

    // Takes the focus away from every control, so the one that had it writes its input.
    virtual void B_LocalizaClick();

    // Orders the query behind `grid` by the field of its column `column`: the ordering lines after
    // the statement's last ordering marker are replaced, so repeated clicks never pile up.
    void CliqueTitulo(ui::DbGrid* grid, int column);
    // Makes a click on a title of `grid` run CliqueTitulo.
    void bindTitleClick(ui::DbGrid* grid);

  private:
    QPrintDialog* printDialog_ = nullptr;
};

}  // namespace framework
