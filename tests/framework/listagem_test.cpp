// The listing built at run time from a grid: where each printed column goes, when the page turns,
// which columns are left out, how they align, the logo, and a real PDF from a fixture query.

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "UiTestSupport.h"
#include "framework/TF_Listagem.h"
#include "framework/TF_Listagem5.h"
#include "platform/db/Field.h"
#include "platform/report/Render.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"

using namespace framework;

namespace {

using report::Align;
using report::BandKind;
using report::Element;

// Each test puts columns on one grid over the requisitions query, builds a listing from it and
// inspects the report's elements or its laid-out pages. No printer is involved.
class ListagemTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        query = requisitions();
        source = std::make_unique<ui::DataSource>(query.get());
        grid = std::make_unique<ui::DbGrid>();
        grid->setDataSource(source.get());
    }
    // Released from the user to the used: the grid points to the source and the source to the
    // query, so the reverse order would leave a pointer to a destroyed object for a while.
    void TearDown() override {
        grid.reset();
        source.reset();
        query.reset();
        UiTest::TearDown();
    }

    // Grid columns over the requisitions' fields, in order, with the given widths.
    void columns(const std::vector<int>& widths) {
        // The table is indexed by the position of each width, so at most six widths may be given.
        // With {100, 200, 150} the columns are NUMERO_SOLICITACAO, MARCA and OBSERVACAO, titled
        // "Col 0" to "Col 2".
        static const char* fields[] = {"NUMERO_SOLICITACAO", "MARCA", "OBSERVACAO",
                                       "PRIORIDADE",         "TIPO",  "QUANTIDADE"};
        std::vector<ui::GridColumn> cols;
        for (size_t i = 0; i < widths.size(); ++i)
            cols.emplace_back(QString::fromLatin1(fields[i]), QStringLiteral("Col %1").arg(i), widths[i]);
        grid->setColumns(cols);
    }

    // The pointers lead into the report's own bands, so they are usable while that report lives
    // and its bands keep the same elements.
    static std::vector<const Element*> elements(report::Report& r, BandKind kind) {
        std::vector<const Element*> out;
        for (int i = 0; i < r.band(kind).elementCount(); ++i) out.push_back(&r.band(kind).element(i));
        return out;
    }
    static std::vector<double> lefts(report::Report& r, BandKind kind) {
        std::vector<double> out;
        for (const Element* e : elements(r, kind)) out.push_back(e->left);
        return out;
    }
    // Footer items that follow the right margin, by left position.
    static std::vector<double> footerLefts(TF_Relatorio_Default& rel) {
        // The names come from the report class itself, so the list here follows the set of items
        // that the class moves. The tests expect four positions, in the order of that set.
        std::vector<double> out;
        for (const QString& name : TF_Relatorio_Default::movableFooterItems())
            out.push_back(rel.element(name).left);
        return out;
    }

    std::unique_ptr<db::Query> query;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<ui::DbGrid> grid;
};

TEST_F(ListagemTest, ThreeColumnsArePlacedSideBySideOnAPortraitPage) {
    columns({100, 200, 150});
    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    report::Report& r = rel.report();

    EXPECT_EQ(rel.dataSet(), query.get());
    // The first column starts at 1 and each next one 10 past the end of the one before: 1 + 100 +
    // 10 = 111, then 111 + 200 + 10 = 321. The last ends at 471, well within the portrait width.
    EXPECT_EQ(lefts(r, BandKind::ColumnHeader), (std::vector<double>{1, 111, 321}));
    EXPECT_EQ(lefts(r, BandKind::Detail), (std::vector<double>{1, 111, 321}));
    EXPECT_EQ(r.orientation, report::Orientation::Portrait);
    EXPECT_EQ(footerLefts(rel), (std::vector<double>{435, 496, 624, 676}));

    const auto titles = elements(r, BandKind::ColumnHeader);
    const auto fields = elements(r, BandKind::Detail);
    const std::vector<QString> names{"NUMERO_SOLICITACAO", "MARCA", "OBSERVACAO"};
    for (size_t i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titles[i]->kind, report::ElementKind::Label);
        EXPECT_EQ(titles[i]->text, QStringLiteral("Col %1").arg(i));
        EXPECT_TRUE(titles[i]->bold);
        EXPECT_TRUE(titles[i]->transparent);
        EXPECT_EQ(fields[i]->kind, report::ElementKind::DataField);
        EXPECT_EQ(fields[i]->field, names[i]);
        // Title and data share left and width, so that each value stands under its own heading.
        EXPECT_EQ(fields[i]->width, titles[i]->width);
    }
    EXPECT_EQ(titles[1]->width, 200);
    EXPECT_EQ(r.columnHeader().height, 18);
    EXPECT_EQ(r.columnHeader().background, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(r.detail().height, 14);
    ASSERT_TRUE(r.detail().font.has_value());
    EXPECT_EQ(r.detail().font->pointSize(), 9);
}

