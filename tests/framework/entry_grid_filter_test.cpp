// Filtering a list window through the filter dialog: the list narrows with bound values, keeps the
// last criterion and ordering for the next use, is left alone when nothing changed, and can be
// filtered again from program code without the dialog.

#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "framework/TF_EntryGrid2.h"
#include "framework/TF_FiltroGlobal.h"
#include "platform/db/Errors.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"

namespace {

using framework::TF_FiltroGlobal;

// A list of the fixture's materials of the families from :FAMILIA on (all of them with 1).
class ListaMateriais : public framework::TF_EntryGrid2 {
  public:
    explicit ListaMateriais(db::Query* query) {
        setWindowTitle(QStringLiteral("Materiais"));
        MainTable = query;
        auto* layout = new QVBoxLayout(clientArea());
        source = new ui::DataSource(query, this);
        grid = new ui::DbGrid(clientArea());
        grid->setDataSource(source);
        grid->setColumns({{QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("Código"), 80},
                          {QStringLiteral("NOME"), QStringLiteral("Nome"), 200},
                          {QStringLiteral("CODIGO_FAMILIA"), QStringLiteral("Família"), 80}});
        layout->addWidget(grid);
        bindTitleClick(grid);
        resize(480, 320);
    }
    ui::DataSource* source;
    ui::DbGrid* grid;
};

class EntryGridFilterTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        query.setSql(dbtest::lines({"SELECT CODIGO_MATERIAL, NOME, CODIGO_FAMILIA FROM DUDEV_MAT.MATERIAL",
                                    " WHERE CODIGO_FAMILIA >= :FAMILIA ORDER BY CODIGO_MATERIAL"}));
        query.paramByName(QStringLiteral("FAMILIA")).setAsInteger(1);
        query.afterOpen = [this](db::Query&) { ++opens; };
        list = std::make_unique<ListaMateriais>(&query);
        ASSERT_TRUE(uitest::showActive(*list));
        opens = 0;
    }
    void TearDown() override {
        list.reset();
        UiTest::TearDown();
    }

    std::vector<int> codes() {
        std::vector<int> out;
        for (query.first(); !query.eof(); query.next())
            out.push_back(static_cast<int>(query.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asInteger()));
        return out;
    }

    // Selects `column` in the dialog's column list and presses the button named `button`.
    static void press(TF_FiltroGlobal& dlg, const QString& column, const char* button) {
        dlg.ListFieldWhere->clearSelection();
        if (!column.isEmpty())
            dlg.ListFieldWhere->setCurrentItem(
                dlg.ListFieldWhere->findItems(column, Qt::MatchExactly).value(0));
        dlg.findChild<QToolButton*>(QLatin1String(button))->click();
    }

    // Clicks the list's filter button; `action` runs in the dialog, which is then closed by OK.
    void filter(const std::function<void(TF_FiltroGlobal&)>& action,
                std::vector<std::optional<QString>> inputs, bool ok = true) {
        script.modal([&, ok](QWidget& w) {
            auto& dlg = static_cast<TF_FiltroGlobal&>(w);
            action(dlg);
            (ok ? dlg.B_OK : dlg.B_Cancela)->click();
            return 0;
        });
        for (const auto& i : inputs) script.input(i);
        list->B_Filtro->click();
        EXPECT_EQ(script.pendingSteps(), 0);
    }

    db::Query query;
    std::unique_ptr<ListaMateriais> list;
    int opens = 0;
};

const QString kNome = QStringLiteral("NOME");
const QString kCodigo = QStringLiteral("CODIGO_MATERIAL");

TEST_F(EntryGridFilterTest, AcceptedFilterNarrowsTheListWithBoundValues) {
    filter([](TF_FiltroGlobal& dlg) { press(dlg, kNome, "SpeedButton7"); }, {QStringLiteral("PAPEL")});
    EXPECT_EQ(codes(), std::vector<int>{20});
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(query.sqlText().contains(QStringLiteral("PAPEL")));
    const db::Param& value = query.paramByName(QStringLiteral("FILTRO_1"));
    EXPECT_EQ(value.value(), QVariant(QStringLiteral("PAPEL%")));
    EXPECT_EQ(value.dataType(), db::FieldType::String);
    EXPECT_EQ(query.paramByName(QStringLiteral("FAMILIA")).value(), QVariant(qlonglong(1)));
    ASSERT_EQ(list->GetCriterioFiltro().size(), 1u);
    EXPECT_EQ(list->GetCriterioFiltro().front().termo, framework::TermoCriterio::IniciadoPor);

    // The next use starts from the list's first statement with the kept criterion; changing only
    // the value (the same statement text) still re-runs the list.
    filter(
        [this](TF_FiltroGlobal& dlg) {
            EXPECT_EQ(dlg.SQL_MAINTABLE, list->GetSQLPrincipal());
            EXPECT_EQ(dlg.MemoWhere->toPlainText(), QStringLiteral("NOME iniciado por 'PAPEL'"));
            dlg.SpeedButton1->click();
            press(dlg, kNome, "SpeedButton7");
        },
        {QStringLiteral("TONER")});
    EXPECT_EQ(codes(), std::vector<int>{21});
    EXPECT_EQ(opens, 2);
}

