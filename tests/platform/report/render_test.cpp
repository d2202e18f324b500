#include "platform/report/Render.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <stdexcept>

#include "ReportTestSupport.h"
#include "TempDir.h"

using namespace reporttest;
using report::Report;

namespace {

const double kLeft = report::mmToPixels(10);
const double kTop = report::mmToPixels(10);

QByteArray readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

int pdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) ++n;
    return n;
}

// Width and height of the first page's media box, in points.
QSizeF pdfMediaBox(const QByteArray& pdf) {
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    const auto m = box.match(QString::fromLatin1(pdf));
    if (!m.hasMatch()) return {};
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

// A listing of `rows` records: 67 of them fill a page.
report::Layout listing(int rows, report::Orientation orientation = report::Orientation::Portrait) {
    Report r;
    buildListing(r);
    r.orientation = orientation;
    auto data = numberedRows(rows);
    r.setData(data.get());
    return report::layOut(r);
}

int darkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

QRect darkBounds(const QImage& image, const QRect& area) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(ReportPdf, WritesOnePageObjectPerLaidOutPageOnPaperTurnedAsTheReport) {
    TempDir dir;
    const report::Layout portrait = listing(150);
    ASSERT_EQ(portrait.pageCount(), 3);
    const std::string file = dir.file("listing.pdf");
    EXPECT_EQ(report::writePdf(portrait, QString::fromStdString(file)), 3);
    const QByteArray pdf = readFile(file);
    ASSERT_GT(pdf.size(), 1000);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    const QSizeF a4 = pdfMediaBox(pdf);
    EXPECT_NEAR(a4.width(), 595, 1);
    EXPECT_NEAR(a4.height(), 842, 1);

    const std::string turned = dir.file("landscape.pdf");
    EXPECT_EQ(report::writePdf(listing(10, report::Orientation::Landscape), QString::fromStdString(turned)),
              1);
    const QByteArray landscape = readFile(turned);
    EXPECT_EQ(pdfPageCount(landscape), 1);
    const QSizeF box = pdfMediaBox(landscape);
    EXPECT_NEAR(box.width(), 842, 1);
    EXPECT_NEAR(box.height(), 595, 1);
}

TEST(ReportPdf, NothingToPrintWritesNoFileAndAnUnwritablePathIsAnError) {
    TempDir dir;
    const std::string file = dir.file("empty.pdf");
    EXPECT_EQ(report::writePdf(listing(0), QString::fromStdString(file)), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    EXPECT_THROW(report::writePdf(listing(1), QString::fromStdString(dir.file("no/such/folder/x.pdf"))),
                 std::runtime_error);
}

TEST(ReportPrinter, PrintsEveryPageOrThePrintersRange) {
    TempDir dir;
    const report::Layout layout = listing(150);
    struct Case {
        int from;
        int to;
        int pages;
    };
    for (const Case c : {Case{0, 0, 3}, Case{2, 3, 2}, Case{3, 3, 1}}) {
        const std::string file = dir.file("printed-" + std::to_string(c.from) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        if (c.from > 0) printer.setFromTo(c.from, c.to);
        EXPECT_EQ(report::print(layout, printer), c.pages);
        EXPECT_EQ(pdfPageCount(readFile(file)), c.pages);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string none = dir.file("none.pdf");
    printer.setOutputFileName(QString::fromStdString(none));
    EXPECT_EQ(report::print(listing(0), printer), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(none)));
}

TEST(ReportRendering, PixelsLandWhereTheLayoutPutsThemAtAnyResolution) {
    const report::Layout layout = listing(3);
    const QImage page = report::renderPage(layout, 0);
    ASSERT_EQ(page.width(), 794);  // 210 mm at 96 dots per inch
    EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white));
    // The column titles' silver band, where no title is written.
    EXPECT_EQ(page.pixelColor(static_cast<int>(kLeft + 400), static_cast<int>(kTop + 59)),
              QColor(Qt::lightGray));
    // Text in the first record's name field, none beside it.
    const int row = static_cast<int>(kTop + 68);
    EXPECT_GT(darkPixels(page, QRect(static_cast<int>(kLeft + 71), row, 200, 14)), 20);
    EXPECT_EQ(darkPixels(page, QRect(static_cast<int>(kLeft + 300), row, 300, 14)), 0);

    // Twice the resolution: everything twice as far and twice as big, the text too.
    const QImage twice = report::renderPage(layout, 0, 192);
    ASSERT_EQ(twice.width(), 1588);
    EXPECT_EQ(twice.pixelColor(static_cast<int>(2 * (kLeft + 400)), static_cast<int>(2 * (kTop + 59))),
              QColor(Qt::lightGray));
    const QRect header(0, static_cast<int>(kTop), page.width(), 40);
    const QRect title = darkBounds(page, header);
    const QRect title2 = darkBounds(twice, QRect(header.topLeft() * 2, header.size() * 2));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(static_cast<double>(title2.width()) / title.width(), 2.0, 0.15);
    EXPECT_NEAR(static_cast<double>(title2.height()) / title.height(), 2.0, 0.3);
    EXPECT_NEAR(title2.right(), 2 * title.right(), 3);  // right-aligned against the band at both
}

}  // namespace
