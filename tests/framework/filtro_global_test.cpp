// The filter and ordering dialog: criteria built from its buttons become statements whose values
// are all bound parameters, run over the list's base statement and return the rows they say; the
// OK check refuses what the database refuses; the ordering page quotes what needs quoting.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "framework/TF_FiltroGlobal.h"
#include "platform/db/Errors.h"

namespace {

using framework::CriterioFiltro;
using framework::ParametroFiltro;
using framework::TermoCriterio;
using framework::TF_FiltroGlobal;

// Only the start of the message. When the database refuses the check, its own words are appended,
// so those tests compare with startsWith; a closing parenthesis that comes too early gives exactly
// this text.
const QString kErroFiltro =
    QStringLiteral("Erro no filtro!\nVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\n");
const QString kDataInvalida = QStringLiteral("Data Inválida!\nEstilo válido : DD/MM/AAAA");
// Comparisons and periods answer a missing column with this text; the pattern buttons use another
// wording, spelled out in RefusalsLeaveTheCriterionAsItWas.
const QString kSelecione = QStringLiteral("Selecione um campo disponível!");

// The materials of the fixture (codes 10, 11, 12, 20, 21, 30, 31) and three more whose names carry
// what a statement built from text would trip on.
const char* const kBase =
    "SELECT CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, DATA_VISTO FROM DUDEV_MAT.MATERIAL\n"
    " WHERE CODIGO_FAMILIA >= :FAMILIA ORDER BY CODIGO_MATERIAL";

// One press of a criterion button, with the column selected in the list first (none when empty).
struct Passo {
    // Must equal an entry of ListFieldWhere exactly, since press() asserts a single match.
    QString coluna;
    // The button's object name, which press() hands to findChild.
    const char* botao;
};

// Tests share one pattern: queue the dialog's script and the typed answers, call Filtro on the
// main query, then run the returned statement with ParametersValues in a separate query and
// compare the codes. The queueing has to come first, because Filtro does not return until the
// visible dialog is done.
class FiltroTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Each name serves several cases: 40 and 42 both contain "--", so a contains filter on it
        // expects the pair, while 41 carries a percent sign that an equality must take literally.
        // Changing a name changes the expected codes in CriteriaSelectTheRowsTheySay.
        const std::pair<int, const char*> hostis[] = {{40, "O'Brien; --x"}, {41, "50% off"}, {42, "a--b"}};
        for (const auto& [codigo, nome] : hostis) {
            // Family 1 lets the rows pass the base condition CODIGO_FAMILIA >= 1. DATA_VISTO is
            // not given, and the date cases accordingly expect none of these three codes.
            auto stmt = host->prepare(
                "INSERT INTO DUDEV_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO) "
                "VALUES (:C, :N, 1, 1)");
            stmt->bind("C", server::Value::integer(codigo));
            stmt->bind("N", server::Value::text(nome));
            stmt->execute();
        }
        // Opened after the inserts, so the list's query already sees the three extra rows.
        main = mainQuery(QString::fromUtf8(kBase));
    }

    // The statement must contain :FAMILIA, and the parameter gets its value before open(). With 1
    // the condition keeps the fixture's whole range of families used here.
    std::unique_ptr<db::Query> mainQuery(const QString& sql) {
        auto q = std::make_unique<db::Query>();
        q->setSql(sql.split(QLatin1Char('\n')));
        q->paramByName(QStringLiteral("FAMILIA")).setAsInteger(1);
        q->open();
        return q;
    }

    // It returns void because the ASSERT macros need that. A failed ASSERT leaves only this
    // function, so the remaining presses of a scenario still run after it.
    static void press(TF_FiltroGlobal& dlg, const Passo& passo) {
        // The selection survives from one press to the next. Without clearing it, a step meant to
        // have no column would reuse the previous one, and the "without column" refusals would
        // never occur.
        dlg.ListFieldWhere->clearSelection();
        if (!passo.coluna.isEmpty()) {
            const auto items = dlg.ListFieldWhere->findItems(passo.coluna, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << passo.coluna.toStdString();
            dlg.ListFieldWhere->setCurrentItem(items.first());
        }
        auto* button = dlg.findChild<QToolButton*>(QLatin1String(passo.botao));
        ASSERT_NE(button, nullptr) << passo.botao;
        // click() emits its signal synchronously, so a value prompt the button opens takes its
        // answer from the script before press() returns.
        button->click();
    }

    // Opens the dialog over `main`, presses the buttons, then OK; when OK is refused the dialog is
    // cancelled. Returns what Filtro returned.
    QString run(TF_FiltroGlobal& dlg, const std::vector<Passo>& passos,
                const std::vector<std::optional<QString>>& entradas, bool* ficouAberto = nullptr) {
        // SQL_MAINTABLE is the statement that gets wrapped; the query passed to Filtro supplies
        // the values of the parameters that statement already has.
        dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
        // The step captures the arguments by reference, which holds because Filtro runs it below,
        // before run() returns.
        script.modal([&](QWidget&) {
            for (const Passo& p : passos) press(dlg, p);
            dlg.B_OK->click();
            // An accepted OK closes the dialog, so still being visible right after the click means
            // the check refused the criterion.
            const bool aberto = dlg.isVisible();
            if (ficouAberto) *ficouAberto = aberto;
            // Cancelling makes Filtro hand back the main query's current statement, which the
            // refusal tests compare against.
            if (aberto) dlg.B_Cancela->click();
            return 0;
        });
        // Answers are used in the order the prompts appear: one for a comparison or a pattern, two
        // for a period. A nullopt stands for a cancelled prompt, which differs from an empty text.
        for (const auto& e : entradas) script.input(e);
        return dlg.Filtro(*main, false);
    }

    // Runs a statement the way the list window does, with the dialog's parameters, and returns the
    // material codes in the order the rows came.
    static std::vector<int> codigos(const QString& sql, const std::vector<ParametroFiltro>& params) {
        // A query of its own keeps the list's query untouched, so the statement is proved to run
        // with nothing but the parameters handed over.
        db::Query q;
        q.setSql(sql.split(QLatin1Char('\n')));
        // The names come from ParametersValues, so the parameters the base statement already had
        // are bound here as well as the criterion's.
        for (const ParametroFiltro& p : params) framework::assignParameter(q.paramByName(p.nome), p);
        q.open();
        std::vector<int> out;
        // There is no call to first(): the loop relies on open() leaving the query on its first
        // row. The codes are not sorted, so comparing them also checks the row order.
        for (; !q.eof(); q.next())
            out.push_back(static_cast<int>(q.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asInteger()));
        return out;
    }

    // Passed to Filtro by reference, so it has to outlive the call. One test replaces it with a
    // query over another base statement, another closes it first.
    std::unique_ptr<db::Query> main;
};

