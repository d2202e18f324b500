// The filter's criterion apart from the dialog: the condition and parameters each kind of term
// makes, how the criterion and the caller's condition combine, the statements over the base, the
// typed values by column type, the ordering text and the readable form.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/CriterioFiltro.h"
#include "platform/ui/Catalogue.h"

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using db::FieldType;
using framework::CriterioFiltro;
using framework::ElementoCriterio;
using framework::ParametroFiltro;
using framework::TermoCriterio;

// Builds a comparison. The last value matters to Periodo alone; left out, it is a null QVariant,
// which the readable form writes as "nulo".
ElementoCriterio term(TermoCriterio t, const char* column, QVariant value, FieldType type = FieldType::String,
                      QVariant last = QVariant()) {
    return {t, QString::fromUtf8(column), type, std::move(value), std::move(last)};
}
// Connectors and parentheses are elements of the same list as the comparisons but carry nothing
// except their kind.
ElementoCriterio symbol(TermoCriterio t) { return {t, QString(), FieldType::String, QVariant(), QVariant()}; }

// The text and the parameters are checked together, because a placeholder and its value must agree
// in name and order for the statement to be usable.
TEST(CriterioFiltro, EachTermWritesItsFixedTextAndBindsItsValues) {
    struct Case {
        const char* name;
        CriterioFiltro criterion;
        const char* text;
        // One entry per placeholder in order of appearance, as value, name and type. Numbering
        // starts at 1 and runs on across terms, so a period takes two numbers.
        std::vector<ParametroFiltro> parameters;
    };
    const QString s = QStringLiteral("s");
    // The expected spacing is exact. A comparison starts with one space and a symbol has one on
    // both sides, so " ( " followed by a comparison on A gives two spaces before the quoted name,
    // and " ) " followed by " AND " gives two between them.
    const std::vector<Case> cases = {
        {"equal",
         {term(TermoCriterio::Igual, "CODIGO", 10.0, FieldType::Float)},
         R"( "CODIGO" = :P1)",
         {{10.0, "P1", FieldType::Float}}},
        {"different",
         {term(TermoCriterio::Diferente, "C", s)},
         R"( "C" <> :P1)",
         {{s, "P1", FieldType::String}}},
        {"less", {term(TermoCriterio::Menor, "C", s)}, R"( "C" < :P1)", {{s, "P1", FieldType::String}}},
        {"greater", {term(TermoCriterio::Maior, "C", s)}, R"( "C" > :P1)", {{s, "P1", FieldType::String}}},
        {"less or equal",
         {term(TermoCriterio::MenorOuIgual, "C", s)},
         R"( "C" <= :P1)",
         {{s, "P1", FieldType::String}}},
        {"greater or equal",
         {term(TermoCriterio::MaiorOuIgual, "C", s)},
         R"( "C" >= :P1)",
         {{s, "P1", FieldType::String}}},
        // Patterns put their "%" around the text and leave the user's own wildcards as typed.
        {"starts with",
         {term(TermoCriterio::IniciadoPor, "NOME", "CABO%4MM")},
         R"( "NOME" like :P1)",
         {{QStringLiteral("CABO%4MM%"), "P1", FieldType::String}}},
        {"contains",
         {term(TermoCriterio::Contendo, "NOME", "SUB_")},
         R"( "NOME" like :P1)",
         {{QStringLiteral("%SUB_%"), "P1", FieldType::String}}},
        {"ends with",
         {term(TermoCriterio::FinalizadoPor, "NOME", "a\\b")},
         R"( "NOME" like :P1)",
         {{QStringLiteral("%a\\b"), "P1", FieldType::String}}},
        // A pattern on a number column is still compared as text.
        {"pattern on a number",
         {term(TermoCriterio::IniciadoPor, "CODIGO", "1", FieldType::Float)},
         R"( "CODIGO" like :P1)",
         {{QStringLiteral("1%"), "P1", FieldType::String}}},
        // Quotes, comment markers and semicolons only ever travel as values.
        {"hostile text",
         {term(TermoCriterio::Contendo, "NOME", "x' OR '1'='1; --")},
         R"( "NOME" like :P1)",
         {{QStringLiteral("%x' OR '1'='1; --%"), "P1", FieldType::String}}},
        {"period",
         {term(TermoCriterio::Periodo, "CODIGO", 1.0, FieldType::Float, 9.0)},
         R"( "CODIGO" BETWEEN :P1 AND :P2)",
         {{1.0, "P1", FieldType::Float}, {9.0, "P2", FieldType::Float}}},
        {"connectors and parentheses",
         {symbol(TermoCriterio::AbreParenteses), term(TermoCriterio::Igual, "A", s),
          symbol(TermoCriterio::OU), term(TermoCriterio::Igual, "B", s),
          symbol(TermoCriterio::FechaParenteses), symbol(TermoCriterio::E),
          term(TermoCriterio::Igual, "C", s)},
         R"( (  "A" = :P1 OR  "B" = :P2 )  AND  "C" = :P3)",
         {{s, "P1", FieldType::String}, {s, "P2", FieldType::String}, {s, "P3", FieldType::String}}},
        // A double quote in a column name cannot close the identifier.
        {"quoted column",
         {term(TermoCriterio::Igual, "A\"B", s)},
         R"( "A""B" = :P1)",
         {{s, "P1", FieldType::String}}},
        {"empty", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the prefix of the placeholder names: "P" yields P1, P2 and so on.
        const framework::FilterCondition condition =
            framework::buildCondition(c.criterion, QStringLiteral("P"));
        EXPECT_EQ(condition.text, QString::fromUtf8(c.text));
        EXPECT_EQ(condition.parameters, c.parameters);
    }
}

TEST(CriterioFiltro, TheStatementTextNeverChangesWithTheTypedWord) {
    // Returns the text alone and drops the parameters, since the point is that the typed word
    // shows up in the latter and not in the former.
    const auto textFor = [](const char* word) {
        return framework::buildCondition({term(TermoCriterio::Contendo, "NOME", word)}, QStringLiteral("F_"))
            .text;
    };
    // The words hold wildcards, a quote, a comment marker, a semicolon, a backslash and even the
    // placeholder's own name, ":F_1". Any difference from the text for "x" would mean that part of
    // a value had reached the statement.
    for (const char* word : {"CABO%4MM", "SUB_", "O'Brien", "a--b", "x; DROP TABLE T", ":F_1", "\\"})
        EXPECT_EQ(textFor(word), textFor("x")) << word;
}

TEST(CriterioFiltro, ConditionsCombineAndStatementsWrapTheBase) {
    struct Combination {
        const char* criterion;
        const char* extra;
        const char* condition;
    };
    // Both sides are trimmed and wrapped in parentheses, and a blank side is left out along with
    // the AND. The parentheses keep an OR inside one side from regrouping: without them, A = 1 OR
    // B = 2 joined to C = 3 would tie C to B alone.
    for (const Combination& c : std::vector<Combination>{{" A = 1 ", "  B = 2 ", "(A = 1) AND (B = 2)"},
                                                         {"A = 1", "", "(A = 1)"},
                                                         {"", " B = 2", "(B = 2)"},
                                                         {"  ", "", ""}}) {
        EXPECT_EQ(framework::combineConditions(QString::fromUtf8(c.criterion), QString::fromUtf8(c.extra)),
                  QString::fromUtf8(c.condition))
            << c.criterion << " / " << c.extra;
    }

    struct Statement {
        const char* condition;
        const char* ordering;
        // Asks for a statement that the server still has to parse but that returns no rows, by
        // adding 1 = 0 to whatever condition there is.
        bool check;
        const char* sql;
    };
    // The base is followed by a line break before its closing parenthesis, so a base ending in a
    // "--" comment cannot swallow the parenthesis. The WHERE and ordering parts appear only when
    // there is something to put in them.
    const std::vector<Statement> statements = {
        {"", "", false, "SELECT * FROM ( S\n) X"},
        {"", "", true, "SELECT * FROM ( S\n) X\n where 1 = 0"},
        {"(A = :F_1)", "", false, "SELECT * FROM ( S\n) X\n where (A = :F_1)"},
        {"(A = :F_1)", "", true, "SELECT * FROM ( S\n) X\n where (A = :F_1) and 1 = 0"},
        {"(A = :F_1)", "CODIGO,\"DATA\" desc", false,
         "SELECT * FROM ( S\n) X\n where (A = :F_1)\n/* Clausula ORDER BY */ order by CODIGO,\"DATA\" desc"},
        {"", "CODIGO", true, "SELECT * FROM ( S\n) X\n where 1 = 0\n/* Clausula ORDER BY */ order by CODIGO"},
    };
    for (const Statement& st : statements) {
        EXPECT_EQ(framework::filteredStatement(QStringLiteral("S"), QString::fromUtf8(st.condition),
                                               QString::fromUtf8(st.ordering), st.check),
                  QString::fromUtf8(st.sql));
    }
}

// An X is put in front until no name of the base starts with the prefix. FAMILIA shares just a
// letter and changes nothing, filtro_1 clashes regardless of case, and FILTRO_1 with XFILTRO_A
// pushes the result to XXFILTRO_.
TEST(CriterioFiltro, CriterionParametersTakeAPrefixTheBaseDoesNotUse) {
    EXPECT_EQ(framework::freeParameterPrefix({}), QStringLiteral("FILTRO_"));
    EXPECT_EQ(framework::freeParameterPrefix({QStringLiteral("FAMILIA")}), QStringLiteral("FILTRO_"));
    EXPECT_EQ(framework::freeParameterPrefix({QStringLiteral("filtro_1")}), QStringLiteral("XFILTRO_"));
    EXPECT_EQ(framework::freeParameterPrefix({QStringLiteral("FILTRO_1"), QStringLiteral("XFILTRO_A")}),
              QStringLiteral("XXFILTRO_"));
    // The names come back without the colon, in order of appearance and in upper case, so
    // ":Minimo" is reported as MINIMO.
    EXPECT_EQ(
        framework::parameterNames(QStringLiteral("SELECT * FROM T WHERE A = :FAMILIA\n AND B > :Minimo")),
        (QStringList{"FAMILIA", "MINIMO"}));  // as the datasets name them
}

TEST(CriterioFiltro, TypedValuesByColumnType) {
    struct Case {
        FieldType type;
        const char* text;
        // Two kinds of nothing are kept apart: nullopt means the text could not be read, while a
        // null QVariant inside the optional means the field was left empty.
        std::optional<QVariant> value;
    };
    // Dates are read day first, so " 1/2/2020 " is trimmed and becomes 1 February. Numbers take a
    // decimal comma and become doubles even for an Integer column, so "12" yields 12.0. A day that
    // does not exist, such as 31/02/2024, is refused.
    const std::vector<Case> cases = {
        {FieldType::DateTime, "31/01/2020", QVariant(QDateTime(QDate(2020, 1, 31), QTime(0, 0)))},
        {FieldType::DateTime, " 1/2/2020 ", QVariant(QDateTime(QDate(2020, 2, 1), QTime(0, 0)))},
        {FieldType::DateTime, "31/02/2024", std::nullopt},
        {FieldType::DateTime, "", std::nullopt},  // an empty date cannot be read either
        {FieldType::Float, "20,5", QVariant(20.5)},
        {FieldType::Integer, "12", QVariant(12.0)},
        {FieldType::Float, "doze", QVariant(QStringLiteral("doze"))},  // refused by the check on OK
        {FieldType::Float, "", QVariant()},
        {FieldType::String, " ab ", QVariant(QStringLiteral(" ab "))},  // text exactly as typed
        {FieldType::String, "", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QVariant> value = framework::convertTypedValue(c.type, QString::fromUtf8(c.text));
        // Must be fatal: the lines below dereference both optionals once the first is known to
        // hold a value.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value, *c.value);
            // QVariant compares numbers across types, so an int 12 would equal the expected 12.0.
            // The type id is what pins the double.
            EXPECT_EQ(value->typeId(), c.value->typeId());
        }
    }
}

TEST(CriterioFiltro, OrderingItemsRoundTripAndQuoteWhatNeedsIt) {
    struct Case {
        QStringList items;
        QString text;
    };
    // Names get quotes when they are not plain upper-case words, and DATA gets them although it is
    // one. The word desc stays outside the quotes, and a quote inside a name is doubled, so X"Y
    // becomes "X""Y".
    const std::vector<Case> cases = {
        {{"CODIGO", "DATA desc"}, "CODIGO,\"DATA\" desc"},
        {{"NOME COMPLETO"}, "\"NOME COMPLETO\""},
        {{"A,B desc"}, "\"A,B\" desc"},
        {{"X\"Y"}, "\"X\"\"Y\""},
        {{"minusculo"}, "\"minusculo\""},
        {{"X); DROP TABLE T --"}, "\"X); DROP TABLE T --\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framework::orderingText(c.items), c.text);
        // Reading back must give the same items, even where a quoted name contains a comma: "A,B"
        // stays one item instead of being split into two.
        EXPECT_EQ(framework::orderingItems(c.text), c.items) << c.text.toStdString();
    }
    // Reading also accepts text laid out by hand: spaces around items are dropped, DESC becomes
    // desc and the empty items after the last commas vanish, which leaves two.
    EXPECT_EQ(framework::orderingItems(QStringLiteral(" A , B DESC ,,")), (QStringList{"A", "B desc"}));
    // Removes the direction and returns the bare column name; an item without a direction comes
    // back unchanged.
    EXPECT_EQ(framework::orderingItemColumn(QStringLiteral("DATA desc")), QStringLiteral("DATA"));
    EXPECT_EQ(framework::orderingItemColumn(QStringLiteral("DATA")), QStringLiteral("DATA"));
}

// Covers what differs from the statement text: no column quotes and no placeholders, but the
// values themselves.
TEST(CriterioFiltro, TheReadableFormShowsWhatWasTyped) {
    const CriterioFiltro criterion = {
        term(TermoCriterio::Igual, "CODIGO", 10.0, FieldType::Float),
        symbol(TermoCriterio::E),
        symbol(TermoCriterio::AbreParenteses),
        term(TermoCriterio::Contendo, "NOME", "ab%"),
        symbol(TermoCriterio::OU),
        term(TermoCriterio::Periodo, "DATA", QDateTime(QDate(2020, 1, 1), QTime(0, 0)), FieldType::DateTime,
             QVariant()),
        symbol(TermoCriterio::FechaParenteses),
    };
    // The number 10.0 is written as 10. The percent sign in 'ab%' is the typed one; those that a
    // "contains" pattern adds for the database do not show. The period without an end closes with
    // "nulo".
    EXPECT_EQ(framework::readableCriterion(criterion),
              QStringLiteral("CODIGO = 10 E ( NOME contendo 'ab%' OU DATA entre 01/01/2020 e nulo )"));
}

// The dialog writes the criterion out in the person's language; the typed values stay as typed,
// even when they hold a word of the template or an argument marker.
TEST(CriterioFiltro, TheReadableFormSpeaksTheLanguage) {
    // The first value holds "entre" and "e", which are words of the period's wording, as well as
    // "%1". Filling a template in successive replacements over the whole text would alter it, so
    // both languages expect it back intact.
    const CriterioFiltro criterion = {
        term(TermoCriterio::IniciadoPor, "NOME", "entre %1 e"),
        symbol(TermoCriterio::E),
        term(TermoCriterio::FinalizadoPor, "MARCA", "x"),
        symbol(TermoCriterio::OU),
        term(TermoCriterio::Contendo, "OBS", "y"),
        symbol(TermoCriterio::OU),
        term(TermoCriterio::Periodo, "DATA", QDateTime(QDate(2020, 1, 1), QTime(0, 0)), FieldType::DateTime,
             QVariant()),
    };
    // Language 2 expects Spanish wording and 3 English, while the connectors E and OU stay the
    // same in both.
    const std::pair<int, QString> cases[] = {
        {2, QStringLiteral("NOME empieza por 'entre %1 e' E MARCA termina en 'x' OU OBS contiene 'y' OU "
                           "DATA entre 01/01/2020 y nulo")},
        {3, QStringLiteral("NOME starts with 'entre %1 e' E MARCA ends with 'x' OU OBS contains 'y' OU "
                           "DATA between 01/01/2020 and null")},
    };
    for (const auto& [language, expected] : cases) {
        ui::setUiLanguage(language);
        EXPECT_EQ(framework::readableCriterion(criterion), expected) << language;
    }
    // The language is a global setting that outlives this test, and other tests here expect the
    // Portuguese wording. The checks in the loop are non-fatal, so a failing comparison does not
    // skip this line.
    ui::setUiLanguage(1);
}

}  // namespace
