// The locating lookup: a search that leaves one row accepts it at once, several rows wait on the
// first, the first list may be ordered by a column, the row identifier never shows, the keys act
// where the menus are, giving up returns null, and whatever is typed is only ever a bound value.

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>

#include "PesquisaTestSupport.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "server/Value.h"

namespace {

using lookup::TF_PesquisaGlobal5;
using lookuptest::press;

const QString kMaterials = QStringLiteral(
    "SELECT CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM DUDEV_MAT.MATERIAL ORDER BY CODIGO_MATERIAL");

class PesquisaGlobal5Test : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        dialog = std::make_unique<TF_PesquisaGlobal5>();
    }
    void TearDown() override {
        dialog.reset();
        UiTest::TearDown();
    }

    // The codes of the rows the dialog shows, in order.
    std::vector<qint64> shownCodes() const {
        std::vector<qint64> codes;
        db::Query& q = *dialog->Query;
        const int keep = q.recNo();
        for (q.first(); !q.eof(); q.next()) codes.push_back(q.field(0).asInteger());
        q.setRecNo(keep);
        return codes;
    }

    std::unique_ptr<TF_PesquisaGlobal5> dialog;
};

TEST_F(PesquisaGlobal5Test, ASearchLeavingOneRowAcceptsItAndSeveralRowsWaitOnTheFirst) {
    bool stayedOpen = false;
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        // Operator 1 of this dialog is "Iniciado"; the default column is the description.
        EXPECT_EQ(dialog->ComboBox2->currentText(), QStringLiteral("Iniciado"));
        EXPECT_EQ(dialog->ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_TRUE(dialog->Word_Search->hasFocus());
        EXPECT_EQ(shownCodes().size(), 7u);

        // Both cables start with CABO in capitals, the accented one included.
        QTest::keyClicks(dialog->Word_Search, QStringLiteral("cabo"));
        press(Qt::Key_Return);
        stayedOpen = window.isVisible();
        EXPECT_EQ(shownCodes(), (std::vector<qint64>{10, 11}));
        EXPECT_EQ(dialog->Query->recNo(), 1);
        EXPECT_TRUE(dialog->DBGrid1->hasFocus());  // Enter in the word goes on to the grid

        dialog->Word_Search->setText(QStringLiteral("cabo r"));
        dialog->B_Localiza->click();
        EXPECT_FALSE(window.isVisible());
        return QDialog::Rejected;  // not used: the dialog closed itself
    });
    const QVariant result = dialog->Open(kMaterials, 1, 2, 1, lookup::pgWordSearch);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result.toLongLong(), 11);
    EXPECT_FALSE(dialog->Query->active());
}