// The answers stand in prompt order and the codes in row order; an empty list of codes means the
// filter is accepted but matches nothing.
struct Caso {
    const char* nome;
    std::vector<Passo> passos;
    std::vector<std::optional<QString>> entradas;
    std::vector<int> codigos;
};

// A number column: what is typed against it becomes a Float parameter, so "20,0" finds code 20,
// while "dez" is taken at the prompt and fails only at OK.
const QString C = QStringLiteral("CODIGO_MATERIAL");
const QString N = QStringLiteral("NOME");
const QString F = QStringLiteral("CODIGO_FAMILIA");
// A date column: its values are read as day/month/year. "1/1/2020" is accepted without leading
// zeros, while "2024-01-31" is refused at the prompt.
const QString D = QStringLiteral("DATA_VISTO");

// Returns an optional so that v("") is an empty text the person confirmed, while std::nullopt is a
// cancelled prompt.
std::optional<QString> v(const char* text) { return QString::fromUtf8(text); }

// Equality compares the text as typed, so " TONER" with its blank finds nothing, whereas patterns
// are trimmed and "  Cabo " finds 11. Patterns also keep upper and lower case apart: "CABO" gives
// 10 and "Cabo" gives 11. A period includes both ends, so 11 to 21 returns 11, 12, 20 and 21.
TEST_F(FiltroTest, CriteriaSelectTheRowsTheySay) {
    // The buttons by number: 3 equal, 6 different, 14 less, 16 greater, 13 and 15 the same with
    // equality, 7 starts with, 11 contains, 10 ends with, 12 period, 9 and, 8 or, 4 and 5 the
    // parentheses. In "parentheses group", (10 or 11) and "Cabo" leaves 11; without the grouping,
    // the "and" would bind first and 10 would come back too.
    const std::vector<Caso> casos = {
        {"igual", {{C, "SpeedButton3"}}, {v("20")}, {20}},
        {"diferente", {{F, "SpeedButton6"}}, {v("1")}, {20, 21}},
        {"menor", {{C, "SpeedButton14"}}, {v("12")}, {10, 11}},
        {"maior", {{C, "SpeedButton16"}}, {v("30")}, {31, 40, 41, 42}},
        {"menor ou igual", {{C, "SpeedButton13"}}, {v("11")}, {10, 11}},
        {"maior ou igual", {{C, "SpeedButton15"}}, {v("40")}, {40, 41, 42}},
        {"decimal comma", {{C, "SpeedButton3"}}, {v("20,0")}, {20}},
        {"date at midnight", {{D, "SpeedButton3"}}, {v("10/01/2020")}, {10, 11, 12, 20, 21, 30}},
        {"starts with, case kept", {{N, "SpeedButton7"}}, {v("CABO")}, {10}},
        {"starts with, blanks trimmed", {{N, "SpeedButton7"}}, {v("  Cabo ")}, {11}},
        {"contains", {{N, "SpeedButton11"}}, {v("A4")}, {20}},
        {"ends with", {{N, "SpeedButton10"}}, {v("LED")}, {12}},
        {"equal keeps blanks", {{N, "SpeedButton3"}}, {v(" TONER")}, {}},
        {"period of numbers", {{C, "SpeedButton12"}}, {v("11"), v("21")}, {11, 12, 20, 21}},
        {"period of dates",
         {{D, "SpeedButton12"}},
         {v("1/1/2020"), v("31/01/2020")},
         {10, 11, 12, 20, 21, 30}},
        {"empty period matches nothing", {{N, "SpeedButton12"}}, {v(""), std::nullopt}, {}},
        {"and",
         {{C, "SpeedButton3"}, {QString(), "SpeedButton9"}, {N, "SpeedButton11"}},
         {v("10"), v("AB")},
         {10}},
        {"or",
         {{C, "SpeedButton3"}, {QString(), "SpeedButton8"}, {C, "SpeedButton3"}},
         {v("10"), v("21")},
         {10, 21}},
        {"parentheses group",
         {{QString(), "SpeedButton4"},
          {C, "SpeedButton3"},
          {QString(), "SpeedButton8"},
          {C, "SpeedButton3"},
          {QString(), "SpeedButton5"},
          {QString(), "SpeedButton9"},
          {N, "SpeedButton7"}},
         {v("10"), v("11"), v("Cabo")},
         {11}},
        {"quote, semicolon and comment", {{N, "SpeedButton3"}}, {v("O'Brien; --x")}, {40}},
        {"percent compared literally", {{N, "SpeedButton3"}}, {v("50% off")}, {41}},
        {"injection attempt is a value", {{N, "SpeedButton3"}}, {v("x' OR '1'='1")}, {}},
        {"comment marker inside a pattern", {{N, "SpeedButton11"}}, {v("--")}, {40, 42}},
        {"quote inside a pattern", {{N, "SpeedButton7"}}, {v("O'Brien;")}, {40}},
        // The user's own wildcards keep their meaning inside a pattern.
        {"percent typed inside a pattern", {{N, "SpeedButton7"}}, {v("Cabo%4mm")}, {11}},
        {"percent typed inside a contains", {{N, "SpeedButton11"}}, {v("FLEX%MM")}, {10}},
        {"underscore typed inside a pattern", {{N, "SpeedButton7"}}, {v("PAPEL A_")}, {20}},
        {"underscore typed at the end", {{N, "SpeedButton10"}}, {v("-_")}, {40, 42}},
        {"backslash is an ordinary character", {{N, "SpeedButton10"}}, {v("\\")}, {}},
        {"blanks alone still make a pattern term",
         {{C, "SpeedButton3"}, {QString(), "SpeedButton8"}, {N, "SpeedButton11"}},
         {v("10"), v("   ")},
         {10, 11, 12, 20, 21, 30, 31, 40, 41, 42}},
        {"cancelled value adds nothing",
         {{C, "SpeedButton3"}},
         {std::nullopt},
         {10, 11, 12, 20, 21, 30, 31, 40, 41, 42}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new dialog for each case, so no criterion or parameter carries over from the one
        // before.
        TF_FiltroGlobal dlg;
        // Starts as true so that the expectation below fails if the scripted step never runs.
        bool aberto = true;
        const QString sql = run(dlg, caso.passos, caso.entradas, &aberto);
        EXPECT_FALSE(aberto);
        EXPECT_EQ(codigos(sql, dlg.ParametersValues), caso.codigos);
        // Nothing typed is in the statement: every value went in as a parameter.
        for (const auto& e : caso.entradas)
            if (e && e->trimmed().size() > 1) {
                // Texts of one character are not looked for: a typed "1" also occurs in the
                // parameter name FILTRO_1 and would fail for no reason. The text is trimmed
                // because patterns drop the outer blanks.
                EXPECT_FALSE(sql.contains(e->trimmed())) << sql.toStdString();
            }
        EXPECT_TRUE(script.messages().empty());
        // Forgets this case's records, so the messages checked in the next round are its own.
        script.clearRecords();
    }
}

// Pins the exact text and the exact parameters, where the table above checks only the rows.
TEST_F(FiltroTest, StatementAndParametersOfAnAndCriterion) {
    TF_FiltroGlobal dlg;
    const QString sql = run(dlg, {{C, "SpeedButton3"}, {QString(), "SpeedButton9"}, {N, "SpeedButton11"}},
                            {v("10"), v("ab")});
    const QString base = QString::fromUtf8(kBase);
    // The text is compared to the letter, including the two blanks after AND and the line break
    // that follows the base statement.
    EXPECT_EQ(sql, QStringLiteral("SELECT * FROM ( ") + base +
                       QStringLiteral(
                           "\n) X\n where (\"CODIGO_MATERIAL\" = :FILTRO_1 AND  \"NOME\" like :FILTRO_2)"));
    EXPECT_EQ(dlg.ResultCommand, sql);
    // The main query's own parameter first, with its value, then the criterion's.
    const std::vector<ParametroFiltro> esperados = {
        {QVariant(qlonglong(1)), QStringLiteral("FAMILIA"), db::FieldType::Integer},
        {QVariant(10.0), QStringLiteral("FILTRO_1"), db::FieldType::Float},
        {QVariant(QStringLiteral("%ab%")), QStringLiteral("FILTRO_2"), db::FieldType::String}};
    // Order, name, type and value all count: the typed "10" arrives as the Float 10.0, and the
    // percent signs of "contains" are in the value, not in the statement.
    EXPECT_EQ(dlg.ParametersValues, esperados);
    EXPECT_EQ(dlg.ParametersCount, 3);
    // The OK check runs the same statement with "1 = 0" added: the database judges the whole text
    // but returns no rows. Query1 is closed again afterwards.
    EXPECT_TRUE(dlg.Query1->sqlText().endsWith(QStringLiteral(":FILTRO_2) and 1 = 0")));
    EXPECT_FALSE(dlg.Query1->active());
    // The memo is for reading: it shows the typed values and the Portuguese words, not the
    // parameter names or the percent signs.
    EXPECT_EQ(dlg.MemoWhere->toPlainText(), QStringLiteral("CODIGO_MATERIAL = 10 E NOME contendo 'ab'"));
    EXPECT_TRUE(dlg.MemoWhere->isReadOnly());
}

// The criterion and the extra condition each get their own parentheses, since AND binds tighter
// than OR and an OR inside either one would otherwise escape the other.
TEST_F(FiltroTest, ConditionCombinesCriterionAndExtraCondition) {
    const QString base =
        QStringLiteral("SELECT * FROM ( ") + QString::fromUtf8(kBase) + QStringLiteral("\n) X");
    struct Combinacao {
        bool criterio;
        const char* extra;
        QString esperado;
        QString verificacao;
    };
    // The base is wrapped even when there is no condition at all. The check then needs "where 1 =
    // 0" instead of "and 1 = 0", and the extra condition is trimmed before it goes in.
    const std::vector<Combinacao> casos = {
        {false, "", base, base + QStringLiteral("\n where 1 = 0")},
        {false, "  CODIGO_FAMILIA = 2 ", base + QStringLiteral("\n where (CODIGO_FAMILIA = 2)"),
         base + QStringLiteral("\n where (CODIGO_FAMILIA = 2) and 1 = 0")},
        {true, "CODIGO_FAMILIA = 2",
         base + QStringLiteral("\n where (\"CODIGO_MATERIAL\" > :FILTRO_1) AND (CODIGO_FAMILIA = 2)"),
         base +
             QStringLiteral("\n where (\"CODIGO_MATERIAL\" > :FILTRO_1) AND (CODIGO_FAMILIA = 2) and 1 = 0")},
        {true, "", base + QStringLiteral("\n where (\"CODIGO_MATERIAL\" > :FILTRO_1)"),
         base + QStringLiteral("\n where (\"CODIGO_MATERIAL\" > :FILTRO_1) and 1 = 0")},
    };
    for (const Combinacao& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        TF_FiltroGlobal dlg;
        // Goes into the statement as text, unlike typed values, and must be set before Filtro is
        // called.
        dlg.CONDICAO_EXTRA = QString::fromUtf8(c.extra);
        std::vector<Passo> passos;
        std::vector<std::optional<QString>> entradas;
        if (c.criterio) {
            passos.push_back({C, "SpeedButton16"});
            entradas.push_back(v("20"));
        }
        EXPECT_EQ(run(dlg, passos, entradas), c.esperado);
        EXPECT_EQ(dlg.Query1->sqlText(), c.verificacao);
    }
}

// A valid term is added first, so the test can tell a refused press that leaves the criterion
// alone from one that clears or extends it.
TEST_F(FiltroTest, RefusalsLeaveTheCriterionAsItWas) {
    struct Recusa {
        const char* nome;
        Passo passo;
        std::vector<std::optional<QString>> entradas;
        QString mensagem;
    };
    const std::vector<Recusa> casos = {
        // The value is asked for first, and only then is the missing column noticed.
        {"comparison without column", {QString(), "SpeedButton3"}, {v("10")}, kSelecione},
        {"period without column", {QString(), "SpeedButton12"}, {}, kSelecione},
        {"pattern without column",
         {QString(), "SpeedButton11"},
         {},
         QStringLiteral("Nenhum campo foi selecionado !")},
        {"impossible date", {D, "SpeedButton3"}, {v("31/02/2024")}, kDataInvalida},
        {"date in another style", {D, "SpeedButton6"}, {v("2024-01-31")}, kDataInvalida},
        {"empty initial date", {D, "SpeedButton12"}, {v("")}, kDataInvalida},
        {"bad final date", {D, "SpeedButton12"}, {v("01/01/2020"), v("32/01/2020")}, kDataInvalida},
    };
    for (const Recusa& r : casos) {
        SCOPED_TRACE(r.nome);
        TF_FiltroGlobal dlg;
        dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
        // Declared outside the step, which fills it, so that its size can be checked after Filtro
        // returns.
        CriterioFiltro antes;
        script.modal([&](QWidget&) {
            press(dlg, {C, "SpeedButton3"});
            antes = dlg.criterion();
            press(dlg, r.passo);
            EXPECT_EQ(dlg.criterion(), antes);
            return 0;
        });
        // Answers the valid first press, so it has to be queued ahead of the refused one's
        // answers.
        script.input(v("10"));
        for (const auto& e : r.entradas) script.input(e);
        dlg.Filtro(*main, false);
        // Proves that the step ran and the first press added its term; otherwise two empty
        // criteria would compare equal.
        EXPECT_EQ(antes.size(), 1u);
        EXPECT_EQ(errorTexts(), QStringList{r.mensagem});
        // No answer may be left over, which pins when each refusal happens. The comparison without
        // a column uses up its "10" because it asks first, and the empty initial date is refused
        // before a final one is asked for.
        EXPECT_EQ(script.pendingSteps(), 0);
        script.clearRecords();
    }
}

// These criteria are accepted press by press and fail only at OK, when the whole statement is
// checked.
TEST_F(FiltroTest, DatabaseRefusalKeepsTheDialogOpen) {
    struct Falha {
        const char* nome;
        std::vector<Passo> passos;
        std::vector<std::optional<QString>> entradas;
    };
    const std::vector<Falha> casos = {
        {"lone parenthesis", {{QString(), "SpeedButton4"}}, {}},
        {"connector without term", {{C, "SpeedButton3"}, {QString(), "SpeedButton9"}}, {v("10")}},
        {"number that is not one", {{C, "SpeedButton3"}}, {v("dez")}},
        {"period end that is not a number", {{C, "SpeedButton12"}}, {v("1"), v("1x")}},
        {"blanks for a number", {{C, "SpeedButton3"}}, {v("  ")}},
    };
    for (const Falha& f : casos) {
        SCOPED_TRACE(f.nome);
        TF_FiltroGlobal dlg;
        // Starts as false, so the test also fails if the step never runs.
        bool aberto = false;
        const QString before = main->sqlText();
        // After the refusal run() cancels, and the caller gets back the statement the list already
        // had.
        EXPECT_EQ(run(dlg, f.passos, f.entradas, &aberto), before);
        EXPECT_TRUE(aberto);
        // Given up after the failed check: only the list's own parameter goes with its statement.
        EXPECT_EQ(dlg.ParametersCount, 1);
        const QStringList erros = errorTexts();
        // An ASSERT, because first() below needs a list that is not empty.
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros.first().startsWith(kErroFiltro)) << erros.first().toStdString();
        // The database's own words follow.
        EXPECT_GT(erros.first().size(), kErroFiltro.size());
        script.clearRecords();
    }
}

