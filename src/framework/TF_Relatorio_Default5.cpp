#include "framework/TF_Relatorio_Default5.h"

namespace framework {

TF_Relatorio_Default5::TF_Relatorio_Default5() {
    report_.printIfEmpty = true;
    setPreviewCaption(QStringLiteral("Visualização"));
    QRLabel1().font = QFont(QStringLiteral("Arial"), 14);

    // This frame's lines carry other names: the footer's first, so the header's may take its old one.
    element(QStringLiteral("QRShape2")).name = QStringLiteral("ShapeRodape");
    element(QStringLiteral("QRShape1")).name = QStringLiteral("QRShape2");
    element(QStringLiteral("QRLabel4")).text = QStringLiteral(" DUDEV - Sistemas Corporativos");

    report_.pageHeader().beforePrint = [this](report::Band&) { loadLogo(); };
}

}  // namespace framework
