// The requisition detail window driven from the list window over the fixture database: new,
// change, view-only and delete; the header it fills for a new requisition; the configuration
// switches; the state an approved or purchased requisition opens in; the company, requester and
// service-order checks with their lookups; and the refusals of the save button.

#include <QAbstractItemModel>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DetailWindowFixture.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

namespace {

// --- the roads from the list window -----------------------------------------------------------

TEST_F(DetailWindowTest, NewRequisitionIsNumberedFromTheSequenceSavedAndListedWithItsDescriptions) {
    abreLista();
    const long long antes = requisicoes();
    int numero = 0;
    // The step is only queued here. It runs when the B_Novo click further down opens the window,
    // and that click returns once the window has closed, so numero is filled in by the time the
    // checks after the click read it.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_EQ(lista->situacao, "N");
        EXPECT_EQ(w.windowTitle(), "Detalhe Solicitação de Compra");
        EXPECT_EQ(d().PageControl1->currentWidget(), d().TabSheet1);
        // The number comes from the sequence and cannot be written down beforehand. It is kept so
        // that the stored row can be found again after the window has closed and its fields are
        // empty.
        numero = d().DBEdit7->text().toInt();
        EXPECT_GT(numero, 10) << "after the fixture's ten requisitions";
        EXPECT_EQ(d().DBEdit8->text(), "2025") << "the year of the workstation's date";
        EXPECT_EQ(d().edtDataSolicitacao->text(), "31/12/2025");
        // The editor shows just the day, so this looks at the row itself: DATA must carry the full
        // date and time of kAgora, not midnight of 31/12/2025.
        EXPECT_EQ(q().fieldByName(QStringLiteral("DATA")).asDateTime(), kAgora);
        EXPECT_EQ(q().fieldByName(QStringLiteral("FORMA")).asInteger(), 1);
        EXPECT_EQ(d().rgTipoSolicitacao->itemIndex(), 0);
        EXPECT_TRUE(d().rgTipoSolicitacao->isEnabled());
        EXPECT_FALSE(d().DBEdit8->isEnabled());
        EXPECT_FALSE(d().DBEdit7->isEnabled());
        // The company is chosen here (data replication on, new requisition) and has the focus.
        EXPECT_TRUE(d().DBEdit1->isEnabled());
        EXPECT_TRUE(d().DBEdit1->hasFocus());
        EXPECT_EQ(d().Label8->text(), "ALFA INDUSTRIA LTDA");
        // The requester is the user's own at first; the service order waits for the type.
        EXPECT_FALSE(d().DBEdit11->isEnabled());
        EXPECT_FALSE(d().b_usuario->isEnabled());
        EXPECT_EQ(Detalhe::corDe(d().DBEdit11), Detalhe::corMenu());
        EXPECT_EQ(d().Label21->text(), "ANA SILVA");
        EXPECT_FALSE(d().edtOrdemServico->isEnabled());
        EXPECT_FALSE(d().btnOrdemServico->isEnabled());
        EXPECT_EQ(Detalhe::corDe(d().edtOrdemServico), Detalhe::corFaceBotao());
        EXPECT_EQ(d().stEstoqueInicial->text(), "0.00");
        EXPECT_FALSE(d().B_SolicitacoesPendentes->isVisibleTo(&w));

        // The warehouse first: a requisition is stored only for a warehouse of its material.
        digita(d().DBEdit13, QStringLiteral("1"));
        digita(d().DBEdit2, QStringLiteral("10"));
        // Leaving the field runs the material check, and that check is what puts the name into
        // DBEdit4. The name is not typed by anyone, so expecting it before the focus has moved on
        // would test nothing.
        sai();
        EXPECT_EQ(d().DBEdit4->text(), "CABO FLEXIVEL 2,5MM");
        digita(d().DBEdit3, QStringLiteral("5"));
        // The date is typed as bare digits, day first: 15012026 must reach the table as
        // 15/01/2026, which is checked after the save.
        digita(d().edtPrevisaoEntrega, QStringLiteral("15012026"));
        // Material 10 has purchases pending: the save asks before going on.
        script.answer(ui::Answer::Yes);
        // The question about pending purchases appears inside this click, so its Yes has to be
        // queued before it. With that answer the save goes through and closes the window.
        d().B_Grava->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    lista->B_Novo->click();

    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    // Exactly one row more than before the window opened. The count also guards the second half of
    // the test, where an abandoned requisition must leave it at antes + 1.
    EXPECT_EQ(requisicoes(), antes + 1);
    EXPECT_EQ(gravado(numero, "ANO_SOLICITACAO"), "2025");
    EXPECT_EQ(gravado(numero, "CODIGO_MATERIAL"), "10");
    EXPECT_EQ(gravado(numero, "QUANTIDADE"), "5");
    EXPECT_EQ(gravado(numero, "TIPO"), "1");
    EXPECT_EQ(gravado(numero, "FORMA"), "1");
    // Company 1 and requester 100 were never typed. They are the codes the window itself put into
    // the new row, the same ones whose names it showed as ALFA INDUSTRIA LTDA and ANA SILVA.
    EXPECT_EQ(gravado(numero, "CODIGO_EMPRESA"), "1");
    EXPECT_EQ(gravado(numero, "CODIGO_FUNCIONARIO"), "100");
    // gravado takes an SQL expression as well as a plain column name. Formatting the date in the
    // query keeps the comparison a matter of text, whatever form a bare date column would come
    // back in.
    EXPECT_EQ(gravado(numero, "TO_CHAR(PREVISAO_ENTREGA, 'DD/MM/YYYY')"), "15/01/2026");
    EXPECT_EQ(lista->situacao, "A");
    // The list shows the saved row with the names the window filled, without reading again.
    EXPECT_EQ(mostrado(numero, "MATERIAL"), "CABO FLEXIVEL 2,5MM");
    EXPECT_EQ(mostrado(numero, "FAMILIA"), "ELETRICOS");
    EXPECT_EQ(mostrado(numero, "GRUPO"), "CABOS");
    EXPECT_EQ(mostrado(numero, "UNIDADE_MEDIDA"), "METRO");
    // A finished save leaves nothing waiting in the dataset and no transaction open. An open
    // transaction would mean that the row read above could still be rolled back.
    EXPECT_FALSE(q().updatesPending());
    EXPECT_FALSE(db->inTransaction());

    // A new requisition left unsaved: the question, No, nothing stored; its number is spent.
    script.clearRecords();
    int outro = 0;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        outro = d().DBEdit7->text().toInt();
        // Closing gave the requester back for good; the service order waits for the type again.
        EXPECT_TRUE(d().DBEdit11->isEnabled());
        EXPECT_TRUE(d().b_usuario->isEnabled());
        EXPECT_FALSE(d().edtOrdemServico->isEnabled());
        // The same window object has just shown material 10, so an empty name here proves that the
        // previous requisition's text was not carried over into the new one.
        EXPECT_TRUE(d().DBEdit4->text().isEmpty());
        d().B_Sair->click();
        return 0;
    });
    script.answer(ui::Answer::No);
    lista->B_Novo->click();
    EXPECT_EQ(outro, numero + 1);
    // Index 0 is the close question because the records were cleared after the first save. Without
    // that, the first entry would still be the question about pending purchases.
    EXPECT_EQ(script.messageTexts().value(0), "Dados alterados. Deseja gravar o registro?");
    EXPECT_EQ(requisicoes(), antes + 1);
    EXPECT_FALSE(listada(outro));
}

