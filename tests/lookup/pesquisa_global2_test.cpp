// The second-generation lookup, driven as a person would: the lookups of the requisition screens
// return the chosen key, searches and title clicks each keep one line of their own in the
// statement, hostile words stay bound values, and the search word outlives a use.

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <vector>

#include "PesquisaTestSupport.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "platform/db/Errors.h"

namespace {

using lookup::pgSingle;
using lookup::pgWordSearch;
using lookup::TF_PesquisaGlobal2;
using lookuptest::columnTexts;
using lookuptest::conditionLines;
using lookuptest::orderingLines;
using lookuptest::press;

class PesquisaGlobal2Test : public lookuptest::LookupTest {};

const char* const kMaterials =
    "SELECT /*PRG #1597*/ DISTINCT M.CODIGO_MATERIAL \"Código\", M.NOME \"Descrição\"\n"
    "  FROM DUDEV_MAT.ESTOQUE E, DUDEV_MAT.ALMOXARIFADO A, DUDEV_MAT.ENDERECO_ALMOXARIFADO EA,\n"
    "       DUDEV_MAT.GRUPO G, DUDEV_MAT.GRUPO_USUARIO U, DUDEV_MAT.MATERIAL M\n"
    " WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\n"
    "   AND E.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO(+)\n"
    "   AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
    "   AND M.CODIGO_FAMILIA = G.CODIGO_FAMILIA AND M.CODIGO_GRUPO = G.CODIGO_GRUPO\n"
    "   AND U.CODIGO_FAMILIA = G.CODIGO_FAMILIA AND U.CODIGO_GRUPO = G.CODIGO_GRUPO\n"
    "   AND U.USUARIO = TRIM(USER) AND G.ATIVO = 1 AND U.SOLICITA_COMPRA = 1\n"
    "   AND 'B' <>  NVL((SELECT DISTINCT H1.TIPO FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H1\n"
    "                     WHERE H1.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
    "                       AND H1.DATA = (SELECT MAX(H2.DATA) FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL "
    "H2\n"
    "                                       WHERE H2.CODIGO_MATERIAL = M.CODIGO_MATERIAL)),'D')\n"
    "  AND E.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO\n"
    "ORDER BY M.NOME ";

const char* const kCompanies =
    "select /*PRG #1597*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from "
    "dudev_fis.empresa\n"
    "where dudev.permissao_empresa(empresa.codigo_empresa) = 1";

const char* const kWarehousesOfMaterial10 =
    "SELECT /*PRG #1597*/ DISTINCT A.Nome \"Nome\", A.Codigo_Almoxarifado \"Almoxarifado\"\n"
    "  FROM DUDEV_MAT.V_Almoxarifado A, dudev_mat.estoque E\n"
    " WHERE codigo_empresa = 1\n"
    "   AND A.codigo_almoxarifado = E.codigo_almoxarifado\n"
    "   AND E.ativo = 1\n"
    "   AND E.Codigo_material = 10";

const char* const kServiceOrders =
    "SELECT /*PRG #1597*/ os.sequencial_ordem_servico \"Código\", os.data_abertura \"Data Abertura\",\n"
    "       os.descricao_ordem_servico \"Descrição\"\n"
    "  FROM dudev_man.ordem_servico os\n"
    " WHERE os.data_pre_encerramento IS NULL AND os.data_encerramento IS NULL\n"
    " ORDER BY os.data_abertura desc";

const char* const kEmployees =
    "SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario ORDER BY "
    "codigo_funcionario";

// The lookups of the requisition screens, each searched with its default column and operator
// ("Contendo") and one row accepted with Enter in the grid.
TEST_F(PesquisaGlobal2Test, TheRequisitionLookupsReturnTheKeyOfTheAcceptedRow) {
    struct Case {
        const char* name;
        const char* user;
        const char* sql;
        int resultField;
        int defaultField;
        const char* defaultColumn;
        QStringList allRows;  // first column, before any search
        const char* word;
        QStringList foundRows;  // first column, after the search
        int pick;               // 1-based row accepted
        qlonglong key;
    };
    const std::vector<Case> cases = {
        {"material",
         "COMPRADOR",
         kMaterials,
         1,
         2,
         "Descrição",
         {"10", "11", "20", "21"},
         "cabo",
         {"10", "11"},
         2,
         11},
        {"company", "GERENTE", kCompanies, 1, 2, "Razão Social", {"1", "2", "3"}, "alfa", {"1", "2"}, 2, 2},
        {"warehouse",
         "COMPRADOR",
         kWarehousesOfMaterial10,
         2,
         1,
         "Nome",
         {"ALMOX CENTRAL"},
         "central",
         {"ALMOX CENTRAL"},
         1,
         1},
        {"service order", "COMPRADOR", kServiceOrders, 1, 1, "Código", {"4", "1"}, "1", {"1"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workAs(c.user);
        TF_PesquisaGlobal2 f;
        f.Word_Search->setText(QString());
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            EXPECT_TRUE(f.Panel1->isVisible());
            EXPECT_TRUE(f.Pesquisar1->isEnabled());
            EXPECT_TRUE(f.Word_Search->hasFocus());
            EXPECT_EQ(f.ComboBox1->currentText(), QString::fromUtf8(c.defaultColumn));
            EXPECT_EQ(f.ComboBox2->currentText(), QStringLiteral("Contendo"));
            EXPECT_EQ(columnTexts(*f.Query, 0), c.allRows);

            QTest::keyClicks(f.Word_Search, QString::fromUtf8(c.word));
            press(Qt::Key_Return);  // searches and moves on to the grid
            EXPECT_TRUE(f.DBGrid1->hasFocus());
            EXPECT_EQ(columnTexts(*f.Query, 0), c.foundRows);

            f.Query->setRecNo(c.pick);
            press(Qt::Key_Return);  // accepts
            EXPECT_FALSE(w.isVisible());
            return 0;
        });
        const QVariant key = f.Open(QString::fromUtf8(c.sql), c.resultField, c.defaultField, 1, pgWordSearch);
        EXPECT_EQ(key.toLongLong(), c.key);
        EXPECT_FALSE(f.Query->active());
    }
}

TEST_F(PesquisaGlobal2Test, CancelAndAnEmptyListReturnNull) {
    TF_PesquisaGlobal2 f;
    // Esc cancels from anywhere in the window, here from the operator list.
    workAs("GERENTE");
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        f.Query->setRecNo(2);
        f.ComboBox2->setFocus();
        press(Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    EXPECT_FALSE(f.Open(QString::fromUtf8(kCompanies), 1, 2, 1, pgWordSearch).isValid());

    // The fixture's DUDEV may work with no company: the list is empty and OK gives nothing back.
    workAs("DUDEV");
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_TRUE(f.Query->isEmpty());
        QTest::mouseClick(f.B_OK, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    EXPECT_FALSE(f.Open(QString::fromUtf8(kCompanies), 1, 2, 1, pgWordSearch).isValid());
    EXPECT_EQ(script.modalWindows().size(), 2u);
}

TEST_F(PesquisaGlobal2Test, SearchesAndTitleClicksKeepOneConditionLineAndOneOrderingLine) {
    TF_PesquisaGlobal2 f;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_EQ(conditionLines(f.Query->sql()), QStringList());
        EXPECT_EQ(orderingLines(f.Query->sql()), QStringList());

        // "Iniciado", in capitals, on the name: the rows whose name in capitals starts with the word.
        f.ComboBox2->setCurrentIndex(1);
        QTest::keyClicks(f.Word_Search, QStringLiteral("an"));
        QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
        EXPECT_EQ(columnTexts(*f.Query, 0), QStringList{"ANA SILVA"});

        // A second search replaces the first condition.
        f.ComboBox2->setCurrentIndex(0);
        f.Word_Search->setText(QStringLiteral("sil"));
        QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
        EXPECT_EQ(conditionLines(f.Query->sql()), QStringList{R"(WHERE Upper("Nome") LIKE :WordSearch)"});
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"ANA SILVA", "CARLA SILVEIRA"}));

