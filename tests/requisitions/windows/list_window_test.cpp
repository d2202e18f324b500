// The requisition list window over the fixture database: what it lists when it is first shown, and
// the detail window it hands its rows to.

#include <QAbstractItemModel>

#include "UiTestSupport.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

namespace {

class ListWindowTest : public uitest::UiTest {};

TEST_F(ListWindowTest, ShownItListsTheRequisitionsOfTheDesignedSituationsWithItsDetailWindowReady) {
    TF_Solicitacao_Compra2_Novo lista;
    ASSERT_TRUE(uitest::showActive(lista));
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Solicitação de Compra"));
    ASSERT_TRUE(lista.Q_Solicitacao_Compra.active());
    EXPECT_FALSE(lista.Q_Solicitacao_Compra.isEmpty());
    EXPECT_EQ(lista.DBGrid1->columnCount(), 16);
    ASSERT_NE(lista.Detalhe, nullptr);
    EXPECT_EQ(lista.Detalhe->Lista, &lista);
    EXPECT_EQ(F_Detalhe_Solicitacao_Compra2_Novo, lista.Detalhe);
}

}  // namespace
