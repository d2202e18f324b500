#include "platform/report/Layout.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>

#include "ReportTestSupport.h"
#include "platform/ui/Catalogue.h"

using namespace reporttest;
using report::Align;
using report::Orientation;
using report::Report;
using report::TableData;

namespace {

const double kLeft = report::mmToPixels(10);
const double kTop = report::mmToPixels(10);

TEST(ReportGeometry, PrintableAreaFollowsPageOrientationAndMargins) {
    struct Case {
        QPageSize::PageSizeId size;
        Orientation orientation;
        report::MarginsMm margins;
        double width;
        double height;
    };
    const Case cases[] = {
        {QPageSize::A4, Orientation::Portrait, {10, 10, 10, 10}, 718, 1047},
        {QPageSize::A4, Orientation::Landscape, {10, 10, 10, 10}, 1047, 718},
        // 6.35 mm left and right, 6.35 top and 19.05 bottom: 197.3 mm by 271.6 mm.
        {QPageSize::A4, Orientation::Portrait, {6.35, 6.35, 6.35, 19.05}, 746, 1027},
        {QPageSize::Letter, Orientation::Portrait, {0, 0, 0, 0}, 816, 1056},
    };
    for (const Case& c : cases) {
        Report r;
        r.pageSize = QPageSize(c.size);
        r.orientation = c.orientation;
        r.margins = c.margins;
        EXPECT_DOUBLE_EQ(r.printableWidth(), c.width) << QPageSize(c.size).name().toStdString();
        EXPECT_DOUBLE_EQ(r.printableHeight(), c.height) << QPageSize(c.size).name().toStdString();
    }
}

TEST(ReportLayout, BandsAndElementsArePlacedFromTheMargins) {
    Report r;
    buildListing(r);
    auto data = numberedRows(3);
    r.setData(data.get());
    report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 1);
    const Page& page = layout.pages[0];

    const Item* title = findText(page, "Listagem de teste");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->rect.right(), kLeft + 718);  // against the band's right edge
    EXPECT_DOUBLE_EQ(title->rect.top(), kTop + 5);

    auto fills = itemsOf(page, BandKind::ColumnHeader, Item::Kind::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->rect, QRectF(kLeft, kTop + 50, 718, 18));
    EXPECT_EQ(fills[0]->color, QColor(Qt::lightGray));
    const Item* nome = findText(page, "Nome");
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(nome->rect.topLeft(), QPointF(kLeft + 71, kTop + 51));
    EXPECT_TRUE(r.font.bold() == false && layout.fonts[static_cast<size_t>(nome->font)].bold());

    auto ids = itemsOf(page, BandKind::Detail);
    ASSERT_EQ(ids.size(), 6u);  // two fields on three records
    EXPECT_EQ(ids[0]->text, "1");
    EXPECT_EQ(ids[0]->rect.topLeft(), QPointF(kLeft + 1, kTop + 68));
    EXPECT_TRUE(ids[0]->flags & Qt::AlignRight);
    EXPECT_EQ(ids[1]->text, "Item 1");
    EXPECT_EQ(ids[1]->rect.topLeft(), QPointF(kLeft + 71, kTop + 68));
    EXPECT_EQ(ids[4]->text, "3");
    EXPECT_DOUBLE_EQ(ids[4]->rect.top(), kTop + 68 + 2 * 14);

    auto lines = itemsOf(page, BandKind::PageFooter, Item::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);  // the frame along the footer's top, at the bottom of the page
    EXPECT_EQ(lines[0]->rect.topLeft(), QPointF(kLeft, kTop + 1047 - 30));
    EXPECT_EQ(lines[0]->rect.bottomRight(), QPointF(kLeft + 718, kTop + 1047 - 30));
    const Item* pageNo = findText(page, "1 de 1");
    ASSERT_NE(pageNo, nullptr);
    EXPECT_EQ(pageNo->rect.topLeft(), QPointF(kLeft + 676, kTop + 1047 - 30 + 8));

    // Turning the page recomputes the band width: the title follows the right edge, the footer the
    // new bottom.
    r.orientation = Orientation::Landscape;
    data->first();
    layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 1);
    EXPECT_GT(layout.pageSizePixels.width(), layout.pageSizePixels.height());
    title = findText(layout.pages[0], "Listagem de teste");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->rect.right(), kLeft + 1047);
    EXPECT_DOUBLE_EQ(itemsOf(layout.pages[0], BandKind::PageFooter, Item::Kind::Line)[0]->rect.top(),
                     kTop + 718 - 30);
}

