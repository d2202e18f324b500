// Every window of the screen in Spanish and English: each is opened the way a person opens it,
// every visible text is read (titles, labels, buttons, group boxes, tabs, hints, menu actions,
// grid header titles) and none may still be a Portuguese text; a picture of each window in each
// language is kept in SOLICITACAO_SCREENSHOTS when it is set.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <set>

#include "DetailWindowFixture.h"
#include "accounting/TF_ProcessarContabilizacaoInconsistencia.h"
#include "frame/TF_Erro.h"
#include "framework/TF_FiltroGlobal.h"
#include "framework/TF_Relatorio_Default.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "platform/report/Layout.h"
#include "platform/report/PreviewDialog.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridExport.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo_Legenda.h"

namespace {

// Texts that are the same in every language: product and company names, units and codes.
const std::set<QString> kSameInEveryLanguage = {
    QStringLiteral("DUDEV - Sistemas Corporativos"),
    QStringLiteral("OK"),
};

class LanguagesTest : public DetailWindowTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        ui::setUiLanguage(GetParam());
    }
    void TearDown() override {
        DetailWindowTest::TearDown();
        ui::setUiLanguage(1);
    }

    // Whether `text` is still Portuguese: a text the catalogue knows in Portuguese that did not
    // switch, or a text the catalogue does not know at all. Data shown in captions (the fixture's
    // names, all in capitals), numbers and the allow-list pass.
    bool stillPortuguese(const QString& text) const {
        if (!text.contains(QRegularExpression(QStringLiteral("[A-Za-zÀ-ú]{2}")))) return false;
        if (text == text.toUpper() || kSameInEveryLanguage.count(text)) return false;
        if (!ui::inCatalogue(text)) return true;
        return ui::translated(text, GetParam()) != text;
    }

    // What a person reads in `window` that is still Portuguese, one line per text.
    QStringList remaining(QWidget& window) const {
        QStringList found;
        auto check = [&](const QObject* owner, const QString& what, const QString& text) {
            if (stillPortuguese(text))
                found << QStringLiteral("%1 %2: \"%3\"").arg(owner->objectName(), what, text);
        };
        check(&window, QStringLiteral("title"), window.windowTitle());
        QList<QWidget*> widgets = window.findChildren<QWidget*>();
        widgets.prepend(&window);
        for (QWidget* w : widgets) {
            const bool menu = qobject_cast<QMenu*>(w) != nullptr;
            if (w != &window && !menu && !w->isVisibleTo(&window)) continue;
            check(w, QStringLiteral("hint"), w->toolTip());
            if (auto* label = qobject_cast<QLabel*>(w)) check(w, QStringLiteral("label"), label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                check(w, QStringLiteral("button"), button->text());
            if (auto* box = qobject_cast<QGroupBox*>(w)) check(w, QStringLiteral("group"), box->title());
            if (auto* m = qobject_cast<QMenu*>(w)) check(w, QStringLiteral("menu"), m->title());
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                check(w, QStringLiteral("hint"), edit->placeholderText());
            if (auto* combo = qobject_cast<QComboBox*>(w); combo && !dynamic_cast<ui::DataAware*>(w))
                for (int i = 0; i < combo->count(); ++i)
                    check(w, QStringLiteral("choice"), combo->itemText(i));
            if (auto* tabs = qobject_cast<QTabWidget*>(w))
                for (int i = 0; i < tabs->count(); ++i) check(w, QStringLiteral("tab"), tabs->tabText(i));
            if (auto* grid = qobject_cast<QTableView*>(w); grid && grid->model())
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    if (!grid->isColumnHidden(c))
                        check(w, QStringLiteral("column"),
                              grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        }
        for (QAction* a : window.findChildren<QAction*>()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            check(a, QStringLiteral("action"), a->text());
        }
        return found;
    }

    // Fails on every Portuguese text left in `window` and keeps its picture.
    void inspect(QWidget& window, const QString& name) {
        // Captions the window writes as it settles switch when it paints next.
        static_cast<void>(QTest::qWaitFor([&] { return remaining(window).isEmpty(); }, 2000));
        const QStringList left = remaining(window);
        EXPECT_TRUE(left.isEmpty()) << name.toStdString() << " in language " << GetParam() << ":\n"
                                    << left.join(QLatin1Char('\n')).toStdString();
        inspected.insert(name);
        const QString folder = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name).arg(GetParam())));
        }
    }

    // The titles of the export of `grid` (a CSV file, its first line) that are still Portuguese.
    QStringList exportedTitles(ui::DbGrid& grid) {
        const QString csv = QDir(QString::fromStdString(dir.file(""))).filePath(QStringLiteral("lista.csv"));
        script.saveAs(csv);
        grid.exportAction()->trigger();
        QFile written(csv);
        if (!written.open(QIODevice::ReadOnly)) return {QStringLiteral("no file written")};
        QString first = QString::fromUtf8(written.readLine()).trimmed();
        first.remove(QChar(0xFEFF));
        const QChar separator = ui::workstationCsvFormat().fieldSeparator;
        QStringList found;
        for (const QString& title : first.split(separator))
            if (stillPortuguese(title)) found << title;
        return found;
    }

    // The fixed captions of the listing the print button makes of the list, as laid out for print.
    QStringList reportCaptions(framework::TF_EntryGrid2& window) {
        const std::unique_ptr<framework::TF_Relatorio_Default> listing = window.CriaListagem();
        if (!listing) return {QStringLiteral("no listing")};
        const report::Layout layout = report::layOut(listing->report());
        QStringList found;
        for (const report::Page& page : layout.pages)
            for (const report::Item& item : page.items) {
                if (item.kind != report::Item::Kind::Text || item.element < 0) continue;
                const report::Element& e = listing->report().band(item.band).element(item.element);
                if (e.kind == report::ElementKind::Label && stillPortuguese(item.text)) found << item.text;
            }
        return found;
    }

    // The messages the screen showed that are still Portuguese.
    QStringList messagesLeft() const {
        QStringList found;
        for (const auto& m : script.messages())
            if (stillPortuguese(m.text)) found << m.text;
        return found;
    }

    std::set<QString> inspected;
};

