// The lookup that returns several rows: the active and inactive boxes and their message, the
// selection marks and their buttons, the rows returned in order, a one-row list accepted at once,
// the caller's parameters put back after every use, and an error while opening that ends quietly.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>

#include "PesquisaTestSupport.h"
#include "UiTestSupport.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "server/Value.h"

namespace {

using lookup::TF_PesquisaGlobal5Report;
using lookup::TParametrosPesquisa;

// Naming ATIVO in the statement is what brings up the active and inactive boxes. The tests rely on
// four rows here: 500, 501 and 503 are active and 502 is inactive.
const QString kCostObjects = QStringLiteral(
    "SELECT CODIGO_OBJETO_CUSTO \"Código\", DESCRICAO \"Descrição\", ATIVO FROM DUDEV_GER.OBJETO_CUSTO "
    "ORDER BY CODIGO_OBJETO_CUSTO");
// The constant 0 in the first column is the mark of each row, so query field 0 holds the marks.
// ResultField counts from one and includes SEL: 2 returns the code and 3 the name. The statement
// names no ATIVO, so the active filter stays off.
const QString kMarkedMaterials = QStringLiteral(
    "SELECT 0 SEL, CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM DUDEV_MAT.MATERIAL ORDER BY "
    "CODIGO_MATERIAL");

// Each test gets a fresh dialog, but several tests call Open more than once on it. That is how
// they see what one use leaves behind for the next.
class PesquisaGlobal5ReportTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        dialog = std::make_unique<TF_PesquisaGlobal5Report>();
    }
    void TearDown() override {
        // The dialog goes before the base fixture is torn down, the reverse of the order in SetUp,
        // so it never outlives what the base provides.
        dialog.reset();
        UiTest::TearDown();
    }

    // The values of one column of the rows shown, in order, as text.
    QStringList shown(int column) const {
        QStringList values;
        db::Query& q = *dialog->Query;
        // Walking the query moves its current row, which is also the dialog's row. Putting it back
        // lets a test look at the list in the middle of a scenario without changing what a later
        // OK or position check sees.
        const int keep = q.recNo();
        for (q.first(); !q.eof(); q.next()) values << q.field(column).asString();
        q.setRecNo(keep);
        return values;
    }
    QStringList marks() const { return shown(0); }

    // Asks the grid's colour hook directly with a hand-made cell, so nothing has to be painted.
    // The row counts from zero here, unlike recNo, whose first row is 1.
    QColor rowColour(int row, bool selected) const {
        ui::CellInfo cell;
        cell.row = row;
        cell.column = 1;
        cell.query = dialog->Query;
        cell.selected = selected;
        return dialog->DBGrid1->cellColorHook()(cell);
    }

    std::unique_ptr<TF_PesquisaGlobal5Report> dialog;
};

TEST_F(PesquisaGlobal5ReportTest, ASingleActiveRowIsAcceptedAsSoonAsTheListShows) {
    dialog->parametrosPesquisa.Sql = QStringLiteral(
        "SELECT CODIGO_ALMOXARIFADO \"Código\", NOME \"Nome\", ATIVO FROM DUDEV_MAT.ALMOXARIFADO "
        "WHERE CODIGO_EMPRESA = 1");  // warehouse 1 active, 3 inactive
    bool closedBeforeAnyone = false;
    // The handler runs when the dialog goes modal. The window is already hidden by then, because
    // the default filter leaves only warehouse 1 and a single row is accepted without waiting. The
    // Rejected returned below therefore does not decide the result.
    script.modal([&](QWidget& window) {
        closedBeforeAnyone = !window.isVisible();
        return QDialog::Rejected;
    });
    // ResultField was left at its default, which returns the first column, and the value comes
    // back as text.
    EXPECT_EQ(dialog->Open(), std::optional<QStringList>(QStringList{QStringLiteral("1")}));
    EXPECT_TRUE(closedBeforeAnyone);
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa());
}