TEST(ReportLayout, AutoSizedLabelTakesTheWidthOfItsText) {
    Report r;
    r.pageHeader().height = 30;
    auto& label = r.pageHeader().addLabel("Relação Inconsistências", 0, 0, 10, 20);
    label.autoSize = true;
    label.alignToBand = true;
    label.alignment = Align::Center;
    report::Layout layout = report::layOut(r);
    const Item* item = findText(layout.pages.at(0), "Relação Inconsistências");
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->rect.width(), 100);
    EXPECT_NEAR(item->rect.center().x(), kLeft + 718 / 2.0, 0.01);
}

TEST(ReportLayout, ElementsTakeTheirOwnFontElseTheBandsElseTheReports) {
    Report r;
    r.font = QFont("Arial", 10);
    r.detail().height = 20;
    r.detail().font = QFont("Arial", 9);
    r.detail().addLabel("banda", 0, 0, 50, 14);
    r.detail().addLabel("própria", 60, 0, 50, 14).font = QFont("Tahoma", 14);
    r.detail().addLabel("negrito", 120, 0, 50, 14).bold = true;
    r.pageFooter().height = 20;
    r.pageFooter().addLabel("relatório", 0, 0, 50, 14);
    const report::Layout layout = report::layOut(r);
    struct Case {
        const char* text;
        const char* family;
        double points;
        bool bold;
    };
    for (const Case& c : {Case{"banda", "Arial", 9, false}, Case{"própria", "Tahoma", 14, false},
                          Case{"negrito", "Arial", 9, true}, Case{"relatório", "Arial", 10, false}}) {
        const Item* item = findText(layout.pages.at(0), QString::fromUtf8(c.text));
        ASSERT_NE(item, nullptr) << c.text;
        const QFont& font = layout.fonts.at(static_cast<size_t>(item->font));
        EXPECT_EQ(font.family(), c.family) << c.text;
        EXPECT_EQ(font.pointSizeF(), c.points) << c.text;
        EXPECT_EQ(font.bold(), c.bold) << c.text;
    }
}

TEST(ReportLayout, RowsFlowOverPagesWithHeaderAndFooterOnEach) {
    Report r;
    buildListing(r);
    auto data = numberedRows(150);
    r.setData(data.get());
    const report::Layout layout = report::layOut(r);
    // 1047 high, less 50 + 18 of headers and 30 of footer: 949 for rows of 14, so 67 a page.
    ASSERT_EQ(layout.pageCount(), 3);
    const int perPage[] = {67, 67, 16};
    int next = 1;
    for (int p = 0; p < 3; ++p) {
        const Page& page = layout.pages[static_cast<size_t>(p)];
        SCOPED_TRACE(p);
        EXPECT_NE(findText(page, "Listagem de teste"), nullptr);
        EXPECT_NE(findText(page, "Nome"), nullptr);
        EXPECT_NE(findText(page, QStringLiteral("%1 de 3").arg(p + 1)), nullptr);
        const QStringList ids = detailTexts(page, 0);
        ASSERT_EQ(ids.size(), perPage[p]);
        EXPECT_EQ(ids.front(), QString::number(next));
        next += perPage[p];
        auto detail = itemsOf(page, BandKind::Detail);
        EXPECT_DOUBLE_EQ(detail.front()->rect.top(), kTop + 68);
        EXPECT_LE(detail.back()->rect.top() + 14, kTop + 1047 - 30);
    }
}

TEST(ReportLayout, FirstPageHeaderAndLastPageFooterCanBeLeftOut) {
    Report r;
    buildListing(r);
    r.pageHeader().printOnFirstPage = false;
    r.pageFooter().printOnLastPage = false;
    auto data = numberedRows(150);
    r.setData(data.get());
    const report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 3);
    // Page 1 has 1047 - 18 - 30 = 999 for rows: 71 of them, starting under the column titles.
    EXPECT_EQ(findText(layout.pages[0], "Listagem de teste"), nullptr);
    EXPECT_EQ(detailTexts(layout.pages[0], 0).size(), 71);
    EXPECT_DOUBLE_EQ(itemsOf(layout.pages[0], BandKind::Detail).front()->rect.top(), kTop + 18);
    EXPECT_NE(findText(layout.pages[1], "Listagem de teste"), nullptr);
    EXPECT_EQ(detailTexts(layout.pages[1], 0).size(), 67);
    EXPECT_NE(findText(layout.pages[1], "2 de 3"), nullptr);
    EXPECT_TRUE(itemsOf(layout.pages[2], BandKind::PageFooter).empty());
    EXPECT_TRUE(itemsOf(layout.pages[2], BandKind::PageFooter, Item::Kind::Line).empty());
}