// One window is taken through two requisitions: B_Novo first saves the row in hand, then starts a
// new one with a fresh number. Both answers are queued before the window opens and are used up in
// order, Yes for the question during the save and No for the one at closing.
TEST_F(DetailWindowTest, NewButtonSavesAndStartsTheNextRequisitionInTheSameWindow) {
    abreLista();
    const long long antes = requisicoes();
    int primeiro = 0, segundo = 0;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        primeiro = d().DBEdit7->text().toInt();
        digita(d().DBEdit13, QStringLiteral("1"));
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        digita(d().DBEdit3, QStringLiteral("2"));
        digita(d().edtPrevisaoEntrega, QStringLiteral("10012026"));
        d().B_Novo->click();
        EXPECT_TRUE(w.isVisible());
        // The number is read again because B_Novo has replaced the row under the same editor. The
        // dataset must now be inserting, which tells a real new requisition from the saved one
        // still being shown.
        segundo = d().DBEdit7->text().toInt();
        EXPECT_EQ(lista->situacao, "N");
        EXPECT_EQ(q().state(), db::DataSetState::Insert);
        EXPECT_TRUE(d().DBEdit2->text().isEmpty());
        EXPECT_EQ(d().Label21->text(), "ANA SILVA") << "the requester's check ran again";
        EXPECT_TRUE(d().Label17->text().isEmpty());
        EXPECT_TRUE(d().Label18->text().isEmpty());
        EXPECT_TRUE(d().B_Grava->isEnabled());
        EXPECT_TRUE(d().DBEdit1->isEnabled());
        EXPECT_FALSE(d().edtOrdemServico->isEnabled()) << "a stock requisition takes no service order";
        EXPECT_TRUE(d().DBEdit4->isReadOnly()) << "the material's name is never typed";
        d().B_Sair->click();
        return 0;
    });
    // Material 10 has purchases pending: the save asks before going on; the second requisition is
    // left unsaved.
    script.answer(ui::Answer::Yes);
    script.answer(ui::Answer::No);
    lista->B_Novo->click();

    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    // Starting a requisition draws one number from the sequence, so the second is exactly one
    // above the first. A larger gap would mean that B_Novo drew a number more than once.
    EXPECT_EQ(segundo, primeiro + 1);
    EXPECT_EQ(requisicoes(), antes + 1);
    EXPECT_EQ(gravado(primeiro, "QUANTIDADE"), "2");
    // gravado answers "-" when the table has no row with that number. Together with the count
    // above, this shows that the second requisition was dropped while the first stayed saved.
    EXPECT_EQ(gravado(segundo, "QUANTIDADE"), "-");
    EXPECT_EQ(mostrado(primeiro, "MATERIAL"), "CABO FLEXIVEL 2,5MM");
}

TEST_F(DetailWindowTest, ChangedRequisitionOpensWithItsNamesAndIsSavedInPlace) {
    abreLista();
    ASSERT_TRUE(seleciona(1));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_EQ(lista->situacao, "A");
        EXPECT_EQ(q().state(), db::DataSetState::Edit);
        EXPECT_EQ(d().DBEdit7->text(), "1");
        EXPECT_EQ(d().Label8->text(), "ALFA INDUSTRIA LTDA");
        EXPECT_EQ(d().Label21->text(), "ANA SILVA");
        EXPECT_EQ(d().Label18->text(), "MATERIAL ELETRICO");
        EXPECT_EQ(d().Label17->text(), "MANUTENCAO ELETRICA");
        EXPECT_EQ(d().lblAlmoxarifado->text(), "ALMOX CENTRAL");
        EXPECT_EQ(d().DBEdit4->text(), "CABO FLEXIVEL 2,5MM");
        // A requisition not yet approved may change its type; an approved one may not (below).
        EXPECT_TRUE(d().rgTipoSolicitacao->isEnabled());
        EXPECT_TRUE(d().edtDataSolicitacao->hasFocus());
        EXPECT_TRUE(d().DBEdit2->isEnabled());
        EXPECT_EQ(Detalhe::corDe(d().DBEdit2), Detalhe::corJanela());
        // A requisition not yet approved opens every field to change, the requester's too.
        EXPECT_TRUE(d().DBEdit11->isEnabled());
        EXPECT_EQ(d().Q_Anexos.recordCount(), 2) << "the two files of requisition 1";
        d().PageControl1->setCurrentWidget(d().Anexos);
        uitest::screenshot(w, QStringLiteral("DetailWindowTest.Anexos"));
        // An item model may hand out its rows in batches, and rowCount then counts just those
        // already fetched. The loop below loads the rest first, so that the grid's count can be
        // compared with the two files of the dataset.
        QAbstractItemModel* anexos = d().cxGrid5->model();
        while (anexos->canFetchMore({})) anexos->fetchMore({});
        EXPECT_EQ(anexos->rowCount(), 2);
        d().PageControl1->setCurrentWidget(d().TabSheet1);
        EXPECT_FALSE(d().DBCheckBox1->isChecked());
        // Names are bold navy labels beside their codes.
        for (QLabel* name : {d().Label8, d().Label21, d().lblAlmoxarifado, d().txtOrdemServico}) {
            EXPECT_TRUE(name->font().bold()) << name->objectName().toStdString();
            EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        }
        digita(d().DBEdit5, QStringLiteral("SIEMENS"));
        // Changing the material from 10 to 11 puts the descriptions to the test as well as the
        // code: after the save, the list must show material 11's name in place of the one it had
        // read for material 10.
        digita(d().DBEdit2, QStringLiteral("11"));
        sai();
        // The box was found unchecked above, so a single click sets it and PRIORIDADE must be
        // stored as 1.
        d().DBCheckBox1->click();
        d().B_Grava->click();
        return 0;
    });
    lista->B_Altera->click();

    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gravado(1, "MARCA"), "SIEMENS");
    EXPECT_EQ(gravado(1, "PRIORIDADE"), "1");
    EXPECT_EQ(gravado(1, "APROVADO"), "P") << "the update never writes approval or process columns";
    EXPECT_EQ(q().fieldByName(QStringLiteral("MARCA")).asString(), "SIEMENS");
    EXPECT_EQ(gravado(1, "CODIGO_MATERIAL"), "11");
    EXPECT_EQ(mostrado(1, "MATERIAL"), "Cabo rígido 4mm") << "the list shows the new material's name";
    // The window object outlives its closing, which is why it can still be read here. Its labels
    // are not bound to the next row until that row's checks run, so a name left behind would stand
    // beside another requisition's code.
    EXPECT_TRUE(d().Label21->text().isEmpty()) << "closing empties the names";
}

TEST_F(DetailWindowTest, UserWhoMayNotUpdateOnlyViewsTheRequisition) {
    // The right is taken away before the list is opened, because the list already reflects it: the
    // button's caption says Visualiza before any requisition has been selected.
    exec("UPDATE DUDEV.USUARIO SET NO_UPDATE = 1 WHERE USUARIO = 'COMPRADOR'");
    abreLista();
    EXPECT_EQ(lista->B_Altera->text(), "&Visualiza");
    ASSERT_TRUE(seleciona(1));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_EQ(d().Label21->text(), "ANA SILVA");
        EXPECT_FALSE(d().B_Grava->isEnabled());
        EXPECT_FALSE(d().B_Novo->isEnabled());
        EXPECT_FALSE(d().b_usuario->isEnabled());
        EXPECT_TRUE(d().B_Sair->isEnabled());
        // The text is typed so that leaving has something to discard. In an ordinary change this
        // would bring up the close question; a user who may not update must get out without one,
        // and without the text being kept.
        digita(d().DBEdit5, QStringLiteral("NAO GRAVA"));
        d().B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
    EXPECT_TRUE(script.messages().empty()) << "closing the view asks nothing";
    EXPECT_EQ(gravado(1, "MARCA"), "PIRELLI");
    // The row behind the list is checked besides the table: it must be back to PIRELLI and in
    // Browse, as an edit left open there would still hold text that this user had no right to
    // save.
    EXPECT_EQ(q().fieldByName(QStringLiteral("MARCA")).asString(), "PIRELLI");
    EXPECT_EQ(q().state(), db::DataSetState::Browse);
}

