// The requisition list window over the fixture database: what it lists by situation and how each
// row is coloured, with and without write-off in use; the company box; F9, title ordering and
// printing; gathering the write-off list with Ctrl+A; writing off and cancelling with every message
// and what the database holds afterwards; and the colour legend.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "framework/TF_FiltroGlobal.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/LongQueryWatch.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo_Legenda.h"
#include "server/Value.h"

namespace {

const QColor kPurple(128, 0, 128), kGreen(0, 128, 0), kRed(255, 0, 0), kBlue(0, 0, 255), kBlack(0, 0, 0),
    kGrey(128, 128, 128);

class ListWindowTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The host's user lists every company's requisitions.
        for (const char* empresa : {"1", "2", "3"})
            host->execute(
                std::string("INSERT INTO DUDEV.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('DUDEV', ") +
                empresa + ")");
    }
    void TearDown() override {
        lista.reset();
        UiTest::TearDown();
    }

    void setWriteOff(bool on) {
        host->execute(std::string("UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = ") +
                      (on ? "1" : "0"));
    }

    void show() {
        lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
        ASSERT_TRUE(uitest::showActive(*lista));
        ASSERT_TRUE(lista->Q_Solicitacao_Compra.active());
    }

    db::Query& q() { return lista->Q_Solicitacao_Compra; }

    // Picks row `row` of the company box as a person does: Alt+Down opens its list, the arrows walk
    // to the row, Enter takes it and closes the list; then the events that follow are run.
    void pickCompany(int row) {
        ui::DbLookupComboBox* box = lista->DBLookupComboBox1;
        box->setFocus();
        QTest::keyClick(lista->windowHandle(), Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible()) << "Alt+Down opens the list";
        for (int at = box->view()->currentIndex().row(); at != row; at += at < row ? 1 : -1)
            QTest::keyClick(box->view(), at < row ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_FALSE(box->view()->isVisible());
        ASSERT_EQ(box->currentIndex(), row);
    }

    // The requisition numbers the list holds now, in its order.
    std::vector<qint64> numbers() {
        std::vector<qint64> out;
        const int keep = q().recNo();
        for (q().first(); !q().eof(); q().next())
            out.push_back(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
        if (keep > 0) q().setRecNo(keep);
        return out;
    }

    // The text colour the grid draws each requisition's cells in (not selected).
    std::map<qint64, QColor> colours() {
        std::map<qint64, QColor> out;
        const db::Field& number = q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO"));
        for (int row = 0; row < static_cast<int>(numbers().size()); ++row) {
            ui::CellInfo cell;
            cell.row = row;
            cell.column = 7;
            cell.query = &q();
            out[q().valueAt(row, number.index()).toLongLong()] = lista->DBGrid1->cellColorHook()(cell);
        }
        return out;
    }

    void moveTo(qint64 number) {
        for (q().first(); !q().eof(); q().next())
            if (q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == number) return;
        FAIL() << "requisition " << number << " not listed";
    }

    void checkAllSituations() {
        for (QCheckBox* box : {lista->CheckBox1, lista->CheckBox2, lista->CheckBox3, lista->CheckBox4,
                               lista->CheckBox5, lista->CheckBox6})
            box->setChecked(true);
        lista->b_executa->click();
    }

    // The requisitions written off in the database, with who wrote them off.
    std::map<qint64, std::string> writtenOff() {
        std::map<qint64, std::string> out;
        auto stmt = host->prepare(
            "SELECT NUMERO_SOLICITACAO, USUARIO_BAIXA FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE DATA_BAIXA IS "
            "NOT NULL");
        stmt->execute();
        while (stmt->next()) out[stmt->column(0).asInteger()] = stmt->column(1).asText();
        return out;
    }

    std::unique_ptr<TF_Solicitacao_Compra2_Novo> lista;
};

// Requisition 11 is waiting with an approval date and in a purchase process without an order: it
// is coloured by its process, not by its approval flag.
void addWaitingInProcess(server::Session& host) {
    host.execute(
        "INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL, "
        "ANO_PROCESSO, NUMERO_PROCESSO, DATA, QUANTIDADE, APROVADO, TIPO, FORMA, CODIGO_EMPRESA, "
        "DATA_APROVACAO, CODIGO_ALMOXARIFADO) VALUES (2020, 11, 10, 2020, 9, DATE '2020-03-12', "
        "1, 'P', 1, 1, 1, DATE '2020-03-12', 1)");
}

TEST_F(ListWindowTest, SituationsAndRowColoursWithAndWithoutWriteOff) {
    struct Case {
        bool writeOff;
        std::vector<qint64> designed;  // the first, second and fourth situations checked
        std::map<qint64, QColor> all;  // every situation checked
    };
    const Case cases[] = {
        // Without write-off: 7 (waiting but dated) and 8 (approved but undated) meet no situation,
        // 10 is not approved but written off; 6 is written off yet approved, and green.
        {false,
         {1, 2, 4, 6, 9, 11},
         {{1, kPurple},
          {2, kGreen},
          {3, kRed},
          {4, kBlue},
          {5, kBlack},
          {6, kGreen},
          {9, kPurple},
          {11, kBlue}}},
        // With write-off every requisition has a situation; the written-off ones are grey.
        {true,
         {1, 2, 4, 7, 8, 9, 11},
         {{1, kPurple},
          {2, kGreen},
          {3, kRed},
          {4, kBlue},
          {5, kBlack},
          {6, kGrey},
          {7, kGreen},
          {8, kGreen},
          {9, kPurple},
          {10, kGrey},
          {11, kBlue}}},
    };
    addWaitingInProcess(*host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeOff ? "write-off in use" : "write-off not in use");
        setWriteOff(c.writeOff);
        show();
        EXPECT_EQ(lista->Panel1->height(), c.writeOff ? 100 : 60);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 lista->CheckBox6, lista->Combo_Tipo, lista->Edit_Solicitacao, lista->Label_Tipo,
                 lista->Label_Solicitacao, lista->b_baixar, lista->b_LimparSolicitacoes})
            EXPECT_EQ(w->isVisible(), c.writeOff) << w->objectName().toStdString();
        EXPECT_EQ(lista->Divisor_LimparSolicitacoes->isVisible(), c.writeOff);
        EXPECT_EQ(lista->Combo_Tipo->currentText(), "Baixar");

        const std::vector<qint64> listed = numbers();
        EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()),
                  std::set<qint64>(c.designed.begin(), c.designed.end()));

        lista->resize(900, lista->height());
        checkAllSituations();
        EXPECT_EQ(lista->width(), c.writeOff ? 800 : 900) << "a run with write-off in use widens the window";
        const std::map<qint64, QColor> drawn = colours();
        ASSERT_EQ(drawn.size(), c.all.size());
        for (const auto& [number, colour] : c.all) {
            ASSERT_TRUE(drawn.count(number)) << "requisition " << number << " not listed";
            EXPECT_EQ(drawn.at(number), colour) << "requisition " << number;
        }

        // A selected row in the focused grid is white, whatever its situation.
        ui::CellInfo cell;
        cell.query = &q();
        cell.selected = cell.focused = true;
        EXPECT_EQ(lista->DBGrid1->cellColorHook()(cell), QColor(Qt::white));
        cell.focused = false;
        EXPECT_NE(lista->DBGrid1->cellColorHook()(cell), QColor(Qt::white));

        // Write-off not in use: the button does nothing at all.
        if (!c.writeOff) {
            lista->Edit_Solicitacao->setText(QStringLiteral("2"));
            lista->b_baixarClick();
            EXPECT_TRUE(script.messages().empty());
            EXPECT_EQ(writtenOff().size(), 2u);
        }
        lista.reset();
    }
}