// A detail band with a short code and a memo beside it.
void buildMemoReport(Report& r, double memoWidth) {
    r.detail().height = 20;
    r.detail().addDataField("ID", 0, 0, 30, 20);
    r.detail().addMemo("TEXT", 40, 0, memoWidth, 20);
    r.pageFooter().height = 20;
    r.pageFooter().addSystemData(report::SystemField::PageNumber, 0, 2, 40, 14);
}

TEST(ReportLayout, MemoStretchesItsRowOverWholeWordsAndPushesTheFollowingRows) {
    const QString longText = QStringLiteral(
        "Conta contábil 9001 sem objeto de custo para a empresa 1 no período informado; verifique o rateio "
        "do grupo de materiais antes de contabilizar novamente");
    Report r;
    buildMemoReport(r, 150);
    TableData data({"ID", "TEXT"},
                   {{"1", "curto"}, {"2", longText}, {"3", "linha um\nlinha dois\r\nlinha três"}, {"4", ""}});
    r.setData(&data);
    const report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 1);
    const Page& page = layout.pages[0];

    std::vector<const Item*> memoLines;
    for (const Item* item : itemsOf(page, BandKind::Detail))
        if (item->element == 1) memoLines.push_back(item);
    std::vector<const Item*> ids;
    for (const Item* item : itemsOf(page, BandKind::Detail))
        if (item->element == 0) ids.push_back(item);
    ASSERT_EQ(ids.size(), 4u);

    // The long text's lines: between the first record's line and the third record.
    std::vector<const Item*> longLines;
    for (const Item* item : memoLines)
        if (item->rect.top() >= ids[1]->rect.top() && item->rect.top() < ids[2]->rect.top())
            longLines.push_back(item);
    ASSERT_GT(longLines.size(), 2u);
    const double lineSpacing = longLines[1]->rect.top() - longLines[0]->rect.top();
    EXPECT_GT(lineSpacing, 10);
    QStringList words;
    QFontMetricsF metrics(layout.fonts[static_cast<size_t>(longLines[0]->font)], [] {
        static QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(3780);
        device.setDotsPerMeterY(3780);
        return &device;
    }());
    for (const Item* line : longLines) {
        EXPECT_LE(metrics.horizontalAdvance(line->text), 150.5) << line->text.toStdString();
        words << line->text;
    }
    EXPECT_EQ(words.join(' '), longText);  // broken only between words

    // The record after the memo starts below its last line; the one before it was not moved.
    EXPECT_DOUBLE_EQ(ids[1]->rect.top() - ids[0]->rect.top(), 20);
    EXPECT_DOUBLE_EQ(ids[2]->rect.top() - ids[1]->rect.top(),
                     static_cast<double>(longLines.size()) * lineSpacing);
    // Line ends in the data are line breaks; an empty memo keeps the band's height.
    EXPECT_EQ(detailTexts(page, 1).mid(1 + static_cast<int>(longLines.size()), 3),
              (QStringList{"linha um", "linha dois", "linha três"}));
    EXPECT_DOUBLE_EQ(ids[3]->rect.top() - ids[2]->rect.top(), 3 * lineSpacing);
    EXPECT_EQ(detailTexts(page, 1).size(), 1 + static_cast<int>(longLines.size()) + 3);
}

