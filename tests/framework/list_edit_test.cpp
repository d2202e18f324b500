// A list window and its editing window together, as the module's screens pair them: the list's
// buttons hand its main query to the editing window, and the list's grid shows what was saved,
// changed or deleted; a user who may not change records only views them.

#include <QApplication>
#include <QFormLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "framework/TF_DetailGrid2.h"
#include "framework/TF_EntryGrid2.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"

namespace {

using dbtest::lines;

// The editing window: code and description of a cost object, over the list's data source.
class CostObjectEditor : public framework::TF_DetailGrid2 {
  public:
    // Both edits bind to the list's own data source, so they show and change the record the list's
    // query stands on. Nothing has to be copied between the two windows, but the source must
    // outlive the editor.
    CostObjectEditor(ui::DataSource* source, QWidget* parent) : TF_DetailGrid2(parent) {
        setWindowTitle(QStringLiteral("Objeto de custo"));
        auto* form = new QFormLayout(clientArea());
        Codigo = new ui::DbEdit(source, QStringLiteral("CODIGO_OBJETO_CUSTO"), clientArea());
        Descricao = new ui::DbEdit(source, QStringLiteral("DESCRICAO"), clientArea());
        form->addRow(QStringLiteral("Código"), Codigo);
        form->addRow(QStringLiteral("Descrição"), Descricao);
        // Points the base window at the code field, the first of the two in the form.
        FirstTabField = Codigo;
        resize(360, 120);
    }
    ui::DbEdit* Codigo;
    ui::DbEdit* Descricao;
};

// The list window: its grid over the main query, and the record buttons calling the editor.
class CostObjectList : public framework::TF_EntryGrid2 {
  public:
    // The data source has to exist before the grid and the editor, since both are built over it.
    // The query is only borrowed: the caller keeps it alive for as long as the window exists.
    explicit CostObjectList(db::Query* query) {
        setWindowTitle(QStringLiteral("Objetos de custo"));
        MainTable = query;
        source = new ui::DataSource(query, this);
        grid = new ui::DbGrid(clientArea());
        grid->setDataSource(source);
        grid->setColumns({{QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Código"), 70},
                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 240}});
        Grid = grid;
        auto* layout = new QVBoxLayout(clientArea());
        layout->addWidget(grid);
        editor = new CostObjectEditor(source, this);
        // New records need this explicit connection, while change and delete come in through the
        // overridden click methods below. MainTable is read at the click, not captured, so the
        // editor gets whatever query the window holds then.
        ui::connectGuarded(B_Novo, &QToolButton::clicked, this, [this] { editor->NovoRegistro(*MainTable); });
        resize(480, 320);
    }
    // The base class's step runs first, then the editor opens on the current row of the main
    // query. The row must therefore be selected before the click.
    void B_AlteraClick() override {
        TF_EntryGrid2::B_AlteraClick();
        editor->AlteraRegistro(*MainTable);
    }
    void B_ExcluiClick() override {
        TF_EntryGrid2::B_ExcluiClick();
        editor->ExcluiRegistro(*MainTable);
    }

    ui::DataSource* source;
    ui::DbGrid* grid;
    CostObjectEditor* editor;
};

class ListEditTest : public uitest::UiTest {
  protected:
    // The three statements and the select are set before any window exists, because the list opens
    // the query itself when shown.
    void SetUp() override {
        UiTest::SetUp();
        // A cost object nothing refers to, so that it can be deleted.
        host->prepare(
                "INSERT INTO DUDEV_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO) VALUES (600, 'LIVRE')")
            ->execute();
        statements.insertSql = lines({"INSERT INTO DUDEV_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO)",
                                      "VALUES (:CODIGO_OBJETO_CUSTO, :DESCRICAO)"});
        // The code is both key and editable field, so the row is found by its OLD_ value. Changing
        // 600 to 601 would set the code to 601 where it is still 600; searching by the new value
        // would match nothing.
        statements.modifySql =
            lines({"UPDATE DUDEV_GER.OBJETO_CUSTO SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,",
                   " DESCRICAO = :DESCRICAO WHERE CODIGO_OBJETO_CUSTO = :OLD_CODIGO_OBJETO_CUSTO"});
        statements.deleteSql = lines(
            {"DELETE FROM DUDEV_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OLD_CODIGO_OBJETO_CUSTO"});
        query.setSql(lines({"SELECT CODIGO_OBJETO_CUSTO, DESCRICAO FROM DUDEV_GER.OBJETO_CUSTO",
                            " ORDER BY CODIGO_OBJETO_CUSTO"}));
        // Edits stay in the query's cache until they are applied through the update object, which
        // is why the tests also check that no updates are left pending.
        query.setCachedUpdates(true);
        query.setUpdateObject(&statements);
    }
    // The window holds a plain pointer to the query, so it goes first, while the query and the
    // base fixture are still whole.
    void TearDown() override {
        list.reset();
        UiTest::TearDown();
    }

    // The list window shown, with its query opened by it.
    void showList() {
        list = std::make_unique<CostObjectList>(&query);
        ASSERT_TRUE(uitest::showActive(*list));
        ASSERT_TRUE(query.active());
    }