TEST_F(PesquisaGlobal5ReportTest, ActiveAndInactiveBoxesNarrowTheListAndOneOfThemIsRequired) {
    dialog->parametrosPesquisa.Sql = kCostObjects;
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_TRUE(dialog->pnlAtivo->isVisible());
        EXPECT_FALSE(dialog->pnlMultiplasSelecao->isVisible());
        EXPECT_TRUE(dialog->chkAtivos->isChecked());
        EXPECT_FALSE(dialog->chkInativos->isChecked());
        EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 3);
        EXPECT_EQ(shown(0), (QStringList{"500", "501", "503"}));
        // The active column is neither searched nor shown.
        EXPECT_EQ(dialog->ComboBox1->count(), 2);
        EXPECT_EQ(dialog->ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(dialog->ComboBox2->currentText(), QStringLiteral("Contendo"));
        // The column stays in the grid and is only hidden, so its index must be found. The lookup
        // is checked before use so that a negative index is reported as a failure and not passed
        // to isColumnHidden.
        const int active = dialog->DBGrid1->columnOfField(QStringLiteral("ATIVO"));
        EXPECT_GE(active, 0);
        EXPECT_TRUE(active >= 0 && dialog->DBGrid1->isColumnHidden(active));

        dialog->chkInativos->click();  // both
        EXPECT_EQ(shown(0), (QStringList{"500", "501", "502", "503"}));
        EXPECT_EQ(rowColour(0, false), QColor(Qt::black));
        // With both boxes ticked, row 2 counting from zero is 502, the inactive one, hence red.
        // Selection wins over that colour, as the white on the next line shows.
        EXPECT_EQ(rowColour(2, false), QColor(Qt::red));
        EXPECT_EQ(rowColour(2, true), QColor(Qt::white));

        dialog->chkAtivos->click();  // inactive only: one row, accepted at once
        EXPECT_FALSE(window.isVisible());
        return QDialog::Rejected;
    });
    // The code comes back although the handler returned Rejected: the dialog had accepted itself
    // when the filter left only 502.
    EXPECT_EQ(dialog->Open(), std::optional<QStringList>(QStringList{QStringLiteral("502")}));
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa());

    // Open has put the parameters back to their defaults, so the statement must be given again
    // before the second use.
    dialog->parametrosPesquisa.Sql = kCostObjects;
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        // The boxes start again from "Ativos" alone.
        EXPECT_EQ(shown(0), (QStringList{"500", "501", "503"}));
        // Clearing the last ticked box gives the message and leaves the rows as they were, instead
        // of searching with no situation chosen.
        dialog->chkAtivos->click();  // neither
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(shown(0), (QStringList{"500", "501", "503"}));
        dialog->B_Cancela->click();
        return QDialog::Accepted;
    });
    // The reverse of the first use: Cancel had already closed the dialog, so the Accepted returned
    // by the handler does not count.
    EXPECT_EQ(dialog->Open(), std::nullopt);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Information);
    EXPECT_EQ(script.messages()[0].text,
              QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa());
}