TEST(ReportLayout, MemoTallerThanAPageContinuesOnTheFollowingPages) {
    QStringList words;
    for (int i = 0; i < 600; ++i) words << QStringLiteral("palavra%1").arg(i);
    Report r;
    buildMemoReport(r, 150);
    r.detail().background = QColor(Qt::yellow);
    TableData data({"ID", "TEXT"}, {{"1", "antes"}, {"2", words.join(' ')}, {"3", "depois"}});
    r.setData(&data);
    const report::Layout layout = report::layOut(r);
    ASSERT_GT(layout.pageCount(), 2);

    const double footerTop = kTop + 1047 - 20;
    QStringList printed;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const Page& page = layout.pages[static_cast<size_t>(p)];
        SCOPED_TRACE(p);
        EXPECT_NE(findText(page, QString::number(p + 1)), nullptr);  // every page keeps its footer
        for (const Item* item : itemsOf(page, BandKind::Detail))
            EXPECT_LE(item->rect.bottom(), footerTop + 1e-6);
        for (const Item* fill : itemsOf(page, BandKind::Detail, Item::Kind::Fill))
            EXPECT_LE(fill->rect.bottom(), footerTop + 1e-6);
        printed << detailTexts(page, 1);
    }
    // "antes", then every word in order, then "depois".
    ASSERT_GE(printed.size(), 3);
    EXPECT_EQ(printed.front(), "antes");
    EXPECT_EQ(printed.back(), "depois");
    EXPECT_EQ(printed.mid(1, printed.size() - 2).join(' '), words.join(' '));
    // A record too tall for what is left of a page starts on a page of its own.
    EXPECT_EQ(detailTexts(layout.pages[0], 0), (QStringList{"1"}));
    EXPECT_EQ(detailTexts(layout.pages[1], 0), (QStringList{"2"}));
    EXPECT_EQ(detailTexts(layout.pages.back(), 0), (QStringList{"3"}));
}

TEST(ReportLayout, BandsThatLeaveNoRoomForRecordsStillEndTheReport) {
    Report r;
    r.pageHeader().height = 1040;
    r.pageFooter().height = 20;
    r.detail().height = 14;
    r.detail().addDataField("ID", 0, 0, 40, 14);
    auto data = numberedRows(3);
    r.setData(data.get());
    const report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 3);  // one record a page, printed where the room ran out
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(detailTexts(layout.pages[static_cast<size_t>(p)], 0), QStringList{QString::number(p + 1)});
}

