// The list-browsing window over the fixture's requisitions: permissions read at show time, the
// menu's short-cut keys, Enter, ordering by a title click, printing the grid, reloading the current
// row from the database, and the main query's life with the window.

#include <sqlite3.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "framework/TF_EntryGrid2.h"
#include "framework/TF_Listagem.h"
#include "framework/TF_Listagem5.h"
#include "platform/db/Errors.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "server/Value.h"

using framework::TF_EntryGrid2;

namespace {

// A list window as the module's screens derive it: a grid over the main query (and a memo after it
// in tab order), title clicks bound, and the three record buttons counting their clicks.
class ListaRequisicoes : public TF_EntryGrid2 {
  public:
    explicit ListaRequisicoes(db::Query* query) {
        setWindowTitle(QStringLiteral("Requisições"));
        MainTable = query;
        auto* layout = new QVBoxLayout(clientArea());
        source = new ui::DataSource(query, this);
        grid = new ui::DbGrid(clientArea());
        grid->setObjectName(QStringLiteral("grid"));
        grid->setDataSource(source);
        grid->setColumns({{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número"), 90},
                          {QStringLiteral("MARCA"), QStringLiteral("Marca"), 180},
                          {QStringLiteral("PRIORIDADE"), QStringLiteral("Prioridade"), 90}});
        memo = new QPlainTextEdit(clientArea());
        memo->setObjectName(QStringLiteral("memo"));
        memo->setMaximumHeight(60);
        layout->addWidget(grid);
        layout->addWidget(memo);
        bindTitleClick(grid);
        QObject::connect(B_Novo, &QToolButton::clicked, this, [this] { ++novo; });
        resize(560, 380);
    }
    void B_AlteraClick() override { ++altera; }
    void B_ExcluiClick() override { ++exclui; }
    void B_FiltroClick() override { ++filtro; }

    ui::DataSource* source;
    ui::DbGrid* grid;
    QPlainTextEdit* memo;
    int novo = 0, altera = 0, exclui = 0, filtro = 0;
};

class EntryGridTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        update.modifySql = dbtest::lines({"UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET OBSERVACAO = :MARCA",
                                          " WHERE NUMERO_SOLICITACAO = :OLD_NUMERO_SOLICITACAO"});
        query.setSql(baseSql());
        query.paramByName(QStringLiteral("EMPRESA")).setAsInteger(1);
        query.setCachedUpdates(true);
        query.setUpdateObject(&update);
    }

    // Company 1's requisitions, newest number first; the window opens it.
    static QStringList baseSql() {
        return dbtest::lines(
            {"SELECT NUMERO_SOLICITACAO, MARCA, PRIORIDADE FROM DUDEV_MAT.SOLICITACAO_COMPRA",
             "WHERE CODIGO_EMPRESA = :EMPRESA", "ORDER BY NUMERO_SOLICITACAO DESC"});
    }

    void setPermissions(int noInsert, int noUpdate, int noDelete) {
        host->execute(
            "UPDATE DUDEV.USUARIO SET NO_INSERT = :I, NO_UPDATE = :U, NO_DELETE = :D WHERE USUARIO = USER",
            server::Binds()
                .set("I", server::Value::integer(noInsert))
                .set("U", server::Value::integer(noUpdate))
                .set("D", server::Value::integer(noDelete)));
    }

    static void clickTitle(ui::DbGrid* grid, int column) {
        QHeaderView* header = grid->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    static std::vector<qint64> numbers(db::Query& q) {
        std::vector<qint64> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger());
        return out;
    }

    // Makes the requisition numbered `number` the current row.
    static void moveTo(db::Query& q, qint64 number) {
        for (q.first(); !q.eof(); q.next())
            if (q.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == number) return;
        FAIL() << "requisition " << number << " not in the list";
    }

    // A column of one requisition as the database holds it now.
    QString storedValue(qint64 number, const char* column) {
        static const QStringList known{QStringLiteral("MARCA"), QStringLiteral("OBSERVACAO")};
        EXPECT_TRUE(known.contains(QLatin1String(column)));
        auto stmt = host->prepare(std::string("SELECT ") + column +
                                  " FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = :N");
        stmt->bind("N", server::Value::integer(number));
        stmt->execute();
        if (!stmt->next()) return QStringLiteral("<no row>");
        return QString::fromStdString(stmt->column(0).asText());
    }

    db::UpdateSql update;
    db::Query query;
};