TEST_F(DetailWindowTest, DeleteAsksAndRemovesTheRequisitionFromListAndTable) {
    abreLista();
    ASSERT_TRUE(seleciona(9));
    script.answer(ui::Answer::No);
    lista->B_Exclui->click();
    EXPECT_TRUE(listada(9));
    EXPECT_EQ(gravado(9, "NUMERO_SOLICITACAO"), "9");

    // The requisition is selected again so that the second deletion is sure to aim at 9, wherever
    // the list stood after the refused one.
    ASSERT_TRUE(seleciona(9));
    script.answer(ui::Answer::Yes);
    lista->B_Exclui->click();
    // The records are not cleared between the two attempts, so the list holds both questions: the
    // one answered No, which left the row alone, and the one answered Yes.
    EXPECT_EQ(script.messageTexts(), QStringList({"Deseja excluir registro?", "Deseja excluir registro?"}));
    EXPECT_FALSE(listada(9));
    EXPECT_EQ(gravado(9, "NUMERO_SOLICITACAO"), "-");
    EXPECT_TRUE(script.modalWindows().empty()) << "deleting never shows the detail window";
    EXPECT_FALSE(db->inTransaction());
}

// --- how the window opens -----------------------------------------------------------------------

TEST_F(DetailWindowTest, ConfigurationDecidesRequestDateCompanyAndClassificationGroup) {
    struct Case {
        const char* name;
        // 1 leaves the request date open to typing; 0 makes it read-only and silver. The editor
        // stays enabled either way, so the two states are told apart by isReadOnly and colour, not
        // by isEnabled.
        int dataSolicitacao;  // DATA_SOLICITACAO_COMPRA
        // With 1 the company of an existing requisition is locked while a new one may still choose
        // it. The cases with 0 and 2 leave it open on a change too.
        int replicacao;       // UTILIZA_REPLICACAO_DADOS
        // 1 names the account label Conta Contábil and 0 names it Empenho. With 0 the
        // classification group is shown even for requisition 1, whose type the case leaves alone.
        int plano;            // PLANO_CONTAS_UNIFICADO
        int requisicao;       // 0: a new one
        // Written as TIPO 2 when true and 1 when false, always to requisition 9. It therefore
        // matters to the last case alone, the one that opens 9: there the chart is unified, and
        // the direct application is what makes the group visible.
        bool aplicacaoDireta;
        bool dataEditavel;
        bool empresaHabilitada;
        bool grupoVisivel;
        const char* rotuloConta;
    };
    const Case cases[] = {
        {"new, date locked, replication, unified chart", 0, 1, 1, 0, false, false, true, false,
         "Conta Contábil"},
        {"change, date free, replication", 1, 1, 1, 1, false, true, false, false, "Conta Contábil"},
        {"change without replication, separate commitments", 1, 0, 0, 1, false, true, true, true, "Empenho"},
        {"change of a direct application, unified chart", 0, 2, 1, 9, true, false, true, true,
         "Conta Contábil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("DATA_SOLICITACAO_COMPRA", c.dataSolicitacao);
        config("UTILIZA_REPLICACAO_DADOS", c.replicacao);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        exec(std::string("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET TIPO = ") +
             (c.aplicacaoDireta ? "2" : "1") + " WHERE NUMERO_SOLICITACAO = 9");
        // The list is opened after the configuration and the requisition have been written, and it
        // is destroyed at the end of the case. Both windows thus start from the case's own
        // settings, not from those of the case before.
        abreLista();
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            EXPECT_EQ(!d().edtDataSolicitacao->isReadOnly(), c.dataEditavel);
            EXPECT_TRUE(d().edtDataSolicitacao->isEnabled());
            EXPECT_EQ(Detalhe::corDe(d().edtDataSolicitacao),
                      c.dataEditavel ? Detalhe::corJanela() : Detalhe::corPrata());
            EXPECT_EQ(d().DBEdit1->isEnabled(), c.empresaHabilitada);
            EXPECT_EQ(d().b_Empresa->isEnabled(), c.empresaHabilitada);
            EXPECT_EQ(Detalhe::corDe(d().DBEdit1),
                      c.empresaHabilitada ? Detalhe::corJanela() : Detalhe::corMenu());
            EXPECT_EQ(d().plano_contas_unificado, c.plano);
            EXPECT_EQ(d().Label15->text(), QString::fromUtf8(c.rotuloConta));
            EXPECT_EQ(d().GroupBox1->isVisible(), c.grupoVisivel);
            // The window gives up exactly the hidden group's height instead of leaving a gap: 660
            // with the group, 660 less its height without. sizeHint is used because a hidden
            // widget has not been laid out, so its actual height says nothing yet.
            EXPECT_EQ(w.height(), c.grupoVisivel ? 660 : 660 - d().GroupBox1->sizeHint().height());
            EXPECT_TRUE(cabeNaJanela(*d().GroupBox2, w)) << "the stock panel is not cut off";
            EXPECT_TRUE(cabeNaJanela(*d().DBCheckBox1, w));
            d().B_Sair->click();
            return 0;
        });
        if (c.requisicao == 0) {
            // Just the new requisition needs an answer, since it is already an unsaved row when
            // B_Sair is clicked. A change that nobody touched closes without a question.
            script.answer(ui::Answer::No);
            lista->B_Novo->click();
        } else {
            ASSERT_TRUE(seleciona(c.requisicao));
            lista->B_Altera->click();
        }
        lista.reset();
    }
}

TEST_F(DetailWindowTest, TypeDecidesClassificationGroupAndServiceOrder) {
    abreLista();
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_FALSE(d().GroupBox1->isVisible()) << "unified chart, stock requisition";
        // Measured while the group is still hidden. It is compared with 660 further down, once the
        // group has been shown and has a real height to subtract, and again after the type has
        // been switched back.
        const int curta = w.height();

        // The buttons count from 0 and TIPO from 1: button 1 stores TIPO 2, the direct
        // application, and button 0 stores TIPO 1, the stock requisition. Real mouse clicks are
        // sent, so the row and the layout change as they would for a person.
        QTest::mouseClick(d().rgTipoSolicitacao->button(1), Qt::LeftButton);
        EXPECT_EQ(q().fieldByName(QStringLiteral("TIPO")).asInteger(), 2);
        EXPECT_TRUE(d().GroupBox1->isVisible());
        EXPECT_EQ(w.height(), 660);
        EXPECT_EQ(curta, 660 - d().GroupBox1->height());
        EXPECT_TRUE(cabeNaJanela(*d().GroupBox2, w));
        EXPECT_TRUE(d().edtOrdemServico->isEnabled());
        EXPECT_EQ(Detalhe::corDe(d().edtOrdemServico), Detalhe::corJanela());
        digita(d().edtOrdemServico, QStringLiteral("1"));
        sai();
        EXPECT_EQ(d().txtOrdemServico->text(), "TROCA DE CABOS DO GALPAO");

        QTest::mouseClick(d().rgTipoSolicitacao->button(0), Qt::LeftButton);
        EXPECT_FALSE(d().GroupBox1->isVisible());
        EXPECT_EQ(w.height(), curta);
        EXPECT_FALSE(d().edtOrdemServico->isEnabled());
        // Going back to a stock requisition must empty the row's field and not merely lock the
        // editor. Otherwise the order 1 typed above would be saved with a requisition that takes
        // no service order.
        EXPECT_TRUE(q().fieldByName(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).isNull());
        EXPECT_TRUE(d().txtOrdemServico->text().isEmpty());
        d().B_Sair->click();
        return 0;
    });
    script.answer(ui::Answer::No);
    lista->B_Novo->click();
}