TEST(ReportLayout, DataWithoutRecordsPrintsThePageFrameOnlyWhenAskedTo) {
    struct Case {
        const char* name;
        bool printIfEmpty;
        bool withData;
        int pages;
        size_t detailItems;
    };
    const Case cases[] = {
        {"empty data", false, true, 0, 0},
        {"empty data, print when empty", true, true, 1, 0},
        {"no data at all: the detail band once", false, false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        buildListing(r);
        r.printIfEmpty = c.printIfEmpty;
        TableData empty({"ID", "NAME"});
        r.setData(c.withData ? &empty : nullptr);
        const report::Layout layout = report::layOut(r);
        ASSERT_EQ(layout.pageCount(), c.pages);
        if (c.pages == 0) continue;
        const Page& page = layout.pages[0];
        EXPECT_NE(findText(page, "Listagem de teste"), nullptr);
        EXPECT_NE(findText(page, "Código"), nullptr);
        EXPECT_NE(findText(page, "1 de 1"), nullptr);
        const auto detail = itemsOf(page, BandKind::Detail);
        ASSERT_EQ(detail.size(), c.detailItems);
        for (const Item* item : detail) EXPECT_TRUE(item->text.isEmpty());
    }
}

TEST(ReportLayout, DisabledOrRemovedElementsAndBandsDoNotPrint) {
    Report r;
    buildListing(r);
    auto data = numberedRows(2);
    r.setData(data.get());
    r.detail().element(1).enabled = false;  // NAME
    ASSERT_TRUE(r.columnHeader().remove(r.columnHeader().element(0)));
    EXPECT_FALSE(r.columnHeader().remove(r.detail().element(0)));  // not one of its elements
    r.pageHeader().enabled = false;
    const report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 1);
    const Page& page = layout.pages[0];
    EXPECT_EQ(findText(page, "Código"), nullptr);
    EXPECT_NE(findText(page, "Nome"), nullptr);
    EXPECT_EQ(findText(page, "Item 1"), nullptr);
    EXPECT_EQ(detailTexts(page, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(findText(page, "Listagem de teste"), nullptr);
    // Without the page header the column titles open the page.
    EXPECT_DOUBLE_EQ(findText(page, "Nome")->rect.top(), kTop + 1);
}

TEST(ReportLayout, HandlersRunBeforeTheReportAndBeforeEachBand) {
    Report r;
    buildListing(r);
    auto data = numberedRows(100);
    r.setData(data.get());
    int reports = 0;
    r.beforePrint = [&](Report& rep) {
        ++reports;
        rep.pageHeader().find("title")->text = "Título definido antes";
    };
    int headers = 0;
    auto& counter = r.pageHeader().addLabel("", 0, 30, 100, 14);
    r.pageHeader().beforePrint = [&](report::Band&) {
        counter.text = QStringLiteral("cabeçalho %1").arg(++headers);
    };
    auto& doubled = r.detail().addLabel("", 300, 0, 60, 14);
    r.detail().beforePrint = [&](report::Band&) {
        doubled.text = QString::number(data->value("AMOUNT").toInt() * 2);
    };
    const report::Layout layout = report::layOut(r);
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(layout.pageCount(), 2);
    EXPECT_EQ(headers, 2);
    EXPECT_NE(findText(layout.pages[0], "Título definido antes"), nullptr);
    EXPECT_NE(findText(layout.pages[0], "cabeçalho 1"), nullptr);
    EXPECT_NE(findText(layout.pages[1], "cabeçalho 2"), nullptr);
    EXPECT_EQ(detailTexts(layout.pages[0], 2).front(), "20");
    EXPECT_EQ(detailTexts(layout.pages[1], 2).back(), "2000");
}

TEST(ReportLayout, SystemDataPrintsTheEmissionMomentTitleAndPages) {
    Report r;
    r.title = "Visualização";
    r.emission = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    auto& footer = r.pageFooter();
    footer.height = 60;
    struct Case {
        report::SystemField field;
        const char* prefix;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {report::SystemField::Date, "", "", "05/03/2024"},
        {report::SystemField::Time, "", "", "14:07:09"},
        {report::SystemField::DateTime, "Emissão: ", "", "Emissão: 05/03/2024 14:07:09"},
        {report::SystemField::Date, "", "yyyy-MM-dd", "2024-03-05"},
        {report::SystemField::Title, "", "", "Visualização"},
        {report::SystemField::PageNumber, "Folha ", "", "Folha 1"},
        {report::SystemField::PageOfPages, "", "%1/%2", "1/1"},
    };
    for (const Case& c : cases) {
        auto& e = footer.addSystemData(c.field, 0, 0, 200, 14);
        e.text = QString::fromUtf8(c.prefix);
        e.format = QString::fromUtf8(c.format);
    }
    const report::Layout layout = report::layOut(r);
    ASSERT_EQ(layout.pageCount(), 1);
    const auto items = itemsOf(layout.pages[0], BandKind::PageFooter);
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->text, QString::fromUtf8(cases[i].expected));
}

TEST(ReportLayout, ImagesStretchToTheirBoxAndEmptyOnesPrintNothing) {
    Report r;
    r.pageHeader().height = 50;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    r.pageHeader().addImage(logo, 0, 0, 146, 41);
    r.pageHeader().addImage(QImage(), 200, 0, 146, 41);
    r.pageHeader().addShape(report::ShapeKind::HorizontalLine, 0, 44, 718, 4).penWidth = 2;
    const report::Layout layout = report::layOut(r);
    const auto images = itemsOf(layout.pages.at(0), BandKind::PageHeader, Item::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->rect, QRectF(kLeft, kTop, 146, 41));
    EXPECT_EQ(layout.images.at(static_cast<size_t>(images[0]->image)).pixelColor(0, 0), QColor(Qt::red));
    const auto lines = itemsOf(layout.pages[0], BandKind::PageHeader, Item::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->rect.topLeft(), QPointF(kLeft, kTop + 46));  // along the middle of its box
    EXPECT_EQ(lines[0]->penWidth, 2);
}

}  // namespace

namespace {

// A report's fixed captions print in the active language; the data print as they are.
TEST(ReportLanguage, FixedCaptionsPrintInTheActiveLanguage) {
    report::Report r;
    buildListing(r);
    auto data = numberedRows(3);
    r.setData(data.get());
    auto texts = [&r] {
        QStringList out;
        const report::Layout layout = report::layOut(r);
        for (const report::Item& item : layout.pages.at(0).items) out << item.text;
        return out;
    };
    const QStringList portuguese = texts();
    ui::setUiLanguage(3);
    const QStringList english = texts();
    ui::setUiLanguage(1);
    EXPECT_TRUE(portuguese.contains(QStringLiteral("Página:")));
    EXPECT_TRUE(english.contains(QStringLiteral("Page:")));
    EXPECT_TRUE(english.contains(QStringLiteral("Code")));
    EXPECT_FALSE(english.contains(QStringLiteral("Código")));
    // A listing's title: its word switches, the name after it is the window's own.
    EXPECT_TRUE(english.contains(QStringLiteral("Listing de teste")));
    EXPECT_EQ(texts(), portuguese);
}

}  // namespace
