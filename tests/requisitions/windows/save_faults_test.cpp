// A database fault at any statement of a save, injected through the engine's statement trace: every
// time the save is abandoned with the error shown, nothing of the requisition is stored, and the
// row stays in the window with what the person typed, and saving it again stores it once.

#include <QDate>
#include <QToolButton>
#include <string>

#include "DetailWindowFixture.h"
#include "DrillMaterial.h"
#include "server/Errors.h"

namespace {

class SaveFaultsTest : public DetailWindowTest {
  protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        criaMaterialDrill([this](const std::string& statement) { exec(statement); });
    }
    long long anexos() {
        return scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS").asInteger();
    }

    // A stock requisition of material 40 from warehouse 1, typed as a person types it.
    void digitaRequisicao() {
        digita(d().DBEdit13, QStringLiteral("1"));
        digita(d().DBEdit2, QString::number(kMaterialDrill));
        digita(d().DBEdit3, QStringLiteral("5"));
        digita(d().edtPrevisaoEntrega, QStringLiteral("15012026"));
        sai();
    }
};

}  // namespace

TEST_F(SaveFaultsTest, AFaultAtEveryStatementOfASaveLeavesNothingAndKeepsTheTypedRow) {
    abreLista(false);
    dbtest::setCompany(*userSession, 1);
    const long long antes = requisicoes();
    const long long anexosAntes = anexos();
    const QString falha = QStringLiteral("ORA-03113: end-of-file on communication channel");

    // Run k fails the k-th statement from the click on "&Grava" on; the first run whose save needs
    // fewer statements than k is the save going through, which ends the drill.
    int numero = 0;
    int runs = 0;
    for (int k = 1; numero == 0 && k < 200; ++k) {
        ++runs;
        bool falhou = false;
        script.clearRecords();
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            digitaRequisicao();
            // Statements of server routines run inside SQLite and a rollback must stay possible:
            // the faults go to the statements and transaction steps the module itself issues.
            int vistos = 0;
            userSession->setStatementTrace([&](const server::TracedStatement& s) {
                if (s.nested || s.sql == "ROLLBACK") return;
                if (++vistos == k) {
                    falhou = true;
                    throw server::DatabaseError(falha.toStdString(), 3113);
                }
            });
            d().B_Grava->click();
            userSession->setStatementTrace({});
            if (!falhou) {
                EXPECT_FALSE(w.isVisible())
                    << "run " << k << ": " << script.messageTexts().join('|').toStdString();
                numero = static_cast<int>(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
                return 0;
            }
            // The error reached the person, and the row is still theirs, as typed.
            EXPECT_TRUE(errorTexts().join('\n').contains(QStringLiteral("ORA-03113"))) << "run " << k;
            EXPECT_TRUE(w.isVisible()) << "run " << k;
            // Posted before the write failed, the row is back in edit state; either way it is kept.
            EXPECT_TRUE(q().state() == db::DataSetState::Insert || q().state() == db::DataSetState::Edit)
                << "run " << k;
            EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_MATERIAL")).asInteger(), kMaterialDrill)
                << "run " << k;
            EXPECT_EQ(q().fieldByName(QStringLiteral("QUANTIDADE")).asFloat(), 5) << "run " << k;
            EXPECT_EQ(d().DBEdit2->text(), QString::number(kMaterialDrill)) << "run " << k;
            EXPECT_EQ(d().edtPrevisaoEntrega->text(), "15/01/2026") << "run " << k;
            EXPECT_EQ(requisicoes(), antes) << "run " << k;
            EXPECT_EQ(anexos(), anexosAntes) << "run " << k;
            // Odd runs: the person gives up ("&Sair", and No to saving the changes), and nothing is
            // left. Even runs: "&Grava" again, and the requisition is stored once.
            if (k % 2 == 1) {
                script.answer(ui::Answer::No);
                d().B_Sair->click();
                EXPECT_FALSE(w.isVisible()) << "run " << k;
                EXPECT_EQ(requisicoes(), antes) << "run " << k;
            } else {
                const int salva =
                    static_cast<int>(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
                d().B_Grava->click();
                EXPECT_FALSE(w.isVisible())
                    << "run " << k << ": " << script.messageTexts().join('|').toStdString();
                EXPECT_EQ(requisicoes(), antes + 1) << "run " << k;
                EXPECT_EQ(gravado(salva, "QUANTIDADE"), "5") << "run " << k;
                // Taken away again, so that no purchase of the material is pending in the next run.
                exec("DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " +
                     std::to_string(salva));
            }
            return 0;
        });
        lista->B_Novo->click();
    }
    // A save is a few statements, every one of them was made to fail once, and the last run stored it.
    EXPECT_GT(runs, 3);
    ASSERT_NE(numero, 0) << script.messageTexts().join('\n').toStdString();
    EXPECT_EQ(requisicoes(), antes + 1);
    RecordProperty("statements_of_a_save", runs - 1);
    EXPECT_EQ(gravado(numero, "CODIGO_MATERIAL"), std::to_string(kMaterialDrill));
    EXPECT_EQ(gravado(numero, "QUANTIDADE"), "5");
}