TEST_F(ListWindowTest, CompanyBoxListsTheUsersCompaniesAndAll) {
    host->execute("DELETE FROM DUDEV.USUARIO_EMPRESA WHERE USUARIO = 'DUDEV' AND CODIGO_EMPRESA = 2");
    dbtest::setCompany(*host, 1);
    host->execute("UPDATE DUDEV.CONFIG_DUDEV SET PLANO_CONTAS_UNIFICADO = 0");
    show();
    ui::DbLookupComboBox* box = lista->DBLookupComboBox1;
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("( 01) ALFA INDUSTRIA LTDA"),
                                  QStringLiteral("( 03) BETA COMERCIO SA"), QStringLiteral("<Todos>")}));
    EXPECT_EQ(box->currentText(), "( 01) ALFA INDUSTRIA LTDA");
    EXPECT_EQ(lista->DBGrid1->column(11).title, "Empenho");
    EXPECT_EQ(numbers(), (std::vector<qint64>{1, 2, 4, 6, 9})) << "company 1 only";

    // Closing the list with "<Todos>" picked lists every company the user may work with; then company
    // 3, and back to 1: each time the list is the one of the company the box shows.
    host->execute("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPRESA = 2 WHERE NUMERO_SOLICITACAO = 9");
    pickCompany(2);
    EXPECT_EQ(box->currentText(), "<Todos>");
    EXPECT_DOUBLE_EQ(q().paramByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), 0);
    EXPECT_EQ(numbers(), (std::vector<qint64>{1, 2, 4, 6})) << "company 2 is not one of them";

    pickCompany(0);
    EXPECT_EQ(numbers(), (std::vector<qint64>{1, 2, 4, 6}));
    // Closed again without a pick (Alt+Down twice), the list is run for the company shown.
    QTest::keyClick(lista->windowHandle(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Down, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(numbers(), (std::vector<qint64>{1, 2, 4, 6}));
    pickCompany(1);
    EXPECT_DOUBLE_EQ(q().paramByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), 3);
    EXPECT_TRUE(numbers().empty()) << "company 3 has no requisitions";

    // After a filter the box follows the current row; an empty result is "<Todos>".
    auto filterUnchanged = [&] {
        script.modal([](QWidget& w) {
            static_cast<framework::TF_FiltroGlobal&>(w).B_OK->click();
            return 0;
        });
        lista->B_Filtro->click();
    };
    filterUnchanged();
    EXPECT_EQ(box->currentText(), "<Todos>");
    // Permitted since the box was filled: listed, though the box does not offer it.
    host->execute("INSERT INTO DUDEV.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('DUDEV', 2)");
    pickCompany(2);
    moveTo(9);
    filterUnchanged();
    EXPECT_EQ(box->currentText(), "") << "company 2 is not one the user may choose";
    EXPECT_DOUBLE_EQ(box->keyValue().toDouble(), 2);
    moveTo(1);
    filterUnchanged();
    EXPECT_EQ(box->currentText(), "( 01) ALFA INDUSTRIA LTDA");
}