TEST_F(DetailWindowTest, ApprovedRequisitionOpensWithOnlyDatesAndLeavingButtonsUsable) {
    abreLista();
    ASSERT_TRUE(seleciona(2));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // The loop asks the window for its data editors instead of naming them, so an editor added
        // later is covered too: unless it is one of the two dates, it has to be disabled on an
        // approved requisition.
        for (ui::DbEdit* edit : w.findChildren<ui::DbEdit*>()) {
            const bool data = edit == d().edtDataSolicitacao || edit == d().edtPrevisaoEntrega;
            EXPECT_EQ(edit->isEnabled(), data) << edit->objectName().toStdString();
        }
        EXPECT_FALSE(d().DBMemo1->isEnabled());
        EXPECT_FALSE(d().DBMemo2->isEnabled());
        EXPECT_FALSE(d().DBCheckBox1->isEnabled());
        EXPECT_FALSE(d().rgTipoSolicitacao->isEnabled());
        EXPECT_FALSE(d().B_Grava->isEnabled());
        EXPECT_FALSE(d().SpeedButton6->isEnabled());
        EXPECT_FALSE(d().B_AdicionaAnexo->isEnabled());
        EXPECT_TRUE(d().B_VisualizaAnexo->isEnabled()) << "the files can still be opened";
        EXPECT_TRUE(d().B_Novo->isEnabled());
        EXPECT_TRUE(d().B_Sair->isEnabled());
        d().B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
    // Closing gives every control back for the next requisition.
    EXPECT_TRUE(d().DBEdit2->isEnabled());
    EXPECT_TRUE(d().B_Grava->isEnabled());
    EXPECT_TRUE(d().rgTipoSolicitacao->isEnabled());
}

TEST_F(DetailWindowTest, RequisitionInAPurchaseProcessKeepsMaterialAndQuantityLocked) {
    // Waiting for approval, so every other field is open to change.
    exec("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = 'P' WHERE NUMERO_SOLICITACAO = 4");
    abreLista();
    ASSERT_TRUE(seleciona(4));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_FALSE(d().DBEdit2->isEnabled());
        EXPECT_FALSE(d().DBEdit3->isEnabled());
        EXPECT_FALSE(d().SpeedButton6->isEnabled());
        EXPECT_EQ(Detalhe::corDe(d().DBEdit2), Detalhe::corMenu());
        EXPECT_EQ(Detalhe::corDe(d().DBEdit3), Detalhe::corMenu());
        // The counterpart of the checks above: the purchase process locks the material and the
        // quantity but not the requisition, so the brand can still be changed and the save button
        // stays usable.
        EXPECT_TRUE(d().DBEdit5->isEnabled());
        EXPECT_TRUE(d().B_Grava->isEnabled());
        d().B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
}

// --- company, requester and service order ----------------------------------------------------------

TEST_F(DetailWindowTest, KeyFieldChecksShowNamesOrRefuseAndKeepTheTypedCode) {
    // Each case types one code, leaves the field and compares the label, the stored field, the
    // message and the focus. The controls are given as functions because they are looked up in the
    // window when the step runs, not when the table is built.
    struct Case {
        const char* name;
        std::function<ui::DbEdit*(Detalhe&)> edit;
        std::function<QLabel*(Detalhe&)> label;
        const char* field;
        const char* typed;
        const char* shown;    // the label afterwards
        const char* message;  // "" for none
        // Compared only when a message is expected. In the cases with an empty message the value
        // just fills the place.
        ui::MessageIcon icon;
    };
    const auto empresa = [](Detalhe& w) { return w.DBEdit1; };
    const auto solicitante = [](Detalhe& w) { return w.DBEdit11; };
    const auto ordem = [](Detalhe& w) { return w.edtOrdemServico; };
    const auto nomeEmpresa = [](Detalhe& w) { return w.Label8; };
    const auto nomeSolicitante = [](Detalhe& w) { return w.Label21; };
    const auto descricaoOrdem = [](Detalhe& w) { return w.txtOrdemServico; };
    const char* semPermissao = "Usuário não tem Permissão para esta Empresa! - Verifique!";
    // One text serves the pre-closed order 2, the closed order 3 and the unknown order 99, so the
    // check does not tell these apart: an order is accepted when it is open, like order 4, and
    // refused otherwise.
    const char* encerrada = "Ordem de Serviço Inexistente ou Encerrada!";
    const Case cases[] = {
        {"company of the user", empresa, nomeEmpresa, "CODIGO_EMPRESA", "1", "ALFA INDUSTRIA LTDA", "",
         ui::MessageIcon::Warning},
        {"company not permitted", empresa, nomeEmpresa, "CODIGO_EMPRESA", "3", "", semPermissao,
         ui::MessageIcon::Warning},
        {"unknown company", empresa, nomeEmpresa, "CODIGO_EMPRESA", "99", "", semPermissao,
         ui::MessageIcon::Warning},
        {"employee", solicitante, nomeSolicitante, "CODIGO_FUNCIONARIO", "102", "CARLA SILVEIRA", "",
         ui::MessageIcon::Error},
        {"unknown employee", solicitante, nomeSolicitante, "CODIGO_FUNCIONARIO", "999", "",
         "Funcionário Inexistente !", ui::MessageIcon::Error},
        {"requester cleared", solicitante, nomeSolicitante, "CODIGO_FUNCIONARIO", "", "", "",
         ui::MessageIcon::Error},
        {"open service order", ordem, descricaoOrdem, "SEQUENCIAL_ORDEM_SERVICO", "4", "ILUMINACAO EXTERNA",
         "", ui::MessageIcon::Error},
        {"pre-closed service order", ordem, descricaoOrdem, "SEQUENCIAL_ORDEM_SERVICO", "2", "", encerrada,
         ui::MessageIcon::Error},
        {"closed service order", ordem, descricaoOrdem, "SEQUENCIAL_ORDEM_SERVICO", "3", "", encerrada,
         ui::MessageIcon::Error},
        {"unknown service order", ordem, descricaoOrdem, "SEQUENCIAL_ORDEM_SERVICO", "99", "", encerrada,
         ui::MessageIcon::Error},
        {"service order cleared", ordem, descricaoOrdem, "SEQUENCIAL_ORDEM_SERVICO", "", "", "",
         ui::MessageIcon::Error},
    };
    // Data replication has to be off, because with it on the company of an existing requisition is
    // locked and the company cases could not type anything. The type 2 set below does the same for
    // the service order's editor.
    config("UTILIZA_REPLICACAO_DADOS", 0);
    // A direct-application requisition of company 1 with service order 1 and requester 100.
    exec(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET TIPO = 2, SEQUENCIAL_ORDEM_SERVICO = 1 "
        "WHERE NUMERO_SOLICITACAO = 9");
    abreLista();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing at the start of each case lets the message comparison demand the exact list,
        // one message or none, without the texts of the cases before.
        script.clearRecords();
        ASSERT_TRUE(seleciona(9));
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            ui::DbEdit* edit = c.edit(d());
            EXPECT_TRUE(edit->isEnabled());
            digita(edit, QString::fromUtf8(c.typed));
            sai();
            EXPECT_EQ(c.label(d())->text(), QString::fromUtf8(c.shown));
            // A refusal empties the name but not the code: after 99 the field still holds 99, so
            // the person can see and correct what was typed.
            EXPECT_EQ(q().fieldByName(QLatin1String(c.field)).asString(), QString::fromUtf8(c.typed))
                << "the typed code stays in the row";
            if (*c.message) {
                EXPECT_EQ(script.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
                // A failed EXPECT does not stop the step, so the first message is read only when
                // there is one. Reading it from an empty list would be out of bounds.
                if (!script.messages().empty()) {
                    EXPECT_EQ(script.messages()[0].icon, c.icon);
                }
                EXPECT_TRUE(edit->hasFocus()) << "the focus goes back to the refused code";
            } else {
                EXPECT_TRUE(script.messages().empty());
                // DBEdit5 is where sai() takes the focus. It stays there when the code is
                // accepted, whereas a refusal pulls it back to the code.
                EXPECT_TRUE(d().DBEdit5->hasFocus());
            }
            // Cancelling drops the typed code, so B_Sair closes without a question that no answer
            // is queued for. The next case, which opens the same requisition in the same list,
            // then finds it as stored.
            q().cancel();
            d().B_Sair->click();
            return 0;
        });
        lista->B_Altera->click();
    }
}

TEST_F(DetailWindowTest, RequesterCodeThatIsNoNumberIsReportedAsAConversionError) {
    abreLista();
    ASSERT_TRUE(seleciona(1));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        digita(d().DBEdit11, QStringLiteral("12a"));
        sai();
        EXPECT_EQ(errorTexts().size(), 1);
        // The text 12a cannot be turned into a number, so the error has to come from the
        // conversion. The message about an unknown employee would mean that the text had been
        // looked up as if it were a code.
        EXPECT_FALSE(errorTexts().value(0).contains(QStringLiteral("Funcionário Inexistente")));
        q().cancel();
        d().B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
}