TEST_F(PesquisaGlobal5ReportTest, TheActiveFilterFollowsTheStatementOrTheNamedColumn) {
    // One statement and the filter expected of it. An empty activeColumn leaves the choice to the
    // statement's own text.
    struct Case {
        const char* sql;
        const char* activeColumn;
        bool filtered;
        int rows;  // after the first search
    };
    // The table has six commitments, as the unfiltered case shows. Five rows means that the filter
    // was applied at the first search, with only the active box ticked.
    const std::vector<Case> cases = {
        // The word in any letter case switches the filter on.
        {"SELECT codigo_empenho, descricao, ativo FROM dudev_ger.empenho", "", true, 5},
        // A column of another name, given by the caller (commitment 3005 is 0 there).
        {"SELECT CODIGO_EMPENHO, DESCRICAO, TIPO_EMPENHO_FINANCEIRO FROM DUDEV_GER.EMPENHO",
         "TIPO_EMPENHO_FINANCEIRO", true, 5},
        {"SELECT CODIGO_EMPENHO, DESCRICAO FROM DUDEV_GER.EMPENHO", "", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        dialog->parametrosPesquisa.Sql = QString::fromUtf8(c.sql);
        // Set in every round, even to an empty text, so that a case never depends on the name used
        // by the one before.
        dialog->parametrosPesquisa.nomeCampoAtivo = QString::fromUtf8(c.activeColumn);
        script.modal([&](QWidget& window) {
            EXPECT_TRUE(uitest::showActive(window));
            EXPECT_EQ(dialog->pnlAtivo->isVisible(), c.filtered);
            EXPECT_EQ(shown(0).size(), c.rows);
            return QDialog::Rejected;
        });
        EXPECT_EQ(dialog->Open(), std::nullopt);
    }
}

TEST_F(PesquisaGlobal5ReportTest, MarkingButtonsAndTheMarkedRowsReturnedInRowOrder) {
    dialog->parametrosPesquisa.Sql = kMarkedMaterials;
    dialog->parametrosPesquisa.ResultField = 2;
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const QStringList none(7, QStringLiteral("0"));
    const QStringList all(7, QStringLiteral("1"));
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_TRUE(dialog->pnlMultiplasSelecao->isVisible());
        EXPECT_FALSE(dialog->pnlAtivo->isVisible());
        EXPECT_FALSE(dialog->DBGrid1->isColumnHidden(TF_PesquisaGlobal5Report::kCheckColumn));
        EXPECT_TRUE(dialog->DBGrid1->column(TF_PesquisaGlobal5Report::kCheckColumn).title.isEmpty());
        // SEL is neither searched nor shown as data: code and description follow the check box.
        EXPECT_EQ(dialog->ComboBox1->count(), 2);
        // Grid and query number their columns differently: the grid has the check box at 0, the
        // code at 1 and the description at 2, while the query has SEL at 0.
        EXPECT_EQ(dialog->DBGrid1->column(1).title, QStringLiteral("Código"));
        EXPECT_TRUE(dialog->DBGrid1->isColumnHidden(3));

        // A position away from the first row shows that the buttons, which change every row,
        // return to where the person was.
        dialog->Query->setRecNo(4);
        dialog->b_SelecionarTodos->click();
        EXPECT_EQ(marks(), all);
        EXPECT_EQ(dialog->Query->recNo(), 4);
        dialog->b_InverterSelecao->click();
        EXPECT_EQ(marks(), none);
        // Marks everything again first, otherwise the unmark button would be tried on rows that
        // are already clear.
        dialog->b_SelecionarTodos->click();
        dialog->b_DesmarcarTodos->click();
        EXPECT_EQ(marks(), none);
        EXPECT_EQ(dialog->Query->recNo(), 4);

        // Ticks as a click on the check box gives them; inverting twice gives them back.
        ui::GridModel* model = dialog->DBGrid1->gridModel();
        // The ticks are given out of order on purpose. Rows 4, 0 and 2 hold codes 21, 10 and 12,
        // and Open must return 10, 12, 21, the order of the rows and not of the ticks.
        for (int row : {4, 0, 2})
            EXPECT_TRUE(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
        dialog->b_InverterSelecao->click();
        dialog->b_InverterSelecao->click();
        EXPECT_EQ(marks(), (QStringList{"1", "0", "1", "0", "1", "0", "0"}));
        dialog->B_OK->click();
        return QDialog::Rejected;
    });
    EXPECT_EQ(dialog->Open(), std::optional<QStringList>(QStringList{"10", "12", "21"}));
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa());
}

TEST_F(PesquisaGlobal5ReportTest, AOneRowListIsReturnedUnmarkedAndADoubleClickMarksAndAccepts) {
    dialog->parametrosPesquisa.Sql = QStringLiteral(
        "SELECT 0 SEL, CODIGO_MATERIAL \"Código\" FROM DUDEV_MAT.MATERIAL WHERE CODIGO_MATERIAL = 10");
    dialog->parametrosPesquisa.ResultField = 2;
    dialog->parametrosPesquisa.DefaultField = 1;
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    script.modal([](QWidget&) { return QDialog::Rejected; });
    // The row still has SEL 0 and nobody ticked it, yet it is returned: accepting a one-row list
    // does not depend on the mark.
    EXPECT_EQ(dialog->Open(), std::optional<QStringList>(QStringList{"10"}));

    dialog->parametrosPesquisa.Sql = kMarkedMaterials;
    dialog->parametrosPesquisa.ResultField = 3;
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        dialog->b_SelecionarTodos->click();
        dialog->b_DesmarcarTodos->click();
        ui::GridModel* model = dialog->DBGrid1->gridModel();
        // Row 6, ABRACADEIRA, is ticked before row 1 is double-clicked. The result lists row 1
        // first, so row order holds here too.
        model->setData(model->index(6, 0), Qt::Checked, Qt::CheckStateRole);
        // The cell is in the description column, away from the check box, so the mark on row 1
        // comes from the double-click itself and not from a tick.
        const QRect cell = dialog->DBGrid1->visualRect(model->index(1, 2));
        // A person's double-click: the first click, then the second one Qt reports as double.
        QTest::mouseClick(dialog->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(dialog->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_FALSE(window.isVisible());
        return QDialog::Rejected;
    });
    EXPECT_EQ(dialog->Open(), std::optional<QStringList>(QStringList({"Cabo rígido 4mm", "ABRACADEIRA"})));
}