TEST_F(ListWindowTest, F9TitleOrderingAndPrinting) {
    show();
    EXPECT_EQ(lista->DBGrid1->column(11).title, "Conta Contábil");
    lista->CheckBox3->setChecked(true);
    lista->DBGrid1->setFocus();
    QTest::keyClick(lista->DBGrid1, Qt::Key_F9);
    const std::vector<qint64> listed = numbers();
    EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()), (std::set<qint64>{1, 2, 3, 4, 6, 9}));

    // A title click orders ascending by that column, keeping the situations.
    QHeaderView* header = lista->DBGrid1->horizontalHeader();
    const int column = lista->DBGrid1->columnOfField(QStringLiteral("QUANTIDADE"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    EXPECT_TRUE(q().sqlText().endsWith(QStringLiteral("ORDER BY \"QUANTIDADE\"")));
    EXPECT_EQ(numbers(), (std::vector<qint64>{3, 6, 2, 4, 9, 1}));

    lista->B_Print->click();
    ASSERT_EQ(script.prints().size(), 1u);
    EXPECT_EQ(script.prints()[0].title, "Listagem Solicitação de Compra");
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListWindowTest, CtrlAGathersTheCurrentNumberAndTakesTheSelectedRowsOutOfTheListOnly) {
    setWriteOff(true);
    show();
    ASSERT_EQ(numbers(), (std::vector<qint64>{1, 2, 4, 7, 8, 9}));
    ui::DbGrid* grid = lista->DBGrid1;
    grid->setFocus();
    auto selectRows = [&](std::initializer_list<int> rows, int current) {
        grid->clearSelection();
        grid->setCurrentIndex(grid->model()->index(current, 0));
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Three rows selected, the current one among them: one number, three rows gone.
    selectRows({0, 1, 2}, 1);
    ASSERT_EQ(q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger(), 2);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lista->Edit_Solicitacao->text(), "2");
    EXPECT_EQ(lista->soma, "2");
    EXPECT_EQ(lista->aux, "2");
    EXPECT_EQ(numbers(), (std::vector<qint64>{7, 8, 9}));
    EXPECT_FALSE(q().updatesPending()) << "nothing is waiting to be deleted";

    selectRows({1}, 1);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lista->Edit_Solicitacao->text(), "2,8");
    EXPECT_EQ(numbers(), (std::vector<qint64>{7, 9}));

    // Typed text is replaced by the gathered list at the next Ctrl+A.
    lista->Edit_Solicitacao->setText(QStringLiteral("2,8,500"));
    selectRows({0}, 0);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lista->Edit_Solicitacao->text(), "2,8,7");

    // Nothing left the database: running the query again shows every row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA").asInteger(), 10);
    lista->b_executa->click();
    EXPECT_EQ(numbers(), (std::vector<qint64>{1, 2, 4, 7, 8, 9}));

    lista->b_LimparSolicitacoes->click();
    EXPECT_TRUE(lista->Edit_Solicitacao->text().isEmpty());
    EXPECT_TRUE(lista->soma.isEmpty());
    // Typed text alone, then Ctrl+A: the list starts with the gathered number, not with a comma.
    lista->Edit_Solicitacao->setText(QStringLiteral("4"));
    selectRows({0}, 0);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lista->Edit_Solicitacao->text(), "1");
}