TEST_P(LanguagesTest, EveryWindowOfTheScreenSpeaksTheLanguage) {
    abreLista();
    ASSERT_TRUE(seleciona(1));
    inspect(*lista, QStringLiteral("lista"));
    // What the list hands out of itself: its rows exported, its listing printed.
    EXPECT_EQ(exportedTitles(*lista->DBGrid1), QStringList());
    EXPECT_EQ(reportCaptions(*lista), QStringList());

    script.modal([&](QWidget& w) {
        inspect(w, QStringLiteral("legenda"));
        return 0;
    });
    lista->b_legenda->click();

    script.modal([&](QWidget& w) {
        inspect(w, QStringLiteral("filtro"));
        static_cast<framework::TF_FiltroGlobal&>(w).B_OK->click();
        return 0;
    });
    lista->B_Filtro->click();

    ASSERT_TRUE(seleciona(1));
    script.modal([&](QWidget& w) {
        inspect(w, QStringLiteral("historico-baixas"));
        return 0;
    });
    lista->HistoricoBaixas1Click();

    // The detail window of a requisition for material 10, which has purchases pending.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        digita(d().DBEdit13, QStringLiteral("1"));
        digita(d().DBEdit2, QStringLiteral("10"));
        sai();
        inspect(w, QStringLiteral("detalhe"));
        for (int page = 0; page < d().PageControl1->count(); ++page) {
            d().PageControl1->setCurrentIndex(page);
            inspect(w, QStringLiteral("detalhe-aba%1").arg(page + 1));
        }
        d().PageControl1->setCurrentIndex(0);

        script.modal([&](QWidget& pendentes) {
            inspect(pendentes, QStringLiteral("solicitacoes-pendentes"));
            return 0;
        });
        EXPECT_TRUE(d().B_SolicitacoesPendentes->isVisibleTo(&w));
        d().B_SolicitacoesPendentesClick();

        for (QDialog* pesquisa :
             {static_cast<QDialog*>(&d().pesquisaGlobal()), static_cast<QDialog*>(&d().pesquisaGlobal2())}) {
            EXPECT_TRUE(uitest::showActive(*pesquisa));
            inspect(*pesquisa, pesquisa->objectName());
            pesquisa->hide();
        }
        q().cancel();
        d().B_Sair->click();
        return 0;
    });
    lista->B_Novo->click();

    const std::set<QString> every{QStringLiteral("lista"),
                                  QStringLiteral("legenda"),
                                  QStringLiteral("filtro"),
                                  QStringLiteral("historico-baixas"),
                                  QStringLiteral("detalhe"),
                                  QStringLiteral("solicitacoes-pendentes"),
                                  QStringLiteral("F_PesquisaGlobal"),
                                  QStringLiteral("F_PesquisaGlobal2")};
    for (const QString& name : every)
        EXPECT_TRUE(inspected.count(name)) << name.toStdString() << " never opened";
    EXPECT_FALSE(script.messages().empty());
    EXPECT_EQ(messagesLeft(), QStringList());
}