// "A ) OU ( B" is balanced and the database takes it, but it would close the parentheses put
// around the criterion and leave the caller's extra condition on B alone.
TEST_F(FiltroTest, ParenthesisClosedBeforeItIsOpenedIsRefused) {
    const Passo igual{C, "SpeedButton3"}, ou{QString(), "SpeedButton8"}, abre{QString(), "SpeedButton4"},
        fecha{QString(), "SpeedButton5"};
    struct Parenteses {
        const char* nome;
        std::vector<Passo> passos;
        std::vector<int> codigos;  // empty: refused
    };
    // The first two open as many as they close, so a mere total would let them through; what
    // counts is that the running depth falls below zero. For "( A ) ) OU ( A" it goes 1, 0, -1, 0.
    const std::vector<Parenteses> casos = {
        {"closes first", {igual, fecha, ou, abre, igual}, {}},
        {"closes one too many, then opens", {abre, igual, fecha, fecha, ou, abre, igual}, {}},
        {"balanced", {abre, igual, fecha, ou, abre, igual, fecha}, {21}},
    };
    for (const Parenteses& c : casos) {
        SCOPED_TRACE(c.nome);
        TF_FiltroGlobal dlg;
        // Shows whether the extra condition covers the whole criterion: (20) or (21) with "> 20"
        // must give 21 alone. If it applied only to the second half, 20 would come back as well.
        dlg.CONDICAO_EXTRA = QStringLiteral("CODIGO_MATERIAL > 20");
        bool aberto = false;
        const QString sql = run(dlg, c.passos, {v("20"), v("21")}, &aberto);
        EXPECT_EQ(aberto, c.codigos.empty());
        if (c.codigos.empty()) {
            EXPECT_EQ(sql, main->sqlText());
            // The message carries no words from the database, unlike the refusals in
            // DatabaseRefusalKeepsTheDialogOpen.
            EXPECT_EQ(errorTexts(), QStringList{kErroFiltro});
        } else {
            EXPECT_EQ(codigos(sql, dlg.ParametersValues), c.codigos);
            EXPECT_TRUE(errorTexts().isEmpty());
        }
        script.clearRecords();
    }
}