TEST_F(ListWindowTest, WriteOffAndItsCancellationWithEveryMessage) {
    setWriteOff(true);
    show();
    checkAllSituations();
    const std::map<qint64, std::string> before{{6, "COMPRADOR"}, {10, "GERENTE"}};
    ASSERT_EQ(writtenOff(), before);
    auto click = [&](qint64 row, const char* tipo, const QString& list) {
        moveTo(row);
        lista->Combo_Tipo->setCurrentIndex(lista->Combo_Tipo->findText(QString::fromUtf8(tipo)));
        lista->Edit_Solicitacao->setText(list);
        script.clearRecords();
        lista->b_baixar->click();
        return script.messageTexts();
    };
    const QString selecione = QStringLiteral("Selecione a(s) solicitação(ões) primeiro!");
    const QString incorreto = QStringLiteral("Tipo selecionado incorreto!! Selecione outro.");
    const QString perguntaBaixa = QStringLiteral("Deseja baixar o(s) registro(s) selecionado(s) ?");
    const QString perguntaCancela = QStringLiteral("Deseja cancelar a(s) baixa(s) deste(s) registro(s) ?");

    moveTo(1);
    EXPECT_EQ(lista->b_baixar->text(), "&Baixar");
    moveTo(6);
    EXPECT_EQ(lista->b_baixar->text(), "&Cancelar baixa");

    EXPECT_EQ(click(1, "Baixar", QString()), QStringList{selecione});
    script.answer(ui::Answer::No);
    EXPECT_EQ(click(1, "Baixar", QStringLiteral("2, 3")),
              (QStringList{perguntaBaixa, QStringLiteral("Registro(s) não baixado(s)!")}));
    EXPECT_EQ(writtenOff(), before);
    EXPECT_EQ(lista->Edit_Solicitacao->text(), "2, 3");

    // Yes, then no reason given: the reason box is the audit's (writeoff_audit_test.cpp).
    script.answer(ui::Answer::Yes).input(QString());
    EXPECT_EQ(click(1, "Baixar", QStringLiteral("2, 3")),
              (QStringList{perguntaBaixa, QStringLiteral("Registro(s) baixado(s)!!")}));
    EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Question);
    EXPECT_EQ(writtenOff(),
              (std::map<qint64, std::string>{{2, "DUDEV"}, {3, "DUDEV"}, {6, "COMPRADOR"}, {10, "GERENTE"}}));
    EXPECT_TRUE(lista->Edit_Solicitacao->text().isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 2 "
                     "AND DATA_BAIXA >= TRUNC(SYSDATE)")
                  .asInteger(),
              1)
        << "stamped with the server's date";
    EXPECT_FALSE(db->inTransaction());

    // The list is not read again: row 2 keeps its caption until the query runs.
    moveTo(2);
    EXPECT_EQ(lista->b_baixar->text(), "&Baixar");

    // "Baixar" on a written-off row, "Cancelar" on a row not written off (even for written-off
    // numbers), and no action chosen: the type is wrong.
    EXPECT_EQ(click(6, "Baixar", QStringLiteral("6")), QStringList{incorreto});
    EXPECT_EQ(click(1, "Cancelar", QStringLiteral("6")), QStringList{incorreto});
    moveTo(6);
    lista->Combo_Tipo->setCurrentIndex(-1);
    script.clearRecords();
    lista->b_baixar->click();
    EXPECT_EQ(script.messageTexts(), QStringList{incorreto});

    EXPECT_EQ(click(6, "Cancelar", QStringLiteral("  ")), QStringList{selecione});
    script.answer(ui::Answer::No);
    EXPECT_EQ(click(6, "Cancelar", QStringLiteral("6,10")),
              (QStringList{perguntaCancela, QStringLiteral("Baixa(s) cancelada(s)!")}));
    EXPECT_EQ(writtenOff().size(), 4u);
    script.answer(ui::Answer::Yes).input(QString());
    EXPECT_EQ(click(6, "Cancelar", QStringLiteral("6,10,2")),
              (QStringList{perguntaCancela, QStringLiteral("Registro(s) cancelado(s)!!")}));
    EXPECT_EQ(writtenOff(), (std::map<qint64, std::string>{{3, "DUDEV"}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE USUARIO_BAIXA IS NOT NULL "
                     "AND DATA_BAIXA IS NULL")
                  .asInteger(),
              0);
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListWindowTest, AListItemThatIsNoWholeNumberRefusesTheWholeWriteOff) {
    setWriteOff(true);
    show();
    const auto before = writtenOff();
    struct Case {
        const char* list;
        const char* named;  // what the message names
    };
    const Case cases[] = {
        {"2,abc", "\"abc\""},
        {"2,1.5", "\"1.5\""},
        {"2,,3", "o 2º item está vazio"},
        {"2,3,", "o 3º item está vazio"},
        {"2,99999999999999999999", "\"99999999999999999999\" é um número grande demais"},
        {"2;3", "\"2;3\""},
        {"2,1e3", "\"1e3\""},
        {"2,0x10", "\"0x10\""},
        {"2, -", "\"-\""},
        {"2,-5", "\"-5\" não é um número de solicitação"},
        {"0,2", "\"0\" não é um número de solicitação"},
    };
    moveTo(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        script.clearRecords();
        lista->Edit_Solicitacao->setText(QString::fromUtf8(c.list));
        lista->b_baixar->click();
        ASSERT_EQ(script.messages().size(), 1u) << "refused before the question";
        EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Warning);
        EXPECT_TRUE(script.messages()[0].text.contains(QString::fromUtf8(c.named)))
            << script.messages()[0].text.toStdString();
        EXPECT_TRUE(script.messages()[0].text.startsWith(QStringLiteral("Solicitação inválida na lista")));
        EXPECT_EQ(lista->Edit_Solicitacao->text(), QString::fromUtf8(c.list))
            << "the list stays for correction";
    }
    EXPECT_EQ(writtenOff(), before);

    // A thousand and more numbers, bound one by one: only the existing ones change.
    QStringList many;
    for (int n = 1001; n <= 3400; ++n) many << QString::number(n);
    many << QStringLiteral("4") << QStringLiteral("+5");
    lista->Edit_Solicitacao->setText(many.join(QLatin1Char(',')));
    script.clearRecords();
    script.answer(ui::Answer::Yes).input(QString());
    lista->b_baixar->click();
    EXPECT_EQ(script.messageTexts().value(1), "Registro(s) baixado(s)!!");
    // The numbers that name nothing are named, a few of them, and counted.
    EXPECT_EQ(
        script.messageTexts().value(2),
        QStringLiteral("Solicitação(ões) não baixada(s):\n- 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, "
                       "1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020 e mais 2380: "
                       "não existe(m)."));
    auto after = before;
    after[4] = "DUDEV";
    after[5] = "DUDEV";
    EXPECT_EQ(writtenOff(), after);
}