TEST_F(DetailWindowTest, LookupsOpenOnF3AndCheckThePickedCode) {
    config("UTILIZA_REPLICACAO_DADOS", 0);
    exec("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET TIPO = 2 WHERE NUMERO_SOLICITACAO = 9");
    abreLista();
    ASSERT_TRUE(seleciona(9));
    QStringList empresas, ordens;
    // Steps are used up in the order they were queued, one for each window that opens. This one
    // runs in the detail window; the four F3 keys inside it open the company, the requester and
    // twice the service order lookup, so the four steps queued below must keep that order.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // Company: the lookup lists only the companies the user may work with.
        d().DBEdit1->setFocus(Qt::OtherFocusReason);
        // The key press returns when the lookup has been closed by its own step, so the code and
        // the name it brought back can be checked on the next lines.
        QTest::keyClick(d().DBEdit1, Qt::Key_F3);
        EXPECT_EQ(d().Label8->text(), "ALFA INDUSTRIA LTDA");
        EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);

        // Requester: first-generation lookup of every employee.
        d().DBEdit11->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(d().DBEdit11, Qt::Key_F3);
        EXPECT_EQ(q().fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).asInteger(), 102);
        EXPECT_EQ(d().Label21->text(), "CARLA SILVEIRA");

        // Service order: open orders only, newest first; a cancelled lookup changes nothing.
        d().edtOrdemServico->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(d().edtOrdemServico, Qt::Key_F3);
        EXPECT_EQ(q().fieldByName(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).asInteger(), 1);
        EXPECT_EQ(d().txtOrdemServico->text(), "TROCA DE CABOS DO GALPAO");
        QTest::keyClick(d().edtOrdemServico, Qt::Key_F3);
        EXPECT_EQ(q().fieldByName(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).asInteger(), 1);
        EXPECT_EQ(d().txtOrdemServico->text(), "TROCA DE CABOS DO GALPAO");
        EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
        q().cancel();
        d().B_Sair->click();
        return 0;
    });
    // The company lookup: pick the first row.
    script.modal([&](QWidget& w) {
        // The cast to a reference throws when another kind of window has opened, so each of these
        // steps also checks which lookup belongs to the field.
        auto& f = dynamic_cast<lookup::TF_PesquisaGlobal2&>(w);
        // Reading the codes leaves the query past its last row, and B_OK takes the row the query
        // stands on. That is why first() is called again before the click.
        for (f.Query->first(); !f.Query->eof(); f.Query->next()) empresas << f.Query->field(0).asString();
        f.Query->first();
        f.B_OK->click();
        return 0;
    });
    script.modal([&](QWidget& w) {
        auto& f = dynamic_cast<lookup::TF_PesquisaGlobal&>(w);
        // The loop stops on the row of employee 102 and so leaves it current for B_OK. In this
        // lookup the code is in the second column, while the other two have theirs in the first.
        for (f.Query->first(); !f.Query->eof(); f.Query->next())
            if (f.Query->field(1).asInteger() == 102) break;
        f.B_OK->click();
        return 0;
    });
    script.modal([&](QWidget& w) {
        auto& f = dynamic_cast<lookup::TF_PesquisaGlobal2&>(w);
        // The codes are gathered in the order shown, 4 before 1. The last row is therefore order
        // 1, which is the code the detail window is expected to receive.
        for (f.Query->first(); !f.Query->eof(); f.Query->next()) ordens << f.Query->field(0).asString();
        f.Query->last();  // the oldest open order
        f.B_OK->click();
        return 0;
    });
    script.modal([&](QWidget& w) {
        auto& f = dynamic_cast<lookup::TF_PesquisaGlobal2&>(w);
        f.Query->first();
        f.B_Cancela->click();
        return 0;
    });
    lista->B_Altera->click();
    // The two lists are filled by the lookup steps, which have run by the time B_Altera returns,
    // so they can only be compared here. The closed orders 2 and 3 are missing from the second
    // one.
    EXPECT_EQ(empresas, QStringList({"1"})) << "COMPRADOR works for company 1 only";
    EXPECT_EQ(ordens, QStringList({"4", "1"}));
    // Nothing may be left in the queue: a step still pending would mean that one of the F3 keys
    // opened no lookup.
    EXPECT_EQ(script.pendingSteps(), 0);
}

// --- the save button -------------------------------------------------------------------------------

TEST_F(DetailWindowTest, SaveRefusesWithoutDeliveryDateRequesterOrCommitmentAndChecksTheDates) {
    struct Case {
        const char* name;
        // 0 keeps the commitment apart and shown, so an empty one is refused. The cases with 1
        // have it empty as well and are not stopped by it.
        int plano;
        const char* entrega;  // typed into the delivery date ("" empties it)
        bool semSolicitante;
        const char* message;  // "" when the save goes through
        ui::MessageIcon icon;
    };
    // The last case marks the boundary with the second. With a request of 01/03/2020, a delivery
    // on 29/02/2020, the day before in a leap year, is refused, while 01/03/2020 itself is
    // accepted: the delivery may fall on the request day but not earlier.
    const Case cases[] = {
        {"no delivery date", 1, "", false,
         "Atenção! A Previsão de Entrega deve ser preenchida. Por favor, verifique!", ui::MessageIcon::Error},
        {"delivery the day before the request", 1, "29022020", false,
         "A data de solicitação (01/03/2020)\nnão pode ser maior do que a\ndata prevista para entrega "
         "(29/02/2020).",
         ui::MessageIcon::Warning},
        {"no requester", 1, "01032020", true, "Precisa digitar Solicitante !", ui::MessageIcon::Error},
        {"commitment shown and empty", 0, "01032020", false, "É necessário informar o Empenho !",
         ui::MessageIcon::Error},
        {"delivery on the request day", 1, "01032020", false, "", ui::MessageIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        // The material check proposes a stock requisition's account; a direct application of a group
        // that configures its commitments keeps the commitment as it is (empty here).
        exec(std::string("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET TIPO = ") + (c.plano == 0 ? "2" : "1") +
             " WHERE NUMERO_SOLICITACAO = 1");
        // Requisition 1 was made on 01/03/2020.
        exec(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPENHO = NULL, PREVISAO_ENTREGA = DATE "
            "'2020-03-16' "
            "WHERE NUMERO_SOLICITACAO = 1");
        abreLista();
        ASSERT_TRUE(seleciona(1));
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            // Typed in each case, and the empty string is typed too, to clear the 16/03/2020
            // stored above. The cases aimed at other fields need a valid date here, or the
            // delivery check would answer first.
            digita(d().edtPrevisaoEntrega, QString::fromUtf8(c.entrega));
            if (c.semSolicitante) digita(d().DBEdit11, QString());
            d().B_Grava->click();
            if (*c.message) {
                EXPECT_TRUE(w.isVisible()) << "a refused save keeps the window open";
                EXPECT_EQ(script.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
                if (!script.messages().empty()) {
                    EXPECT_EQ(script.messages()[0].icon, c.icon);
                }
                // Besides the message, a refusal puts the focus on the field that is missing:
                // DBEdit12 for the commitment, and DBEdit11 for the requester below.
                if (c.plano == 0) {
                    EXPECT_TRUE(d().DBEdit12->hasFocus());
                }
                if (c.semSolicitante) {
                    EXPECT_TRUE(d().DBEdit11->hasFocus());
                }
                // The refused values are dropped before leaving. Otherwise B_Sair would find a
                // changed row and ask a question that has no queued answer.
                q().cancel();
                d().B_Sair->click();
            } else {
                EXPECT_FALSE(w.isVisible());
                EXPECT_TRUE(script.messages().empty())
                    << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            }
            return 0;
        });
        lista->B_Altera->click();
        // The delivery date was set back to 16/03/2020 before the window opened, so that date
        // proves that a refused save wrote nothing, and 01/03/2020 proves that the accepted one
        // did.
        EXPECT_EQ(gravado(1, "TO_CHAR(PREVISAO_ENTREGA, 'DD/MM/YYYY')"),
                  *c.message ? "16/03/2020" : "01/03/2020");
        script.clearRecords();
        lista.reset();
    }
}