// The dialog stays open after a refused OK, so the second check starts from the state the first
// one left.
TEST_F(FiltroTest, SecondOkAfterAFailedCheckDoesNotRepeatParameters) {
    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    script.modal([&](QWidget&) {
        press(dlg, {QString(), "SpeedButton4"});
        press(dlg, {C, "SpeedButton3"});
        dlg.B_OK->click();  // unbalanced: refused
        EXPECT_TRUE(dlg.isVisible());
        press(dlg, {QString(), "SpeedButton5"});
        dlg.B_OK->click();
        return 0;
    });
    // One answer is enough: the comparison is pressed once and its term survives the failed check.
    script.input(v("12"));
    const QString sql = dlg.Filtro(*main, false);
    // FAMILIA and one criterion parameter. Had the first check's parameters been kept, the count
    // would be higher.
    EXPECT_EQ(dlg.ParametersCount, 2);
    EXPECT_EQ(codigos(sql, dlg.ParametersValues), std::vector<int>{12});
    EXPECT_EQ(errorTexts().size(), 1);
}

TEST_F(FiltroTest, ValuePromptsCarryTheirCaptions) {
    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    const char* const botoes[] = {"SpeedButton3",  "SpeedButton6",  "SpeedButton14", "SpeedButton16",
                                  "SpeedButton13", "SpeedButton15", "SpeedButton7",  "SpeedButton11",
                                  "SpeedButton10", "SpeedButton12"};
    script.modal([&](QWidget&) {
        // NOME is a text column, so the period accepts empty ends; on a date column an empty
        // initial value is refused.
        for (const char* b : botoes) press(dlg, {N, b});
        return 0;
    });
    // Eleven answers for ten buttons, because the period asks twice.
    for (int i = 0; i < 11; ++i) script.input(std::nullopt);
    dlg.Filtro(*main, false);
    QStringList captions;
    for (const auto& in : script.inputs()) {
        captions << in.caption;
        EXPECT_TRUE(in.prompt.isEmpty());
        EXPECT_TRUE(in.initial.isEmpty());
    }
    // The captions are recorded in prompt order, so this list must follow the order of botoes,
    // with the period's two at the end.
    EXPECT_EQ(captions, (QStringList{"Valor igual a", "Diferente de", "Menor que", "Maior que",
                                     "Menor ou igual a", "Maior ou igual a", "Iniciado por", "Contendo",
                                     "Finalizado por", "Valor Inicial", "Valor Final"}));
    // Cancelled values add nothing, except the period, whose empty values are not refused.
    ASSERT_EQ(dlg.criterion().size(), 1u);
    EXPECT_EQ(dlg.criterion().front().termo, TermoCriterio::Periodo);
}