// A write-off by typed numbers touches only requisitions of the companies the user may see (those
// the company box offers) that are in the state the action applies to; the numbers left alone are
// named, with why, in one message, and the audit records only what changed.
TEST_F(ListWindowTest, AWriteOffByNumberChangesOnlyWhatTheUserMaySeeAndWhatItAppliesTo) {
    setWriteOff(true);
    host->execute("DELETE FROM DUDEV.USUARIO_EMPRESA WHERE USUARIO = 'DUDEV' AND CODIGO_EMPRESA <> 1");
    host->execute("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPRESA = 1");
    // 9 of a company the user may not see; 11 the same, written off by someone who may.
    host->execute("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPRESA = 3 WHERE NUMERO_SOLICITACAO = 9");
    addWaitingInProcess(*host);
    host->execute(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_EMPRESA = 3, DATA_BAIXA = DATE '2021-05-06', "
        "USUARIO_BAIXA = 'GERENTE' WHERE NUMERO_SOLICITACAO = 11");
    show();
    checkAllSituations();
    const auto stamps = [&] {
        std::map<qint64, std::string> out;
        auto stmt = host->prepare(
            "SELECT NUMERO_SOLICITACAO, TO_CHAR(DATA_BAIXA, 'YYYY-MM-DD HH24:MI:SS') || ' ' || USUARIO_BAIXA "
            "FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE DATA_BAIXA IS NOT NULL");
        stmt->execute();
        while (stmt->next()) out[stmt->column(0).asInteger()] = stmt->column(1).asText();
        return out;
    };
    const auto audited = [&] {
        std::vector<std::string> out;
        auto stmt = host->prepare(
            "SELECT ACAO || NUMERO_SOLICITACAO FROM DUDEV_MAT.AUDITORIA_BAIXA ORDER BY ID_AUDITORIA_BAIXA");
        stmt->execute();
        while (stmt->next()) out.push_back(stmt->column(0).asText());
        return out;
    };
    const auto run = [&](qint64 row, int tipo, const QString& list) {
        moveTo(row);
        lista->Combo_Tipo->setCurrentIndex(tipo);
        lista->Edit_Solicitacao->setText(list);
        script.clearRecords();
        script.answer(ui::Answer::Yes).input(QString());
        lista->b_baixar->click();
        return script.messageTexts();
    };
    const QString perguntaBaixa = QStringLiteral("Deseja baixar o(s) registro(s) selecionado(s) ?");
    const QString perguntaCancela = QStringLiteral("Deseja cancelar a(s) baixa(s) deste(s) registro(s) ?");
    const std::map<qint64, std::string> before = stamps();
    ASSERT_EQ(before.size(), 3u);  // 6, 10 and 11

    // Only 2 changes; 6 keeps who wrote it off and when.
    EXPECT_EQ(run(1, 0, QStringLiteral("2, 6, 9, 999, 2")),
              (QStringList{perguntaBaixa, QStringLiteral("Registro(s) baixado(s)!!"),
                           QStringLiteral("Solicitação(ões) não baixada(s):\n"
                                          "- 999: não existe(m).\n"
                                          "- 9: de empresa que o usuário não pode acessar.\n"
                                          "- 6: já baixada(s).")}));
    EXPECT_EQ(script.messages()[2].icon, ui::MessageIcon::Warning);
    std::map<qint64, std::string> after = stamps();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.at(2).substr(20), "DUDEV");
    after.erase(2);
    EXPECT_EQ(after, before);
    EXPECT_EQ(audited(), std::vector<std::string>{"B2"});
    EXPECT_TRUE(lista->Edit_Solicitacao->text().isEmpty());

    // Nothing to change: no word of success, the list stays in the box for correcting.
    EXPECT_EQ(run(1, 0, QStringLiteral("6,9")),
              (QStringList{perguntaBaixa, QStringLiteral("Solicitação(ões) não baixada(s):\n"
                                                         "- 9: de empresa que o usuário não pode acessar.\n"
                                                         "- 6: já baixada(s).")}));
    EXPECT_EQ(lista->Edit_Solicitacao->text(), "6,9");
    EXPECT_EQ(audited(), std::vector<std::string>{"B2"});

    // Reinstating: 11 is written off but not the user's to reinstate, 1 is not written off.
    EXPECT_EQ(run(6, 1, QStringLiteral("10,11,1")),
              (QStringList{perguntaCancela, QStringLiteral("Registro(s) cancelado(s)!!"),
                           QStringLiteral("Baixa(s) não cancelada(s):\n"
                                          "- 11: de empresa que o usuário não pode acessar.\n"
                                          "- 1: não está(ão) baixada(s).")}));
    after = stamps();
    EXPECT_EQ(after.count(10), 0u);
    EXPECT_EQ(after.at(11), before.at(11));
    EXPECT_EQ(audited(), (std::vector<std::string>{"B2", "C10"}));

    // Gathered with Ctrl+A, a written-off row (6) and one that is not (4): only 4 is stamped.
    lista->b_LimparSolicitacoes->click();
    ui::DbGrid* grid = lista->DBGrid1;
    grid->setFocus();
    for (const qint64 number : {6, 4}) {
        moveTo(number);
        grid->clearSelection();
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    }
    ASSERT_EQ(lista->Edit_Solicitacao->text(), "6,4");
    moveTo(1);
    lista->Combo_Tipo->setCurrentIndex(0);
    script.clearRecords();
    script.answer(ui::Answer::Yes).input(QString());
    lista->b_baixar->click();
    EXPECT_EQ(script.messageTexts().value(2),
              QStringLiteral("Solicitação(ões) não baixada(s):\n- 6: já baixada(s)."));
    after = stamps();
    EXPECT_EQ(after.at(6), before.at(6));
    EXPECT_EQ(after.at(4).substr(20), "DUDEV");
    EXPECT_EQ(audited(), (std::vector<std::string>{"B2", "C10", "B4"}));
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST(WriteOffStatement, NumbersAreParametersInListsOracleAccepts) {
    const QString text = requisitions::BaixaStatement(true, 2500).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.startsWith(QStringLiteral("UPDATE /*PRG# 2073*/ DUDEV_MAT.SOLICITACAO_COMPRA")));
    EXPECT_EQ(text.count(QStringLiteral("NUMERO_SOLICITACAO IN (")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral(":N999)")));
    EXPECT_TRUE(text.contains(QStringLiteral("IN (:N1000,")));
    EXPECT_TRUE(text.contains(QStringLiteral(":N2499)")));
    EXPECT_TRUE(
        requisitions::BaixaStatement(false, 1)
            .join(QLatin1Char(' '))
            .simplified()
            .contains(QStringLiteral("SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL WHERE (NUMERO_SOLICITACAO "
                                     "IN (:N0)) AND DUDEV.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1 AND "
                                     "DATA_BAIXA IS NOT NULL")));
}

