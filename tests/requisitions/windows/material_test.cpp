// The requisition's material and warehouse in the detail window over the fixture database: the
// material check with its refusals in their order, the type rule, the warehouse check and its
// validation, the lookups' statements, the delivery date from the lead time and the stock panel's
// figures.

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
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

// The moment the workstation's clock shows while a requisition is entered.
const QDateTime kAgora(QDate(2020, 3, 10), QTime(10, 0));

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
        QLocale::setDefault(QLocale::c());
        UiTest::TearDown();
        userSession.reset();
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }
    void config(const char* column, int value) {
        exec("UPDATE DUDEV.CONFIG_DUDEV SET " + std::string(column) + " = " + std::to_string(value));
    }

    void criaLista() { lista = std::make_unique<TF_Solicitacao_Compra2_Novo>(); }
    // The list window shown; its new rows get the defaults the save rules would give them.
    void abreLista() {
        criaLista();
        lista->Q_Solicitacao_Compra.afterInsert = [](db::Query& q) {
            q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(1);
            q.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).setAsInteger(100);
            q.fieldByName(QStringLiteral("PRIORIDADE")).setAsInteger(0);
        };
        lista->Detalhe->Relogio = [] { return kAgora; };
        ASSERT_TRUE(uitest::showActive(*lista));
    }
    Detalhe& d() { return *lista->Detalhe; }
    db::Query& q() { return lista->Q_Solicitacao_Compra; }
    db::Field& campo(const char* name) { return q().fieldByName(QLatin1String(name)); }

    bool seleciona(int numero) {
        for (q().first(); !q().eof(); q().next())
            if (campo("NUMERO_SOLICITACAO").asInteger() == numero) return true;
        return false;
    }

    // Runs `action` in the detail window of a new requisition (numero 0) or of requisition
    // `numero` being changed; nothing is saved.
    void naJanela(int numero, const std::function<void(QWidget&)>& action) {
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            action(w);
            q().cancel();
            d().B_Sair->click();
            return 0;
        });
        if (numero == 0) {
            lista->B_Novo->click();
        } else {
            ASSERT_TRUE(seleciona(numero));
            lista->B_Altera->click();
        }
        EXPECT_EQ(script.pendingSteps(), 0);
    }

    static void digita(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    // Leaves the focused edit for another control of the window, which runs its exit check.
    void sai() { d().DBEdit5->setFocus(Qt::TabFocusReason); }
    // Chooses an item of the type group as a person clicking it would.
    void escolheTipo(int item) { d().rgTipoSolicitacao->button(item)->click(); }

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

namespace {

// --- the material check --------------------------------------------------------------------------

TEST_F(MaterialTest, MaterialCheckRefusesInItsOrderWithItsMessages) {
    // Material 31 gets a stock row, so that it is found and meets the lack of a standard warehouse.
    exec("INSERT INTO DUDEV_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (31, 1, 1)");
    struct Case {
        const char* name;
        const char* setup;  // run before, undone by `undo` after
        const char* undo;
        int tipo;           // item of the type group: 0 "Estoque", 1 "Aplicação Direta"
        const char* almox;  // warehouse typed first ("" none)
        int empresa;        // the row's company (0: the default, 1)
        const char* material;
        const char* message;  // "" when the material passes
        const char* nome;     // the name the row shows afterwards
    };
    const Case cases[] = {
        {"blocked, before the warehouse's refusal", "", "", 0, "2", 0, "30",
         "Não é possível realizar esta operação com um material bloqueado !", ""},
        {"unknown", "", "", 0, "", 0, "99", "Material não Existente !", ""},
        {"unknown with write-off in use", "UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1",
         "UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 0", 0, "", 0, "99",
         "Material não cadastrado para o almoxarifado informado ou não Existente !", ""},
        {"inactive group", "", "", 0, "", 0, "12", "Material não Existente !", ""},
        {"group the user may not request from",
         "UPDATE DUDEV_MAT.GRUPO_USUARIO SET SOLICITA_COMPRA = 0 WHERE USUARIO = 'COMPRADOR' AND "
         "CODIGO_FAMILIA = 1 AND CODIGO_GRUPO = 1",
         "UPDATE DUDEV_MAT.GRUPO_USUARIO SET SOLICITA_COMPRA = 1 WHERE USUARIO = 'COMPRADOR'", 0, "", 0, "10",
         "Material não Existente !", ""},
        {"direct application asked for stock", "", "", 0, "", 0, "20", "Material não Existente !", ""},
        {"direct application asked as such", "", "", 1, "", 0, "20", "", "PAPEL A4"},
        {"not stocked in the warehouse typed first", "", "", 0, "2", 0, "11", "Material não Existente !", ""},
        {"stocked in the warehouse typed first", "", "", 0, "1", 0, "10", "", "CABO FLEXIVEL 2,5MM"},
        {"only inactive stock rows still count",
         "UPDATE DUDEV_MAT.ESTOQUE SET ATIVO = 0 WHERE CODIGO_MATERIAL = 11",
         "UPDATE DUDEV_MAT.ESTOQUE SET ATIVO = 1 WHERE CODIGO_MATERIAL = 11", 0, "", 0, "11", "",
         "Cabo rígido 4mm"},
        {"no standard warehouse", "", "", 0, "", 0, "31",
         "ATENÇÃO: O Material informado não possui um estoque padrão cadastrado !", ""},
        {"warehouse of another company", "", "", 0, "2", 0, "10",
         "ATENÇÃO: O almoxarifado 2 não pertence a empresa 1, ou não pertence ao material 10! Por favor, "
         "verifique! ",
         ""},
        {"stock row inactive in the warehouse typed", "", "", 0, "2", 2, "10",
         "Operação não permitida! Almoxarifado 2 desativado para o Material 10! Verifique o cadastro de "
         "Materiais!",
         ""},
        {"identification that forbids buying", "", "", 1, "", 0, "21",
         "ATENÇÃO: De acordo com a identificação deste material, ele não está liberado para compra ! ",
         "TONER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.setup) exec(c.setup);
        abreLista();
        naJanela(0, [&](QWidget&) {
            if (c.tipo == 1) escolheTipo(1);
            if (*c.almox) {
                digita(d().DBEdit13, QString::fromUtf8(c.almox));
                sai();
            }
            if (c.empresa) campo("CODIGO_EMPRESA").setAsInteger(c.empresa);
            script.clearRecords();
            digita(d().DBEdit2, QString::fromUtf8(c.material));
            sai();
            if (*c.message) {
                EXPECT_EQ(script.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
                if (!script.messages().empty()) {
                    EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Error);
                }
                EXPECT_TRUE(d().DBEdit2->hasFocus()) << "the focus goes back to the material";
            } else {
                EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join('\n').toStdString();
            }
            EXPECT_EQ(campo("CODIGO_MATERIAL").asString(), QString::fromUtf8(c.material))
                << "the material typed stays in the row";
            EXPECT_EQ(d().DBEdit4->text(), QString::fromUtf8(c.nome));
        });
        if (*c.undo) exec(c.undo);
        script.clearRecords();
        lista.reset();
    }
}

TEST_F(MaterialTest, MaterialCheckCopiesTheNamesAndFillsTheStockPanel) {
    abreLista();
    naJanela(0, [&](QWidget& w) {
        EXPECT_FALSE(d().B_SolicitacoesPendentes->isVisibleTo(&w));
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join('\n').toStdString();
        EXPECT_EQ(campo("MATERIAL").asString(), "CABO FLEXIVEL 2,5MM");
        EXPECT_EQ(campo("FAMILIA").asString(), "ELETRICOS");
        EXPECT_EQ(campo("GRUPO").asString(), "CABOS");
        EXPECT_EQ(campo("UNIDADE_MEDIDA").asString(), "METRO");
        EXPECT_EQ(d().DBEdit10->text(), "METRO");
        // Requisitions 1, 2, 4, 5 and 6 of material 10 were made by 10/03/2020 and wait (6 is
        // written off, so it does not count).
        EXPECT_EQ(d().stSolicitacoesPendentes->text(), "30.00");
        EXPECT_TRUE(d().B_SolicitacoesPendentes->isVisibleTo(&w));
        EXPECT_EQ(d().stOrdensPendentes->text(), "30.00");
    });
}

// --- the type rule -------------------------------------------------------------------------------

TEST_F(MaterialTest, TypeRuleTurnsStockBackToDirectApplicationExceptForTypeS) {
    abreLista();
    naJanela(0, [&](QWidget&) {
        escolheTipo(1);
        digita(d().DBEdit2, QStringLiteral("20"));  // PAPEL A4: direct application
        sai();
        ASSERT_TRUE(script.messages().empty()) << script.messageTexts().join('\n').toStdString();

        escolheTipo(0);
        EXPECT_EQ(campo("TIPO").asInteger(), 2);
        EXPECT_EQ(d().rgTipoSolicitacao->itemIndex(), 1);
        EXPECT_EQ(
            script.messageTexts(),
            QStringList({QStringLiteral("Para o material informado, o tipo de Aplicação deve ser Direta.")}));
        if (!script.messages().empty()) {
            EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Warning);
        }
        EXPECT_TRUE(d().edtOrdemServico->isEnabled()) << "the layout follows the type the group ends with";

        // TONER is marked for direct application but of type "S": it may be requested for stock.
        script.clearRecords();
        campo("CODIGO_MATERIAL").setAsInteger(21);
        escolheTipo(0);
        EXPECT_EQ(campo("TIPO").asInteger(), 1);
        EXPECT_TRUE(script.messages().empty());

        // A material for stock: nothing to say either way.
        campo("CODIGO_MATERIAL").setAsInteger(10);
        escolheTipo(1);
        escolheTipo(0);
        EXPECT_EQ(campo("TIPO").asInteger(), 1);
        EXPECT_TRUE(script.messages().empty());
    });
}

// --- the delivery date ---------------------------------------------------------------------------

TEST_F(MaterialTest, LeadTimeProposesAndLocksTheDeliveryDateOfNewRequisitionsOnly) {
    abreLista();
    // Lead time on: 10/03/2020 and 15 days of material 10.
    naJanela(0, [&](QWidget&) {
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        EXPECT_EQ(campo("PREVISAO_ENTREGA").asDateTime().date(), QDate(2020, 3, 25));
        EXPECT_EQ(d().edtPrevisaoEntrega->text(), "25/03/2020");
        EXPECT_FALSE(d().edtPrevisaoEntrega->isEnabled());
        digita(d().DBEdit2, QString());
        sai();
        EXPECT_TRUE(campo("PREVISAO_ENTREGA").isNull()) << "no material, no date";
    });

    // Lead time off: the date is emptied for the person to type, and survives the check the save
    // makes of the same material again; another material empties it.
    config("UTILIZA_LEAD_TIME", 0);
    naJanela(0, [&](QWidget&) {
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        EXPECT_TRUE(campo("PREVISAO_ENTREGA").isNull());
        EXPECT_TRUE(d().edtPrevisaoEntrega->isEnabled());
        digita(d().edtPrevisaoEntrega, QStringLiteral("20032020"));
        sai();
        d().DBEdit2Exit(d().DBEdit2);
        EXPECT_EQ(campo("PREVISAO_ENTREGA").asDateTime().date(), QDate(2020, 3, 20));
        digita(d().DBEdit2, QStringLiteral("11"));
        sai();
        EXPECT_TRUE(campo("PREVISAO_ENTREGA").isNull());
    });

    // A requisition being changed keeps its date whatever the material and the lead time.
    config("UTILIZA_LEAD_TIME", 1);
    naJanela(1, [&](QWidget&) {
        digita(d().DBEdit2, QStringLiteral("11"));
        sai();
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join('\n').toStdString();
        EXPECT_EQ(campo("PREVISAO_ENTREGA").asDateTime().date(), QDate(2020, 3, 16));
        EXPECT_TRUE(d().edtPrevisaoEntrega->isEnabled());
    });
}

// --- the warehouse -------------------------------------------------------------------------------

TEST_F(MaterialTest, WarehouseCheckNamesRefusesUnknownAndValidatesAgainstTheMaterial) {
    abreLista();
    naJanela(1, [&](QWidget&) {  // material 10 of company 1
        EXPECT_EQ(d().lblAlmoxarifado->text(), "ALMOX CENTRAL");
        digita(d().DBEdit13, QStringLiteral("3"));
        sai();
        EXPECT_EQ(script.messageTexts(),
                  QStringList({QStringLiteral("Almoxarifado não cadastrado ou inativo no Sistema!")}));
        if (!script.messages().empty()) {
            EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Warning);
        }
        EXPECT_TRUE(campo("CODIGO_ALMOXARIFADO").isNull()) << "an unknown warehouse is taken out of the row";

        script.clearRecords();
        digita(d().DBEdit13, QStringLiteral("2"));
        sai();
        EXPECT_EQ(d().lblAlmoxarifado->text(), "ALMOX FILIAL");
        EXPECT_EQ(
            script.messageTexts(),
            QStringList({QStringLiteral("ATENÇÃO: O almoxarifado 2 não pertence a empresa 1, ou não pertence "
                                        "ao material 10! Por favor, verifique! ")}));

        script.clearRecords();
        digita(d().DBEdit13, QStringLiteral("1"));
        sai();
        EXPECT_TRUE(script.messages().empty());
        EXPECT_EQ(d().lblAlmoxarifado->text(), "ALMOX CENTRAL");
        digita(d().DBEdit13, QString());
        sai();
        EXPECT_TRUE(d().lblAlmoxarifado->text().isEmpty());
    });
}

// --- the lookups ---------------------------------------------------------------------------------

TEST_F(MaterialTest, MaterialLookupListsWhatTheUserMayRequestWithoutBlockedMaterials) {
    struct Case {
        const char* name;
        int tipo;
        const char* almox;
        QStringList codigos;
        const char* message;  // of the material check after the first row is picked
    };
    // 30 is stocked and of an active group but blocked; 12's group is inactive; 31 has no stock.
    const Case cases[] = {
        {"direct application, any warehouse", 1, "", {"10", "11", "20", "21"}, ""},
        {"stock, any warehouse", 0, "", {"10", "11"}, ""},
        {"stock, warehouse 2 (an inactive stock row counts)",
         0,
         "2",
         {"10"},
         "ATENÇÃO: O almoxarifado 2 não pertence a empresa 1, ou não pertence ao material 10! Por favor, "
         "verifique! "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        abreLista();
        QStringList codigos;
        QString sql;
        naJanela(0, [&](QWidget&) {
            if (c.tipo == 1) escolheTipo(1);
            if (*c.almox) {
                digita(d().DBEdit13, QString::fromUtf8(c.almox));
                sai();
            }
            script.modal([&](QWidget& w) {
                auto& f = dynamic_cast<lookup::TF_PesquisaGlobal2&>(w);
                sql = f.Query->sqlText();
                for (f.Query->first(); !f.Query->eof(); f.Query->next())
                    codigos << f.Query->field(0).asString();
                f.Query->first();
                f.B_OK->click();
                return 0;
            });
            d().DBEdit2->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(d().DBEdit2, Qt::Key_F3);
            // The pick runs the material check.
            EXPECT_EQ(campo("CODIGO_MATERIAL").asInteger(), 10);
            EXPECT_EQ(d().DBEdit4->text(), *c.message ? "" : "CABO FLEXIVEL 2,5MM");
        });
        EXPECT_EQ(codigos, c.codigos);
        EXPECT_TRUE(sql.contains(*c.almox
                                     ? QStringLiteral("AND E.CODIGO_ALMOXARIFADO = 2")
                                     : QStringLiteral("AND E.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO")))
            << sql.toStdString();
        EXPECT_EQ(script.messageTexts(),
                  *c.message ? QStringList({QString::fromUtf8(c.message)}) : QStringList());
        script.clearRecords();
        lista.reset();
    }
}

TEST_F(MaterialTest, WarehouseTextThatIsNoWholeNumberNeverReachesTheLookupsStatement) {
    abreLista();
    naJanela(0, [&](QWidget&) {
        // Text the edit never wrote into its field, as if typed past its checks.
        d().DBEdit13->setText(QStringLiteral("1' OR '1'='1"));
        d().SpeedButton6->click();
        EXPECT_EQ(errorTexts().size(), 1) << "the conversion error, and no lookup";
    });
    EXPECT_EQ(script.modalWindows().size(), 1u) << "only the detail window was shown";
}

TEST_F(MaterialTest, WarehouseLookupListsTheCompanysWarehousesWithActiveStock) {
    abreLista();
    QStringList semMaterial, comMaterial, daEmpresa1;
    QString sql;
    const auto lista2 = [&](QStringList& nomes, bool escolhe) {
        script.modal([&nomes, &sql, escolhe](QWidget& w) {
            auto& f = dynamic_cast<lookup::TF_PesquisaGlobal2&>(w);
            sql = f.Query->sqlText();
            for (f.Query->first(); !f.Query->eof(); f.Query->next()) nomes << f.Query->field(0).asString();
            f.Query->first();
            (escolhe ? f.B_OK : f.B_Cancela)->click();
            return 0;
        });
        d().DBEdit13->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(d().DBEdit13, Qt::Key_F3);
    };
    naJanela(0, [&](QWidget&) {
        sai();  // the company is checked before it changes
        campo("CODIGO_EMPRESA").setAsInteger(2);
        lista2(semMaterial, false);
        campo("CODIGO_MATERIAL").setAsInteger(10);  // its stock row in warehouse 2 is inactive
        lista2(comMaterial, false);
        EXPECT_TRUE(sql.contains(QStringLiteral("A.codigo_empresa = 2"))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("E.Codigo_material = 10"))) << sql.toStdString();
        campo("CODIGO_EMPRESA").setAsInteger(1);
        lista2(daEmpresa1, true);
        EXPECT_EQ(campo("CODIGO_ALMOXARIFADO").asInteger(), 1);
        EXPECT_EQ(d().lblAlmoxarifado->text(), "ALMOX CENTRAL");
    });
    EXPECT_EQ(semMaterial, QStringList({"ALMOX FILIAL"}));
    EXPECT_TRUE(comMaterial.isEmpty());
    EXPECT_EQ(daEmpresa1, QStringList({"ALMOX CENTRAL"})) << "warehouse 3 is inactive";
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join('\n').toStdString();
}

// --- the stock panel -----------------------------------------------------------------------------

QStringList figuras(Detalhe& d) {
    QStringList texts;
    for (QLabel* f :
         {d.stEstoqueInicial, d.stEstoqueMinimo, d.stEstoqueMaximo, d.stConsumoAtual, d.stConsumoAnterior,
          d.stConsumoTrimestral, d.stSolicitacoesPendentes, d.stOrdensPendentes, d.stPrecoUltimaCompra})
        texts << f->text();
    return texts;
}

TEST_F(MaterialTest, StockPanelShowsNineFiguresInTheWorkstationsNumberFormat) {
    // A receipt that makes the stock need a thousands separator.
    exec(
        "INSERT INTO DUDEV_MAT.MOVIMENTO_ESTOQUE (ID_MOVIMENTO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, "
        "TIPO, QUANTIDADE) VALUES (100, 10, 1, DATE '2020-06-01', 'E', 1000)");
    struct Case {
        QLocale locale;
        QStringList requisicao9;
        QStringList requisicao1;
    };
    // Requisition 9 (material 10, warehouse 1, company 1, made 11/04/2020):
    //  stock 100 + 1000 - (1 + 2 + 2.5 + 5 + 7 + 4 + 6 + 3); minimum of the material (the stock row has
    //  none), maximum of the stock row; issued this month 3 and last month 4 + 6; January to March
    //  2020 in company 1: (2 + 2.5) / 3; requisitions 1, 2, 4 and 5 waiting; orders 2020/2 (40 - 15)
    //  and 2020/4 (5); the price of 2020/2, the latest order before the day.
    // Requisition 1 (made 01/03/2020): nothing waiting before it; December 2019 to February 2020 in
    //  company 1: (1 + 2) / 3; the price of 2020/1.
    const Case cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil),
         {"1.069,50", "5,00", "60,00", "3,00", "10,00", "1,50", "30,00", "30,00", "2,75"},
         {"1.069,50", "5,00", "60,00", "3,00", "10,00", "1,00", "0,00", "30,00", "2,50"}},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"1,069.50", "5.00", "60.00", "3.00", "10.00", "1.50", "30.00", "30.00", "2.75"},
         {"1,069.50", "5.00", "60.00", "3.00", "10.00", "1.00", "0.00", "30.00", "2.50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        abreLista();
        naJanela(9, [&](QWidget& w) {
            EXPECT_EQ(figuras(d()), c.requisicao9);
            EXPECT_TRUE(d().B_SolicitacoesPendentes->isVisibleTo(&w));
        });
        naJanela(1, [&](QWidget& w) {
            EXPECT_EQ(figuras(d()), c.requisicao1);
            EXPECT_FALSE(d().B_SolicitacoesPendentes->isVisibleTo(&w)) << "nothing pending, in either format";
        });
        // A new requisition without material: every figure reads 0.00 whatever the format.
        naJanela(0, [&](QWidget& w) {
            EXPECT_EQ(figuras(d()), QStringList(9, QStringLiteral("0.00")));
            EXPECT_FALSE(d().B_SolicitacoesPendentes->isVisibleTo(&w));
        });
        lista.reset();
    }
}

