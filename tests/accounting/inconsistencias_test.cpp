// The accounting inconsistencies window: the grid shows the start of each text and counts the rows,
// the printed report carries the company, the day of the posting and every text in full.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolButton>

#include "UiTestSupport.h"
#include "accounting/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/ui/DbGrid.h"

namespace {

using accounting::TF_ProcessarContabilizacaoInconsistencia;

// The fixture's inconsistency with a text of 300 letters that take two bytes each.
const QString kLongText(300, QChar(0x00E7));

class InconsistenciasTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        host->prepare("BEGIN DUDEV.PKG_DUDEV.SET_EMPRESA(1); END;")->execute();
    }
};

TEST_F(InconsistenciasTest, TheGridShowsTheStartOfEachTextInDateOrderWithTheRowCountUnderTheCompany) {
    TF_ProcessarContabilizacaoInconsistencia window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_TRUE(window.Q_Inconsistencia.active());
    ASSERT_TRUE(uitest::showActive(window));

    const ui::GridModel* model = window.cxGrid1->gridModel();
    const QStringList titles = {QStringLiteral("Empresa"),   QStringLiteral("Data"),
                                QStringLiteral("Chave"),     QStringLiteral("Espécie"),
                                QStringLiteral("Documento"), QStringLiteral("Descrição")};
    const int widths[] = {76, 74, 69, 126, 146};
    ASSERT_EQ(window.cxGrid1->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const ui::GridColumn c = window.cxGrid1->column(i);
        EXPECT_EQ(c.title, titles[i]);
        EXPECT_EQ(c.titleAlignment, Qt::AlignCenter);
        if (i < 5) {
            EXPECT_EQ(window.cxGrid1->columnWidth(i), widths[i]) << i;
        }
    }
    // The description takes what the other columns leave of the grid's width.
    const int used = window.cxGrid1->columnViewportPosition(5) + window.cxGrid1->columnWidth(5);
    EXPECT_EQ(used, window.cxGrid1->viewport()->width());

    ASSERT_EQ(model->rowCount(), 3);
    auto cell = [&](int row, int column) { return model->data(model->index(row, column)).toString(); };
    EXPECT_EQ(QStringList({cell(0, 2), cell(1, 2), cell(2, 2)}),
              QStringList({QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K1")}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("01/03/2020"));
    EXPECT_EQ(cell(2, 5), kLongText.left(250));
    EXPECT_EQ(cell(0, 5), QStringLiteral("Conta sem centro de custo"));

    EXPECT_EQ(window.cxGrid1Total->text(), QStringLiteral("Total:3"));
    // The count stands under the first column.
    const QPoint footer = window.cxGrid1Total->mapTo(&window, QPoint(0, 0));
    const QPoint firstColumn = window.cxGrid1->viewport()->mapTo(&window, QPoint(0, 0));
    EXPECT_EQ(footer.x(), firstColumn.x());
    EXPECT_EQ(window.cxGrid1Total->width(), window.cxGrid1->columnWidth(0));
    EXPECT_GT(footer.y(), firstColumn.y() + window.cxGrid1->viewport()->height() - 1);

    // Reopened on an empty table, the footer follows.
    host->prepare("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO")->execute();
    window.Q_Inconsistencia.close();
    window.Q_Inconsistencia.open();
    EXPECT_EQ(window.cxGrid1Total->text(), QStringLiteral("Total:0"));
}

TEST_F(InconsistenciasTest, TheHeaderNamesTheCompanyAndThePostingDayOnBothSides) {
    TF_ProcessarContabilizacaoInconsistencia window;
    EXPECT_EQ(window.sEmpresaContabil, QStringLiteral("ALFA INDUSTRIA LTDA"));
    const QRegularExpression period(QStringLiteral("^(\\d\\d/\\d\\d/\\d{4}) a (\\d\\d/\\d\\d/\\d{4})$"));
    const QRegularExpressionMatch m = period.match(window.sPeriodoContabil);
    ASSERT_TRUE(m.hasMatch()) << window.sPeriodoContabil.toStdString();
    EXPECT_EQ(m.captured(1), m.captured(2));
    EXPECT_EQ(QDate::fromString(m.captured(1), QStringLiteral("dd/MM/yyyy")), QDate::currentDate());
}

// The text of every page the report laid out for `element` of the detail band, joined.
QString detailText(const report::Layout& layout, int element) {
    QString text;
    for (const report::Page& page : layout.pages)
        for (const report::Item& item : page.items)
            if (item.band == report::BandKind::Detail && item.element == element &&
                item.kind == report::Item::Kind::Text)
                text += item.text;
    return text;
}

TEST_F(InconsistenciasTest, PrintingSendsTheReportToThePrinterWithEveryTextInFull) {
    TF_ProcessarContabilizacaoInconsistencia window;
    ASSERT_TRUE(uitest::showActive(window));
    window.B_Imprime->click();

    ASSERT_EQ(script.prints().size(), 1u);
    EXPECT_EQ(script.prints()[0].target, ui::PrintTarget::Printer);
    EXPECT_TRUE(script.messages().empty());
    const QString pdf = script.prints()[0].pdfFile;
    ASSERT_TRUE(QFile::exists(pdf));

    // A4 portrait with the report's margins, and the long text laid out in full over several lines.
    const report::Layout layout = report::layOut(window.Relatorio);
    EXPECT_EQ(layout.orientation, report::Orientation::Portrait);
    EXPECT_EQ(layout.pageSize.id(), QPageSize::A4);
    const report::Band& detail = window.Relatorio.detail();
    int memo = -1;
    for (int i = 0; i < detail.elementCount(); ++i)
        if (detail.element(i).kind == report::ElementKind::Memo) memo = i;
    ASSERT_GE(memo, 0);
    EXPECT_EQ(detail.element(memo).field, QStringLiteral("DESCRICAO_ERRO"));
    const QString printed = detailText(layout, memo).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(printed.contains(kLongText)) << printed.toStdString();
    EXPECT_EQ(printed.count(QChar(0x00E7)), 300);
    double top = 1e9, bottom = 0;
    for (const report::Item& item : layout.pages.at(0).items) {
        top = std::min(top, item.rect.top());
        bottom = std::max(bottom, item.rect.bottom());
    }
    EXPECT_NEAR(top, report::mmToPixels(6.35), 1.0);
    EXPECT_LE(bottom, layout.pageSizePixels.height() - report::mmToPixels(19.05) + 0.5);
    const QString folder = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        report::renderPage(layout, 0).save(QDir(folder).filePath(QStringLiteral("inconsistencias-pdf.png")));
    }

    // The PDF a person would hold: its words, read back by the system's PDF tool (scripts/deps.sh
    // installs it).
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is not installed (package poppler-utils)";
    QProcess tool;
    tool.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const QString& expected :
         {QStringLiteral("Relação Inconsistências Contabilização"), QStringLiteral("ALFA INDUSTRIA LTDA"),
          window.sPeriodoContabil, QStringLiteral("Conta sem centro de custo"),
          QStringLiteral("Adiantamento sem conta")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The long text's letters are all there, wherever the lines broke it (the title and the
    // column title hold three more on the one page).
    EXPECT_EQ(text.count(QChar(0x00E7)), 300 + 3) << text.toStdString();
}

TEST_F(InconsistenciasTest, ShownOnlyWhenTheListHasRows) {
    script.modal([](QWidget& window) {
        auto& w = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia&>(window);
        // The grid reads its first rows once it has been laid out.
        for (int i = 0; i < 3; ++i) QTest::qWait(1);
        EXPECT_EQ(w.cxGrid1->gridModel()->rowCount(), 3);
        EXPECT_EQ(w.cxGrid1Total->text(), QStringLiteral("Total:3"));
        return 0;
    });
    TF_ProcessarContabilizacaoInconsistencia::showRecorded();
    EXPECT_EQ(script.modalWindows().size(), 1u);

    host->prepare("DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO")->execute();
    TF_ProcessarContabilizacaoInconsistencia::showRecorded();
    EXPECT_EQ(script.modalWindows().size(), 1u);
}

}  // namespace
