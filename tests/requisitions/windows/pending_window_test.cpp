// The pending requisitions of a material: the list in both write-off modes with its sum in the
// footer, and the window opened from the detail window's stock panel, released also when its list
// cannot be read.

#include <QAbstractItemModel>
#include <QLabel>
#include <QLocale>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_SolicitacoesPendentes.h"
#include "server/Session.h"

// Checks which requisitions the pending grid shows and how its footer writes their sum, against
// rows of the test database. Two tests fill the window directly through atualiza_Grid; the other
// two go through the list window and the detail window's button, with handlers queued beforehand
// that run while each modal window is open. The fixture opens a user session and hands its
// connection to db, while host changes configuration and data beside it. linhas turns the grid
// into strings, so each test compares the rows whole, their order included.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class PendingWindowTest : public uitest::UiTest {
  protected:
    // The lines after the base's set-up use file and db, which this class takes from its base.
    void SetUp() override {
        UiTest::SetUp();
        server::SessionOptions options;
        options.user = "COMPRADOR";
        userSession = server::Session::open(file, options);
        // db works on the session's own handle from here on, so userSession has to stay open until
        // db is done with it.
        db->adoptHandle(userSession->handle());
    }
    // Undoes things in reverse: the window that reads the database first, the session whose handle
    // db adopted last.
    void TearDown() override {
        lista.reset();
        // The default locale belongs to the whole process; without this the Brazilian format set
        // by one test would reach the tests that run after it.
        QLocale::setDefault(QLocale::c());
        UiTest::TearDown();
        userSession.reset();
    }

    // Has no WHERE, so it switches every row of the configuration table. Call it before the window
    // is filled.
    void baixaEmUso(bool on) {
        host->execute(std::string("UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = ") +
                      (on ? "1" : "0"));
    }

    // What the grid shows, one "company|year|number|quantity" per row.
    static QStringList linhas(TF_SolicitacoesPendentes& w) {
        // The model may load its rows in portions; fetching until nothing is left makes rowCount
        // cover the whole result.
        QAbstractItemModel* model = w.cxGrid1->model();
        while (model->canFetchMore({})) model->fetchMore({});
        QStringList rows;
        // Takes columns 0, 2, 3 and 4 as displayed, so the quantity carries the locale's
        // separators.
        for (int r = 0; r < model->rowCount(); ++r)
            rows << QStringList({model->index(r, 0).data().toString(), model->index(r, 2).data().toString(),
                                 model->index(r, 3).data().toString(), model->index(r, 4).data().toString()})
                        .join(QLatin1Char('|'));
        return rows;
    }

    // A widget on a QToolBar is shown or hidden through the action that holds it, so the action is
    // asked. A button that is not on the bar also gives false.
    static bool botaoVisivel(QToolBar* bar, QWidget* button) {
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == button) return a->isVisible();
        return false;
    }

    // Declared before lista: members are destroyed in reverse order, so the window goes before its
    // session.
    std::unique_ptr<server::Session> userSession;
    std::unique_ptr<TF_Solicitacao_Compra2_Novo> lista;
};

TEST_F(PendingWindowTest, ListsOpenRequisitionsInBothWriteOffModesAndSumsThem) {
    struct Case {
        const char* name;
        bool baixa;
        // A company or warehouse of 0 does not filter: material 20 gives nothing for company 1,
        // but requisition 7 of company 2 when both are 0.
        double material, empresa, almoxarifado;
        // With write-off in use, decides whether a quantity already written off still counts:
        // requisition 6 shows 4.00 on 10 March and 0.00 on 20 March.
        QDateTime base;
        QStringList rows;
        // The leading space belongs to the text. First case: 10 + 5 + 7 + 8 + 4 = 34.
        const char* soma;
    };
    // Material 10 has stock rows in three warehouses: its requisitions must not count three times.
    // Requisition 1 is the one being edited throughout.
    const Case cases[] = {
        {"write-off in use: requisition 6, written off after the base date, counts whole",
         true,
         10,
         1,
         1,
         QDateTime(QDate(2020, 3, 10), QTime(18, 0)),
         {"1|2020|1|10.00", "1|2020|2|5.00", "1|2020|4|7.00", "1|2020|5|8.00", "1|2020|6|4.00"},
         " 34.00"},
        {"write-off in use: written off on the base date, nothing of it is open",
         true,
         10,
         1,
         1,
         QDateTime(QDate(2020, 3, 20), QTime(0, 0)),
         {"1|2020|1|10.00", "1|2020|2|5.00", "1|2020|4|7.00", "1|2020|5|8.00", "1|2020|6|0.00"},
         " 30.00"},
        {"no write-off: neither the one edited nor one whose process is an order",
         false,
         10,
         1,
         1,
         QDateTime(QDate(2020, 3, 10), QTime(18, 0)),
         {"1|2020|2|5.00", "1|2020|4|7.00", "1|2020|6|4.00"},
         " 16.00"},
        {"another company's requisition",
         false,
         20,
         1,
         0,
         QDateTime(QDate(2020, 12, 31), QTime()),
         {},
         " 0.00"},
        {"company and warehouse 0: every one",
         false,
         20,
         0,
         0,
         QDateTime(QDate(2020, 12, 31), QTime()),
         {"2|2020|7|2.00"},
         " 2.00"},
        {"write-off in use, warehouse of none of them",
         true,
         10,
         1,
         2,
         QDateTime(QDate(2020, 12, 31), QTime()),
         {},
         " 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        baixaEmUso(c.baixa);
        TF_SolicitacoesPendentes w;
        // The last two arguments are the year and number of the requisition being edited.
        w.atualiza_Grid(c.material, c.empresa, c.almoxarifado, c.base, 2020, 1);
        ASSERT_TRUE(uitest::showActive(w));
        EXPECT_EQ(linhas(w), c.rows);
        EXPECT_EQ(w.cxGrid1Soma->text(), QString::fromUtf8(c.soma));
    }
}

TEST_F(PendingWindowTest, QuantitiesAndSumFollowTheWorkstationsNumberFormat) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Raises requisition 2 from 5 to a number that needs both the thousands point and the decimal
    // comma.
    host->execute("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET QUANTIDADE = 1234.5 WHERE NUMERO_SOLICITACAO = 2");
    TF_SolicitacoesPendentes w;
    w.atualiza_Grid(10, 1, 1, QDateTime(QDate(2020, 3, 10), QTime()), 2020, 1);
    ASSERT_TRUE(uitest::showActive(w));
    EXPECT_EQ(linhas(w), QStringList({"1|2020|2|1.234,50", "1|2020|4|7,00", "1|2020|6|4,00"}));
    // 1234.5 + 7 + 4 = 1245.5, always with two decimals.
    EXPECT_EQ(w.cxGrid1Soma->text(), " 1.245,50");
    EXPECT_EQ(TF_SolicitacoesPendentes::textoSoma(-1245.5), "- 1.245,50");
    // Rounds to zero at two decimals, and a zero must not keep the minus sign.
    EXPECT_EQ(TF_SolicitacoesPendentes::textoSoma(-0.001), " 0,00");
    // The footer stands under the quantities.
    const int coluna = w.cxGrid1->columnViewportPosition(4) + w.cxGrid1->frameWidth();
    // The column position counts from the grid's viewport, hence the frame width added to it.
    EXPECT_EQ(w.cxGrid1Soma->geometry().left(), coluna);
}

