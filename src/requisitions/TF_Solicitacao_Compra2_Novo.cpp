#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "frame/RotinasBanco.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "requisitions/RequisitionStatements.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"

TF_Solicitacao_Compra2_Novo* F_Solicitacao_Compra2_Novo = nullptr;

TF_Solicitacao_Compra2_Novo::TF_Solicitacao_Compra2_Novo(QWidget* parent) : TF_EntryGrid2(parent) {
    setObjectName(QStringLiteral("F_Solicitacao_Compra2_Novo"));
    setWindowTitle(QStringLiteral("Solicitação de Compra"));

    Q_Solicitacao_Compra.setSql(requisitions::plainListStatement());
    UpdateSQL1 = requisitions::requisitionUpdateSql();
    Q_Solicitacao_Compra.setCachedUpdates(true);
    Q_Solicitacao_Compra.setUpdateObject(&UpdateSQL1);
    DSQ_Solicitacao_Compra = new ui::DataSource(&Q_Solicitacao_Compra, this);

    DBGrid1 = new ui::DbGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DSQ_Solicitacao_Compra);
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    DBGrid1->setColumns({{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 50},
                         {QStringLiteral("TIPO"), QStringLiteral("Tipo"), 30},
                         {QStringLiteral("DATA"), QStringLiteral("Data"), 70},
                         {QStringLiteral("ID_SOLICITACAO_COMPRA"), QStringLiteral("Chave"), 60},
                         {QStringLiteral("ANO_SOLICITACAO"), QStringLiteral("Ano"), 40},
                         {QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Nº Solicitação"), 80},
                         {QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("Código"), 60},
                         {QStringLiteral("MATERIAL"), QStringLiteral("Material"), 220},
                         {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 70},
                         {QStringLiteral("UNIDADE_MEDIDA"), QStringLiteral("Und."), 50},
                         {QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO"), QStringLiteral("Obj. de Custo"), 80},
                         {QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Conta Contábil"), 80},
                         {QStringLiteral("FAMILIA"), QStringLiteral("Família"), 120},
                         {QStringLiteral("GRUPO"), QStringLiteral("Grupo"), 120},
                         {QStringLiteral("DATA_APROVACAO"), QStringLiteral("Data Aprovação"), 90},
                         {QStringLiteral("AUTORIZANTE"), QStringLiteral("Usuário Aprovação"), 110}});
    Grid = DBGrid1;
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid1);

    Q_Solicitacao_Compra.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(EmpresaAtual());
    MainTable = &Q_Solicitacao_Compra;
    Detalhe = new TF_Detalhe_Solicitacao_Compra2_Novo(this);
    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
    resize(800, 500);
}

TF_Solicitacao_Compra2_Novo::~TF_Solicitacao_Compra2_Novo() {
    FormDestroy();
    if (F_Solicitacao_Compra2_Novo == this) F_Solicitacao_Compra2_Novo = nullptr;
}

void TF_Solicitacao_Compra2_Novo::FormShow() {
    Q_Solicitacao_Compra.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(EmpresaAtual());
    const char* situacoes[] = {"AGUARDANDO", "APROVADA", "NAO_APROVADA", "EM_COMPRA", "COMPRADA"};
    const bool marcadas[] = {true, true, false, true, false};
    for (int i = 0; i < 5; ++i)
        Q_Solicitacao_Compra.paramByName(QString::fromLatin1(situacoes[i]))
            .setValue(marcadas[i] ? QStringLiteral("S") : QStringLiteral("N"));
    TF_EntryGrid2::FormShow();
}

void TF_Solicitacao_Compra2_Novo::FormDestroy() {
    TF_EntryGrid2::FormDestroy();
    delete Detalhe;
    Detalhe = nullptr;
    Q_Solicitacao_Compra.close();
}

void TF_Solicitacao_Compra2_Novo::B_NovoClick() {
    situacao = QStringLiteral("N");
    Detalhe->NovoRegistro(Q_Solicitacao_Compra);
}

void TF_Solicitacao_Compra2_Novo::B_AlteraClick() {
    TF_EntryGrid2::B_AlteraClick();
    situacao = QStringLiteral("A");
    Detalhe->AlteraRegistro(Q_Solicitacao_Compra);
}

void TF_Solicitacao_Compra2_Novo::B_ExcluiClick() {
    TF_EntryGrid2::B_ExcluiClick();
    Detalhe->ExcluiRegistro(Q_Solicitacao_Compra);
}
