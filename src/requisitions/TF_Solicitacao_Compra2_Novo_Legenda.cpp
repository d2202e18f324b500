/*
 * Builds a small window that explains colours: a bordered square and a text for each entry of the
 * table Itens() returns. The constructor walks that table once, and the index fixes the grid row,
 * the slot in Shapes and Labels and the object name, so index 0 becomes Shape1 and Label1. The
 * table and both member arrays share the size 6 and must grow together, or the loop would write
 * past their end.
 */
#include "requisitions/TF_Solicitacao_Compra2_Novo_Legenda.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

TF_Solicitacao_Compra2_Novo_Legenda::TF_Solicitacao_Compra2_Novo_Legenda(QWidget* parent)
    : TF_Single_Form(parent) {
    setObjectName(QStringLiteral("F_Solicitacao_Compra2_Novo_Legenda"));
    setWindowTitle(QStringLiteral("Legenda"));

    auto* layout = new QGridLayout(clientArea());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(8);
    const auto& itens = Itens();
    for (std::size_t i = 0; i < itens.size(); ++i) {
        auto* shape = new QFrame(clientArea());
        shape->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        shape->setFixedSize(14, 14);
        shape->setFrameShape(QFrame::Box);
        // Without this the frame would not paint the Window colour set below; WindowText draws its
        // box outline.
        shape->setAutoFillBackground(true);
        QPalette palette = shape->palette();
        palette.setColor(QPalette::Window, itens[i].cor);
        palette.setColor(QPalette::WindowText, Qt::black);
        shape->setPalette(palette);
        auto* label = new QLabel(itens[i].texto, clientArea());
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        const int row = static_cast<int>(i);
        layout->addWidget(shape, row, 0, Qt::AlignVCenter);
        layout->addWidget(label, row, 1, Qt::AlignVCenter);
        Shapes[i] = shape;
        Labels[i] = label;
    }
    layout->setColumnStretch(1, 1);
    // The empty row after the last entry takes the spare height and keeps the entries together at
    // the top.
    layout->setRowStretch(static_cast<int>(itens.size()), 1);
    resize(240, 210);
}

TF_Solicitacao_Compra2_Novo_Legenda::~TF_Solicitacao_Compra2_Novo_Legenda() = default;

const std::array<TF_Solicitacao_Compra2_Novo_Legenda::Item, 6>& TF_Solicitacao_Compra2_Novo_Legenda::Itens() {
    static const std::array<Item, 6> itens = {{
        {QColor(128, 0, 128), QStringLiteral("Aguardando Aprovação")},
        {QColor(0, 128, 0), QStringLiteral("Aprovadas")},
        {QColor(255, 0, 0), QStringLiteral("Não Aprovadas")},
        {QColor(0, 0, 255), QStringLiteral("Em Compra")},
        {QColor(0, 0, 0), QStringLiteral("Compradas")},
        {QColor(192, 192, 192), QStringLiteral("Baixadas")},
    }};
    return itens;
}