TEST_F(ListagemTest, ThePageTurnsAtTheFirstColumnPastThePortraitWidthAndTheFooterFollows) {
    // 1..301, 311..611, 621..821: the third passes 718.
    columns({300, 300, 200, 100});
    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    report::Report& r = rel.report();
    EXPECT_EQ(r.orientation, report::Orientation::Landscape);
    // Turning the page does not restart the placement: columns already placed keep their positions
    // and the rest continue from them, 621 + 200 + 10 = 831.
    EXPECT_EQ(lefts(r, BandKind::ColumnHeader), (std::vector<double>{1, 311, 621, 831}));
    // The portrait positions all shift by the same 328, which keeps the spacing between the footer
    // items.
    EXPECT_EQ(footerLefts(rel), (std::vector<double>{435 + 328, 496 + 328, 624 + 328, 676 + 328}));
    // The layout has to take over the orientation chosen while the columns were placed, or the
    // pages would still come out in portrait.
    EXPECT_EQ(rel.layOut().orientation, report::Orientation::Landscape);
}

TEST_F(ListagemTest, AColumnTooWideEvenForLandscapeIsLeftOutAndANarrowOneAfterItStillPrints) {
    // Widths by case; the expected printed left positions and whether the page turned.
    struct Case {
        std::vector<int> widths;
        std::vector<double> lefts;
        bool landscape;
    };
    // A column left out does not advance the position. In the third case 100 would run from 1021
    // to 1121 and is dropped, so 20 starts at the same 1021 and ends at 1041. In the last, 1 + 717
    // = 718 just fits, so the limit itself still counts as portrait.
    const Case cases[] = {
        {{300, 1100, 100}, {1, 311}, true},           // dropped after turning; 100 takes its place
        {{1100, 200}, {1}, true},                     // the first column itself left out
        {{600, 400, 100, 20}, {1, 611, 1021}, true},  // 100 passes even landscape; 20 after it fits
        {{717}, {1}, false},                          // exactly the portrait width
    };
    for (const Case& c : cases) {
        // The number of widths differs in each case, so it is enough to tell which one failed.
        SCOPED_TRACE(c.widths.size());
        columns(c.widths);
        // A new report for each case, since orientation and footer positions changed by one case
        // would otherwise carry over into the next.
        TF_Listagem rel;
        rel.CriaRelatorio(*grid);
        report::Report& r = rel.report();
        EXPECT_EQ(lefts(r, BandKind::ColumnHeader), c.lefts);
        EXPECT_EQ(lefts(r, BandKind::Detail), c.lefts);
        EXPECT_EQ(r.orientation == report::Orientation::Landscape, c.landscape);
        // The footer moves once, however many columns pass the portrait width.
        EXPECT_EQ(rel.element(QStringLiteral("QRSysData2")).left, c.landscape ? 676 + 328 : 676);
    }
}

TEST_F(ListagemTest, HiddenColumnsAreLeftOutByTheFirstGenerationAndPrintedByTheSecond) {
    columns({100, 200, 150});
    // Hiding comes after columns(), which sets the grid's columns anew.
    grid->setColumnVisible(1, false);

    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    // The hidden column leaves no gap: the third takes its position, 111, which the field name on
    // the next line confirms. The second generation instead keeps all three at 1, 111 and 321.
    EXPECT_EQ(lefts(rel.report(), BandKind::ColumnHeader), (std::vector<double>{1, 111}));
    EXPECT_EQ(elements(rel.report(), BandKind::Detail)[1]->field, QStringLiteral("OBSERVACAO"));

    TF_Listagem5 rel5;
    rel5.CriaRelatorio(*grid);
    EXPECT_EQ(lefts(rel5.report(), BandKind::ColumnHeader), (std::vector<double>{1, 111, 321}));
    EXPECT_EQ(rel5.report().columnHeader().height, 20);
    EXPECT_EQ(rel5.report().detail().height, 17);
}