// B_Novo saves the row in hand before it starts another, so it meets the same refusals as the save
// button. When that happens nothing of the new requisition may have begun: the dataset is still
// editing, situacao is still A and the number of rows is the same.
TEST_F(DetailWindowTest, NewButtonRefusesWithoutCommitmentOrRequesterAndStartsNothing) {
    struct Case {
        const char* name;
        int plano;
        bool semSolicitante;
        const char* message;
    };
    const Case cases[] = {
        {"commitment shown and empty", 0, false, "É necessário informar o Empenho !"},
        {"no requester", 1, true, "Precisa digitar Solicitante !"},
    };
    exec("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPENHO = NULL WHERE NUMERO_SOLICITACAO = 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config("PLANO_CONTAS_UNIFICADO", c.plano);
        // The material check proposes a stock requisition's account; a direct application of a group
        // that configures its commitments keeps the commitment as it is (empty here).
        exec(std::string("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET TIPO = ") + (c.plano == 0 ? "2" : "1") +
             " WHERE NUMERO_SOLICITACAO = 1");
        abreLista();
        const long long antes = requisicoes();
        ASSERT_TRUE(seleciona(1));
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            if (c.semSolicitante) digita(d().DBEdit11, QString());
            d().B_Novo->click();
            EXPECT_EQ(script.messageTexts(), QStringList({QString::fromUtf8(c.message)}));
            // The focus must land on the missing field here as well, so that the person is led to
            // it whichever of the two buttons was pressed.
            EXPECT_TRUE((c.semSolicitante ? d().DBEdit11 : d().DBEdit12)->hasFocus());
            EXPECT_EQ(q().state(), db::DataSetState::Edit) << "no new requisition was started";
            EXPECT_EQ(lista->situacao, "A");
            q().cancel();
            d().B_Sair->click();
            return 0;
        });
        lista->B_Altera->click();
        EXPECT_EQ(requisicoes(), antes);
        script.clearRecords();
        lista.reset();
    }
}

}  // namespace

// --- what the window locks stays locked -----------------------------------------------------------

namespace {

// A reason for which the window locks controls of a requisition it may still save, with the
// controls it locks and the stored columns they guard.
struct Trava {
    const char* name;
    int numero;
    // SQL run before the list is opened, to bring about the reason for the lock. Empty when the
    // stored requisition already has it.
    std::string preparo;
    // Asked for through a function because the controls are taken from the window at the moment of
    // each check, after the road that might have opened them.
    std::function<std::vector<QWidget*>(Detalhe&)> travados;
    // Read from the table before and after the window was used. They must come out equal even
    // though keys were sent to the controls that guard them.
    std::vector<const char*> colunas;
    // Nothing of it may be saved: only the date editors are open, and every save is refused.
    bool aprovada = false;
};

const QString kAprovada = QStringLiteral("Esta solicitação já foi aprovada e não pode ser alterada.");
// Asked when a changed row is about to be closed. The tests below answer it with Yes, No or
// Cancel, and count on it not appearing when nothing was changed.
const QString kPergunta = QStringLiteral("Dados alterados. Deseja gravar o registro?");

// Returned as a fresh vector so that the test of Cancel can add the approved requisition to its
// own copy. The test of B_Novo does without that case, since on an approved requisition the button
// starts the next one instead of saving.
std::vector<Trava> travasSalvaveis() {
    return {
        {"in a purchase process",
         4,
         "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = 'P' WHERE NUMERO_SOLICITACAO = 4",
         [](Detalhe& w) {
             return std::vector<QWidget*>{w.DBEdit2, w.DBEdit3, w.SpeedButton6};
         },
         {"CODIGO_MATERIAL", "QUANTIDADE"}},
        {"company of an existing requisition under data replication",
         1,
         "UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_REPLICACAO_DADOS = 1",
         [](Detalhe& w) {
             return std::vector<QWidget*>{w.DBEdit1, w.b_Empresa};
         },
         {"CODIGO_EMPRESA"}},
    };
}

}  // namespace

// Closing the window gives its controls back for the next requisition. A closing that is called
// off must not have done so already, so the locks are checked after the question was answered with
// Cancel, and then put to the test by typing and saving.
TEST_F(DetailWindowTest, CancelAtTheCloseQuestionLeavesEveryLockInPlace) {
    std::vector<Trava> travas = travasSalvaveis();
    travas.push_back({"approved",
                      2,
                      "",
                      [](Detalhe& w) {
                          return std::vector<QWidget*>{w.DBEdit2, w.DBEdit3,  w.SpeedButton6, w.DBEdit1,
                                                       w.DBEdit5, w.DBEdit11, w.b_Empresa,    w.B_Grava};
                      },
                      {"CODIGO_MATERIAL", "QUANTIDADE", "MARCA", "PREVISAO_ENTREGA"},
                      true});
    for (const Trava& t : travas) {
        SCOPED_TRACE(t.name);
        if (!t.preparo.empty()) exec(t.preparo);
        abreLista();
        ASSERT_TRUE(seleciona(t.numero));
        // The stored values are taken before the window opens, in the order of colunas. The loop
        // after the window compares them by the same index.
        std::vector<std::string> antes;
        for (const char* c : t.colunas) antes.push_back(gravado(t.numero, c));
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            // What the person may change there: the brand, or only a date of an approved one.
            QLineEdit* alterado = t.aprovada ? static_cast<QLineEdit*>(d().edtPrevisaoEntrega) : d().DBEdit5;
            digita(alterado, t.aprovada ? QStringLiteral("01012030") : QStringLiteral("OUTRA MARCA"));
            script.answer(ui::Answer::Cancel);
            // Esc asks to close, and the typed change brings up the question, which takes the
            // Cancel queued just before. The window must still be open afterwards for the rest of
            // the step to make sense.
            QTest::keyClick(alterado, Qt::Key_Escape);
            EXPECT_TRUE(w.isVisible()) << "Cancel keeps the window open";
            EXPECT_EQ(script.messageTexts(), QStringList({kPergunta}));
            for (QWidget* control : t.travados(d()))
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            // Typing where the window locked changes nothing; the save keeps what was stored.
            for (QWidget* control : t.travados(d()))
                if (auto* edit = qobject_cast<QLineEdit*>(control))
                    QTest::keyClicks(edit, QStringLiteral("9"));
            // The shortcut reaches the save without the button, so a disabled B_Grava does not
            // stop it. For the two savable cases it stores the brand and closes the window; for
            // the approved one the save itself has to refuse.
            QTest::keyClick(alterado, Qt::Key_S, Qt::ControlModifier);
            // After the refusal the typed date is still in the row, so Esc asks again. This time
            // No drops the date and lets the window close.
            if (t.aprovada) {
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(script.messageTexts(), QStringList({kPergunta, kAprovada}));
                script.answer(ui::Answer::No);
                QTest::keyClick(alterado, Qt::Key_Escape);
            }
            EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            return 0;
        });
        lista->B_Altera->click();
        EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
        if (!t.aprovada) {
            EXPECT_EQ(gravado(t.numero, "MARCA"), "OUTRA MARCA");
        }
        // For the approved requisition the delivery date is among these columns, so the 01/01/2030
        // typed into its open editor must not have been stored either.
        for (std::size_t i = 0; i < t.colunas.size(); ++i)
            EXPECT_EQ(gravado(t.numero, t.colunas[i]), antes[i]) << t.colunas[i];
        script.clearRecords();
        lista.reset();
    }
}