TEST_F(ListWindowTest, LegendShowsTheSixColoursOfTheList) {
    show();
    std::vector<std::pair<QColor, QString>> squares;
    QString title;
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        auto& legenda = static_cast<TF_Solicitacao_Compra2_Novo_Legenda&>(w);
        title = legenda.windowTitle();
        for (std::size_t i = 0; i < legenda.Shapes.size(); ++i) {
            const QImage pixels = legenda.Shapes[i]->grab().toImage();
            squares.emplace_back(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2),
                                 legenda.Labels[i]->text());
            // Square and label side by side, the label whole.
            EXPECT_LT(legenda.Shapes[i]->geometry().right(), legenda.Labels[i]->geometry().left());
            EXPECT_GE(legenda.Labels[i]->width(), legenda.Labels[i]->sizeHint().width());
            if (i > 0) {
                EXPECT_GT(legenda.Shapes[i]->y(), legenda.Shapes[i - 1]->y());
            }
        }
        legenda.B_Sair->click();
        return 0;
    });
    lista->b_legenda->click();
    EXPECT_EQ(script.modalWindows(),
              std::vector<QString>{QStringLiteral("F_Solicitacao_Compra2_Novo_Legenda")});
    EXPECT_EQ(title, "Legenda");
    const std::vector<std::pair<QColor, QString>> expected{
        {kPurple, QStringLiteral("Aguardando Aprovação")},
        {kGreen, QStringLiteral("Aprovadas")},
        {kRed, QStringLiteral("Não Aprovadas")},
        {kBlue, QStringLiteral("Em Compra")},
        {kBlack, QStringLiteral("Compradas")},
        {QColor(192, 192, 192), QStringLiteral("Baixadas")}};
    EXPECT_EQ(squares, expected);
}

