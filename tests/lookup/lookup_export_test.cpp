// A lookup dialog's grid exports what the search left, from the dialog's pop-up menu or Ctrl+E in
// the grid, with no code of the dialog's own.

#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <memory>

#include "PesquisaTestSupport.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "platform/ui/DbGrid.h"

namespace {

using lookup::TF_PesquisaGlobal5;

class LookupExportTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        dialog = std::make_unique<TF_PesquisaGlobal5>();
    }
    void TearDown() override {
        dialog.reset();
        QLocale::setDefault(QLocale::c());
        UiTest::TearDown();
    }
    std::unique_ptr<TF_PesquisaGlobal5> dialog;
};

TEST_F(LookupExportTest, TheGridExportsTheRowsTheSearchLeft) {
    const QString target = QString::fromStdString(dir.file("materiais.csv"));
    // The byte-order mark first, then the titles.
    QStringList expected{QChar(0xFEFF) + QStringLiteral("Código;Descrição")};
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        dialog->Word_Search->setText(QStringLiteral("cabo"));
        dialog->B_Localiza->click();
        ui::DbGrid* grid = dialog->DBGrid1;
        // What the grid shows, row by row, as the file must hold it.
        db::Query& q = *grid->dataSet();
        for (q.first(); !q.eof(); q.next())
            expected << q.field(0).asString() + QLatin1Char(';') + q.field(1).asString();
        q.first();
        EXPECT_EQ(expected.size(), 3);

        // The dialog's own menu, opened over its grid, offers the export after its own items.
        emit window.customContextMenuRequested(grid->mapTo(&window, grid->rect().center()));
        EXPECT_EQ(dialog->PopupMenu1->actions().last(), grid->exportAction());
        dialog->PopupMenu1->hide();

        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
        return QDialog::Rejected;
    });
    script.saveAs(target);
    dialog->Open(
        QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM DUDEV_MAT.MATERIAL "
                       "ORDER BY CODIGO_MATERIAL"),
        1, 2, 1, lookup::pgWordSearch);

    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(
        script.messageTexts(),
        QStringList{QStringLiteral("Exportação concluída: 2 linha(s) gravada(s) em \"%1\".").arg(target)});
}

}  // namespace