TEST_F(FiltroTest, CancelReturnsTheCurrentStatementAndClearAndRestoreWork) {
    // A first use gives the criterion the list would keep.
    TF_FiltroGlobal primeiro;
    run(primeiro, {{C, "SpeedButton14"}}, {v("20")});
    const CriterioFiltro guardado = primeiro.criterion();
    ASSERT_EQ(guardado.size(), 1u);
    // Drops the first dialog's window from the records, so the count at the end covers only the
    // second dialog.
    script.clearRecords();

    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    // Handed in before Filtro, this is what the memo shows on opening and what SpeedButton2 goes
    // back to.
    dlg.setCriterion(guardado);
    script.modal([&](QWidget& w) {
        EXPECT_EQ(dlg.MemoWhere->toPlainText(), QStringLiteral("CODIGO_MATERIAL < 20"));
        press(dlg, {QString(), "SpeedButton9"});
        press(dlg, {N, "SpeedButton10"});
        // The term handed in, the connector, and the "ends with" term, whose value is the queued
        // "A".
        EXPECT_EQ(dlg.criterion().size(), 3u);
        uitest::screenshot(w, QStringLiteral("filtro-criterio"));
        dlg.SpeedButton1->click();
        EXPECT_TRUE(dlg.criterion().empty());
        EXPECT_TRUE(dlg.MemoWhere->toPlainText().isEmpty());
        dlg.SpeedButton2->click();
        // Restoring returns to the criterion handed in, not to the three terms that were there
        // just before clearing.
        EXPECT_EQ(dlg.criterion(), guardado);
        EXPECT_EQ(dlg.MemoWhere->toPlainText(), QStringLiteral("CODIGO_MATERIAL < 20"));
        dlg.B_Cancela->click();
        return 0;
    });
    script.input(v("A"));
    EXPECT_EQ(dlg.Filtro(*main, false), main->sqlText());
    EXPECT_EQ(script.modalWindows().size(), 1u);
}