TEST_F(PendingWindowTest, OpenedFromTheStockPanelForTheRequisitionBeingEdited) {
    lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
    ASSERT_TRUE(uitest::showActive(*lista));
    db::Query& q = lista->Q_Solicitacao_Compra;
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == 9) break;
    TF_Detalhe_Solicitacao_Compra2_Novo& d = *lista->Detalhe;
    // Filled inside the handler and compared at the end, when the window they came from is already
    // gone.
    QStringList rows;
    QString soma;
    // Handlers are taken in the order the windows open: this one serves the detail window, and its
    // click on the button opens the pending window, served by the next.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_TRUE(d.B_SolicitacoesPendentes->isVisibleTo(&w));
        d.B_SolicitacoesPendentes->click();
        // Released once closed.
        EXPECT_TRUE(d.findChildren<TF_SolicitacoesPendentes*>().isEmpty());
        // Gives up the edit, so that leaving the window has no change to ask about.
        q.cancel();
        d.B_Sair->click();
        return 0;
    });
    script.modal([&](QWidget& w) {
        // A cast to a reference throws if another window was opened, so the wrong window cannot go
        // unnoticed.
        auto& p = dynamic_cast<TF_SolicitacoesPendentes&>(w);
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_EQ(p.windowTitle(), "Solicitações Pendentes");
        EXPECT_EQ(p.parentWidget(), &d);
        for (QWidget* b : {static_cast<QWidget*>(p.B_Localiza), static_cast<QWidget*>(p.b_detalhe),
                           static_cast<QWidget*>(p.b_imprime), static_cast<QWidget*>(p.b_grafico)})
            EXPECT_FALSE(botaoVisivel(p.ToolBar1, b)) << b->objectName().toStdString();
        EXPECT_TRUE(botaoVisivel(p.ToolBar1, p.B_Sair));
        rows = linhas(p);
        soma = p.cxGrid1Soma->text();
        p.B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
    // Requisition 9 (made 11/04/2020) is left out; 5 is in an order, 8 already bought.
    EXPECT_EQ(rows, QStringList({"1|2020|1|10.00", "1|2020|2|5.00", "1|2020|4|7.00", "1|2020|6|4.00"}));
    // 10 + 5 + 7 + 4 = 26.
    EXPECT_EQ(soma, " 26.00");
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join('\n').toStdString();
}

TEST_F(PendingWindowTest, ListThatCannotBeReadReachesTheErrorWindowAndReleasesTheWindow) {
    lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
    ASSERT_TRUE(uitest::showActive(*lista));
    db::Query& q = lista->Q_Solicitacao_Compra;
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == 9) break;
    TF_Detalhe_Solicitacao_Compra2_Novo& d = *lista->Detalhe;
    // The table is renamed inside the handler, when the list and the detail window have already
    // loaded, so the failure falls on the pending list. One handler is enough, as no second window
    // is expected.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // The orders' table is gone: the list's statement fails.
        native("ALTER TABLE DUDEV_MAT__ORDEM_COMPRA RENAME TO DUDEV_MAT__ORDEM_COMPRA_FORA",
               "ALTER TABLE dudev_mat.ordem_compra RENAME TO ordem_compra_fora");
        d.B_SolicitacoesPendentes->click();
        EXPECT_EQ(errorTexts().size(), 1);
        EXPECT_TRUE(d.findChildren<TF_SolicitacoesPendentes*>().isEmpty());
        EXPECT_TRUE(w.isVisible()) << "back in the detail window";
        q.cancel();
        d.B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
    // The one window counted is the detail window.
    EXPECT_EQ(script.modalWindows().size(), 1u) << "the pending window was never shown";
}

}  // namespace