TEST_F(PesquisaGlobal5Test, GivingUpOrAcceptingAnEmptyListReturnsNull) {
    struct Case {
        const char* name;
        std::function<void(TF_PesquisaGlobal5& d)> act;
    };
    const std::vector<Case> cases = {
        {"Cancela button", [](TF_PesquisaGlobal5& d) { d.B_Cancela->click(); }},
        {"Esc in the grid",
         [](TF_PesquisaGlobal5& d) {
             d.DBGrid1->setFocus();
             press(Qt::Key_Escape);
         }},
        {"window closed", [](TF_PesquisaGlobal5& d) { d.close(); }},
        {"OK on an empty list",
         [](TF_PesquisaGlobal5& d) {
             d.ComboBox2->setCurrentText(QStringLiteral("="));
             d.Word_Search->setText(QStringLiteral("NAO EXISTE"));
             d.B_Localiza->click();
             EXPECT_TRUE(d.Query->isEmpty());
             d.B_OK->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = false;
        script.modal([&](QWidget& window) {
            EXPECT_TRUE(uitest::showActive(window));
            c.act(*dialog);
            acted = !window.isVisible();
            return QDialog::Accepted;  // only if the action left it open
        });
        const QVariant result = dialog->Open(kMaterials, 1, 2, 1, lookup::pgWordSearch);
        EXPECT_TRUE(acted);
        EXPECT_FALSE(result.isValid());
        EXPECT_FALSE(dialog->Query->active());
    }
}

TEST_F(PesquisaGlobal5Test, KeysActWhereTheirMenusAreAndTheWordSurvivesBetweenUses) {
    // F3 searches from the grid (the window's menu); "papel" leaves one row, accepted at once.
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_FALSE(dialog->B_Localiza->isEnabled());  // nothing typed yet
        QTest::keyClicks(dialog->Word_Search, QStringLiteral("papel"));
        EXPECT_TRUE(dialog->B_Localiza->isEnabled());
        dialog->DBGrid1->setFocus();
        press(Qt::Key_F3);
        return QDialog::Rejected;
    });
    EXPECT_EQ(dialog->Open(kMaterials, 1, 2, 1, lookup::pgWordSearch).toLongLong(), 20);

    // Next use: the word is still there, selected, but not applied; Enter in the grid accepts the
    // row the person moved to.
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_EQ(dialog->Word_Search->text(), QStringLiteral("papel"));
        EXPECT_EQ(dialog->Word_Search->selectedText(), QStringLiteral("papel"));
        EXPECT_EQ(shownCodes().size(), 7u);
        dialog->DBGrid1->setFocus();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        return QDialog::Rejected;
    });
    EXPECT_EQ(dialog->Open(kMaterials, 1, 2, 1, lookup::pgWordSearch).toLongLong(), 11);

    // Without the search area the grid has the focus and F3 does nothing.
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_FALSE(dialog->Panel1->isVisible());
        EXPECT_FALSE(dialog->B_Localiza->isVisible());
        EXPECT_FALSE(dialog->Localizar1->isEnabled());
        EXPECT_TRUE(dialog->DBGrid1->hasFocus());
        press(Qt::Key_F3);
        EXPECT_TRUE(window.isVisible());
        press(Qt::Key_Return);
        return QDialog::Rejected;
    });
    EXPECT_EQ(dialog->Open(kMaterials, 2, 1, 1, lookup::pgSingle).toString(),
              QStringLiteral("CABO FLEXIVEL 2,5MM"));
}

TEST_F(PesquisaGlobal5Test, OrderFieldOrdersTheFirstListAndATitleClickReordersKeepingTheSearch) {
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        EXPECT_EQ(shownCodes(), (std::vector<qint64>{31, 10, 11, 30, 12, 20, 21}));  // by description

        dialog->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        dialog->Word_Search->setText(QStringLiteral("a"));  // all but TONER
        dialog->B_Localiza->click();
        EXPECT_EQ(shownCodes(), (std::vector<qint64>{31, 10, 11, 30, 12, 20}));

        lookuptest::clickTitle(*dialog->DBGrid1, 0);
        EXPECT_EQ(shownCodes(), (std::vector<qint64>{10, 11, 12, 20, 30, 31}));
        lookuptest::clickTitle(*dialog->DBGrid1, 0);  // always ascending
        EXPECT_EQ(shownCodes(), (std::vector<qint64>{10, 11, 12, 20, 30, 31}));
        return QDialog::Rejected;
    });
    EXPECT_FALSE(
        dialog->Open(kMaterials, 1, 2, 1, lookup::pgWordSearch, QStringLiteral(" Descrição ")).isValid());
}

TEST_F(PesquisaGlobal5Test, TheRowIdentifierIsNeitherSearchableNorShown) {
    script.modal([&](QWidget& window) {
        EXPECT_TRUE(uitest::showActive(window));
        QStringList items;
        for (int i = 0; i < dialog->ComboBox1->count(); ++i) items << dialog->ComboBox1->itemText(i);
        EXPECT_EQ(items, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
        const auto hiddenAfterEveryOpening = [&] {
            const int column = dialog->DBGrid1->columnOfField(QStringLiteral("ROWID"));
            EXPECT_EQ(column, 0);
            EXPECT_TRUE(dialog->DBGrid1->isColumnHidden(column));
            EXPECT_FALSE(dialog->DBGrid1->isColumnHidden(1));
        };
        hiddenAfterEveryOpening();
        dialog->ComboBox1->setCurrentText(QStringLiteral("Descrição"));
        dialog->Localizar1->trigger();  // an empty word: every row
        // The grid shows every row, not only those the search read to count them.
        EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 7);
        hiddenAfterEveryOpening();
        lookuptest::clickTitle(*dialog->DBGrid1, 2);
        hiddenAfterEveryOpening();
        return QDialog::Rejected;
    });
    dialog->Open(QStringLiteral(
                     "SELECT ROWID, CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM DUDEV_MAT.MATERIAL"),
                 2, 1, 1, lookup::pgWordSearch);
}

