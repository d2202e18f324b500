// The first-generation lookup, driven as a person would: the caller's statement with its
// WordSearch parameter, the three search modes, the values of the accepted row that outlive a
// cancelled use, the keys that act only where their menu is, and the title ordering that toggles
// and recovers from a statement the database refuses.

#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <vector>

#include "PesquisaTestSupport.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "platform/db/Errors.h"

namespace {

using lookup::TF_PesquisaGlobal;
using lookuptest::columnTexts;
using lookuptest::press;

class PesquisaGlobalTest : public lookuptest::LookupTest {
  protected:
    // The requester lookup of the requisition window.
    static void requesterLookup(TF_PesquisaGlobal& f, const char* comparison = "like :wordsearch") {
        const std::string condition = std::string("Where nome ") + comparison;
        f.Query->setSql(
            dbtest::lines({"SELECT /*PRG #1597*/ nome \"Nome\", codigo_funcionario \"Código\" "
                           "FROM dudev_rh.funcionario",
                           condition.c_str()}));
        f.ResultField = 2;
        f.WordSearch = true;
    }
};

TEST_F(PesquisaGlobalTest, RequesterLookupSearchesTheTypedWordAndReturnsTheChosenCode) {
    TF_PesquisaGlobal f;
    requesterLookup(f);
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_TRUE(f.Panel1->isVisible());
        EXPECT_TRUE(f.Pesquisar1->isEnabled());
        EXPECT_TRUE(f.Word_Search->hasFocus());
        EXPECT_EQ(f.Query->paramByName(QStringLiteral("WORDSEARCH")).asString(), QStringLiteral("%%"));
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"ANA SILVA", "BRUNO SOUZA", "CARLA SILVEIRA"}));

        QTest::keyClicks(f.Word_Search, QStringLiteral(" silv "));
        press(Qt::Key_F3);  // the grid's key: nothing happens in the search word
        EXPECT_EQ(f.Query->paramByName(QStringLiteral("WordSearch")).asString(), QStringLiteral("%%"));
        press(Qt::Key_Return);  // the search area's Enter searches, then the grid takes over
        EXPECT_TRUE(f.DBGrid1->hasFocus());
        EXPECT_EQ(f.Query->paramByName(QStringLiteral("WordSearch")).asString(), QStringLiteral("%SILV%"));
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"ANA SILVA", "CARLA SILVEIRA"}));

        press(Qt::Key_Down);
        press(Qt::Key_Return);  // the grid's Enter accepts
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    EXPECT_EQ(f.Open().toLongLong(), 102);
    EXPECT_EQ(f.GetResults(1).toString(), QStringLiteral("CARLA SILVEIRA"));
    EXPECT_EQ(f.GetResults(2).toLongLong(), 102);
    EXPECT_FALSE(f.Query->active());
}