// With true as the second argument Filtro shows no window and builds from the criterion, the extra
// condition and the ordering set beforehand.
TEST_F(FiltroTest, HiddenUseBuildsFromWhatWasHandedIn) {
    TF_FiltroGlobal primeiro;
    run(primeiro, {{F, "SpeedButton3"}}, {v("1")});
    script.clearRecords();

    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    dlg.setCriterion(primeiro.criterion());
    dlg.CONDICAO_EXTRA = QStringLiteral("CODIGO_MATERIAL < 12");
    dlg.setOrdering(QStringLiteral("\"CODIGO_MATERIAL\" desc"));
    const QString sql = dlg.Filtro(*main, true);
    EXPECT_TRUE(script.modalWindows().empty());
    // Family 1 below code 12 leaves 10 and 11, and the descending order turns them round.
    EXPECT_EQ(codigos(sql, dlg.ParametersValues), (std::vector<int>{11, 10}));

    // A hidden use the database refuses tells the user and abandons the call.
    TF_FiltroGlobal falha;
    falha.SQL_MAINTABLE = QString::fromUtf8(kBase);
    falha.setCriterion({{TermoCriterio::AbreParenteses, QString(), db::FieldType::String, {}, {}}});
    // With no dialog to keep open, the refusal is reported once and then ends the call with
    // db::Abort, so the caller gets no statement.
    EXPECT_THROW(falha.Filtro(*main, true), db::Abort);
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(errorTexts().first().startsWith(kErroFiltro));
}

