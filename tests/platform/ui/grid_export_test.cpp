// A grid's rows exported to CSV and to a spreadsheet, read back: titles, order and visibility of
// the columns as shown, the query's filter and ordering, awkward texts, nulls, numbers and dates;
// cancelling halfway, the dialog cancelled, and the item every grid brings to the pop-up menus.

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <map>
#include <ostream>

#include "UiTestSupport.h"
#include "platform/db/Conversions.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/Menus.h"

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const char* const kAwkward = "Diz \"olá\", então; sai\nsegunda linha";

// One cell of a sheet as stored: its type attribute, its style index and its text or value.
struct SheetCell {
    QString type;
    int style = 0;
    QString text;
};

QByteArray unzipped(const QString& archive, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(30000)) return {};
    return unzip.readAllStandardOutput();
}

// The cells of the first sheet by reference ("B2"), strings resolved whether inline or shared.
std::map<QString, SheetCell> readSheet(const QString& xlsx) {
    QStringList shared;
    QXmlStreamReader sst(unzipped(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    while (!sst.atEnd())
        if (sst.readNext() == QXmlStreamReader::StartElement && sst.name() == QLatin1String("si"))
            shared << sst.readElementText(QXmlStreamReader::IncludeChildElements);
    std::map<QString, SheetCell> cells;
    QXmlStreamReader xml(unzipped(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            cells[ref] = {xml.attributes().value(QLatin1String("t")).toString(),
                          xml.attributes().value(QLatin1String("s")).toInt(),
                          {}};
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("is")) {
            SheetCell& cell = cells[ref];
            cell.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (cell.type == QLatin1String("s")) cell.text = shared.value(cell.text.toInt());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

// Per column (1-based) the width the sheet gives it.
std::map<int, double> readWidths(const QString& xlsx) {
    std::map<int, double> out;
    QXmlStreamReader xml(unzipped(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("col"))
            for (int c = xml.attributes().value(QLatin1String("min")).toInt();
                 c <= xml.attributes().value(QLatin1String("max")).toInt(); ++c)
                out[c] = xml.attributes().value(QLatin1String("width")).toDouble();
    return out;
}

// What a style index means: bold letters, and the number format's code.
struct CellStyle {
    bool bold = false;
    QString numberFormat;
};
std::vector<CellStyle> readStyles(const QString& xlsx) {
    std::map<int, QString> formats;
    std::vector<bool> fontBold;
    std::vector<std::pair<int, int>> xfs;  // font, number format
    QXmlStreamReader xml(unzipped(xlsx, QStringLiteral("xl/styles.xml")));
    bool inFonts = false, inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("fonts")) inFonts = false;
            if (xml.name() == QLatin1String("cellXfs")) inCellXfs = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt"))
            formats[a.value(QLatin1String("numFmtId")).toInt()] =
                a.value(QLatin1String("formatCode")).toString();
        else if (xml.name() == QLatin1String("fonts"))
            inFonts = true;
        else if (xml.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (inFonts && xml.name() == QLatin1String("font"))
            fontBold.push_back(false);
        else if (inFonts && xml.name() == QLatin1String("b"))
            fontBold.back() = true;
        else if (inCellXfs && xml.name() == QLatin1String("xf"))
            xfs.emplace_back(a.value(QLatin1String("fontId")).toInt(),
                             a.value(QLatin1String("numFmtId")).toInt());
    }
    std::vector<CellStyle> out;
    for (const auto& [font, format] : xfs)
        out.push_back({font < static_cast<int>(fontBold.size()) && fontBold[static_cast<std::size_t>(font)],
                       formats.count(format) ? formats[format] : QString()});
    return out;
}

// The file's text; the byte-order mark, which QString would drop unseen, shows as "<BOM>".
QString fileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    QByteArray bytes = f.readAll();
    QString out;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out = QStringLiteral("<BOM>");
        bytes.remove(0, 3);
    }
    return out + QString::fromUtf8(bytes);
}

class GridExportTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        ui::setExportProgressDelay(500);
        // Requisitions 1 to 3 with values the tests know: an awkward text, nulls, a fraction, dates.
        setRow(1, server::Value::text(kAwkward), server::Value::integer(10), "2020-05-04 00:00:00",
               server::Value::text("Tramontina"));
        setRow(2, server::Value(), server::Value::integer(7), "2020-05-05 00:00:00", server::Value());
        setRow(3, server::Value::text("simples"), server::Value::real(2.5), "2020-05-06 13:30:00",
               server::Value::text("ACME"));
        window.resize(700, 400);
        auto* layout = new QVBoxLayout(&window);
        grid = new ui::DbGrid(&window);
        layout->addWidget(grid);
        source = new ui::DataSource(&query, &window);
        grid->setDataSource(source);
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        ui::setExportProgressDelay(500);
        UiTest::TearDown();
    }

    void setRow(int number, const server::Value& observacao, const server::Value& quantidade,
                const char* previsao, const server::Value& marca) {
        auto update = host->prepare(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET OBSERVACAO = :OBS, QUANTIDADE = :QTD, "
            "PREVISAO_ENTREGA = :PREV, MARCA = :MARCA "
            "WHERE NUMERO_SOLICITACAO = :NUM");
        update->bind("OBS", observacao);
        update->bind("QTD", quantidade);
        update->bind("PREV", server::Value::date(previsao));
        update->bind("MARCA", marca);
        update->bind("NUM", server::Value::integer(number));
        update->execute();
    }

    // The requisitions up to `last`, last first, shown with the brand hidden and the delivery date
    // dragged before the quantity.
    void openFiltered(int last) {
        query.setSql(
            dbtest::lines({"SELECT NUMERO_SOLICITACAO, OBSERVACAO, QUANTIDADE, PREVISAO_ENTREGA, MARCA",
                           "  FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO <= :ULTIMA",
                           " ORDER BY NUMERO_SOLICITACAO DESC"}));
        query.paramByName("ULTIMA").setAsInteger(last);
        query.open();
        grid->setColumns({{QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("Número"), 60},
                          {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), 200},
                          {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 80},
                          {QStringLiteral("PREVISAO_ENTREGA"), QStringLiteral("Entrega"), 80},
                          {QStringLiteral("MARCA"), QStringLiteral("Marca"), 80}});
        grid->setColumnVisible(4, false);
        grid->horizontalHeader()->moveSection(3, 2);
    }

    // 1..limit, straight from the engine's cursor.
    void openNumbers(int limit) {
        query.setSql(
            dbtest::lines({"WITH N (X) AS (SELECT 1 FROM DUAL UNION ALL SELECT X + 1 FROM N WHERE X < :L)",
                           "SELECT X, 'linha ' || X TEXTO FROM N"}));
        query.paramByName("L").setAsInteger(limit);
        query.open();
        grid->setColumns({});
    }

    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }

    db::Query query;
    QWidget window;
    ui::DbGrid* grid = nullptr;
    ui::DataSource* source = nullptr;
};

