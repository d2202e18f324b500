// The requisition's material and warehouse in the detail window over the fixture database: the
// material check with its refusals in their order, the type rule, the warehouse check and its
// validation, the lookups' statements, the delivery date from the lead time and the stock panel's
// figures.

#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using Detalhe = TF_Detalhe_Solicitacao_Compra2_Novo;

class MaterialTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // A buyer of company 1: may request from every group of the fixture.
        server::SessionOptions options;
        options.user = "COMPRADOR";
        userSession = server::Session::open(file, options);
        db->adoptHandle(userSession->handle());
    }
    void TearDown() override {
        lista.reset();
        UiTest::TearDown();
        userSession.reset();
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }

    void criaLista() { lista = std::make_unique<TF_Solicitacao_Compra2_Novo>(); }
    Detalhe& d() { return *lista->Detalhe; }

    std::unique_ptr<server::Session> userSession;
    std::unique_ptr<TF_Solicitacao_Compra2_Novo> lista;
};

// --- the warehouse's validation ------------------------------------------------------------------

TEST_F(MaterialTest, WarehouseValidationRefusesOtherCompaniesUnstockedAndInactiveWithPlainNumbers) {
    struct Case {
        const char* name;
        double almoxarifado, empresa, material;
        const char* message;  // "" when accepted
    };
    const Case cases[] = {
        {"stocked in the company's warehouse", 1, 1, 10, ""},
        {"any material, warehouse of the company", 1, 1, 0, ""},
        {"warehouse of another company", 2, 1, 10,
         "ATENÇÃO: O almoxarifado 2 não pertence a empresa 1, ou não pertence ao material 10! Por favor, "
         "verifique! "},
        {"material not stocked there", 1, 1, 20,
         "ATENÇÃO: O almoxarifado 1 não pertence a empresa 1, ou não pertence ao material 20! Por favor, "
         "verifique! "},
        {"inactive warehouse", 3, 1, 10,
         "ATENÇÃO: O almoxarifado 3 não pertence a empresa 1, ou não pertence ao material 10! Por favor, "
         "verifique! "},
        {"large codes stay plain digits", 1, 1, 12345678,
         "ATENÇÃO: O almoxarifado 1 não pertence a empresa 1, ou não pertence ao material 12345678! Por "
         "favor, verifique! "},
        {"inactive stock row", 2, 2, 10,
         "Operação não permitida! Almoxarifado 2 desativado para o Material 10! Verifique o cadastro de "
         "Materiais!"},
    };
    criaLista();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.clearRecords();
        bool refused = false;
        try {
            d().ValidaAlmoxarifado(c.almoxarifado, c.empresa, c.material);
        } catch (const db::Abort&) {
            refused = true;
        }
        EXPECT_EQ(refused, *c.message != 0);
        if (*c.message) {
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Error);
        } else {
            EXPECT_TRUE(script.messages().empty());
        }
    }
}

}  // namespace
