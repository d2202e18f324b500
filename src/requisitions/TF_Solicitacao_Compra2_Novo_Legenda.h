#pragma once

#include <QColor>
#include <QString>
#include <array>

#include "framework/TF_Single_Form.h"

class QFrame;
class QLabel;

// "Legenda": what the text colours of the requisition list mean, one coloured square per situation.
class TF_Solicitacao_Compra2_Novo_Legenda : public framework::TF_Single_Form {
    Q_OBJECT
  public:
    explicit TF_Solicitacao_Compra2_Novo_Legenda(QWidget* parent = nullptr);
    ~TF_Solicitacao_Compra2_Novo_Legenda() override;

    struct Item {
        QColor cor;
        QString texto;
    };
    // The squares from top to bottom. Written-off rows are grey in the list; their square is silver.
    static const std::array<Item, 6>& Itens();

    std::array<QFrame*, 6> Shapes{};
    std::array<QLabel*, 6> Labels{};
};