TEST_F(FiltroTest, CriterionParametersNeverTakeTheNameOfTheListsOwn) {
    // The list's own statement already uses the name the dialog would pick first.
    const QString base = QStringLiteral(
        "SELECT CODIGO_MATERIAL FROM DUDEV_MAT.MATERIAL WHERE CODIGO_MATERIAL <> :FILTRO_1 AND "
        "CODIGO_FAMILIA >= "
        ":FAMILIA");
    main = std::make_unique<db::Query>();
    main->setSql({base});
    // The list's own FILTRO_1 excludes code 10. If the criterion "<= 12" shared the name, both
    // places would get one value: 12 would give 10 and 11, and 10 would give nothing.
    main->paramByName(QStringLiteral("FILTRO_1")).setAsInteger(10);
    main->paramByName(QStringLiteral("FAMILIA")).setAsInteger(1);
    main->open();

    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = base;
    script.modal([&](QWidget&) {
        press(dlg, {C, "SpeedButton13"});
        dlg.B_OK->click();
        return 0;
    });
    script.input(v("12"));
    const QString sql = dlg.Filtro(*main, false);
    EXPECT_EQ(codigos(sql, dlg.ParametersValues), (std::vector<int>{11, 12}));

    // Filtered once, the list's query carries the criterion's parameter too; the next use passes on
    // only the base statement's own.
    main->setSql(sql.split(QLatin1Char('\n')));
    // Binds the list's values and the criterion's together, as the filtered statement needs both
    // before it can open.
    for (const ParametroFiltro& p : dlg.ParametersValues)
        framework::assignParameter(main->paramByName(p.nome), p);
    main->open();
    TF_FiltroGlobal segundo;
    segundo.SQL_MAINTABLE = base;
    segundo.Filtro(*main, true);
    // Counted against the base statement, not against the filtered one now in main, so the first
    // use's criterion parameter is left out. An ASSERT guards the two indexed reads below.
    ASSERT_EQ(segundo.ParametersCount, 2);
    EXPECT_EQ(segundo.ParametersValues[0].nome, QStringLiteral("FILTRO_1"));
    EXPECT_EQ(segundo.ParametersValues[1].nome, QStringLiteral("FAMILIA"));
}

TEST_F(FiltroTest, AListLeftClosedByAFailedOpenStillOffersItsColumns) {
    // What a filtered statement that failed to open leaves: a closed query, and an ordering the
    // list cannot run.
    main->close();
    // With the query closed, the columns and their types still have to be found, since both the
    // lists and the reading of typed values depend on them.
    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    dlg.setOrdering(QStringLiteral("\"NAO_EXISTE\""));
    script.modal([&](QWidget&) {
        EXPECT_EQ(dlg.ListFieldWhere->count(), 4);
        EXPECT_EQ(dlg.ListFieldOrder->count(), 4);
        // The unknown column in the ordering is dropped, so the statement built later can open
        // again.
        EXPECT_EQ(dlg.ListFieldOrderSelect->count(), 0);
        // The columns keep their types: a date column still reads dates.
        press(dlg, {D, "SpeedButton3"});
        press(dlg, {C, "SpeedButton14"});
        dlg.B_OK->click();
        return 0;
    });
    // Answers the date press. The refused date adds no term, so only "less than 11" remains and
    // code 10 is the result.
    script.input(v("31/02/2024"));
    script.input(v("11"));
    const QString sql = dlg.Filtro(*main, false);
    EXPECT_EQ(errorTexts(), QStringList{kDataInvalida});
    EXPECT_EQ(codigos(sql, dlg.ParametersValues), std::vector<int>{10});
}