        // A title click orders by its column, ascending, and keeps the condition (and its value).
        lookuptest::clickTitle(*f.DBGrid1, 1);
        lookuptest::clickTitle(*f.DBGrid1, 0);
        EXPECT_EQ(orderingLines(f.Query->sql()), QStringList{R"(ORDER BY "Nome")"});
        EXPECT_EQ(conditionLines(f.Query->sql()).size(), 1);
        EXPECT_EQ(columnTexts(*f.Query, 0), (QStringList{"ANA SILVA", "CARLA SILVEIRA"}));

        // Searching after ordering keeps the ordering; F3 searches from the grid as well.
        f.DBGrid1->setFocus();
        f.RadioIdentico->setChecked(true);
        f.Word_Search->setText(QStringLiteral("A"));
        press(Qt::Key_F3);
        EXPECT_EQ(conditionLines(f.Query->sql()), QStringList{R"(WHERE "Nome" LIKE :WordSearch)"});
        EXPECT_EQ(orderingLines(f.Query->sql()), QStringList{R"(ORDER BY "Nome")"});
        EXPECT_EQ(columnTexts(*f.Query, 0),
                  (QStringList{"ANA SILVA", "BRUNO SOUZA", "CARLA SILVEIRA"}));  // every name has a capital A

        // The caller's own statement is untouched inside the parentheses.
        EXPECT_EQ(f.Query->sql().mid(0, 3), (QStringList{"SELECT * FROM (", kEmployees, ")"}));
        return 0;
    });
    f.Open(QString::fromUtf8(kEmployees), 2, 1, 1, pgWordSearch);
}