TEST_F(ListagemTest, AlignmentsComeFromTheGridOrFromTheFieldsKind) {
    ui::GridColumn numero{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número"), 80};
    // Title and data alignment are set to different values here, so that a report using one for
    // both would fail. The second column sets just its title, leaving its data at the left.
    numero.titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    numero.alignment = Qt::AlignRight | Qt::AlignVCenter;
    ui::GridColumn marca{QStringLiteral("MARCA"), QStringLiteral("Marca"), 80};
    marca.titleAlignment = Qt::AlignRight | Qt::AlignVCenter;
    ui::GridColumn quantidade{QStringLiteral("QUANTIDADE"), QStringLiteral("Qtde"), 80};
    ui::GridColumn previsao{QStringLiteral("PREVISAO_ENTREGA"), QStringLiteral("Previsão"), 80};
    grid->setColumns({numero, marca, quantidade, previsao});

    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    auto titles = elements(rel.report(), BandKind::ColumnHeader);
    auto fields = elements(rel.report(), BandKind::Detail);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0]->alignment, Align::Center);
    EXPECT_EQ(fields[0]->alignment, Align::Right);
    EXPECT_EQ(titles[1]->alignment, Align::Right);
    EXPECT_EQ(fields[1]->alignment, Align::Left);
    // QUANTIDADE is a number, yet its title stays left because the grid gives no alignment; the
    // first generation does not look at the field's type.
    EXPECT_EQ(titles[2]->alignment, Align::Left);

    // The second generation ignores the grid: numbers right, text and dates left.
    ASSERT_EQ(query->fieldByName(QStringLiteral("PREVISAO_ENTREGA")).dataType(), db::FieldType::DateTime);
    TF_Listagem5 rel5;
    rel5.CriaRelatorio(*grid);
    titles = elements(rel5.report(), BandKind::ColumnHeader);
    fields = elements(rel5.report(), BandKind::Detail);
    const std::vector<Align> expected{Align::Right, Align::Left, Align::Right, Align::Left};
    ASSERT_EQ(titles.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(titles[i]->alignment, expected[i]);
        EXPECT_EQ(fields[i]->alignment, expected[i]);
    }
}