// B_Novo is the other road on which controls are opened for a new requisition. Here its save fails
// first, so the old requisition stays in the window and its locks have to stay with it.
TEST_F(DetailWindowTest, NewButtonWhoseSaveIsRefusedLeavesEveryLockInPlace) {
    for (const Trava& t : travasSalvaveis()) {
        SCOPED_TRACE(t.name);
        exec(t.preparo);
        // The save rules refuse a quantity of nothing; it is stored so for the test.
        exec("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET QUANTIDADE = 0 WHERE NUMERO_SOLICITACAO = " +
             std::to_string(t.numero));
        abreLista();
        ASSERT_TRUE(seleciona(t.numero));
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            // The stored quantity of 0 makes the save inside this click fail. The material and
            // quantity of requisition 4 are locked at that moment, and the refusal must not open
            // them.
            d().B_Novo->click();
            EXPECT_EQ(script.messageTexts(),
                      QStringList({QStringLiteral("A quantidade deve ser maior ZERO !")}));
            EXPECT_EQ(q().state(), db::DataSetState::Edit) << "no new requisition was started";
            EXPECT_EQ(lista->situacao, "A");
            for (QWidget* control : t.travados(d()))
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            q().cancel();
            d().B_Sair->click();
            return 0;
        });
        lista->B_Altera->click();
        script.clearRecords();
        lista.reset();
    }
}

TEST_F(DetailWindowTest, ApprovedRequisitionIsNeverSavedWhicheverRoadIsTaken) {
    // Opens the request date to typing. Both dates can then be changed on the approved
    // requisition, which gives each road a real change to lose.
    config("DATA_SOLICITACAO_COMPRA", 1);
    const std::string entrega = "TO_CHAR(PREVISAO_ENTREGA, 'DD/MM/YYYY')";
    // Taken to the second, unlike the delivery date, so that a save which merely cut the time off
    // the request would be noticed too.
    const std::string pedido = "TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI:SS')";
    abreLista();
    const long long antes = requisicoes();
    const std::string entregaAntes = gravado(2, entrega.c_str());
    const std::string pedidoAntes = gravado(2, pedido.c_str());
    // The state an approved requisition must be in. It is checked when the window opens and again
    // after a refused or cancelled closing, where a partial release of the controls would show.
    const auto travada = [&] {
        EXPECT_FALSE(d().B_Grava->isEnabled());
        EXPECT_FALSE(d().DBEdit3->isEnabled());
        EXPECT_FALSE(d().DBEdit1->isEnabled());
        EXPECT_TRUE(d().edtPrevisaoEntrega->isEnabled());
    };
    // The key goes to whichever control has the focus, as it would for a person, so closing cannot
    // depend on one particular editor.
    const auto esc = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };
    // Each road starts with the approved requisition 2 just opened and must end with the window
    // closed. Its messages are the complete list in order, compared after closing, so a question
    // too many fails as surely as a missing refusal.
    const struct {
        const char* name;
        bool digitaDatas;  // the date editors are the window's only open fields
        std::function<void(QWidget&)> road;
        QStringList messages;
    } roads[] = {
        {"untouched, Esc",
         false,
         [&](QWidget& w) {
             esc();
             EXPECT_FALSE(w.isVisible()) << "nothing changed: closing asks nothing";
         },
         {}},
        {"Ctrl+S, then Esc and No",
         true,
         [&](QWidget& w) {
             QTest::keyClick(d().edtDataSolicitacao, Qt::Key_S, Qt::ControlModifier);
             EXPECT_TRUE(w.isVisible()) << "the save is refused";
             script.answer(ui::Answer::No);
             esc();
             EXPECT_FALSE(w.isVisible()) << "No drops the dates and closes";
         },
         {kAprovada, kPergunta}},
        {"Esc and Yes, then Esc and No",
         true,
         [&](QWidget& w) {
             // The Yes is used up by the first Esc: the question comes, the save it leads to is
             // refused with kAprovada, and the window stays. The second Esc asks once more and
             // gets No, which makes the three messages expected below.
             script.answer(ui::Answer::Yes);
             esc();
             EXPECT_TRUE(w.isVisible()) << "Yes saves, which is refused: the window stays as it was";
             travada();
             script.answer(ui::Answer::No);
             esc();
             EXPECT_FALSE(w.isVisible());
         },
         {kPergunta, kAprovada, kPergunta}},
        {"Esc and Cancel, then Esc and No",
         true,
         [&](QWidget& w) {
             script.answer(ui::Answer::Cancel);
             esc();
             EXPECT_TRUE(w.isVisible());
             travada();
             EXPECT_EQ(d().edtPrevisaoEntrega->text(), "01/01/2030") << "what was typed is still there";
             script.answer(ui::Answer::No);
             esc();
             EXPECT_FALSE(w.isVisible());
         },
         {kPergunta, kPergunta}},
        {"Novo",
         true,
         [&](QWidget& w) {
             // On an approved requisition the button skips the save, so it neither refuses nor
             // asks although dates were typed. They are simply dropped, as the comparison with the
             // stored dates after the window shows.
             d().B_Novo->click();
             EXPECT_TRUE(w.isVisible());
             EXPECT_EQ(q().state(), db::DataSetState::Insert) << "the next requisition starts";
             EXPECT_TRUE(d().B_Grava->isEnabled()) << "and may be saved";
             EXPECT_TRUE(d().DBEdit2->isEnabled());
             q().cancel();
             d().B_Sair->click();
         },
         {}},
        {"a save asked for by any other road",
         true,
         [&](QWidget& w) {
             // Grava refuses by throwing db::Abort after showing its message, so a caller cannot
             // carry on as though the row had been saved. Calling it directly leaves the buttons
             // and keys out of the matter.
             EXPECT_THROW(d().Grava(), db::Abort);
             EXPECT_TRUE(w.isVisible());
             script.answer(ui::Answer::No);
             d().B_Sair->click();
         },
         {kAprovada, kPergunta}},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        script.clearRecords();
        ASSERT_TRUE(seleciona(2));
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            travada();
            if (r.digitaDatas) {
                // The dates typed are in the wrong order, with the request of 02/01/2030 after the
                // delivery of 01/01/2030. The message expected is nevertheless the one about the
                // approval, so that check has to come before the one on the dates.
                digita(d().edtPrevisaoEntrega, QStringLiteral("01012030"));
                digita(d().edtDataSolicitacao, QStringLiteral("02012030"));
            }
            r.road(w);
            return 0;
        });
        lista->B_Altera->click();
        EXPECT_EQ(script.messageTexts(), r.messages);
        // One list serves the six roads, and the values read before the first are expected after
        // each of them, so a road that did store something is caught by name at its own turn.
        EXPECT_EQ(gravado(2, entrega.c_str()), entregaAntes);
        EXPECT_EQ(gravado(2, pedido.c_str()), pedidoAntes);
        EXPECT_EQ(requisicoes(), antes);
    }
}