TEST_F(EntryGridFilterTest, UnchangedStatementLeavesTheListAndTheKeptFilterAlone) {
    filter([](TF_FiltroGlobal& dlg) { press(dlg, kCodigo, "SpeedButton16"); }, {QStringLiteral("20")});
    ASSERT_EQ(codes(), (std::vector<int>{21, 30, 31}));
    const framework::CriterioFiltro kept = list->GetCriterioFiltro();

    // The same statement in other letter case, with the same values: no reopen.
    const QString upper = query.sqlText().toUpper();
    ASSERT_NE(upper, query.sqlText());
    query.setSql(upper.split(QLatin1Char('\n')));
    query.open();
    opens = 0;
    filter([](TF_FiltroGlobal&) {}, {});
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(query.sqlText(), upper);

    // Changes made in the dialog and then cancelled are not kept.
    filter(
        [](TF_FiltroGlobal& dlg) {
            press(dlg, QString(), "SpeedButton9");
            press(dlg, kNome, "SpeedButton11");
            dlg.ListFieldOrder->setCurrentRow(0);
            dlg.B_adiciona->click();
        },
        {QStringLiteral("A")}, false);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(list->GetCriterioFiltro(), kept);
    EXPECT_TRUE(list->ULTIMO_ORDER_BY_Filtro.isEmpty());
}

TEST_F(EntryGridFilterTest, TitleClickThenFilterStartsWithTheClickedColumn) {
    list->OnCliqueTitulo(list->grid, 1);  // NOME
    ASSERT_EQ(list->ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"NOME\""));
    filter(
        [](TF_FiltroGlobal& dlg) {
            ASSERT_EQ(dlg.ListFieldOrderSelect->count(), 1);
            EXPECT_EQ(dlg.ListFieldOrderSelect->item(0)->text(), kNome);
            EXPECT_TRUE(dlg.ListFieldOrder->findItems(kNome, Qt::MatchExactly).isEmpty());
            press(dlg, QStringLiteral("CODIGO_FAMILIA"), "SpeedButton3");
        },
        {QStringLiteral("1")});
    // ABRACADEIRA, CABO FLEXIVEL, Cabo rígido, FITA ISOLANTE, LAMPADA LED
    EXPECT_EQ(codes(), (std::vector<int>{31, 10, 11, 30, 12}));
    EXPECT_EQ(list->ULTIMO_ORDER_BY_Filtro, kNome);
    EXPECT_TRUE(query.sqlText().endsWith(QStringLiteral("/* Clausula ORDER BY */ order by NOME")));

    // A title click after the filter keeps the filter and replaces only the ordering.
    list->OnCliqueTitulo(list->grid, 0);
    EXPECT_EQ(codes(), (std::vector<int>{10, 11, 12, 30, 31}));
}

TEST_F(EntryGridFilterTest, AplicaFiltroFiltersAgainWithoutTheDialog) {
    filter([](TF_FiltroGlobal& dlg) { press(dlg, kNome, "SpeedButton10"); }, {QStringLiteral("R")});
    ASSERT_EQ(codes(), (std::vector<int>{21}));  // "TONER"
    script.clearRecords();

    list->AplicaFiltro(QStringLiteral("CODIGO_FAMILIA = 1"));
    EXPECT_TRUE(script.modalWindows().empty());
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(list->ULTIMA_CONDICAO_EXTRA, QStringLiteral("CODIGO_FAMILIA = 1"));

    // The filter button goes on with that condition too.
    filter([](TF_FiltroGlobal& dlg) { dlg.SpeedButton1->click(); }, {});
    EXPECT_EQ(codes(), (std::vector<int>{10, 11, 12, 30, 31}));

    // A condition the database refuses: told once, the call abandoned, the list as it was.
    opens = 0;
    EXPECT_THROW(list->AplicaFiltro(QStringLiteral("NAO_EXISTE = 1")), db::Abort);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().startsWith(QStringLiteral("Erro no filtro!")));
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(list->ULTIMA_CONDICAO_EXTRA, QStringLiteral("CODIGO_FAMILIA = 1"));
    EXPECT_EQ(codes(), (std::vector<int>{10, 11, 12, 30, 31}));
}

}  // namespace