TEST_F(GridExportTest, CsvHoldsTheFilteredRowsAsShownWithTheWorkstationsDecimalSeparator) {
    openFiltered(3);
    ASSERT_TRUE(uitest::showActive(window));
    const QString target = path("lista.csv");
    script.saveAs(target);
    grid->exportAction()->trigger();

    // The caption says how numbers and fields are written.
    ASSERT_EQ(script.saveDialogs().size(), 1u);
    EXPECT_TRUE(
        script.saveDialogs()[0].contains(QStringLiteral("decimais com \",\", campos separados por \";\"")))
        << script.saveDialogs()[0].toStdString();
    EXPECT_EQ(fileText(target),
              QString::fromUtf8("<BOM>"
                                "Número;Observação;Entrega;Quantidade\r\n"
                                "3;simples;06/05/2020 13:30:00;2,5\r\n"
                                "2;;05/05/2020;7\r\n"
                                "1;\"Diz \"\"olá\"\", então; sai\nsegunda linha\";04/05/2020;10\r\n"));
    EXPECT_EQ(
        script.messageTexts(),
        QStringList{QStringLiteral("Exportação concluída: 3 linha(s) gravada(s) em \"%1\".").arg(target)});
}

TEST_F(GridExportTest, CsvWithAPointAsDecimalSeparatorUsesCommasBetweenFields) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    openFiltered(3);
    const QString target = path("lista.csv");
    const ui::ExportOutcome out =
        ui::writeCsv(query, ui::shownColumns(*grid), target, ui::workstationCsvFormat());
    EXPECT_EQ(out.rows, 3);
    EXPECT_EQ(fileText(target),
              QString::fromUtf8("<BOM>"
                                "Número,Observação,Entrega,Quantidade\r\n"
                                "3,simples,06/05/2020 13:30:00,2.5\r\n"
                                "2,,05/05/2020,7\r\n"
                                "1,\"Diz \"\"olá\"\", então; sai\nsegunda linha\",04/05/2020,10\r\n"));
}