TEST_F(PesquisaGlobal2Test, TypedWildcardsMatchAndHostileWordsNeverChangeTheStatement) {
    addEmployees({"O'BRIEN 50% OFF", "A--B;C", "CAIXA_1", "CAIXAX1", "PEÇA 50 UN"});
    struct Case {
        QRadioButton* TF_PesquisaGlobal2::*mode;
        int op;  // position in the operator list
        const char* word;
        QStringList names;
    };
    const std::vector<Case> cases = {
        // A "%" or "_" the person types is a wildcard of their own.
        {&TF_PesquisaGlobal2::RadioMaiuscula, 1, "50%", {"O'BRIEN 50% OFF", "PEÇA 50 UN"}},
        {&TF_PesquisaGlobal2::RadioMaiuscula, 2, "o'brien%off", {"O'BRIEN 50% OFF"}},
        {&TF_PesquisaGlobal2::RadioIdentico, 3, "_1", {"CAIXA_1", "CAIXAX1"}},
        {&TF_PesquisaGlobal2::RadioMaiuscula, 2, "caixa_", {"CAIXA_1", "CAIXAX1"}},
        // Quotes, comment markers and semicolons are plain text.
        {&TF_PesquisaGlobal2::RadioMinuscula, 2, "o'brien", {"O'BRIEN 50% OFF"}},
        {&TF_PesquisaGlobal2::RadioIdentico, 1, "--B;", {"A--B;C"}},
        {&TF_PesquisaGlobal2::RadioMaiuscula, 4, "a--b;c", {"A--B;C"}},
        {&TF_PesquisaGlobal2::RadioMaiuscula, 1, "x' OR '1'='1", {}},
        {&TF_PesquisaGlobal2::RadioMaiuscula, 1, "\"); DROP TABLE T; --", {}},
        {&TF_PesquisaGlobal2::RadioMaiuscula, 4, "", {}},  // an empty word compared by "=" finds nothing
    };
    TF_PesquisaGlobal2 f;
    std::size_t searched = 0;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.word);
            ++searched;
            (f.*c.mode)->setChecked(true);
            f.ComboBox2->setCurrentIndex(c.op - 1);
            // The statement a harmless word gives, to compare with.
            f.Word_Search->setText(QStringLiteral("x"));
            QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
            const QStringList plain = f.Query->sql();

            f.Word_Search->setText(QString::fromUtf8(c.word));
            QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
            EXPECT_EQ(f.Query->sql(), plain);
            EXPECT_EQ(columnTexts(*f.Query, 0), c.names);
        }
        return 0;
    });
    f.Open(QString::fromUtf8(kEmployees), 2, 1, 1, pgWordSearch);
    EXPECT_EQ(searched, cases.size());
    EXPECT_TRUE(errorTexts().isEmpty());
}

TEST_F(PesquisaGlobal2Test, SingleStyleOffersOnlyTheListAndEnterInTheGridAccepts) {
    TF_PesquisaGlobal2 f;
    f.Word_Search->setText(QStringLiteral("ana"));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_FALSE(f.Panel1->isVisible());
        EXPECT_FALSE(f.B_Pesquisa->isVisible());
        EXPECT_FALSE(f.Pesquisar1->isEnabled());
        EXPECT_TRUE(f.DBGrid1->hasFocus());
        const QStringList before = f.Query->sql();
        press(Qt::Key_F3);  // nothing to search with
        EXPECT_EQ(f.Query->sql(), before);
        EXPECT_EQ(columnTexts(*f.Query, 0).size(), 3);
        f.Query->setRecNo(3);
        press(Qt::Key_Enter);  // the keypad's Enter counts as well
        return 0;
    });
    EXPECT_EQ(f.Open(QString::fromUtf8(kEmployees), 2, 1, 1, pgSingle).toLongLong(), 102);
}

