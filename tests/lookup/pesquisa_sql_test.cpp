// The statement work behind the lookup dialogs: search values, conditions, the wrapping with its
// markers, and the rewrites of a search and of a title click. The statements are also run against
// the fixture, because a text that merely looks right can still be refused or match the wrong rows.

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "DbFixture.h"
#include "lookup/PesquisaSql.h"
#include "platform/db/Query.h"

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// PrintTo has to stand in the namespace QString belongs to, because GoogleTest finds it by
// argument-dependent lookup; in a Qt build with its own namespace a global overload would be
// passed over.
QT_END_NAMESPACE

namespace {

using lookup::LetterCase;
using lookup::Operator;
using lookup::SearchMode;

// The ends are trimmed, the letters a to z are raised, and the mode decides on which side a "%"
// goes. An empty word gets no special treatment: Content still adds both signs and gives "%%",
// which matches every value that is not null.
TEST(PesquisaSql, FirstGenerationSearchValues) {
    struct Case {
        const char* word;
        SearchMode mode;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"abc", SearchMode::Content, "%ABC%"},
        {"abc", SearchMode::StartsWith, "ABC%"},
        {"abc", SearchMode::EndsWith, "%ABC"},
        {"  ana silva \t", SearchMode::Content, "%ANA SILVA%"},  // blanks and tabs at both ends go
        {"rígido çã", SearchMode::StartsWith, "RíGIDO çã%"},     // accented letters stay as typed
        {"", SearchMode::Content, "%%"},
        {"", SearchMode::EndsWith, "%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(lookup::firstGenerationSearchValue(QString::fromUtf8(c.word), c.mode),
                  QString::fromUtf8(c.value));
    }
}

// A word may be escaped only if each :WordSearch in the statement is followed by ESCAPE '\'. One
// value is bound for all of them, so a single place without the clause would take the added
// backslashes as text; that is why the statement with A escaped and B not counts as false. Letter
// case and line breaks do not matter, but the parameter name must match as a whole: :WordSearchX
// is another one.
TEST(PesquisaSql, FirstGenerationWordsAreLiteralOnlyWhereTheStatementNamesTheEscape) {
    struct Case {
        const char* sql;
        bool escaped;
    };
    const std::vector<Case> cases = {
        {"SELECT * FROM T WHERE NOME LIKE :WordSearch ESCAPE '\\'", true},
        {"select * from t where nome like :wordsearch\n  escape   '\\' order by 1", true},
        {"SELECT * FROM T WHERE NOME LIKE :WordSearch", false},
        {"SELECT * FROM T WHERE A LIKE :WordSearch ESCAPE '\\' OR B LIKE :WordSearch", false},
        {"SELECT * FROM T WHERE A LIKE :WordSearch ESCAPE '!'", false},
        {"SELECT * FROM T WHERE A LIKE :WordSearchX ESCAPE '\\'", false},
        {"SELECT * FROM T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(lookup::wordSearchIsEscaped(QString::fromUtf8(c.sql)), c.escaped);
    }
    EXPECT_EQ(lookup::firstGenerationSearchValue(QStringLiteral("50%_a\\"), SearchMode::Content, true),
              QStringLiteral("%50\\%\\_A\\\\%"));
    // Without escaping the typed "%" stays a wildcard and the mode adds its own behind it, hence
    // two in a row.
    EXPECT_EQ(lookup::firstGenerationSearchValue(QStringLiteral("50%"), SearchMode::StartsWith, false),
              QStringLiteral("50%%"));
}

// The letter case has to reach both sides of the comparison: Upper wraps the column in Upper() and
// raises the word too, otherwise "ab" could not match. The comparison operators take the trimmed
// word as it is, with no "%" added, so "x%" under NotEqual becomes just "X%". As with the first
// generation, accented letters are left alone: "Ém AB" in lower case is "Ém ab".
TEST(PesquisaSql, ConditionsByOperatorAndLetterCase) {
    struct Case {
        const char* column;
        Operator op;
        LetterCase mode;
        const char* word;
        const char* line;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"Descrição", Operator::Containing, LetterCase::Upper, "ab",
         R"(WHERE Upper("Descrição") LIKE :WordSearch)", "%AB%"},
        {"Descrição", Operator::StartingWith, LetterCase::Upper, " ab ", "", "AB%"},
        {"Nome", Operator::EndingWith, LetterCase::Lower, "Ém AB", R"(WHERE Lower("Nome") LIKE :WordSearch)",
         "%Ém ab"},
        {"Nome", Operator::Containing, LetterCase::Identical, "Cabo", R"(WHERE "Nome" LIKE :WordSearch)",
         "%Cabo%"},
        // Wildcards the person types stay wildcards; a backslash is an ordinary character.
        {"Nome", Operator::Containing, LetterCase::Identical, R"(50%_a\b)", "", R"(%50%_a\b%)"},
        {"Nome", Operator::StartingWith, LetterCase::Upper, "cabo%4mm",
         R"(WHERE Upper("Nome") LIKE :WordSearch)", "CABO%4MM%"},
        {"Código", Operator::Equal, LetterCase::Identical, " 10 ", R"(WHERE "Código" = :WordSearch)", "10"},
        {"Código", Operator::Less, LetterCase::Identical, "10", R"(WHERE "Código" < :WordSearch)", "10"},
        {"Código", Operator::LessOrEqual, LetterCase::Identical, "10", R"(WHERE "Código" <= :WordSearch)",
         "10"},
        {"Código", Operator::Greater, LetterCase::Identical, "10", R"(WHERE "Código" > :WordSearch)", "10"},
        {"Código", Operator::GreaterOrEqual, LetterCase::Identical, "10", R"(WHERE "Código" >= :WordSearch)",
         "10"},
        {"Código", Operator::NotEqual, LetterCase::Upper, "x%", R"(WHERE Upper("Código") <> :WordSearch)",
         "X%"},
        // A quotation mark in a column's alias cannot close the identifier.
        {R"(a"b)", Operator::Equal, LetterCase::Identical, "1", R"(WHERE "a""b" = :WordSearch)", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " / " + c.word);
        const lookup::Condition condition =
            lookup::searchCondition(QString::fromUtf8(c.column), c.op, c.mode, QString::fromUtf8(c.word));
        // An empty line in the table means that this row checks the value alone, as for " ab ",
        // where only the trimming and the "%" behind it are of interest.
        if (*c.line) {
            EXPECT_EQ(condition.line, QString::fromUtf8(c.line));
        }
        EXPECT_EQ(condition.value, QString::fromUtf8(c.value));
    }
}