TEST_F(GridExportTest, SpreadsheetHasNumbersDatesBoldTitlesAndSizedColumns) {
    openFiltered(3);
    ASSERT_TRUE(uitest::showActive(window));
    // No extension typed: the type chosen in the dialog gives it.
    const QString target = path("planilha");
    script.saveAs(target, QStringLiteral("Planilha Excel (*.xlsx)"));
    grid->exportAction()->trigger();
    ASSERT_EQ(script.messageTexts(),
              QStringList{
                  QStringLiteral("Exportação concluída: 3 linha(s) gravada(s) em \"%1.xlsx\".").arg(target)});

    const QString xlsx = target + QStringLiteral(".xlsx");
    const auto cells = readSheet(xlsx);
    const auto styles = readStyles(xlsx);
    auto text = [&](const char* ref) {
        return cells.count(QLatin1String(ref)) ? cells.at(QLatin1String(ref)).text : QString();
    };
    auto style = [&](const char* ref) {
        const int s = cells.count(QLatin1String(ref)) ? cells.at(QLatin1String(ref)).style : 0;
        return s < static_cast<int>(styles.size()) ? styles[static_cast<std::size_t>(s)] : CellStyle{};
    };
    // Titles in the order shown, bold; the hidden brand is not there.
    EXPECT_EQ((QStringList{text("A1"), text("B1"), text("C1"), text("D1")}),
              (QStringList{QStringLiteral("Número"), QStringLiteral("Observação"), QStringLiteral("Entrega"),
                           QStringLiteral("Quantidade")}));
    EXPECT_EQ(cells.count(QStringLiteral("E1")), 0u);
    for (const char* ref : {"A1", "B1", "C1", "D1"}) EXPECT_TRUE(style(ref).bold) << ref;
    EXPECT_FALSE(style("A2").bold);

    // Numbers are numbers (no type attribute), texts are texts, whole.
    EXPECT_EQ(cells.at(QStringLiteral("A2")).type, QString());
    EXPECT_EQ(text("A2"), QStringLiteral("3"));
    EXPECT_EQ(text("D2"), QStringLiteral("2.5"));
    EXPECT_EQ(text("B4"), QString::fromUtf8(kAwkward));
    EXPECT_NE(cells.at(QStringLiteral("B4")).type, QString());
    // A null is an empty cell.
    EXPECT_EQ(cells.count(QStringLiteral("B3")), 0u);

    // Dates are day numbers with a date format; a time of day keeps its fraction.
    EXPECT_DOUBLE_EQ(text("C3").toDouble(), db::detail::dayNumber(QDateTime(QDate(2020, 5, 5), QTime(0, 0))));
    EXPECT_EQ(style("C3").numberFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_DOUBLE_EQ(text("C2").toDouble(),
                     db::detail::dayNumber(QDateTime(QDate(2020, 5, 6), QTime(13, 30))));
    EXPECT_EQ(style("C2").numberFormat, QStringLiteral("dd/mm/yyyy hh:mm:ss"));

    // Columns as wide as their contents: the long observation wider than the number.
    const auto widths = readWidths(xlsx);
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_GT(widths.at(2), widths.at(1));
    EXPECT_GE(widths.at(2), 20.0);
}

// The file's titles are the ones the header shows: in Spanish and English, the translated titles
// (a title the catalogue does not know, as it is); the sheet is named in the language too.
TEST_F(GridExportTest, TitlesAndSheetFollowTheLanguage) {
    struct Case {
        int language;
        QString titles;
        QString sheet;
    };
    const Case cases[] = {
        {2, QString::fromUtf8("Número;Observación;Entrega;Cantidad"), QStringLiteral("Lista")},
        {3, QStringLiteral("Number;Notes;Entrega;Quantity"), QStringLiteral("List")},
    };
    openFiltered(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ui::setUiLanguage(c.language);
        const QString csv = path("titulos.csv");
        script.saveAs(csv);
        grid->exportAction()->trigger();
        EXPECT_TRUE(fileText(csv).startsWith(QStringLiteral("<BOM>") + c.titles + QStringLiteral("\r\n")))
            << fileText(csv).toStdString();

        const QString xlsx = path("titulos.xlsx");
        script.saveAs(xlsx);
        grid->exportAction()->trigger();
        const auto cells = readSheet(xlsx);
        QStringList titles;
        for (const char* ref : {"A1", "B1", "C1", "D1"})
            titles << (cells.count(QLatin1String(ref)) ? cells.at(QLatin1String(ref)).text : QString());
        EXPECT_EQ(titles.join(QLatin1Char(';')), c.titles);
        const QString book = QString::fromUtf8(unzipped(xlsx, QStringLiteral("xl/workbook.xml")));
        EXPECT_TRUE(book.contains(QStringLiteral("<sheet name=\"%1\"").arg(c.sheet))) << book.toStdString();
    }
    ui::setUiLanguage(1);
}

TEST_F(GridExportTest, TheExtensionTypedChoosesTheFormatOverTheFilter) {
    openFiltered(2);
    const QString target = path("lista.XLSX");
    script.saveAs(target, QStringLiteral("CSV (*.csv)"));
    grid->exportAction()->trigger();
    EXPECT_EQ(readSheet(target).at(QStringLiteral("A2")).text, QStringLiteral("2"));
}

TEST_F(GridExportTest, TheDialogCancelledWritesNothingAndSaysNothing) {
    openFiltered(3);
    script.saveAs(QString());
    grid->exportAction()->trigger();
    EXPECT_EQ(script.saveDialogs().size(), 1u);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(QDir(QString::fromStdString(dir.file("")))
                    .entryList({QStringLiteral("*.csv"), QStringLiteral("*.xlsx")}, QDir::Files)
                    .isEmpty());
}

TEST_F(GridExportTest, CancellingRemovesThePartialFileAndKeepsAnEarlierOne) {
    for (const char* name : {"longa.csv", "longa.xlsx"}) {
        SCOPED_TRACE(name);
        script.clearRecords();
        openNumbers(200000);
        const QString target = path(name);
        {
            QFile earlier(target);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("antes");
        }
        ui::setExportProgressDelay(0);
        // The person presses "Cancelar" as soon as the progress shows.
        bool sawProgress = false;
        QTimer press;
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("ProgressoExportacao"))) {
                sawProgress = dialog->isVisible();
                dialog->cancel();
                press.stop();
            }
        });
        press.start();
        script.saveAs(target);
        grid->exportAction()->trigger();

        EXPECT_TRUE(sawProgress);
        EXPECT_EQ(fileText(target), QStringLiteral("antes"));
        EXPECT_EQ(script.messageTexts(),
                  QStringList{
                      QStringLiteral("Exportação cancelada. O arquivo \"%1\" não foi gravado.").arg(target)});
        EXPECT_EQ(QDir(QString::fromStdString(dir.file("")))
                      .entryList(QDir::Files | QDir::Hidden)
                      .filter(QString::fromLatin1(name)),
                  QStringList{QString::fromLatin1(name)});
        // Stopped well before the end: the query holds only what was read.
        EXPECT_FALSE(query.allFetched());
        EXPECT_EQ(window.findChild<QProgressDialog*>(QStringLiteral("ProgressoExportacao")), nullptr);
    }
}