TEST_F(PesquisaGlobal2Test, TheSearchWordAndLetterCaseSurviveToTheNextUseUnapplied) {
    TF_PesquisaGlobal2 f;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        f.RadioMinuscula->setChecked(true);
        QTest::keyClicks(f.Word_Search, QStringLiteral("SOUZA"));
        press(Qt::Key_Return);
        EXPECT_EQ(columnTexts(*f.Query, 0), QStringList{"BRUNO SOUZA"});
        f.B_CancelaClick();
        return 0;
    });
    EXPECT_FALSE(f.Open(QString::fromUtf8(kEmployees), 2, 1, 1, pgWordSearch).isValid());

    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        EXPECT_EQ(f.Word_Search->text(), QStringLiteral("SOUZA"));
        EXPECT_TRUE(f.RadioMinuscula->isChecked());
        // The new use starts from the caller's statement: every row, no condition.
        EXPECT_EQ(conditionLines(f.Query->sql()), QStringList());
        EXPECT_EQ(columnTexts(*f.Query, 0).size(), 3);
        press(Qt::Key_Return);  // the word is applied when the person searches
        EXPECT_EQ(columnTexts(*f.Query, 0), QStringList{"BRUNO SOUZA"});
        f.B_OKClick();
        return 0;
    });
    EXPECT_EQ(f.Open(QString::fromUtf8(kEmployees), 2, 1, 1, pgWordSearch).toLongLong(), 101);
}

// A default outside its list leaves that list without a choice. A search then has no condition to
// build: the person is told, the list keeps its statement and rows and the dialog stays open; once
// both lists have a choice the search works.
TEST_F(PesquisaGlobal2Test, DefaultsOutsideTheListsLeaveThemEmptyAndASearchAsksForAChoice) {
    struct Case {
        int defaultField;
        int defaultOperator;
        int columnIndex;  // what the lists show, 0-based; -1: no choice
        int operatorIndex;
    };
    const std::vector<Case> cases = {{3, 10, -1, -1}, {0, 1, -1, 0}, {2, 0, 1, -1}};
    TF_PesquisaGlobal2 f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defaultField << "/" << c.defaultOperator);
        const qsizetype errorsBefore = errorTexts().size();
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            EXPECT_EQ(f.ComboBox1->currentIndex(), c.columnIndex);
            EXPECT_EQ(f.ComboBox2->currentIndex(), c.operatorIndex);
            const QStringList before = f.Query->sql();
            f.Word_Search->setText(QStringLiteral("souza"));
            QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(f.Query->sql(), before);
            EXPECT_EQ(columnTexts(*f.Query, 0).size(), 3);
            EXPECT_EQ(errorTexts().mid(errorsBefore),
                      QStringList{QStringLiteral("Escolha a coluna e o operador da pesquisa.")});

            f.ComboBox1->setCurrentIndex(0);
            f.ComboBox2->setCurrentIndex(0);
            QTest::mouseClick(f.B_Pesquisa, Qt::LeftButton);
            EXPECT_EQ(columnTexts(*f.Query, 0), QStringList{"BRUNO SOUZA"});
            return 0;
        });
        f.Open(QString::fromUtf8(kEmployees), 2, c.defaultField, c.defaultOperator, pgWordSearch);
    }
}

// Errors of the caller's statement end the lookup and reach the caller; the query is closed.
TEST_F(PesquisaGlobal2Test, ErrorsOfTheCallersArgumentsEndTheLookup) {
    TF_PesquisaGlobal2 f;
    EXPECT_THROW(f.Open(QStringLiteral("SELECT NADA FROM DUDEV_RH.FUNCIONARIO"), 1, 1, 1, pgWordSearch),
                 db::DatabaseError);
    EXPECT_TRUE(script.modalWindows().empty());

    script.modal([&](QWidget&) { return static_cast<int>(QDialog::Accepted); });
    EXPECT_THROW(f.Open(QString::fromUtf8(kEmployees), 5, 1, 1, pgWordSearch), db::DatabaseError);
    EXPECT_FALSE(f.Query->active());
}

}  // namespace