// A list long enough for the engine to report progress many times while ordering it.
// In each engine's own SQL: the rows are made by the engine in one statement.
std::pair<std::string, std::string> manyWaiting(int count) {
    const std::string n = std::to_string(count);
    const std::string rows =
        " (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_MATERIAL, "
        "DATA, QUANTIDADE, APROVADO, TIPO, FORMA, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO) "
        "SELECT 2021, 1000 + x, CASE x % 3 WHEN 0 THEN 10 WHEN 1 THEN 11 ELSE 20 END, "
        "'2021-01-01 00:00:00', x % 97, 'P', 1, 1, 1, 1 FROM ";
    return {"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + n +
                ") INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA" + rows + "n",
            "INSERT INTO dudev_mat.solicitacao_compra" + rows + "generate_series(1, " + n + ") AS n(x)"};
}

// Clicks "Cancelar" of the progress dialog as soon as it shows.
void cancelProgressWhenShown() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                uitest::screenshot(*dialog, QStringLiteral("ListWindowTest.ProgressDialog"));
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("Cancelar")) b->click();
                return;
            }
        ADD_FAILURE() << "no progress dialog shown";
    });
}

// Presses Esc as soon as the progress dialog shows: the key goes where the keyboard is.
void escapeProgressWhenShown() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) {
                QWindow* focused = QGuiApplication::focusWindow();
                QTest::keyClick(focused ? focused : dialog->windowHandle(), Qt::Key_Escape);
                return;
            }
        ADD_FAILURE() << "no progress dialog shown";
    });
}