TEST_F(FiltroTest, OrderingPageMovesColumnsAndOrdersTheList) {
    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    // What the list keeps after a title click: the quoted column; and a column the list lacks.
    dlg.setOrdering(QStringLiteral("\"NOME\", \"NAO_EXISTE\" desc"));
    const auto itens = [](QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    };
    script.modal([&](QWidget& w) {
        // The lists are alphabetical, not in the order of the SELECT, so a row number here does
        // not match a column position.
        EXPECT_EQ(itens(dlg.ListFieldWhere),
                  (QStringList{"CODIGO_FAMILIA", "CODIGO_MATERIAL", "DATA_VISTO", "NOME"}));
        // A column chosen for ordering appears in this list only; the unknown NAO_EXISTE is
        // dropped without a message.
        EXPECT_EQ(itens(dlg.ListFieldOrderSelect), QStringList{"NOME"});
        EXPECT_EQ(itens(dlg.ListFieldOrder),
                  (QStringList{"CODIGO_FAMILIA", "CODIGO_MATERIAL", "DATA_VISTO"}));
        dlg.PageControl1->setCurrentWidget(dlg.TabSheet2);
        dlg.B_adiciona->click();  // nothing selected: nothing moves
        EXPECT_EQ(dlg.ListFieldOrderSelect->count(), 1);

        // Enter in the chosen list does not move the column selected in the other one.
        dlg.ListFieldOrder->setCurrentRow(0);
        dlg.ListFieldOrderSelect->setFocus();
        // The event can live on the stack because sendEvent delivers it before returning and does
        // not take ownership.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dlg.ListFieldOrderSelect, &enter);
        EXPECT_EQ(itens(dlg.ListFieldOrderSelect), QStringList{"NOME"});

        dlg.ListFieldOrderSelect->setCurrentRow(0);
        dlg.B_Remove->click();
        dlg.ListFieldOrder->setCurrentItem(dlg.ListFieldOrder->findItems(F, Qt::MatchExactly).first());
        // The check box is read when a column is added. It is cleared before the second one, so
        // "desc" stays on CODIGO_FAMILIA alone.
        dlg.ckDesc->setChecked(true);
        dlg.B_adiciona->click();
        dlg.ListFieldOrder->setCurrentItem(dlg.ListFieldOrder->findItems(C, Qt::MatchExactly).first());
        dlg.ckDesc->setChecked(false);
        dlg.B_adiciona->click();
        EXPECT_EQ(itens(dlg.ListFieldOrderSelect), (QStringList{"CODIGO_FAMILIA desc", "CODIGO_MATERIAL"}));
        EXPECT_EQ(itens(dlg.ListFieldOrder), (QStringList{"DATA_VISTO", "NOME"}));
        uitest::screenshot(w, QStringLiteral("filtro-classificacao"));
        dlg.B_OK->click();
        return 0;
    });
    const QString sql = dlg.Filtro(*main, false);
    // The descending column is quoted to keep its name apart from "desc"; the plain one goes in as
    // it is.
    EXPECT_TRUE(sql.endsWith(
        QStringLiteral("\n/* Clausula ORDER BY */ order by \"CODIGO_FAMILIA\" desc,CODIGO_MATERIAL")))
        << sql.toStdString();
    // The same text without the marker and "order by", in the form setOrdering takes.
    EXPECT_EQ(dlg.ordering(), QStringLiteral("\"CODIGO_FAMILIA\" desc,CODIGO_MATERIAL"));
    // Families descending put 20 and 21 first; the rest share family 1 and follow by code, which
    // shows that both columns take part.
    EXPECT_EQ(codigos(sql, dlg.ParametersValues), (std::vector<int>{20, 21, 10, 11, 12, 30, 31, 40, 41, 42}));
}

TEST_F(FiltroTest, RemovingADescendingItemGivesBackThePlainColumn) {
    TF_FiltroGlobal dlg;
    dlg.SQL_MAINTABLE = QString::fromUtf8(kBase);
    // Quoted and unquoted columns may be mixed in what is handed in; the list shows both without
    // quotes.
    dlg.setOrdering(QStringLiteral("CODIGO_MATERIAL,\"DATA_VISTO\" desc"));
    script.modal([&](QWidget&) {
        EXPECT_EQ(dlg.ListFieldOrderSelect->item(1)->text(), QStringLiteral("DATA_VISTO desc"));
        dlg.ListFieldOrderSelect->setCurrentRow(1);
        dlg.B_Remove->click();
        // The column must come back without its "desc", or adding it again would look for a name
        // the list does not have.
        EXPECT_EQ(dlg.ListFieldOrder->findItems(D, Qt::MatchExactly).size(), 1);
        return 0;
    });
    dlg.Filtro(*main, false);
    // The ordering follows the chosen list as it stands, although the script never presses OK.
    EXPECT_EQ(dlg.ordering(), QStringLiteral("CODIGO_MATERIAL"));
}

}  // namespace