// The checks of the save button hold whichever road leads to a save.
TEST_F(DetailWindowTest, EveryRoadToASaveRunsTheWindowsChecks) {
    // With the unified chart a stock requisition is not asked for its commitment. The empty
    // CODIGO_EMPENHO set below therefore cannot be what refuses a save, and the fault of each case
    // stands alone.
    config("PLANO_CONTAS_UNIFICADO", 1);
    // Requisition 1 was made on 01/03/2020; a stock requisition, its commitment not asked for.
    exec(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET TIPO = 1, CODIGO_EMPENHO = NULL, PREVISAO_ENTREGA = "
        "DATE '2020-03-16' WHERE NUMERO_SOLICITACAO = 1");
    const QString semEntrega =
        QStringLiteral("Atenção! A Previsão de Entrega deve ser preenchida. Por favor, verifique!");
    const struct {
        const char* name;
        bool nova;  // a new requisition, its delivery date never typed
        // Brings about the fault in the open window. Within these lambdas the name digita still
        // means the test class's typing method, not this member.
        std::function<void()> digita;
        QString message;
    } faltas[] = {
        {"new requisition without delivery date", true, [] {}, semEntrega},
        {"delivery date emptied", false, [&] { digita(d().edtPrevisaoEntrega, QString()); }, semEntrega},
        {"delivery the day before the request", false,
         [&] { digita(d().edtPrevisaoEntrega, QStringLiteral("29022020")); },
         QStringLiteral("A data de solicitação (01/03/2020)\nnão pode ser maior do que a\ndata prevista "
                        "para entrega (29/02/2020).")},
        {"requester emptied", false, [&] { digita(d().DBEdit11, QString()); },
         QStringLiteral("Precisa digitar Solicitante !")},
    };
    // Every fault is tried on every road, four by four, which opens sixteen windows. The faults
    // are made the same way each time, so the road is the one thing that differs between the four
    // runs of a fault.
    const struct {
        const char* name;
        std::function<void()> road;
        bool asks;  // the close question comes first
    } roads[] = {
        {"Grava", [&] { d().B_Grava->click(); }, false},
        {"Esc, Yes",
         [&] {
             // Queued inside the road, since this is the only one that brings up the close
             // question. An answer queued for the others would be left over for a later window.
             script.answer(ui::Answer::Yes);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         },
         true},
        {"Novo", [&] { d().B_Novo->click(); }, false},
        {"adding a file",
         [&] {
             // Adding a file saves the requisition first. A refused save must therefore stop this
             // road before a file dialog opens, which is checked after the window has closed.
             d().PageControl1->setCurrentWidget(d().Anexos);
             d().B_AdicionaAnexo->click();
         },
         false},
    };
    abreLista();
    const long long antes = requisicoes();
    const std::string funcionario = gravado(1, "CODIGO_FUNCIONARIO");
    for (const auto& f : faltas) {
        for (const auto& r : roads) {
            SCOPED_TRACE(std::string(f.name) + ", " + r.name);
            script.clearRecords();
            ASSERT_TRUE(seleciona(1));
            script.modal([&](QWidget& w) {
                EXPECT_TRUE(uitest::showActive(w));
                f.digita();
                r.road();
                EXPECT_TRUE(w.isVisible()) << "the save is refused and the window stays open";
                // The new requisition also lacks a material and a quantity, yet the delivery date
                // is the only thing reported: its check comes first, and the refusal ends the save
                // there.
                QStringList esperadas({f.message});
                if (r.asks) esperadas.prepend(kPergunta);
                EXPECT_EQ(script.messageTexts(), esperadas);
                EXPECT_EQ(q().state(), f.nova ? db::DataSetState::Insert : db::DataSetState::Edit)
                    << "no new requisition was started";
                q().cancel();
                d().B_Sair->click();
                return 0;
            });
            // The row selected above matters only to the change. A new requisition starts from its
            // own row, but requisition 1 is compared afterwards in both cases.
            if (f.nova)
                lista->B_Novo->click();
            else
                lista->B_Altera->click();
            EXPECT_TRUE(script.fileDialogs().empty()) << "no file is asked for before the save";
            EXPECT_EQ(requisicoes(), antes);
            // Since no save may succeed, requisition 1 keeps its delivery date and requester
            // through all the runs. That is why the loop does not set them again between one case
            // and the next.
            EXPECT_EQ(gravado(1, "TO_CHAR(PREVISAO_ENTREGA, 'DD/MM/YYYY')"), "16/03/2020");
            EXPECT_EQ(gravado(1, "CODIGO_FUNCIONARIO"), funcionario);
        }
    }
}

// The window locks what the table holds when it opens, not what the list read earlier.
TEST_F(DetailWindowTest, ChangeOpensTheRequisitionAsStoredNow) {
    const struct {
        const char* name;
        const char* mudanca;  // another program's, after the list was read
        bool aprovada;
    } casos[] = {
        {"approved", "APROVADO = 'S', DATA_APROVACAO = DATE '2020-03-20', AUTORIZANTE = 'GERENTE'", true},
        {"taken into a purchase process", "ANO_PROCESSO = 2020, NUMERO_PROCESSO = 9", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        abreLista();
        ASSERT_TRUE(seleciona(1));
        const std::string quantidade = gravado(1, "QUANTIDADE");
        const std::string marca = gravado(1, "MARCA");
        // The order is the point of the test: the update runs after the list has read requisition
        // 1 and before the window opens, so the list still holds the row without the approval or
        // the process.
        exec(std::string("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET ") + c.mudanca +
             " WHERE NUMERO_SOLICITACAO = 1");
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            EXPECT_FALSE(d().DBEdit3->isEnabled());
            EXPECT_FALSE(d().DBEdit2->isEnabled());
            EXPECT_EQ(d().B_Grava->isEnabled(), !c.aprovada);
            // Keys are sent to the locked quantity on purpose. If the window had relied on the
            // older row in the list, the quantity would be open and the 9 would reach the table.
            QTest::keyClicks(d().DBEdit3, QStringLiteral("9"));
            if (!c.aprovada) digita(d().DBEdit5, QStringLiteral("OUTRA MARCA"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            // Nothing was typed in the approved case, so after the refusal B_Sair closes without a
            // question. In the other case Ctrl+S has saved the brand and closed the window
            // already.
            if (c.aprovada) {
                EXPECT_EQ(script.messageTexts(), QStringList({kAprovada}));
                d().B_Sair->click();
            }
            EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            return 0;
        });
        lista->B_Altera->click();
        EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(gravado(1, "QUANTIDADE"), quantidade);
        // An approved requisition keeps its old brand because nothing could be saved, while one in
        // a purchase process takes the new brand and keeps just its material and quantity.
        EXPECT_EQ(gravado(1, "MARCA"), c.aprovada ? marca : "OUTRA MARCA");
        EXPECT_EQ(gravado(1, "APROVADO"), c.aprovada ? "S" : "P");
        script.clearRecords();
        lista.reset();
        // Both cases use requisition 1, so the first one's approval has to be taken back. Left in
        // place, it would disable the save button in the second case, where the save must succeed.
        exec(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = 'P', DATA_APROVACAO = NULL, AUTORIZANTE = "
            "NULL, ANO_PROCESSO = NULL, NUMERO_PROCESSO = NULL WHERE NUMERO_SOLICITACAO = 1");
    }
}

// The list shows the day of a requisition; saving it keeps the time it was made at unless the
// person changed the date.
TEST_F(DetailWindowTest, SavingKeepsTheTimeOfTheRequestUnlessTheDateWasChanged) {
    // The request date must be open to typing, or the second and third case could not enter one.
    config("DATA_SOLICITACAO_COMPRA", 1);
    // Requisition 1 was made on 01/03/2020 at 09:30; the cases run in order on it.
    const struct {
        const char* name;
        const char* digitada;  // typed into the request date ("" for nothing)
        const char* gravada;
    } cases[] = {
        {"date untouched", "", "2020-03-01 09:30:00"},
        {"the same day typed again", "01032020", "2020-03-01 09:30:00"},
        {"another day", "28022020", "2020-02-28 00:00:00"},
    };
    // The day decides, not the act of typing: entering 01032020 again leaves 09:30:00 in place,
    // while 28022020 is a new day and is stored from midnight. The third case comes last because
    // the time is gone after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        abreLista();
        ASSERT_TRUE(seleciona(1));
        EXPECT_EQ(mostrado(1, "DATA"), "01/03/2020") << "the list shows the day";
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            // Gives the first case a change to save while the date is left alone, and the stored
            // brand then proves that a save took place.
            digita(d().DBEdit5, QStringLiteral("WEG"));
            // An empty string here means that the editor is not touched at all, unlike in the
            // tables above where it empties the field. Clearing the request date would be a
            // different case.
            if (*c.digitada) digita(d().edtDataSolicitacao, QString::fromUtf8(c.digitada));
            d().B_Grava->click();
            EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
            return 0;
        });
        lista->B_Altera->click();
        EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(gravado(1, "MARCA"), "WEG");
        EXPECT_EQ(gravado(1, "TO_CHAR(DATA, 'YYYY-MM-DD HH24:MI:SS')"), c.gravada);
        script.clearRecords();
        lista.reset();
    }
}