TEST_F(MaterialTest, StockPanelWithoutActiveStockRowStillShowsWhatIsPending) {
    // Requisition 9 moves to warehouse 2, where material 10's stock row is inactive; another
    // requisition waits there.
    exec("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_ALMOXARIFADO = 2 WHERE NUMERO_SOLICITACAO = 9");
    exec(
        "INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL, "
        "DATA, "
        "QUANTIDADE, APROVADO, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, TIPO, FORMA) VALUES (2020, 50, 10, "
        "DATE '2020-04-01', 3, 'P', 1, 2, 1, 1)");
    abreLista();
    naJanela(9, [&](QWidget& w) {
        // The stock of warehouse 2 (one issue of 10), the material's own limits, the consumption
        // of the standard warehouse's company, and what waits in warehouse 2.
        EXPECT_EQ(figuras(d()),
                  QStringList({"-10.00", "5.00", "50.00", "3.00", "10.00", "1.50", "3.00", "30.00", "2.75"}));
        EXPECT_TRUE(d().B_SolicitacoesPendentes->isVisibleTo(&w));
    });
}

TEST_F(MaterialTest, LastMonthsConsumptionCountsTheWholeOfItsLastDay) {
    // An issue in the last minute of last month's last day, whatever the time of day now.
    const QDate ultimoDia = QDate::currentDate().addDays(1 - QDate::currentDate().day()).addDays(-1);
    auto movimento = host->prepare(
        "INSERT INTO DUDEV_MAT.MOVIMENTO_ESTOQUE (ID_MOVIMENTO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, "
        "TIPO, QUANTIDADE) VALUES (101, 10, 1, :data, 'S', 0.25)");
    server::Binds binds;
    binds.set("data", server::Value::date(ultimoDia.toString(u"yyyy-MM-dd").toStdString() + " 23:59:30"));
    movimento->bindAll(binds);
    movimento->execute();
    // Requisition 9 reads the panel through its active stock row; requisition 51, in warehouse 2
    // where that row is inactive, through the material alone. Both count last month's 4 + 6 + 0.25.
    exec(
        "INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL, "
        "DATA, QUANTIDADE, APROVADO, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, TIPO, FORMA) VALUES (2020, 51, 10, "
        "DATE '2020-04-01', 3, 'P', 1, 2, 1, 1)");
    abreLista();
    for (int numero : {9, 51}) {
        SCOPED_TRACE(numero);
        naJanela(numero, [&](QWidget&) { EXPECT_EQ(d().stConsumoAnterior->text(), "10.25"); });
    }
}

}  // namespace