TEST_F(PesquisaGlobalTest, CancelAndEmptyListsReturnNullAndKeepTheLastAcceptedRow) {
    TF_PesquisaGlobal f;
    requesterLookup(f);
    // A double-click on a row accepts it.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        const QRect second = f.DBGrid1->visualRect(f.DBGrid1->model()->index(1, 0));
        // A double-click is a click followed by the second press.
        QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QTest::mouseDClick(f.DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    EXPECT_EQ(f.Open().toLongLong(), 101);

    // Esc in the search word does nothing; in the grid it cancels.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_TRUE(f.Word_Search->text().isEmpty());  // each use starts with an empty word
        press(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        f.DBGrid1->setFocus();
        f.Query->setRecNo(3);
        press(Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    EXPECT_FALSE(f.Open().isValid());

    // A search that finds nothing, then OK.
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        QTest::keyClicks(f.Word_Search, QStringLiteral("zzz"));
        QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
        EXPECT_TRUE(f.Query->isEmpty());
        QTest::mouseClick(f.B_OK, Qt::LeftButton);
        return 0;
    });
    EXPECT_FALSE(f.Open().isValid());

    EXPECT_EQ(f.GetResults(1).toString(), QStringLiteral("BRUNO SOUZA"));
    EXPECT_EQ(f.GetResults(2).toLongLong(), 101);
    EXPECT_THROW(f.GetResults(3), db::DatabaseError);
}

// Every occurrence of the parameter receives the value; each mode places the wildcard its way.
TEST_F(PesquisaGlobalTest, SearchModesBindTheWordToEveryOccurrenceOfTheParameter) {
    TF_PesquisaGlobal f;
    f.Query->setSql(
        dbtest::lines({"SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario",
                       " WHERE nome LIKE :WordSearch", "   AND :wordsearch IS NOT NULL",
                       "   AND UPPER(nome) LIKE :WORDSEARCH", " ORDER BY codigo_funcionario"}));
    f.ResultField = 2;
    f.WordSearch = true;
    struct Case {
        QRadioButton* TF_PesquisaGlobal::*mode;
        const char* word;
        const char* value;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {&TF_PesquisaGlobal::RadioButton1, "silv", "%SILV%", {"ANA SILVA", "CARLA SILVEIRA"}},
        {&TF_PesquisaGlobal::RadioButton2, "car", "CAR%", {"CARLA SILVEIRA"}},
        {&TF_PesquisaGlobal::RadioButton2, "silva", "SILVA%", {}},
        {&TF_PesquisaGlobal::RadioButton3, "\tsouza ", "%SOUZA", {"BRUNO SOUZA"}},
        {&TF_PesquisaGlobal::RadioButton1, "", "%%", {"ANA SILVA", "BRUNO SOUZA", "CARLA SILVEIRA"}},
    };
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.word);
            QTest::mouseClick(f.*c.mode, Qt::LeftButton);
            f.Word_Search->setText(QString::fromUtf8(c.word));
            QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
            EXPECT_EQ(f.Query->paramByName(QStringLiteral("WordSearch")).asString(),
                      QString::fromUtf8(c.value));
            EXPECT_EQ(columnTexts(*f.Query, 0), c.names);
        }
        return 0;
    });
    f.Open();
    EXPECT_TRUE(errorTexts().isEmpty());
}

// The word only ever reaches the database as the parameter's value. The caller's statement owns
// the LIKE, so a typed "%" keeps its wildcard meaning there; quotes, "--" and ";" are plain text.
TEST_F(PesquisaGlobalTest, HostileWordsAreOnlyBoundAndFindWhatTheySay) {
    addEmployees({"O'BRIEN 50% OFF", "A--B;C", "A5 0X"});
    TF_PesquisaGlobal f;
    // A statement that names the escape character: a typed "%" or "_" matches only itself.
    requesterLookup(f, "like :wordsearch escape '\\'");
    struct Case {
        const char* word;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"o'brien", {"O'BRIEN 50% OFF"}},
        {"--b;", {"A--B;C"}},
        {"50%", {"O'BRIEN 50% OFF"}},
        {"5_0", {}},
        {"x' or '1'='1", {}},
        {"'; delete from dudev_rh.funcionario; --", {}},
    };
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        const QStringList statement = f.Query->sql();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.word);
            f.Word_Search->setText(QString::fromUtf8(c.word));
            QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
            EXPECT_EQ(f.Query->sql(), statement);
            EXPECT_EQ(columnTexts(*f.Query, 0), c.names);
        }
        return 0;
    });
    f.Open();
    EXPECT_TRUE(errorTexts().isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_RH.FUNCIONARIO").asInteger(), 6);
}

TEST_F(PesquisaGlobalTest, WithoutWordSearchTheStatementOpensAsWrittenWithTheCallersParameters) {
    TF_PesquisaGlobal f;
    f.Query->setSql(
        dbtest::lines({"SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario",
                       " WHERE UPPER(username) = :username"}));
    f.Query->paramByName(QStringLiteral("username")).setAsString(QStringLiteral("COMPRADOR"));
    f.ResultField = 2;
    f.WordSearch = false;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_FALSE(f.Panel1->isVisible());
        EXPECT_FALSE(f.Pesquisar1->isEnabled());
        EXPECT_TRUE(f.DBGrid1->hasFocus());
        const QStringList before = f.Query->sql();
        press(Qt::Key_F3);
        EXPECT_EQ(f.Query->sql(), before);
        EXPECT_EQ(columnTexts(*f.Query, 0), QStringList{"ANA SILVA"});
        press(Qt::Key_Enter);
        return 0;
    });
    EXPECT_EQ(f.Open().toLongLong(), 100);
}

