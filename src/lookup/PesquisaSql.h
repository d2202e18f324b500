#pragma once

// The statement work the lookup dialogs share, apart from any widget: the wrapping of a caller's
// SELECT between the condition and ordering markers, the search condition a column, an operator and
// a letter-case mode make, the ordering a title click makes, and the search value of the first
// generation. Column names come from the query's own columns and are always quoted; operators come
// from the fixed list below; whatever the person typed only ever travels as the bound value of
// :WordSearch and never becomes statement text.

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace lookup {

// Whether a lookup offers the search area or only the full list to pick from.
enum pgStyle { pgSingle, pgWordSearch };

// The comparisons the search area offers. The dialogs list them in different orders, so callers
// pass one of these rather than a position in a list.
enum class Operator {
    Containing,      // "Contendo"
    StartingWith,    // "Iniciado"
    EndingWith,      // "Finalizado"
    Equal,           // "="
    Less,            // "<"
    LessOrEqual,     // "<="
    Greater,         // ">"
    GreaterOrEqual,  // ">="
    NotEqual,        // "<>"
};

// The item text the operator list shows.
QString operatorCaption(Operator op);
// The operator list of TF_PesquisaGlobal2: "Contendo" first.
std::span<const Operator> operatorsPesquisaGlobal2();
// The operator list of TF_PesquisaGlobal5 and TF_PesquisaGlobal5Report: "Iniciado" first.
std::span<const Operator> operatorsPesquisaGlobal5();
// The operator at a 1-based position of a list; none outside it.
std::optional<Operator> operatorAt(std::span<const Operator> list, int position);

// How letter case is treated when the column is compared with the search word.
enum class LetterCase {
    Upper,      // "&Maiúsculas": both sides in capitals
    Lower,      // "Mi&núsculas": both sides in small letters
    Identical,  // "&Idêntico": compared as stored and as typed
};

// Where the first generation's search word must appear in the searched column.
enum class SearchMode {
    Content,     // "Conteúdo"
    StartsWith,  // "Iniciado por"
    EndsWith,    // "Finalizado por"
};

// The name of the bound parameter that carries the search value.
inline constexpr const char* kWordSearchParam = "WordSearch";

// Only the letters a to z change: accented letters stay as typed, as the old screens did.
QString upperAscii(const QString& text);
QString lowerAscii(const QString& text);
// Removes blanks and control characters at both ends.
QString trimBlanks(const QString& text);

// The value the first generation binds to :WordSearch: the word in capitals (a to z only),
// trimmed, with the wildcard "%" where the mode asks for it. The caller's statement owns the LIKE:
// with `literal` (the statement compares with ESCAPE '\') a "%", "_" or "\" the person typed is
// escaped and matches only itself; without it they keep their wildcard meaning.
QString firstGenerationSearchValue(const QString& word, SearchMode mode, bool literal = false);

// Whether every comparison of `sql` with :WordSearch names the escape character "\" ("LIKE
// :WordSearch ESCAPE '\'"), so that the typed word can be matched literally.
bool wordSearchIsEscaped(const QString& sql);

// A column name as a quoted identifier (a double quotation mark inside is doubled).
QString quoteIdentifier(const QString& name);

// The comparison part of a search condition and the value to bind to :WordSearch.
struct Comparison {
    QString text;   // e.g. "LIKE :WordSearch" or "<= :WordSearch"
    QString value;  // what :WordSearch receives
};
// Turns an operator and a search value (trimmed here) into the comparison. The LIKE operators add
// their "%" around the value and leave the rest as typed: a "%" or "_" the person types is a
// wildcard of their own (CABO%4MM, SUB_), as it always was in these dialogs. The value is bound, so
// it never changes the statement.
Comparison predicate(Operator op, const QString& value);

// A whole condition line ("WHERE Upper("Descrição") LIKE :WordSearch") with its value.
struct Condition {
    QString line;
    QString value;
};
Condition searchCondition(const QString& column, Operator op, LetterCase mode, const QString& word);

// The marker lines behind which conditions and orderings are placed.
QString whereMarker();
QString orderByMarker();

// The caller's statement as the second generation runs it: "SELECT * FROM (", the statement, ")",
// the two markers, and, when `orderField` is not blank, a first ordering by that column.
QStringList wrapStatement(const QString& sql, const QString& orderField = QString());

// Replaces the lines from the last condition marker up to the last ordering marker by the
// condition marker followed by `conditionLines`; the ordering stays as it was.
QStringList replaceCondition(const QStringList& sql, const QStringList& conditionLines);
// Replaces the last ordering marker and every line after it by the marker and an ascending
// ordering by `column`; the condition stays as it was.
QStringList replaceOrdering(const QStringList& sql, const QString& column);

// The first generation's title click: the caller's statement rewritten to order by the clicked
// column, ascending at the first click and descending at the next, keeping its condition.
// `statement` is the statement's lines joined by line breaks with a line break after the last.
QString toggleTitleOrdering(const QString& statement, const QString& fieldName);

}  // namespace lookup