// The two families hold the same nine operators and differ in the order of the first three, so a
// position means something only together with its own list: 1 is Containing in one and
// StartingWith in the other. Positions count from 1, and with nine entries both 0 and 10 give an
// empty result.
TEST(PesquisaSql, OperatorListsOfTheTwoFamiliesAndPositionsOutsideThem) {
    QStringList second;
    for (Operator op : lookup::operatorsPesquisaGlobal2()) second << lookup::operatorCaption(op);
    EXPECT_EQ(second, (QStringList{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
    QStringList fifth;
    for (Operator op : lookup::operatorsPesquisaGlobal5()) fifth << lookup::operatorCaption(op);
    EXPECT_EQ(fifth, (QStringList{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));

    EXPECT_EQ(lookup::operatorAt(lookup::operatorsPesquisaGlobal2(), 1), Operator::Containing);
    EXPECT_EQ(lookup::operatorAt(lookup::operatorsPesquisaGlobal5(), 1), Operator::StartingWith);
    EXPECT_EQ(lookup::operatorAt(lookup::operatorsPesquisaGlobal5(), 9), Operator::NotEqual);
    EXPECT_FALSE(lookup::operatorAt(lookup::operatorsPesquisaGlobal2(), 0));
    EXPECT_FALSE(lookup::operatorAt(lookup::operatorsPesquisaGlobal2(), 10));
}

// The two marker comments divide the wrapped text: the condition lives between them and the
// ordering after the second. The caller's statement stays a single entry of the list, line break
// included, so its own ORDER BY 1 is not mistaken for the dialog's.
TEST(PesquisaSql, SearchesAndOrderingsReplaceTheirOwnLinesOnly) {
    const QString caller = QStringLiteral("SELECT CODIGO \"Código\" FROM T\nORDER BY 1");
    QStringList sql = lookup::wrapStatement(caller);
    EXPECT_EQ(sql, (QStringList{"SELECT * FROM (", caller, ")", "/* Clausula WHERE */",
                                "/* Clausula ORDER BY */"}));

    // Conditions and orderings take turns so that each replacement meets the other's line already
    // in place. "WHERE b" must push out "WHERE a" without touching the ordering by "Código", and
    // the ordering by "Nome" must then leave "WHERE b" alone. Further condition lines are taken
    // over with their blanks.
    sql = lookup::replaceCondition(sql, {QStringLiteral("WHERE a")});
    sql = lookup::replaceOrdering(sql, QStringLiteral("Código"));
    sql = lookup::replaceCondition(sql, {QStringLiteral("WHERE b")});
    sql = lookup::replaceOrdering(sql, QStringLiteral("Nome"));
    sql = lookup::replaceCondition(sql, {QStringLiteral("WHERE c"), QStringLiteral(" AND ATIVO = 1 ")});
    EXPECT_EQ(sql, (QStringList{"SELECT * FROM (", caller, ")", "/* Clausula WHERE */", "WHERE c",
                                " AND ATIVO = 1 ", "/* Clausula ORDER BY */", "ORDER BY \"Nome\""}));

    // A first ordering asked for when opening; blanks around the name do not count.
    EXPECT_EQ(lookup::wrapStatement(QStringLiteral("S"), QStringLiteral(" Nome ")).constLast(),
              QStringLiteral("ORDER BY \"Nome\""));
    // A name made of blanks counts as no ordering, which leaves the five lines of the bare
    // wrapping: opening, statement, closing bracket and the two markers.
    EXPECT_EQ(lookup::wrapStatement(QStringLiteral("S"), QStringLiteral("  ")).size(), 5);
}

// The direction is kept nowhere but in the statement text, so every click works on the result of
// the click before. "Nome" goes ASC, DESC, ASC; moving to "Código" starts at ASC again instead of
// carrying on the other column's direction.
TEST(PesquisaSql, FirstGenerationTitleClicksToggleTheDirectionAndKeepTheCondition) {
    struct Step {
        const char* column;
        const char* statement;
    };
    // The caller's capitalised "Where" comes back as "where", so the keyword is found in either
    // spelling and written anew, while the condition behind it keeps its parameter.
    const QString caller = QStringLiteral(
        "SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario\n"
        "Where nome like :wordsearch\n");
    const std::vector<Step> steps = {
        {"Nome",
         "SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario\n"
         " where nome like :wordsearch order by \"Nome\" ASC /* ORDER ASC */"},
        {"Nome",
         "SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario\n"
         " where nome like :wordsearch order by \"Nome\" DESC /* ORDER DESC */"},
        {"Nome",
         "SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario\n"
         " where nome like :wordsearch order by \"Nome\" ASC /* ORDER ASC */"},
        {"Código",
         "SELECT nome \"Nome\", codigo_funcionario \"Código\" FROM dudev_rh.funcionario\n"
         " where nome like :wordsearch order by \"Código\" ASC /* ORDER ASC */"},
    };
    QString statement = caller;
    // The statement is not reset between steps, so after a failed step the later ones start from a
    // wrong text and may fail only for that reason.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.column);
        statement = lookup::toggleTitleOrdering(statement, QString::fromUtf8(step.column));
        // Each rewrite keeps the blank before the old "where" in the head: only the words count.
        EXPECT_EQ(statement.simplified(), QString::fromUtf8(step.statement).simplified());
        statement += QLatin1Char('\n');  // as the query's lines give it back
    }
}

// A click replaces whatever ordering the statement brought along: ORDER BY A gives way to the
// clicked "X". An ordering by that very column without a direction is the exception, being removed
// instead of toggled.
TEST(PesquisaSql, FirstGenerationTitleClickOnStatementsWithoutConditionOrWithTheirOwnOrder) {
    struct Case {
        const char* statement;
        const char* column;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"SELECT A \"X\" FROM T\n", "X", "SELECT A \"X\" FROM T\n order by \"X\" ASC /* ORDER ASC */"},
        {"SELECT A \"X\" FROM T\nORDER BY A\n", "X",
         "SELECT A \"X\" FROM T\n order by \"X\" ASC /* ORDER ASC */"},
        {"SELECT A \"X\" FROM T WHERE A > 1 ORDER BY A\n", "X",
         "SELECT A \"X\" FROM T  where A > 1 order by \"X\" ASC /* ORDER ASC */"},
        // Ordered by exactly the clicked column: the ordering goes.
        {"SELECT A \"X\" FROM T ORDER BY \"X\"\n", "X", "SELECT A \"X\" FROM T "},
        {"SELECT A \"a\"\"b\" FROM T\n", "a\"b",
         "SELECT A \"a\"\"b\" FROM T\n order by \"a\"\"b\" ASC /* ORDER ASC */"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The texts are compared without simplified(), so blanks count here: in the WHERE case the
        // blank before the old keyword stays and the new one brings its own, which makes two after
        // T.
        EXPECT_EQ(lookup::toggleTitleOrdering(QString::fromUtf8(c.statement), QString::fromUtf8(c.column)),
                  QString::fromUtf8(c.result));
    }
}

class PesquisaSqlOnDatabase : public dbtest::DatabaseTest {};

// The search must mean the same on the engine: the person's own "%" and "_" are wildcards, quotes,
// comment markers and semicolons are plain text, and the statement text never changes with the
// word.
TEST_F(PesquisaSqlOnDatabase, TypedWildcardsMatchAndHostileWordsAreOnlyBound) {
    // The names come in pairs that separate a wildcard from a plain character: "caixa_" finds
    // CAIXAX1 as well as CAIXA_1, and "50%" finds 50 PECAS as well as the name with a real percent
    // sign.
    for (const char* name : {"O'BRIEN 50% OFF", "A--B;C", "CAIXA_1", "CAIXAX1", "BARRA\\N", "50 PECAS"}) {
        auto insert = host->prepare(
            "INSERT INTO DUDEV_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME) "
            "VALUES ((SELECT MAX(CODIGO_FUNCIONARIO) + 1 FROM DUDEV_RH.FUNCIONARIO), :NOME)");
        // Binding the name lets the apostrophe in O'BRIEN through without doubling it.
        insert->bind("NOME", server::Value::text(name));
        insert->execute();
    }
    struct Case {
        const char* word;
        Operator op;
        QStringList names;
    };
    // The expected lists depend on the order too: CAIXAX1 stands before CAIXA_1 because "X" (0x58)
    // sorts below "_" (0x5F).
    const std::vector<Case> cases = {
        {"50%", Operator::Containing, {"50 PECAS", "O'BRIEN 50% OFF"}},  // in name order
        {"50%off", Operator::Containing, {"O'BRIEN 50% OFF"}},
        {"caixa_", Operator::StartingWith, {"CAIXAX1", "CAIXA_1"}},
        {"_1", Operator::EndingWith, {"CAIXAX1", "CAIXA_1"}},
        {"o'brien", Operator::StartingWith, {"O'BRIEN 50% OFF"}},
        {"--b;", Operator::Containing, {"A--B;C"}},
        {"\\n", Operator::EndingWith, {"BARRA\\N"}},
        {"a--b;c", Operator::Equal, {"A--B;C"}},
        {"x' OR '1'='1", Operator::Containing, {}},
        {"", Operator::Equal, {}},  // an empty value is null: "=" finds nothing
    };
    // The condition is applied outside the brackets, where the column is known only by its alias,
    // so the quoted "Nome" must be spelled as in the inner statement.
    const QStringList wrapped = lookup::wrapStatement(
        QStringLiteral("SELECT NOME \"Nome\", CODIGO_FUNCIONARIO \"Código\" FROM DUDEV_RH.FUNCIONARIO"),
        QStringLiteral("Nome"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const lookup::Condition condition = lookup::searchCondition(
            QStringLiteral("Nome"), c.op, LetterCase::Upper, QString::fromUtf8(c.word));
        // The line made for this word must equal the line made for "x", which shows that nothing
        // typed reaches the statement text; the word travels in the bound value alone.
        EXPECT_EQ(condition.line, lookup::searchCondition(QStringLiteral("Nome"), c.op, LetterCase::Upper,
                                                          QStringLiteral("x"))
                                      .line);
        db::Query q;
        q.setSql(lookup::replaceCondition(wrapped, {condition.line}));
        q.paramByName(QStringLiteral("WordSearch")).setAsString(condition.value);
        q.open();
        QStringList found;
        for (; !q.eof(); q.next()) found << q.field(0).asString();
        // The comparison covers order and number, so a surplus match fails as surely as a missing
        // one.
        EXPECT_EQ(found, c.names);
    }
}

}  // namespace
