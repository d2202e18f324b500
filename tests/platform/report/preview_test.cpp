#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTimer>
#include <stdexcept>

#include "ReportTestSupport.h"
#include "TempDir.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Render.h"

using namespace reporttest;
using report::PreviewDialog;
using Action = report::PreviewDialog::Action;

namespace {

void screenshot(QWidget& widget, const QString& name) {
    const QString dir = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    widget.grab().save(QDir(dir).filePath(name));
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

report::Layout listing(int rows) {
    report::Report r;
    buildListing(r);
    auto data = numberedRows(rows);
    r.setData(data.get());
    return report::layOut(r);
}

TEST(ReportPreview, OpensMaximisedFittedToThePageAndPagesThrough) {
    PreviewDialog dialog(listing(150));
    dialog.show();
    settle();
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(dialog.windowTitle(), "Listagem de teste");
    ASSERT_EQ(dialog.pageCount(), 3);

    // The whole page is in sight and fills the room in one direction.
    const QSize room = dialog.scrollArea()->viewport()->size();
    const QSize view = dialog.pageView()->size();
    EXPECT_TRUE(dialog.fitting());
    EXPECT_LE(view.width(), room.width());
    EXPECT_LE(view.height(), room.height());
    EXPECT_TRUE(view.width() >= room.width() - 2 || view.height() >= room.height() - 2);
    screenshot(dialog, "report-preview.png");

    // The page is drawn: white paper with text on it.
    const QImage shown = dialog.pageView()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            if (qGray(shown.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 50);
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::white));

    EXPECT_FALSE(dialog.action(Action::PreviousPage)->isEnabled());
    dialog.action(Action::NextPage)->trigger();
    EXPECT_EQ(dialog.currentPage(), 1);
    dialog.action(Action::LastPage)->trigger();
    EXPECT_EQ(dialog.currentPage(), 2);
    EXPECT_FALSE(dialog.action(Action::NextPage)->isEnabled());
    dialog.setCurrentPage(7);
    EXPECT_EQ(dialog.currentPage(), 2);
    dialog.action(Action::PreviousPage)->trigger();
    EXPECT_EQ(dialog.currentPage(), 1);
    dialog.action(Action::FirstPage)->trigger();
    EXPECT_EQ(dialog.currentPage(), 0);

    const double fitted = dialog.zoom();
    dialog.action(Action::ZoomIn)->trigger();
    EXPECT_FALSE(dialog.fitting());
    EXPECT_DOUBLE_EQ(dialog.zoom(), fitted * 1.25);
    EXPECT_GT(dialog.pageView()->height(), view.height());
    dialog.action(Action::ZoomToFit)->trigger();
    EXPECT_DOUBLE_EQ(dialog.zoom(), fitted);

    dialog.action(Action::Close)->trigger();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ReportPreview, PrintAndSaveGoThroughTheirHandlersAndFailuresStayInside) {
    TempDir dir;
    PreviewDialog dialog(listing(10));
    dialog.show();
    settle();
    int printed = -1;
    dialog.setPrintHandler([&](const report::Layout& l) { printed = l.pageCount(); });
    const QString file = QString::fromStdString(dir.file("saved.pdf"));
    dialog.setSaveHandler([&](const report::Layout& l) { report::writePdf(l, file); });
    dialog.action(Action::Print)->trigger();
    EXPECT_EQ(printed, 1);
    dialog.action(Action::SavePdf)->trigger();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(4) == "%PDF");

    QString error;
    dialog.setErrorHandler([&](const std::exception& e) { error = QString::fromUtf8(e.what()); });
    dialog.setSaveHandler([](const report::Layout&) { throw std::runtime_error("Disco cheio"); });
    dialog.action(Action::SavePdf)->trigger();
    EXPECT_EQ(error, "Disco cheio");
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
}

TEST(ReportPreview, AReportWithoutPagesShowsAnEmptyDeskAndCannotBePrinted) {
    PreviewDialog dialog(listing(0));
    dialog.show();
    settle();
    EXPECT_EQ(dialog.pageCount(), 0);
    EXPECT_FALSE(dialog.action(Action::Print)->isEnabled());
    EXPECT_FALSE(dialog.action(Action::SavePdf)->isEnabled());
    EXPECT_FALSE(dialog.action(Action::NextPage)->isEnabled());
    screenshot(dialog, "report-preview-empty.png");
    dialog.close();
}

TEST(ReportPreview, ModalPreviewReturnsWhenTheUserClosesIt) {
    report::Report r;
    buildListing(r);
    auto data = numberedRows(100);
    r.setData(data.get());
    int pages = -1;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* shown = dynamic_cast<PreviewDialog*>(QApplication::activeModalWidget())) {
            pages = shown->pageCount();
            shown->action(Action::Close)->trigger();
        }
    });
    closer.start();
    EXPECT_EQ(report::preview(r), QDialog::Rejected);
    EXPECT_EQ(pages, 2);
}

}  // namespace