TEST_F(PesquisaGlobal5ReportTest, AnEmptyListGivesAnEmptyListAndTheButtonsLeaveItAlone) {
    dialog->parametrosPesquisa.Sql = kMarkedMaterials;
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        dialog->Word_Search->setText(QStringLiteral("zzz"));
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
        EXPECT_TRUE(dialog->Query->isEmpty());
        for (QPushButton* b :
             {dialog->b_SelecionarTodos, dialog->b_InverterSelecao, dialog->b_DesmarcarTodos})
            b->click();
        EXPECT_TRUE(dialog->Query->isEmpty());
        dialog->B_OK->click();
        return QDialog::Rejected;
    });
    // Accepting with no rows gives a list that is present but empty. Giving up gives nullopt, so a
    // caller can tell the two apart.
    EXPECT_EQ(dialog->Open(), std::optional<QStringList>(QStringList()));
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(PesquisaGlobal5ReportTest, AStatementRefusedWhileOpeningEndsQuietlyAndALaterSearchErrorIsShown) {
    dialog->parametrosPesquisa.Sql = QStringLiteral("SELECT NADA FROM DUDEV_MAT.TABELA_QUE_NAO_EXISTE");
    // This and the operator below are set away from their defaults so that the comparison after
    // Open proves they are put back even when opening fails.
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialog->parametrosPesquisa.DefaultOperator = 1;
    // No modal handler is scripted, because the refused statement must end the lookup before any
    // window is shown.
    EXPECT_EQ(dialog->Open(), std::nullopt);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(script.modalWindows().empty());
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa());
    EXPECT_FALSE(dialog->Query->active());

    // A search that fails once the list is up is shown, and the dialog stays open.
    dialog->parametrosPesquisa.Sql = kCostObjects;
    // The statement has no column of this name. It is accepted as a statement, and the error comes
    // only when the filter looks for the column as the list shows.
    dialog->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("SITUACAO");
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(errorTexts().size(), 1);
        EXPECT_EQ(errorTexts().value(0), QStringLiteral("Campo 'SITUACAO' não encontrado."));
        return QDialog::Rejected;
    });
    EXPECT_EQ(dialog->Open(), std::nullopt);
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa());
}

TEST_F(PesquisaGlobal5ReportTest, TypedWildcardsMatchAndHostileWordsAreOnlyBound) {
    // The new rows have ATIVO 1, or the default filter would hide them from every search below.
    for (const auto& [code, text] : std::vector<std::pair<int, const char*>>{
             {900, "O'BRIEN; --"}, {901, "DESCONTO 50%"}, {902, "DESCONTO 500"}, {903, "SUB_CONTA"}})
        host->execute(
            "INSERT INTO DUDEV_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (:c, :d, 1)",
            server::Binds().set("c", server::Value::integer(code)).set("d", server::Value::text(text)));
    struct Case {
        QString word;
        QStringList codes;
    };
    // The words are matched anywhere in the description and in any letter case. "50%" finds both
    // 901 and 902, since its own wildcard adds nothing at the end, while "conto%00" needs two
    // zeros after CONTO and so leaves only DESCONTO 500.
    const std::vector<Case> cases = {
        {QStringLiteral("o'brien; --"), {"900"}},
        // A "%" or "_" the person types is a wildcard of their own.
        {QStringLiteral("50%"), {"901", "902"}},
        {QStringLiteral("conto%00"), {"902"}},
        {QStringLiteral("sub_c"), {"903"}},
        {QStringLiteral("s_b"), {"903"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        dialog->parametrosPesquisa.Sql = kCostObjects;
        // The word of the previous use is searched as the list shows; an empty one lists every row.
        dialog->Word_Search->clear();
        QStringList found;
        script.modal([&](QWidget& window) {
            EXPECT_TRUE(window.isVisible());
            dialog->Word_Search->setText(c.word);
            dialog->B_Localiza->click();
            // Kept apart from the result of Open: when two rows match, the dialog waits and is
            // then rejected, so the result is null and only this list shows what was found.
            found = lookuptest::columnTexts(*dialog->Query, 0);
            // Exactly one row is accepted at once; several wait for the person.
            EXPECT_EQ(window.isVisible(), c.codes.size() > 1);
            return QDialog::Rejected;
        });
        const std::optional<QStringList> result = dialog->Open();
        EXPECT_EQ(found, c.codes);
        if (c.codes.size() == 1) {
            EXPECT_EQ(result, std::optional<QStringList>(c.codes));
        } else {
            EXPECT_EQ(result, std::nullopt);
        }
        // The typed word must not appear in the statement text in any letter case, as it may reach
        // the database only as a bound value.
        EXPECT_FALSE(dialog->Query->sqlText().contains(c.word, Qt::CaseInsensitive));
    }
    // The four rows the table starts with plus the four added here: no typed word removed or added
    // one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_GER.OBJETO_CUSTO").asInteger(), 8);
}

}  // namespace