TEST_F(PesquisaGlobal5Test, TypedWildcardsMatchAndHostileWordsAreOnlyBound) {
    const char* insert =
        "INSERT INTO DUDEV_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (:c, :d, 1)";
    const std::vector<std::pair<int, const char*>> rows = {{900, "O'BRIEN"},
                                                           {901, "DESCONTO 50%"},
                                                           {902, "DESCONTO 500"},
                                                           {903, "A -- B"},
                                                           {904, "X; DELETE FROM DUDEV_GER.OBJETO_CUSTO"},
                                                           {905, ":WordSearch"},
                                                           {906, "SUB_CONTA"},
                                                           {907, "SUBXCONTA"}};
    for (const auto& [code, text] : rows)
        host->execute(
            insert,
            server::Binds().set("c", server::Value::integer(code)).set("d", server::Value::text(text)));

    struct Case {
        QString word;
        QString op;
        QStringList codes;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("O'BRIEN"), QStringLiteral("="), {"900"}},
        // A "%" or "_" the person types is a wildcard of their own.
        {QStringLiteral("50%"), QStringLiteral("Contendo"), {"901", "902"}},
        {QStringLiteral("DESC%500"), QStringLiteral("Iniciado"), {"902"}},
        {QStringLiteral("SUB_"), QStringLiteral("Iniciado"), {"906", "907"}},
        {QStringLiteral("S_BX"), QStringLiteral("Iniciado"), {"907"}},
        // Quotes, comment markers, semicolons and parameter names are plain text.
        {QStringLiteral("-- B"), QStringLiteral("Finalizado"), {"903"}},
        {QStringLiteral("X; DELETE"), QStringLiteral("Iniciado"), {"904"}},
        {QStringLiteral(":WordSearch"), QStringLiteral("="), {"905"}},
    };
    const QString sql = QStringLiteral(
        "SELECT CODIGO_OBJETO_CUSTO \"Código\", DESCRICAO \"Descrição\" FROM DUDEV_GER.OBJETO_CUSTO "
        "ORDER BY CODIGO_OBJETO_CUSTO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        QString plainStatement;
        QStringList found;
        bool searched = false;
        script.modal([&](QWidget& window) {
            dialog->RadioIdentico->setChecked(true);
            dialog->ComboBox2->setCurrentText(c.op);
            dialog->Word_Search->setText(QStringLiteral("qqq"));  // finds nothing
            dialog->B_Localiza->click();
            plainStatement = dialog->Query->sqlText();
            dialog->Word_Search->setText(c.word);
            dialog->B_Localiza->click();
            searched = true;
            found = lookuptest::columnTexts(*dialog->Query, 0);
            // Exactly one row is accepted at once; several wait for the person.
            EXPECT_EQ(window.isVisible(), c.codes.size() > 1);
            return QDialog::Rejected;
        });
        const QVariant result = dialog->Open(sql, 1, 2, 1, lookup::pgWordSearch);
        EXPECT_TRUE(searched);
        EXPECT_EQ(found, c.codes);
        if (c.codes.size() == 1) {
            EXPECT_EQ(result.toString(), c.codes.first());
        } else {
            EXPECT_FALSE(result.isValid());
        }
        // The statement is the one a harmless word gets: the typed text is only the bound value.
        EXPECT_EQ(dialog->Query->sqlText(), plainStatement);
        EXPECT_EQ(dialog->Query->sqlText().count(QStringLiteral(":WordSearch")), 1);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_GER.OBJETO_CUSTO").asInteger(), 12);
}

}  // namespace