TEST_F(ListagemTest, EachKindOfListOfTheSecondGenerationPrintsItsColumnsAndAlignsThemItsWay) {
    // A number, a hidden text, a date and a column over no field of the query.
    grid->setColumns({{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número"), 80},
                      {QStringLiteral("MARCA"), QStringLiteral("Marca"), 80},
                      {QStringLiteral("PREVISAO_ENTREGA"), QStringLiteral("Previsão"), 80},
                      {QStringLiteral("NAO_EXISTE"), QStringLiteral("Outro"), 80}});
    grid->setColumnVisible(1, false);

    // The three kinds are told apart by the argument's type, so each case carries its own call
    // instead of a value to pass on.
    struct Case {
        const char* kind;
        std::function<void(TF_Listagem5&)> build;
        std::vector<QString> fields;
        std::vector<Align> aligns;
    };
    // The ordinary grid aligns by field type. Both views put a column at the right once its field
    // is found, even the text MARCA, and at the left when the query has no such field. Of the
    // three, the banded view alone leaves out the hidden column.
    const Case cases[] = {
        {"ordinary grid",
         [&](TF_Listagem5& r) { r.CriaRelatorio(*grid); },
         {"NUMERO_SOLICITACAO", "MARCA", "PREVISAO_ENTREGA", "NAO_EXISTE"},
         {Align::Right, Align::Left, Align::Left, Align::Left}},
        {"table view",
         [&](TF_Listagem5& r) { r.CriaRelatorio(TF_Listagem5::TableView{*grid}); },
         {"NUMERO_SOLICITACAO", "MARCA", "PREVISAO_ENTREGA", "NAO_EXISTE"},
         {Align::Right, Align::Right, Align::Right, Align::Left}},
        {"banded table view",
         [&](TF_Listagem5& r) { r.CriaRelatorio(TF_Listagem5::BandedTableView{*grid}); },
         {"NUMERO_SOLICITACAO", "PREVISAO_ENTREGA", "NAO_EXISTE"},
         {Align::Right, Align::Right, Align::Left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TF_Listagem5 rel;
        c.build(rel);
        EXPECT_EQ(rel.dataSet(), query.get());
        const auto titles = elements(rel.report(), BandKind::ColumnHeader);
        const auto fields = elements(rel.report(), BandKind::Detail);
        ASSERT_EQ(fields.size(), c.fields.size());
        ASSERT_EQ(titles.size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fields[i]->field, c.fields[i]);
            // Every column is 80 wide with a gap of 10, giving 1, 91, 181 and 271. In the banded
            // view the date moves up to 91, where the hidden column would have been.
            EXPECT_EQ(fields[i]->left, 1 + 90 * static_cast<double>(i));
            EXPECT_EQ(titles[i]->alignment, c.aligns[i]);
            EXPECT_EQ(fields[i]->alignment, c.aligns[i]);
        }
    }
}

TEST_F(ListagemTest, WithoutADataSetTheReportHasNoColumns) {
    columns({100, 200});
    // The grid keeps its two columns and its source; just the data set behind them is gone.
    // Building must cope with that null and place nothing, not even titles.
    source->setDataSet(nullptr);
    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    EXPECT_EQ(rel.dataSet(), nullptr);
    EXPECT_EQ(rel.report().columnHeader().elementCount(), 0);
    EXPECT_EQ(rel.report().detail().elementCount(), 0);
    TF_Listagem5 rel5;
    rel5.CriaRelatorio(*grid);
    EXPECT_EQ(rel5.report().columnHeader().elementCount(), 0);
}

TEST_F(ListagemTest, AnEmptyDataSetPrintsNothingInTheFirstGenerationAndTheFrameInTheSecond) {
    query->close();
    // The condition is never true, so the query opens with its fields known but no rows. That sets
    // this case apart from a missing data set: columns can be built, but there is no record to
    // print.
    query->setSql(dbtest::lines(
        {"SELECT NUMERO_SOLICITACAO, MARCA FROM DUDEV_MAT.SOLICITACAO_COMPRA", " WHERE 1 = 0"}));
    query->open();
    columns({100, 200});
    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    EXPECT_EQ(rel.layOut().pageCount(), 0);
    TF_Listagem5 rel5;
    rel5.CriaRelatorio(*grid);
    // The second generation prints one page even with no records, whereas the first gives no page
    // at all.
    EXPECT_EQ(rel5.layOut().pageCount(), 1);
    // Its preview keeps its own caption whatever title the pages print.
    rel5.setTitulo(QStringLiteral("Listagem Solicitação de Compra"));
    EXPECT_EQ(rel5.report().title, QStringLiteral("Visualização"));
    EXPECT_EQ(rel5.title(), QStringLiteral("Listagem Solicitação de Compra"));
    EXPECT_EQ(rel.report().title, QString());
    EXPECT_EQ(rel5.element(QStringLiteral("QRLabel4")).text,
              QStringLiteral(" DUDEV - Sistemas Corporativos"));
}

TEST_F(ListagemTest, EveryFooterTextOfBothGenerationsFitsItsBox) {
    columns({100});
    // Text is laid out for a device of 96 dots per inch: one report pixel per dot.
    QImage device(1, 1, QImage::Format_RGB32);
    // Qt takes the resolution in dots per metre: 96 / 0.0254 is about 3779.5, rounded to 3780.
    // Measuring against the screen instead would make the result depend on the machine running the
    // test.
    device.setDotsPerMeterX(static_cast<int>(std::lround(96 / 0.0254)));
    device.setDotsPerMeterY(static_cast<int>(std::lround(96 / 0.0254)));
    TF_Listagem rel;
    TF_Listagem5 rel5;
    for (TF_Relatorio_Default* r :
         {static_cast<TF_Relatorio_Default*>(&rel), static_cast<TF_Relatorio_Default*>(&rel5)}) {
        // An empty logo source keeps the database's image out of this check, which concerns the
        // footer texts alone.
        r->setFonteLogotipo([] { return std::optional<QImage>(); });
        // The base pointer serves for the shared calls, but building goes through the concrete
        // objects, so that each generation uses its own CriaRelatorio.
        if (r == &rel)
            rel.CriaRelatorio(*grid);
        else
            rel5.CriaRelatorio(*grid);
        const report::Layout layout = r->layOut();
        ASSERT_GT(layout.pageCount(), 0);
        int texts = 0;
        for (const report::Item& item : layout.pages[0].items) {
            if (item.band != BandKind::PageFooter || item.kind != report::Item::Kind::Text) continue;
            ++texts;
            const QFontMetricsF metrics(layout.fonts.at(static_cast<size_t>(item.font)), &device);
            // The half pixel allows for fractional text widths; a text longer than that would be
            // cut off or run out of its box.
            EXPECT_LE(metrics.horizontalAdvance(item.text), item.rect.width() + 0.5)
                << (r == &rel ? "first" : "second") << " generation: " << item.text.toStdString();
        }
        EXPECT_EQ(texts, 5);  // the system's name, "Emissão:", the moment, "Página:", the number
    }
}

// Image items on the first page's header.
int headerImages(const report::Layout& layout) {
    int n = 0;
    // An empty data set can give a layout without pages, and pages[0] must not be touched then.
    if (layout.pages.empty()) return 0;
    for (const auto& item : layout.pages[0].items)
        if (item.band == BandKind::PageHeader && item.kind == report::Item::Kind::Image) ++n;
    return n;
}

TEST_F(ListagemTest, TheLogoIsReadOncePerReportAndAFailureLeavesTheBoxEmpty) {
    columns({100});
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);

    // The counter is shared by the first and the last report of this test, so the final check
    // proves that the disabled one added nothing to it.
    int reads = 0;
    TF_Listagem5 rel5;  // asks before the report and before each page header
    rel5.setFonteLogotipo([&]() -> std::optional<QImage> {
        ++reads;
        return logo;
    });
    rel5.CriaRelatorio(*grid);
    // Building the columns does not fetch the logo; the source is first called when the pages are
    // laid out.
    EXPECT_FALSE(rel5.logotipoCarregado());
    EXPECT_EQ(headerImages(rel5.layOut()), 1);
    // The second layout must print the image again from the copy kept in the report, without
    // another call to the source.
    EXPECT_EQ(headerImages(rel5.layOut()), 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(rel5.QRImage1().image.size(), logo.size());

    TF_Listagem failing;
    // The exception must not escape layOut(): a listing without its logo is still worth printing.
    failing.setFonteLogotipo([]() -> std::optional<QImage> { throw std::runtime_error("sem conexão"); });
    failing.CriaRelatorio(*grid);
    const report::Layout layout = failing.layOut();
    EXPECT_GT(layout.pageCount(), 0);
    EXPECT_EQ(headerImages(layout), 0);
    // The flag records that reading was attempted, not that it succeeded, so it is true here
    // although no image was obtained.
    EXPECT_TRUE(failing.logotipoCarregado());

    TF_Listagem disabled;
    disabled.QRImage1().enabled = false;
    disabled.setFonteLogotipo([&]() -> std::optional<QImage> {
        ++reads;
        return logo;
    });
    disabled.CriaRelatorio(*grid);
    disabled.layOut();
    EXPECT_EQ(reads, 1) << "a switched-off logo is never read";
}

TEST_F(ListagemTest, ACompanyWithoutAReadableLogoPrintsAnEmptyLogoArea) {
    // The fixture's companies hold no image Qt can read.
    columns({100, 200});
    // No logo source is set here, so the report goes through its own default reading, unlike the
    // tests that supply one.
    TF_Listagem rel;
    rel.CriaRelatorio(*grid);
    EXPECT_EQ(headerImages(rel.layOut()), 0);
    EXPECT_TRUE(rel.logotipoCarregado());
    EXPECT_TRUE(rel.QRImage1().image.isNull());
}

TEST_F(ListagemTest, AListingOfTheFixtureIsWrittenToPdfWithItsTitleAndRows) {
    // The columns start at 1, 91 and 301 and the last ends at 601, so all three fit in portrait.
    columns({80, 200, 300});
    TF_Listagem rel;
    rel.setFonteLogotipo([] { return std::optional<QImage>(); });
    rel.CriaRelatorio(*grid);
    // The title may be given after the columns are built, as long as it is before the layout that
    // prints it.
    rel.setTitulo(QStringLiteral("Listagem Solicitação de Compra"));

    const report::Layout layout = rel.layOut();
    ASSERT_EQ(layout.pageCount(), 1);
    QStringList headerTexts;
    int detailTexts = 0;
    for (const auto& item : layout.pages[0].items) {
        if (item.kind != report::Item::Kind::Text) continue;
        if (item.band == BandKind::PageHeader) headerTexts << item.text;
        // Counting just the first element of the detail band gives one text per record, whatever
        // the number of columns, so the total can be compared with the record count.
        if (item.band == BandKind::Detail && item.element == 0) ++detailTexts;
    }
    EXPECT_TRUE(headerTexts.contains(QStringLiteral("Listagem Solicitação de Compra")))
        << headerTexts.join('|').toStdString();
    EXPECT_EQ(detailTexts, query->recordCount());

    // The folder and the PDF in it are removed when the test ends. The file object is declared
    // later and so closes before that.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString path = out.filePath(QStringLiteral("listagem.pdf"));
    EXPECT_EQ(rel.writePdf(path), 1);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The signature and a minimum size show that a real document was written, without tying the
    // test to exact bytes that may vary with fonts or Qt.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 1000);

    // Saving a picture of the first page is optional: with the variable unset or empty, the test
    // writes nothing outside its temporary folder.
    const QString folder = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        report::renderPage(layout, 0).save(QDir(folder).filePath(QStringLiteral("listagem-pdf.png")));
    }
}

}  // namespace