// The windows opened from elsewhere: the accounting inconsistencies, the error window, the locating
// lookups and the report preview (its title is the report's own, a listing of the list window).
TEST_P(LanguagesTest, TheAccountingErrorAndPreviewWindowsSpeakTheLanguage) {
    accounting::TF_ProcessarContabilizacaoInconsistencia inconsistencias;
    ASSERT_TRUE(uitest::showActive(inconsistencias));
    inspect(inconsistencias, QStringLiteral("inconsistencias-contabeis"));

    TF_Erro erro;
    ASSERT_TRUE(uitest::showActive(erro));
    inspect(erro, QStringLiteral("erro"));

    // The locating lookups the module makes at start-up.
    lookup::TF_PesquisaGlobal5 localiza;
    ASSERT_TRUE(uitest::showActive(localiza));
    inspect(localiza, QStringLiteral("pesquisa-localiza"));
    lookup::TF_PesquisaGlobal5Report selecao;
    ASSERT_TRUE(uitest::showActive(selecao));
    inspect(selecao, QStringLiteral("pesquisa-selecao"));

    report::Layout layout;
    layout.pageSize = QPageSize(QPageSize::A4);
    layout.title = QStringLiteral("Listagem %1").arg(ui::translated(QStringLiteral("Solicitação de Compra")));
    report::PreviewDialog preview(layout);
    ASSERT_TRUE(uitest::showActive(preview));
    inspect(preview, QStringLiteral("visualizacao"));
}

// A window already open when the language changes follows at once, and back again.
TEST_P(LanguagesTest, AnOpenWindowFollowsTheSwitch) {
    ui::setUiLanguage(1);
    abreLista();
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Solicitação de Compra"));
    const QString baixar = lista->b_legenda->text();

    ui::setUiLanguage(GetParam());
    const QString expected =
        GetParam() == 2 ? QStringLiteral("Solicitud de Compra") : QStringLiteral("Purchase Requisition");
    EXPECT_EQ(lista->windowTitle(), expected);
    EXPECT_NE(lista->b_legenda->text(), baixar);
    inspect(*lista, QStringLiteral("lista-trocada"));

    // The code writing a Portuguese caption afterwards: the window shows it in the language as
    // soon as it paints again.
    lista->B_Altera->setText(QStringLiteral("&Altera"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lista->B_Altera->text() != QStringLiteral("&Altera"); }, 2000));
    EXPECT_EQ(lista->B_Altera->text(),
              GetParam() == 2 ? QStringLiteral("&Modifica") : QStringLiteral("&Edit"));

    ui::setUiLanguage(1);
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Solicitação de Compra"));
    EXPECT_EQ(lista->b_legenda->text(), baixar);
}

// Messages through the interaction seam, texts with arguments included: the arguments are data
// and come through as they are, whatever they hold.
TEST_P(LanguagesTest, MessagesAreShownInTheLanguage) {
    struct Case {
        QString portuguese;
        QString spanish;
        QString english;
    };
    const Case cases[] = {
        {QStringLiteral("Precisa digitar Solicitante !"), QStringLiteral("¡Debe informar el Solicitante!"),
         QStringLiteral("The Requester must be entered!")},
        {QStringLiteral("Histórico de baixas da solicitação %1/%2").arg(2025).arg(7),
         QStringLiteral("Historial de bajas de la solicitud 2025/7"),
         QStringLiteral("Write-off history of requisition 2025/7")},
        {QStringLiteral("O filtro salvo \"%1\" usa a coluna \"%2\", que não existe nesta lista.\nO filtro "
                        "não foi aplicado.")
             .arg(QStringLiteral("%2 de maio"), QStringLiteral("DATA")),
         QStringLiteral(
             "El filtro guardado \"%2 de maio\" usa la columna \"DATA\", que no existe en esta lista.\n"
             "El filtro no se aplicó."),
         QStringLiteral(
             "The saved filter \"%2 de maio\" uses the column \"DATA\", which this list does not have.\n"
             "The filter was not applied.")},
        {QStringLiteral("Exportação concluída: %L1 linha(s) gravada(s) em \"%2\".")
             .arg(1500)
             .arg(QStringLiteral("/tmp/a.csv")),
         QStringLiteral("Exportación terminada: %1 fila(s) grabada(s) en \"/tmp/a.csv\".")
             .arg(QLocale().toString(1500)),
         QStringLiteral("Export finished: %1 row(s) written to \"/tmp/a.csv\".")
             .arg(QLocale().toString(1500))},
    };
    for (const Case& c : cases) {
        ui::interaction().message(nullptr, ui::MessageIcon::Warning, c.portuguese, ui::Buttons::Ok);
        EXPECT_EQ(script.messages().back().text, GetParam() == 2 ? c.spanish : c.english);
    }
    // A text that merely holds the word of a short pattern ("%1 de %2") stays as it is.
    EXPECT_EQ(ui::translated(QStringLiteral("Caixa de papelão")), QStringLiteral("Caixa de papelão"));
    // A text the catalogue does not know is shown as it is.
    ui::interaction().message(nullptr, ui::MessageIcon::Error, QStringLiteral("ORA-00942"), ui::Buttons::Ok);
    EXPECT_EQ(script.messages().back().text, QStringLiteral("ORA-00942"));
}

INSTANTIATE_TEST_SUITE_P(SpanishAndEnglish, LanguagesTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == 2 ? "Spanish" : "English");
                         });

}  // namespace
