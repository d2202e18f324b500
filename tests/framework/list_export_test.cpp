// A list window's grid exports its rows in the order a title click gave them, from the window's
// own pop-up menu, with no code of the window's own.

#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "UiTestSupport.h"
#include "framework/TF_EntryGrid2.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"

namespace {

class ListaMateriais : public framework::TF_EntryGrid2 {
  public:
    explicit ListaMateriais(db::Query* query) {
        MainTable = query;
        auto* layout = new QVBoxLayout(clientArea());
        source = new ui::DataSource(query, this);
        grid = new ui::DbGrid(clientArea());
        grid->setDataSource(source);
        grid->setColumns({{QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("Código"), 80},
                          {QStringLiteral("NOME"), QStringLiteral("Nome"), 200}});
        layout->addWidget(grid);
        bindTitleClick(grid);
        resize(480, 320);
    }
    ui::DataSource* source;
    ui::DbGrid* grid;
};

class ListExportTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        UiTest::TearDown();
    }
};

TEST_F(ListExportTest, TheListGoesOutInTheOrderATitleClickGaveIt) {
    db::Query query;
    query.setSql(
        dbtest::lines({"SELECT CODIGO_MATERIAL, NOME FROM DUDEV_MAT.MATERIAL ORDER BY CODIGO_MATERIAL"}));
    query.open();
    ListaMateriais list(&query);
    ASSERT_TRUE(uitest::showActive(list));
    emit list.grid->titleClicked(1);  // by name

    QStringList names;
    QStringList expected{QChar(0xFEFF) + QStringLiteral("Código;Nome")};
    for (query.first(); !query.eof(); query.next()) {
        names << query.field(1).asString();
        expected << query.field(0).asString() + QLatin1Char(';') + query.field(1).asString();
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(names, sorted);  // the title click did order the list by name
    ASSERT_GT(names.size(), 2);

    // The window's menu, opened over the grid, ends with the grid's item.
    emit list.customContextMenuRequested(list.grid->mapTo(&list, list.grid->rect().center()));
    EXPECT_EQ(list.PopupMenu1->actions().last(), list.grid->exportAction());
    list.PopupMenu1->hide();

    const QString target = QString::fromStdString(dir.file("materiais.csv"));
    script.saveAs(target);
    list.grid->exportAction()->trigger();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace
