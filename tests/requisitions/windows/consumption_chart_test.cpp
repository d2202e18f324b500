// The stock panel's monthly consumption chart in the detail window over the fixture database: the
// twelve months' quantities against movements whose months are worked out by hand, the stock
// limits as lines, the empty chart without a material, the month's tooltip and the axis in the
// workstation's number format.

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QToolButton>
#include <QToolTip>
#include <QValueAxis>
#include <QWindow>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "DetailWindowFixture.h"
#include "platform/ui/Catalogue.h"
#include "requisitions/GraficoConsumo.h"

namespace {

using requisitions::GraficoConsumo;

// The server's clock during these tests: the months shown run from March 2022 to February 2023.
const QDateTime kServidor(QDate(2023, 3, 10), QTime(10, 0));

class ConsumptionChartTest : public DetailWindowTest {
  protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        if (onPostgres())
            GTEST_SKIP() << "moves the embedded engine's clock; a PostgreSQL server keeps its own";
        // Far from the fixture's own movements of material 10 (2019-2020, and around today).
        userSession->setClockOffset(std::chrono::seconds(QDateTime::currentDateTime().secsTo(kServidor)));
        // Issues of material 10 (standard warehouse 1, company 1) and what must not count.
        const char* movimentos[][5] = {
            // warehouse, date, type, quantity
            {"1", "2022-02-28 23:59:59", "S", "1.5"},  // the month before the first shown
            {"1", "2022-03-01 00:00:00", "S", "4"},    // the first second of the first month
            {"1", "2022-05-31 23:59:00", "S", "7"},    // late on May's last day: May
            {"1", "2022-06-01 00:00:00", "S", "3"},    // the first of June: June
            // July: nothing
            {"3", "2022-08-20 08:00:00", "S", "2"},  // another warehouse of company 1 counts
            {"1", "2022-10-03 09:00:00", "S", "2.25"},
            {"1", "2022-10-28 16:00:00", "S", "0.75"},
            {"1", "2022-11-10 10:00:00", "E", "100"},  // a receipt is no consumption
            {"2", "2022-12-12 12:00:00", "S", "11"},   // company 2's warehouse
            {"1", "2023-02-28 23:59:59", "S", "6"},    // the last second of the last month
            {"1", "2023-03-01 00:00:00", "S", "5"},    // the month under way is not shown
        };
        int id = 1000;
        for (const auto& m : movimentos) movimento(id++, 10, m[0], m[1], m[2], m[3]);
        // Another material's issue in the same warehouse and month.
        movimento(1100, 11, "1", "2023-01-15 00:00:00", "S", "9");
    }
    void movimento(int id, int material, const char* almoxarifado, const char* data, const char* tipo,
                   const char* quantidade) {
        auto stmt = host->prepare(
            "INSERT INTO DUDEV_MAT.MOVIMENTO_ESTOQUE (ID_MOVIMENTO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, "
            "DATA, TIPO, QUANTIDADE) VALUES (:id, :material, :almoxarifado, :data, :tipo, :quantidade)");
        stmt->bind("id", server::Value::integer(id));
        stmt->bind("material", server::Value::integer(material));
        stmt->bind("almoxarifado", server::Value::integer(std::stoi(almoxarifado)));
        stmt->bind("data", server::Value::date(data));
        stmt->bind("tipo", server::Value::text(tipo));
        stmt->bind("quantidade", server::Value::real(std::stod(quantidade)));
        stmt->execute();
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        DetailWindowTest::TearDown();
    }

    // Runs `action` in the detail window of a new requisition (numero 0) or of requisition
    // `numero` being changed; nothing is saved.
    void naJanela(int numero, const std::function<void(QWidget&)>& action) {
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            desenhado();
            action(w);
            q().cancel();
            d().B_Sair->click();
            return 0;
        });
        if (numero == 0) {
            lista->B_Novo->click();
        } else {
            ASSERT_TRUE(seleciona(numero));
            lista->B_Altera->click();
        }
        EXPECT_EQ(script.pendingSteps(), 0);
    }

    GraficoConsumo& g() { return *d().graficoConsumo; }
    // The chart reads once the window has been painted and is free: lets its events run until then.
    void desenhado() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !g().pendente(); }, 5000)) << "the chart was never drawn";
    }

    static std::vector<double> barras(const GraficoConsumo& grafico) {
        std::vector<double> v;
        for (int i = 0; i < grafico.barras()->count(); ++i) v.push_back(grafico.barras()->at(i));
        return v;
    }
    // The height of a limit's line, or -1 when none is drawn.
    static double altura(const QLineSeries* linha) {
        if (linha->count() == 0) return -1;
        EXPECT_EQ(linha->count(), 2);
        EXPECT_EQ(linha->at(0).y(), linha->at(1).y()) << "a level line";
        EXPECT_LE(linha->at(0).x(), -0.5) << "from the first bar's left edge";
        EXPECT_GE(linha->at(1).x(), GraficoConsumo::kMeses - 0.5) << "to the last bar's right edge";
        return linha->at(0).y();
    }
    // The texts the chart draws (titles, axis labels, legend).
    static QStringList textosDesenhados(const GraficoConsumo& grafico) {
        QStringList out;
        for (QGraphicsItem* item : grafico.vista()->scene()->items())
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
                out << t->toPlainText();
        return out;
    }
};