TEST_F(EntryGridTest, ShowingReadsThePermissionsAndOpensTheList) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool novo;
        const char* alteraCaption;
        bool exclui;
    };
    const std::vector<Case> cases = {
        {"all allowed", [this] { setPermissions(0, 0, 0); }, true, "&Altera", true},
        // Without the right to change, the button still opens the record, to look at.
        {"no update", [this] { setPermissions(0, 1, 0); }, true, "&Visualiza", true},
        {"no insert, no delete", [this] { setPermissions(1, 0, 1); }, false, "&Altera", false},
        {"other values than 1 allow", [this] { setPermissions(2, 0, -1); }, true, "&Altera", true},
        // A user the server knows no flags for: the routines answer null, which allows.
        {"no flags at all", [this] { host->execute("DELETE FROM DUDEV.USUARIO WHERE USUARIO = USER"); }, true,
         "&Altera", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        ListaRequisicoes w(&query);
        ASSERT_TRUE(uitest::showActive(w));

        EXPECT_EQ(w.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(w.Novo1->isEnabled(), c.novo);
        EXPECT_EQ(w.B_Altera->text(), QString::fromUtf8(c.alteraCaption));
        EXPECT_TRUE(w.B_Altera->isEnabled());
        EXPECT_TRUE(w.Altera1->isEnabled());
        EXPECT_EQ(w.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(w.Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(w.NO_Insert, !c.novo);
        EXPECT_EQ(w.NO_Update, QByteArray(c.alteraCaption) == "&Visualiza");
        EXPECT_EQ(w.NO_Delete, !c.exclui);

        // A forbidden action's short-cut does nothing either.
        QTest::keyClick(w.grid, Qt::Key_Insert);
        EXPECT_EQ(w.novo, c.novo ? 1 : 0);

        EXPECT_TRUE(query.active());
        EXPECT_EQ(w.MainTableFiltro.get(), &query);
        EXPECT_EQ(numbers(query).size(), 9u);
        EXPECT_TRUE(errorTexts().isEmpty());
        w.close();
    }
}

TEST_F(EntryGridTest, AFailingPermissionQueryLeavesTheListClosedAndReachesTheErrorWindow) {
    setPermissions(0, 1, 0);
    // The permission routines read a table that is no longer there.
    ASSERT_EQ(sqlite3_exec(host->raw(), "ALTER TABLE DUDEV__USUARIO RENAME TO DUDEV__USUARIO_FORA", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));

    EXPECT_EQ(errorTexts().size(), 1);
    EXPECT_FALSE(query.active());
    EXPECT_EQ(w.B_Altera->text(), QStringLiteral("&Altera"));  // the buttons were not adapted
    EXPECT_TRUE(w.isVisible());
}

TEST_F(EntryGridTest, MenuShortcutsClickTheirButtonsFromAnywhereInTheWindow) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    w.grid->setFocus();

    struct Case {
        QKeyCombination key;
        int ListaRequisicoes::*counter;
    };
    const std::vector<Case> cases = {{Qt::Key_Insert, &ListaRequisicoes::novo},
                                     {Qt::ALT | Qt::Key_Return, &ListaRequisicoes::altera},
                                     {Qt::CTRL | Qt::Key_Delete, &ListaRequisicoes::exclui},
                                     {Qt::CTRL | Qt::Key_F, &ListaRequisicoes::filtro}};
    for (QWidget* target : {static_cast<QWidget*>(w.grid), static_cast<QWidget*>(w.memo)}) {
        target->setFocus();
        for (const Case& c : cases) {
            SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
            const int before = w.*c.counter;
            QTest::keyClick(QApplication::focusWidget(), c.key.key(), c.key.keyboardModifiers());
            EXPECT_EQ(w.*c.counter, before + 1);
        }
    }
    EXPECT_EQ(w.novo + w.altera + w.exclui + w.filtro, 8);

    // Printing is off until a derived window turns it on; then Ctrl+P prints the grid.
    QTest::keyClick(w.grid, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(script.prints().empty());
    w.Grid = w.grid;
    w.B_Print->setEnabled(true);
    QTest::keyClick(w.grid, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(script.prints().size(), 1u);

    QTest::keyClick(w.grid, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(EntryGridTest, EnterMovesToTheNextControlEvenFromAGridOrAMemo) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    w.grid->setFocus();
    const int column = w.grid->selectedIndex();

    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.memo);
    EXPECT_EQ(w.grid->selectedIndex(), column);  // a grid's columns are not walked here

    QTest::keyClicks(w.memo, QStringLiteral("linha"));
    QTest::keyClick(w.memo, Qt::Key_Enter);
    EXPECT_EQ(w.memo->toPlainText(), QStringLiteral("linha"));
    EXPECT_NE(QApplication::focusWidget(), w.memo);
}

TEST_F(EntryGridTest, TitleClicksAlternateTheDirectionAndReplaceOnlyTheTail) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    const QString initial = query.sqlText();
    ASSERT_EQ(w.GetSQLPrincipal(), initial);

    // The statement had no ordering tail: it is wrapped once, and later clicks keep the wrap.
    const QStringList wrapped = dbtest::lines(
        {"SELECT * FROM (SELECT NUMERO_SOLICITACAO, MARCA, PRIORIDADE FROM DUDEV_MAT.SOLICITACAO_COMPRA",
         "WHERE CODIGO_EMPRESA = :EMPRESA", "ORDER BY NUMERO_SOLICITACAO DESC) X",
         "/* Clausula ORDER BY */"});
    struct Step {
        int column;
        const char* orderBy;
        const char* remembered;
        std::optional<bool> ascending;  // the numbers' order, when the click was on them
    };
    const std::vector<Step> steps = {
        {0, "ORDER BY \"NUMERO_SOLICITACAO\" ASC /* ORDER ASC */", "\"NUMERO_SOLICITACAO\"", true},
        {0, "ORDER BY \"NUMERO_SOLICITACAO\" DESC /* ORDER DESC */", "\"NUMERO_SOLICITACAO\"", false},
        {0, "ORDER BY \"NUMERO_SOLICITACAO\" ASC /* ORDER ASC */", "\"NUMERO_SOLICITACAO\"", true},
        // Another column starts ascending.
        {1, "ORDER BY \"MARCA\" ASC /* ORDER ASC */", "\"MARCA\"", std::nullopt},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i + 1);
        clickTitle(w.grid, s.column);
        EXPECT_EQ(query.sql(), QStringList(wrapped) << QString::fromUtf8(s.orderBy));
        EXPECT_EQ(w.ULTIMO_ORDER_BY_Filtro, QString::fromUtf8(s.remembered));
        ASSERT_TRUE(query.active());
        if (s.ascending) {
            std::vector<qint64> n = numbers(query);
            ASSERT_EQ(n.size(), 9u);
            if (*s.ascending) {
                EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
            } else {
                EXPECT_TRUE(std::is_sorted(n.rbegin(), n.rend()));
            }
        }
    }
    EXPECT_EQ(w.GetSQLPrincipal(), initial);  // the unfiltered statement stays as shown
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(EntryGridTest, OrdenaPorColunaWrapsOnceOrdersAscendingAndRemembersOnlyForTheFilteredQuery) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));

    framework::OrdenaPorColuna(w.grid, 1);
    framework::OrdenaPorColuna(w.grid, 0);
    EXPECT_EQ(query.sqlText().count(QStringLiteral("SELECT * FROM (")), 1);
    EXPECT_EQ(query.sqlText().count(QStringLiteral("/* Clausula ORDER BY */")), 1);
    EXPECT_EQ(query.sql().constLast(), QStringLiteral("ORDER BY \"NUMERO_SOLICITACAO\""));
    EXPECT_EQ(w.ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"NUMERO_SOLICITACAO\""));
    std::vector<qint64> n = numbers(query);
    ASSERT_EQ(n.size(), 9u);
    EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));

    // When another query is the one filters change, ordering the grid's query is not remembered.
    db::Query other;
    w.SetMaintableFiltro(&other);
    framework::OrdenaPorColuna(w.grid, 1);
    EXPECT_EQ(query.sql().constLast(), QStringLiteral("ORDER BY \"MARCA\""));
    EXPECT_EQ(w.ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"NUMERO_SOLICITACAO\""));

    // A grid outside any list window is ordered all the same.
    db::Query loose;
    loose.setSql(dbtest::lines({"SELECT NUMERO_SOLICITACAO, MARCA FROM DUDEV_MAT.SOLICITACAO_COMPRA",
                                "ORDER BY NUMERO_SOLICITACAO DESC"}));
    loose.open();
    ui::DataSource looseSource(&loose);
    ui::DbGrid looseGrid;
    looseGrid.setDataSource(&looseSource);
    framework::OrdenaPorColuna(&looseGrid, 0);
    n = numbers(loose);
    ASSERT_EQ(n.size(), 10u);
    EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(EntryGridTest, AnOrderingThatFailsToOpenIsReportedAndStillRemembered) {
    // The ordering marker sits inside a sub-select: cutting there drops the closing parenthesis.
    query.setSql(dbtest::lines(
        {"SELECT NUMERO_SOLICITACAO, MARCA, PRIORIDADE FROM (",
         " SELECT NUMERO_SOLICITACAO, MARCA, PRIORIDADE FROM DUDEV_MAT.SOLICITACAO_COMPRA",
         " WHERE CODIGO_EMPRESA = :EMPRESA", " /* Clausula ORDER BY */", " ORDER BY NUMERO_SOLICITACAO)"}));
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    ASSERT_TRUE(query.active());

    clickTitle(w.grid, 1);
    EXPECT_EQ(errorTexts().size(), 1);
    EXPECT_FALSE(query.active());
    EXPECT_EQ(query.sql().constLast(), QStringLiteral("ORDER BY \"MARCA\" ASC /* ORDER ASC */"));
    EXPECT_EQ(w.ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"MARCA\""));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(EntryGridTest, PrintingShowsTheListingOfTheGridTitledAfterTheWindow) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    const QStringList titles{QStringLiteral("Número"), QStringLiteral("Marca"), QStringLiteral("Prioridade")};
    const QStringList shownTitles{QStringLiteral("Número"), QStringLiteral("Prioridade")};
    // With a column hidden the kinds of list print differently: a table view prints every column,
    // the ordinary grid and a banded view only those shown.
    w.grid->setColumnHidden(1, true);

    // Which grid is printed decides the listing's generation; the first assigned wins.
    struct Case {
        const char* name;
        ui::DbGrid* TF_EntryGrid2::*assigned;
        bool firstGeneration;
        QStringList printed;
    };
    const std::vector<Case> cases = {{"Grid", &TF_EntryGrid2::Grid, true, shownTitles},
                                     {"cxGridTV", &TF_EntryGrid2::cxGridTV, false, titles},
                                     {"cxGridBandTV", &TF_EntryGrid2::cxGridBandTV, false, shownTitles}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.Grid = w.cxGridTV = w.cxGridBandTV = nullptr;
        w.*c.assigned = w.grid;
        const std::unique_ptr<framework::TF_Relatorio_Default> listing = w.CriaListagem();
        ASSERT_NE(listing, nullptr);
        EXPECT_EQ(dynamic_cast<framework::TF_Listagem*>(listing.get()) != nullptr, c.firstGeneration);
        EXPECT_EQ(dynamic_cast<framework::TF_Listagem5*>(listing.get()) != nullptr, !c.firstGeneration);
        EXPECT_EQ(listing->title(), QStringLiteral("Listagem Requisições"));
        EXPECT_EQ(listing->dataSet(), &query);
        QStringList printed;
        const report::Band& header = listing->report().columnHeader();
        for (int i = 0; i < header.elementCount(); ++i) printed << header.element(i).text;
        EXPECT_EQ(printed, c.printed);
    }
    w.grid->setColumnHidden(1, false);

    w.B_Print->setEnabled(true);
    w.B_Print->click();
    ASSERT_EQ(script.prints().size(), 1u);
    const auto& job = script.prints().front();
    EXPECT_EQ(job.title, QStringLiteral("Listagem Requisições"));
    EXPECT_EQ(job.target, ui::PrintTarget::Preview);
    EXPECT_GT(QFileInfo(job.pdfFile).size(), 0);

    // Nothing to print without a grid.
    w.Grid = w.cxGridTV = w.cxGridBandTV = nullptr;
    EXPECT_EQ(w.CriaListagem(), nullptr);
    w.B_Print->click();
    EXPECT_EQ(script.prints().size(), 1u);
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(EntryGridTest, AtualizaValueFieldsReloadsTheRowWithoutWritingTheModulesData) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    const QStringList modify = update.modifySql;
    const QString observacao = storedValue(5, "OBSERVACAO");

    // Changed behind the list's back: the row shows the database's value, unmodified.
    host->execute(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET MARCA = :M WHERE NUMERO_SOLICITACAO = :N",
        server::Binds().set("M", server::Value::text("NOVA MARCA")).set("N", server::Value::integer(5)));
    moveTo(query, 5);
    const int row = query.recNo() - 1;
    w.AtualizaValueFields(QStringLiteral("NUMERO_SOLICITACAO"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("MARCA")).asString(), QStringLiteral("NOVA MARCA"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger(), 5);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_EQ(query.updateStatus(), db::UpdateStatus::Unmodified);
    EXPECT_EQ(update.modifySql, modify);
    EXPECT_EQ(w.grid->model()->index(row, 1).data().toString(), QStringLiteral("NOVA MARCA"));
    // The list's own modify statement would have copied MARCA into OBSERVACAO: it never ran.
    EXPECT_EQ(storedValue(5, "OBSERVACAO"), observacao);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUAL").asText(), "1");

    // A key that is gone: the row stays as it was.
    moveTo(query, 9);
    const QString marca9 = query.fieldByName(QStringLiteral("MARCA")).asString();
    host->execute("DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = :N",
                  server::Binds().set("N", server::Value::integer(9)));
    w.AtualizaValueFields(QStringLiteral("NUMERO_SOLICITACAO"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger(), 9);
    EXPECT_EQ(query.fieldByName(QStringLiteral("MARCA")).asString(), marca9);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_FALSE(query.updatesPending());
    EXPECT_EQ(update.modifySql, modify);
}

TEST_F(EntryGridTest, AtualizaValueFieldsRestoresTheModifyStatementWhenItFails) {
    ListaRequisicoes w(&query);
    ASSERT_TRUE(uitest::showActive(w));
    const QStringList modify = update.modifySql;
    host->execute(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET MARCA = :M WHERE NUMERO_SOLICITACAO = :N",
        server::Binds().set("M", server::Value::text("NOVA MARCA")).set("N", server::Value::integer(5)));
    moveTo(query, 5);
    const QString before = query.fieldByName(QStringLiteral("MARCA")).asString();

    // Each step that can fail: the statement swap is undone and the row is left as the list
    // showed it, with no fresh value waiting in the cache for the list's own modify statement.
    struct Case {
        const char* name;
        std::function<void()> refuse;
    };
    const std::vector<Case> cases = {
        {"edit refused",
         [this] { query.beforeEdit = [](db::Query&) { throw db::DatabaseError("bloqueado"); }; }},
        {"post refused",
         [this] { query.beforePost = [](db::Query&) { throw db::DatabaseError("recusado"); }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.refuse();
        EXPECT_THROW(w.AtualizaValueFields(QStringLiteral("NUMERO_SOLICITACAO")), db::DatabaseError);
        query.beforeEdit = nullptr;
        query.beforePost = nullptr;
        EXPECT_EQ(update.modifySql, modify);
        EXPECT_EQ(query.fieldByName(QStringLiteral("MARCA")).asString(), before);
        EXPECT_EQ(query.state(), db::DataSetState::Browse);
        EXPECT_FALSE(query.updatesPending());
    }

    // The refusals below reach the user through the error window: they are written in Portuguese.
    const auto refusal = [&w](const QString& key) {
        try {
            w.AtualizaValueFields(key);
        } catch (const db::DatabaseError& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<not refused>");
    };

    // A change of the person's not yet saved would go out with the harmless statement and be
    // forgotten: the reload is refused and the change stays pending.
    query.edit();
    query.fieldByName(QStringLiteral("MARCA")).setAsString(QStringLiteral("DIGITADA"));
    query.post();
    EXPECT_EQ(refusal(QStringLiteral("NUMERO_SOLICITACAO")),
              QStringLiteral("A lista possui alterações não gravadas. Grave ou cancele as alterações antes "
                             "de atualizar o registro."));
    EXPECT_TRUE(query.updatesPending());
    EXPECT_EQ(query.fieldByName(QStringLiteral("MARCA")).asString(), QStringLiteral("DIGITADA"));
    EXPECT_EQ(update.modifySql, modify);
    query.cancelUpdates();

    // A key column that is not one of the list's fields never reaches the statement.
    EXPECT_EQ(refusal(QStringLiteral("NUMERO_SOLICITACAO = 5 OR 1")),
              QStringLiteral("Campo 'NUMERO_SOLICITACAO = 5 OR 1' não encontrado."));
    EXPECT_EQ(refusal(QStringLiteral("CODIGO_MATERIAL")),
              QStringLiteral("Campo 'CODIGO_MATERIAL' não encontrado."));
    EXPECT_EQ(update.modifySql, modify);
    EXPECT_EQ(query.fieldByName(QStringLiteral("MARCA")).asString(), before);
}

TEST_F(EntryGridTest, DestroyingTheWindowClosesTheMainQuery) {
    auto w = std::make_unique<ListaRequisicoes>(&query);
    ASSERT_TRUE(uitest::showActive(*w));
    ASSERT_TRUE(query.active());
    w.reset();
    EXPECT_FALSE(query.active());

    // A derived window may free its query first: the window lets go of it.
    auto owned = std::make_unique<db::Query>();
    owned->setSql(dbtest::lines({"SELECT NUMERO_SOLICITACAO FROM DUDEV_MAT.SOLICITACAO_COMPRA"}));
    w = std::make_unique<ListaRequisicoes>(owned.get());
    ASSERT_TRUE(uitest::showActive(*w));
    owned.reset();
    EXPECT_EQ(w->MainTable.get(), nullptr);
    EXPECT_EQ(w->MainTableFiltro.get(), nullptr);
    w.reset();
}

}  // namespace