TEST_F(PesquisaGlobalTest, TitleClicksToggleTheOrderAndKeepTheConditionAndItsValue) {
    TF_PesquisaGlobal f;
    requesterLookup(f);
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        struct Click {
            int column;
            QStringList names;
        };
        const std::vector<Click> clicks = {
            {0, {"ANA SILVA", "BRUNO SOUZA", "CARLA SILVEIRA"}},
            {0, {"CARLA SILVEIRA", "BRUNO SOUZA", "ANA SILVA"}},
            {0, {"ANA SILVA", "BRUNO SOUZA", "CARLA SILVEIRA"}},
            {1, {"ANA SILVA", "BRUNO SOUZA", "CARLA SILVEIRA"}},
            {1, {"CARLA SILVEIRA", "BRUNO SOUZA", "ANA SILVA"}},
        };
        for (const Click& click : clicks) {
            lookuptest::clickTitle(*f.DBGrid1, click.column);
            EXPECT_EQ(columnTexts(*f.Query, 0), click.names);
        }
        const QString statement = f.Query->sqlText();
        EXPECT_EQ(statement.count(QStringLiteral("order by"), Qt::CaseInsensitive), 1);
        EXPECT_TRUE(statement.contains(QStringLiteral(R"(order by "Código" DESC)")));
        EXPECT_TRUE(statement.contains(QStringLiteral("where nome like :wordsearch")));

        // A search after ordering keeps the order (F3 searches while the grid has the focus).
        f.Word_Search->setText(QStringLiteral("silv"));
        f.DBGrid1->setFocus();
        press(Qt::Key_F3);
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"CARLA SILVEIRA", "ANA SILVA"}));
        // ...and an ordering after a search keeps the search value.
        lookuptest::clickTitle(*f.DBGrid1, 0);
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"ANA SILVA", "CARLA SILVEIRA"}));
        return 0;
    });
    f.Open();
    EXPECT_TRUE(script.messages().empty());
}

// The rewrite looks for the first "where" and "order by" of the text; in a subquery they cut the
// statement where it cannot be cut, the database refuses it and the previous statement returns.
TEST_F(PesquisaGlobalTest, AnOrderingTheDatabaseRefusesShowsErrorNoFiltroAndRestoresTheStatement) {
    TF_PesquisaGlobal f;
    f.Query->setSql(
        dbtest::lines({"SELECT f.nome \"Nome\", f.codigo_funcionario \"Código\" FROM dudev_rh.funcionario f",
                       " WHERE EXISTS (SELECT 1 FROM dudev_rh.funcionario g",
                       "                WHERE g.codigo_funcionario = f.codigo_funcionario",
                       "                ORDER BY 1)", "   AND f.nome like :WordSearch"}));
    f.ResultField = 2;
    f.WordSearch = true;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        f.Word_Search->setText(QStringLiteral("silv"));
        QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
        const QStringList before = f.Query->sql();
        lookuptest::clickTitle(*f.DBGrid1, 0);
        EXPECT_EQ(errorTexts(), QStringList{"Erro no filtro!"});
        EXPECT_EQ(script.messages().size(), 1u);  // nothing more after the message
        EXPECT_EQ(f.Query->sql(), before);
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"ANA SILVA", "CARLA SILVEIRA"}));
        EXPECT_FALSE(QGuiApplication::overrideCursor());  // the hourglass is gone
        f.Query->setRecNo(2);
        f.B_OKClick();
        return 0;
    });
    EXPECT_EQ(f.Open().toLongLong(), 102);
}

TEST_F(PesquisaGlobalTest, ErrorsOfTheCallersArgumentsEndTheLookup) {
    TF_PesquisaGlobal f;
    // A word search over a statement without the parameter.
    f.Query->setSql(dbtest::lines({"SELECT nome \"Nome\" FROM dudev_rh.funcionario"}));
    f.WordSearch = true;
    EXPECT_THROW(f.Open(), db::DatabaseError);
    EXPECT_TRUE(script.modalWindows().empty());

    // A result column outside the statement's.
    f.WordSearch = false;
    f.ResultField = 2;
    script.modal([&](QWidget&) { return static_cast<int>(QDialog::Accepted); });
    EXPECT_THROW(f.Open(), db::DatabaseError);
    EXPECT_FALSE(f.Query->active());
}

}  // namespace