TEST_F(ConsumptionChartTest, TwelveWholeMonthsOfTheCompanysIssuesOfTheMaterial) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    abreLista();
    // Requisition 9: material 10, warehouse 1, company 1.
    naJanela(9, [&](QWidget& w) {
        ASSERT_FALSE(g().vazio());
        EXPECT_TRUE(g().isVisibleTo(&w));
        EXPECT_TRUE(cabeNaJanela(g(), w));
        EXPECT_EQ(g().primeiroMes(), QDate(2022, 3, 1));
        //                                  mar abr mai jun jul ago set out nov dez jan fev
        EXPECT_EQ(barras(g()), std::vector<double>({4, 0, 7, 3, 0, 2, 0, 3, 0, 0, 0, 6}));
        EXPECT_EQ(g().eixoMeses()->categories(), QStringList({"mar", "abr", "mai", "jun", "jul", "ago", "set",
                                                              "out", "nov", "dez", "jan", "fev"}));
        EXPECT_EQ(g().vista()->toolTip(), "Consumo mensal de mar/2022 a fev/2023");
        EXPECT_EQ(g().dica(2), "maio/2022: 7,00");
        EXPECT_EQ(g().dica(7), "outubro/2022: 3,00");
        EXPECT_FALSE(g().aviso()->isVisibleTo(&w));
    });
}