TEST_F(GridExportTest, ALongListIsWrittenWholeAndTheGridShowsTheRowsRead) {
    openNumbers(50000);
    ASSERT_TRUE(uitest::showActive(window));
    const QString target = path("numeros.csv");
    script.saveAs(target);
    grid->exportAction()->trigger();
    const QStringList lines = fileText(target).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 50002);  // titles, rows, and the empty text after the last line end
    EXPECT_EQ(lines[1], QStringLiteral("1;linha 1"));
    EXPECT_EQ(lines[50000], QStringLiteral("50000;linha 50000"));
    EXPECT_EQ(grid->model()->rowCount(), 50000);
}

TEST_F(GridExportTest, TheItemJoinsTheWindowsMenuOverTheGridAndCtrlEAnswersInIt) {
    openFiltered(3);
    QMenu* menu = ui::createPopupMenu(&window);
    ui::addMenuItem(menu, QStringLiteral("&Filtro"), QKeySequence(), [] {});
    auto* outside = new QWidget(&window);
    outside->setMinimumHeight(40);
    window.layout()->addWidget(outside);
    ASSERT_TRUE(uitest::showActive(window));

    // A right click on the grid reaches the window's menu, which brings the grid's item.
    const QPoint inGrid = grid->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, inGrid, grid->viewport()->mapToGlobal(inGrid));
    QApplication::sendEvent(grid->viewport(), &click);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->actions().contains(grid->exportAction()));
    EXPECT_EQ(grid->findChild<QMenu*>(QStringLiteral("ControlMenu")), nullptr);
    EXPECT_EQ(grid->exportAction()->text(), QStringLiteral("Exportar…"));
    menu->hide();
    // Opened elsewhere in the window, the menu has only its own items.
    emit window.customContextMenuRequested(outside->mapTo(&window, outside->rect().center()));
    EXPECT_FALSE(menu->actions().contains(grid->exportAction()));
    EXPECT_EQ(menu->actions().size(), 1);
    menu->hide();

    grid->setFocus();
    script.saveAs(QString());
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(script.saveDialogs().size(), 1u);
}

TEST_F(GridExportTest, AGridWithNoMenuOverItShowsItsOwn) {
    openFiltered(3);
    ASSERT_TRUE(uitest::showActive(window));
    const QPoint inGrid = grid->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, inGrid, grid->viewport()->mapToGlobal(inGrid));
    QApplication::sendEvent(grid->viewport(), &click);
    auto* own = grid->findChild<QMenu*>(QStringLiteral("ControlMenu"));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->actions(), QList<QAction*>{grid->exportAction()});
    own->close();
}

}  // namespace