    // What the list's grid shows: "code description" for each row.
    QStringList shown() const {
        // The model may hand out its rows in portions, and rowCount() counts just those already
        // fetched. Without fetching to the end, a row further down would look as if it were absent
        // from the list.
        QAbstractItemModel* model = list->grid->model();
        while (model->canFetchMore({})) model->fetchMore({});
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString() + QLatin1Char(' ') +
                        model->index(r, 1).data().toString();
        return rows;
    }

    // Reads the table itself rather than the query's cache, so a change that never left the cache
    // shows up as a difference. MAX without a GROUP BY returns one row even when nothing matches,
    // and NVL turns its null into "-", the mark of a missing record.
    QString stored(int code) {
        return QString::fromStdString(
            scalar(
                "SELECT NVL(MAX(DESCRICAO), '-') FROM DUDEV_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = " +
                std::to_string(code))
                .asText());
    }

    // Leaves the query positioned on the row found, which is the record the list's buttons then
    // act on. The early return matters: going on with the loop would move past it.
    void select(int code) {
        for (query.first(); !query.eof(); query.next())
            if (query.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).asInteger() == code) return;
        FAIL() << "no row " << code;
    }

    // Selecting the old text first makes the typed keys replace it. Otherwise "OFICINA CENTRAL"
    // could be joined to the "OFICINA" already there. Real key events also respect a read-only
    // field, which setText() would bypass.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Members are destroyed in reverse order, so the list goes before the query it shows, and the
    // query before the statements it points to.
    db::UpdateSql statements;
    db::Query query;
    std::unique_ptr<CostObjectList> list;
};

TEST_F(ListEditTest, NewChangedAndDeletedRecordsShowInTheList) {
    showList();
    EXPECT_EQ(list->B_Altera->text(), "&Altera");

    // The handler is queued before the click, because the click does not return until the modal
    // editor has closed.
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        typeInto(list->editor->Codigo, QStringLiteral("700"));
        typeInto(list->editor->Descricao, QStringLiteral("PINTURA"));
        list->editor->B_Grava->click();
        return 0;
    });
    list->B_Novo->click();
    EXPECT_TRUE(shown().contains(QStringLiteral("700 PINTURA")));
    EXPECT_EQ(stored(700), "PINTURA");

    select(503);
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        typeInto(list->editor->Descricao, QStringLiteral("OFICINA CENTRAL"));
        list->editor->B_Grava->click();
        return 0;
    });
    list->B_Altera->click();
    EXPECT_TRUE(shown().contains(QStringLiteral("503 OFICINA CENTRAL")));
    // contains() compares whole strings, so the new text "503 OFICINA CENTRAL" does not count as
    // the old one. This line shows that the row was changed in place, not added beside the old
    // one.
    EXPECT_FALSE(shown().contains(QStringLiteral("503 OFICINA")));
    EXPECT_EQ(stored(503), "OFICINA CENTRAL");

    select(600);
    // Deleting asks for confirmation within the click, so the answer must be waiting beforehand.
    script.answer(ui::Answer::Yes);
    list->B_Exclui->click();
    EXPECT_FALSE(shown().contains(QStringLiteral("600 LIVRE")));
    EXPECT_EQ(stored(600), "-");

    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(query.updatesPending());
    EXPECT_FALSE(db->inTransaction());
    // SetUp adds 600 to the four fixture rows, the test adds 700 and then deletes 600: 4 + 1 + 1 -
    // 1 = 5.
    EXPECT_EQ(shown().size(), 5) << "the four fixture rows and 700";
}

TEST_F(ListEditTest, UserWhoMayNotUpdateOnlyViewsTheRecord) {
    // The right is withdrawn before the window is built, so the list already comes up with its
    // viewing caption.
    host->prepare("UPDATE DUDEV.USUARIO SET NO_UPDATE = 1 WHERE USUARIO = 'DUDEV'")->execute();
    showList();
    EXPECT_EQ(list->B_Altera->text(), "&Visualiza");
    EXPECT_TRUE(list->B_Altera->isEnabled());

    select(503);
    script.modal([&](QWidget& w) {
        uitest::showActive(w);
        EXPECT_EQ(list->editor->Descricao->text(), "OFICINA");
        EXPECT_FALSE(list->editor->B_Grava->isEnabled());
        EXPECT_FALSE(list->editor->Grava1->isEnabled());
        // Typing here is an attempt that must have no effect: the checks after closing expect
        // "OFICINA" in both grid and table, and no question about unsaved changes.
        typeInto(list->editor->Descricao, QStringLiteral("NAO GRAVA"));
        list->editor->B_Sair->click();
        return 0;
    });
    list->B_Altera->click();

    EXPECT_TRUE(script.messages().empty()) << "closing the view asks nothing";
    EXPECT_TRUE(shown().contains(QStringLiteral("503 OFICINA")));
    EXPECT_EQ(stored(503), "OFICINA");
    // Viewing must not leave the shared query in an editing state, since the list goes on using
    // it.
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_FALSE(query.updatesPending());
}

}  // namespace