TEST_F(ConsumptionChartTest, StockLimitsAreLinesAcrossTheBarsAsThePanelShowsThem) {
    struct Case {
        const char* name;
        const char* almoxarifado;  // requisition 9's warehouse
        const char* antes;         // a change of the limits, "" for none
        double minimo, maximo;     // -1: no line
    };
    const Case cases[] = {
        // The stock row of warehouse 1 has only a maximum; the material gives the minimum.
        {"stock row of warehouse 1", "1", "", 5, 60},
        // Warehouse 2's stock row is inactive: the material's own limits.
        {"inactive stock row", "2", "", 5, 50},
        // No warehouse on the requisition: the material's standard warehouse (1).
        {"no warehouse", "NULL", "", 5, 60},
        {"no limits anywhere", "1",
         "UPDATE DUDEV_MAT.ESTOQUE SET ESTOQUE_MAXIMO = NULL WHERE CODIGO_MATERIAL = 10; "
         "UPDATE DUDEV_MAT.MATERIAL SET ESTOQUE_MINIMO = NULL, ESTOQUE_MAXIMO = NULL WHERE CODIGO_MATERIAL = "
         "10",
         -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(std::string("UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET CODIGO_ALMOXARIFADO = ") + c.almoxarifado +
             " WHERE NUMERO_SOLICITACAO = 9");
        for (const QString& sql : QString::fromUtf8(c.antes).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            exec(sql.trimmed().toStdString());
        abreLista();
        naJanela(9, [&](QWidget&) {
            EXPECT_EQ(altura(g().linhaMinimo()), c.minimo);
            EXPECT_EQ(altura(g().linhaMaximo()), c.maximo);
            // The bars do not move with the warehouse: consumption is the company's.
            EXPECT_EQ(barras(g()), std::vector<double>({4, 0, 7, 3, 0, 2, 0, 3, 0, 0, 0, 6}));
            // Every line is within the axis, and shown (with its legend entry) only when drawn.
            EXPECT_GE(g().eixoQuantidade()->max(), std::max({c.minimo, c.maximo, 7.0}));
            for (QLineSeries* linha : {g().linhaMinimo(), g().linhaMaximo()}) {
                const auto markers = g().grafico()->legend()->markers(linha);
                ASSERT_EQ(markers.size(), 1);
                EXPECT_EQ(linha->isVisible(), linha->count() > 0) << linha->name().toStdString();
                EXPECT_EQ(markers.front()->isVisible(), linha->count() > 0) << linha->name().toStdString();
            }
        });
        lista.reset();
    }
}

TEST_F(ConsumptionChartTest, WithoutMaterialTheChartIsEmptyAndSaysSoUntilOneIsChosen) {
    abreLista();
    naJanela(0, [&](QWidget& w) {
        EXPECT_TRUE(g().vazio());
        EXPECT_EQ(g().barras()->count(), 0);
        EXPECT_EQ(g().linhaMinimo()->count() + g().linhaMaximo()->count(), 0);
        EXPECT_TRUE(g().aviso()->isVisibleTo(&w));
        EXPECT_EQ(g().aviso()->text(), "Nenhum material informado");
        EXPECT_FALSE(g().eixoQuantidade()->isVisible());
        EXPECT_EQ(g().dica(0), "");

        // The chart is no stop of the keyboard order: Tab goes from the remarks to the brand.
        QWidget* proximo = d().DBMemo1->nextInFocusChain();
        while (proximo != d().DBMemo1 && (!(proximo->focusPolicy() & Qt::TabFocus) ||
                                          !proximo->isVisibleTo(&w) || !proximo->isEnabled()))
            proximo = proximo->nextInFocusChain();
        EXPECT_EQ(proximo, d().DBEdit5) << proximo->metaObject()->className() << " of "
                                        << proximo->parentWidget()->objectName().toStdString();

        // The material check refreshes the panel, and the chart with it.
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        desenhado();
        EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join('\n').toStdString();
        EXPECT_FALSE(g().vazio());
        EXPECT_FALSE(g().aviso()->isVisibleTo(&w));
        EXPECT_EQ(barras(g()), std::vector<double>({4, 0, 7, 3, 0, 2, 0, 3, 0, 0, 0, 6}));
    });
}

TEST_F(ConsumptionChartTest, HoveringABarShowsItsMonthAndQuantity) {
    // Without limits the bars fill the chart's height, so each is easy to point at.
    exec("UPDATE DUDEV_MAT.ESTOQUE SET ESTOQUE_MAXIMO = NULL WHERE CODIGO_MATERIAL = 10");
    exec(
        "UPDATE DUDEV_MAT.MATERIAL SET ESTOQUE_MINIMO = NULL, ESTOQUE_MAXIMO = NULL WHERE CODIGO_MATERIAL = "
        "10");
    abreLista();
    naJanela(9, [&](QWidget& w) {
        QWindow* janela = w.windowHandle();
        ASSERT_NE(janela, nullptr);
        QChartView* vista = g().vista();
        QChart* grafico = g().grafico();
        for (int mes : {0, 11}) {
            // The middle of the bar, reached through the window system as a real pointer is.
            const QPointF cena =
                grafico->mapToPosition(QPointF(mes, g().barras()->at(mes) / 2), g().linhaMinimo());
            const QPoint ponto = vista->viewport()->mapTo(&w, vista->mapFromScene(grafico->mapToScene(cena)));
            QTest::mouseMove(janela, ponto);
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) << "month " << mes;
            EXPECT_EQ(QToolTip::text(), g().dica(mes));
            QTest::mouseMove(janela, vista->viewport()->mapTo(&w, QPoint(2, 2)));
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "month " << mes;
        }
        EXPECT_EQ(g().dica(0), "March/2022: 4.00");
    });
}

TEST_F(ConsumptionChartTest, AxisFiguresFollowTheWorkstationsNumberFormat) {
    movimento(1200, 10, "1", "2022-09-15 00:00:00", "S", "1750");
    struct Case {
        QLocale locale;
        const char* milhar;  // a figure of the axis
        const char* dica;    // September's tooltip
    };
    const Case cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.000,00", "setembro/2022: 1.750,00"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,000.00", "September/2022: 1,750.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        abreLista();
        naJanela(9, [&](QWidget&) {
            EXPECT_TRUE(textosDesenhados(g()).contains(QString::fromUtf8(c.milhar)))
                << textosDesenhados(g()).join(" | ").toStdString();
            EXPECT_EQ(g().dica(6), QString::fromUtf8(c.dica));
        });
        lista.reset();
    }
}

TEST_F(ConsumptionChartTest, TheLegendSwitchesLanguageWithItsWindow) {
    abreLista();
    naJanela(9, [&](QWidget&) {
        const auto legenda = [&] {
            return QStringList{g().barras()->label(), g().linhaMinimo()->name(), g().linhaMaximo()->name()};
        };
        EXPECT_EQ(legenda(), QStringList({"Consumo mensal", "Mínimo", "Máximo"}));
        // Switched while the window is open: no refresh in between.
        ui::setUiLanguage(3);
        EXPECT_EQ(legenda(),
                  QStringList({ui::translated(QStringLiteral("Consumo mensal")), "Minimum", "Maximum"}));
        EXPECT_NE(legenda().first(), "Consumo mensal");
        ui::setUiLanguage(1);
        EXPECT_EQ(legenda(), QStringList({"Consumo mensal", "Mínimo", "Máximo"}));
    });
}

}  // namespace