// An ordering given up while it runs, by "Cancelar" or by Esc, leaves the list exactly as it was:
// the rows it held (one taken out by Ctrl+A stays out: the list is not read again), their order,
// the current row and the ordering the next filter starts with.
TEST_F(ListWindowTest, AGivenUpOrderingLeavesTheListAsItWas) {
    setWriteOff(true);
    const auto [embedded, onServer] = manyWaiting(4000);
    native(embedded, onServer);
    show();
    struct RestoreDelay {
        ~RestoreDelay() { requisitions::LongQueryWatch::setDelay(500); }
    } restoreDelay;
    QHeaderView* header = lista->DBGrid1->horizontalHeader();
    const auto clickTitle = [&](const char* field) {
        const int column = lista->DBGrid1->columnOfField(QString::fromLatin1(field));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickTitle("QUANTIDADE");
    ASSERT_EQ(lista->ULTIMO_ORDER_BY_Filtro, "\"QUANTIDADE\"");
    ui::DbGrid* grid = lista->DBGrid1;
    grid->setFocus();
    const std::size_t listed = numbers().size();
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    q().setRecNo(41);
    const std::vector<qint64> before = numbers();
    ASSERT_EQ(before.size(), listed - 1) << "Ctrl+A took a row out of the list";
    ASSERT_GT(before.size(), 4000u);
    const int current = q().recNo();
    ASSERT_EQ(current, 41);
    const QString sql = q().sqlText();

    requisitions::LongQueryWatch::setDelay(0);
    for (const auto& [how, giveUp] :
         {std::pair{"Esc", &escapeProgressWhenShown}, std::pair{"Cancelar", &cancelProgressWhenShown}}) {
        SCOPED_TRACE(how);
        giveUp();
        clickTitle("MATERIAL");
        EXPECT_EQ(q().sqlText(), sql) << "the ordering was given up";
        EXPECT_EQ(lista->ULTIMO_ORDER_BY_Filtro, "\"QUANTIDADE\"");
        EXPECT_EQ(q().recNo(), current);
        EXPECT_EQ(numbers(), before);
        EXPECT_EQ(grid->dataSource(), lista->DSQ_Solicitacao_Compra);
        EXPECT_EQ(grid->currentIndex().row(), current - 1);
        EXPECT_TRUE(script.messages().empty()) << "a cancellation is no error";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListWindowTest, ALongOrderingShowsProgressAndCancellingKeepsTheList) {
    const auto [embedded, onServer] = manyWaiting(4000);
    native(embedded, onServer);
    show();
    const std::vector<qint64> before = numbers();
    ASSERT_GT(before.size(), 4000u);
    const QString sql = q().sqlText();
    requisitions::LongQueryWatch::setDelay(0);
    struct RestoreDelay {
        ~RestoreDelay() { requisitions::LongQueryWatch::setDelay(500); }
    } restoreDelay;

    const int column = lista->DBGrid1->columnOfField(QStringLiteral("MATERIAL"));
    cancelProgressWhenShown();
    lista->DBGrid1TitleClick(column);
    EXPECT_EQ(q().sqlText(), sql) << "the ordering was given up";
    EXPECT_EQ(numbers(), before);
    EXPECT_TRUE(lista->ULTIMO_ORDER_BY_Filtro.isEmpty());
    EXPECT_EQ(lista->DBGrid1->dataSource(), lista->DSQ_Solicitacao_Compra);
    EXPECT_TRUE(script.messages().empty()) << "a cancellation is no error";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Not cancelled, the same ordering completes under the dialog.
    lista->DBGrid1TitleClick(column);
    EXPECT_TRUE(q().sqlText().endsWith(QStringLiteral("ORDER BY \"MATERIAL\"")));
    const std::vector<qint64> ordered = numbers();
    ASSERT_EQ(ordered.size(), before.size());
    EXPECT_EQ(q().fieldByName(QStringLiteral("MATERIAL")).asString(), "CABO FLEXIVEL 2,5MM");
    EXPECT_EQ(lista->DBGrid1->dataSource(), lista->DSQ_Solicitacao_Compra);
    EXPECT_EQ(lista->DBGrid1->model()->index(0, column).data().toString(), "CABO FLEXIVEL 2,5MM");
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

// "Altera" (the button, Alt+Enter, a double click) with no requisition listed has no row to change:
// it is refused, and no requisition without year and number is started.
TEST_F(ListWindowTest, ChangingWithAnEmptyListIsRefused) {
    show();
    for (QCheckBox* box : {lista->CheckBox1, lista->CheckBox2, lista->CheckBox4}) box->setChecked(false);
    lista->b_executa->click();
    ASSERT_TRUE(q().isEmpty());
    const QString selecione = QStringLiteral("Selecione a(s) solicitação(ões) primeiro!");
    lista->B_Altera->click();
    lista->DBGrid1->setFocus();
    QTest::keyClick(lista->windowHandle(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(script.messageTexts(), (QStringList{selecione, selecione}));
    EXPECT_TRUE(script.modalWindows().empty()) << "the detail window is not shown";
    EXPECT_EQ(q().state(), db::DataSetState::Browse);
    EXPECT_TRUE(q().isEmpty());
    EXPECT_FALSE(q().updatesPending());
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListWindowTest, ShownItHasItsDetailWindowReady) {
    show();
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Solicitação de Compra"));
    EXPECT_EQ(lista->DBGrid1->columnCount(), 16);
    EXPECT_TRUE(lista->B_Print->isEnabled());
    ASSERT_NE(lista->Detalhe, nullptr);
    EXPECT_EQ(lista->Detalhe->Lista, lista.get());
    EXPECT_EQ(F_Detalhe_Solicitacao_Compra2_Novo, lista->Detalhe);
}

}  // namespace
