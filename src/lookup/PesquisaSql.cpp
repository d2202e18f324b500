/*
 * Composes the SQL text of a search and the value for its word parameter, and edits the condition
 * and ordering of an existing statement. searchCondition folds the word's case and passes it to
 * predicate, which returns the comparison text and the value separately, so the word never becomes
 * part of the SQL. wrapStatement writes two marker lines that replaceCondition and replaceOrdering
 * later look for to know which lines to swap. toggleTitleOrdering uses no markers: it takes the
 * statement as one string and cuts it at its keywords.
 */
#include "lookup/PesquisaSql.h"

#include <QRegularExpression>
#include <array>

#include "platform/db/LikePattern.h"

namespace lookup {

namespace {

// The order matters, because operatorAt picks by position: position 1 is Containing here but
// StartingWith in kOperators5. A list shown to the user must keep the same order, or a choice
// would run another operator.
constexpr std::array kOperators2{Operator::Containing, Operator::StartingWith,   Operator::EndingWith,
                                 Operator::Equal,      Operator::Less,           Operator::LessOrEqual,
                                 Operator::Greater,    Operator::GreaterOrEqual, Operator::NotEqual};
constexpr std::array kOperators5{Operator::StartingWith, Operator::EndingWith,     Operator::Containing,
                                 Operator::Equal,        Operator::Less,           Operator::LessOrEqual,
                                 Operator::Greater,      Operator::GreaterOrEqual, Operator::NotEqual};

QString parameterReference() { return QLatin1Char(':') + QLatin1String(kWordSearchParam); }

// The last line that contains `marker`; -1 when none does.
qsizetype lastLineWith(const QStringList& sql, const QString& marker) {
    // Searching from the end finds the outer marker even when the wrapped statement, which stands
    // above it, contains the same text.
    for (qsizetype i = sql.size() - 1; i >= 0; --i)
        if (sql[i].contains(marker)) return i;
    return -1;
}

}  // namespace

QString operatorCaption(Operator op) {
    switch (op) {
        case Operator::Containing:
            return QStringLiteral("Contendo");
        case Operator::StartingWith:
            return QStringLiteral("Iniciado");
        case Operator::EndingWith:
            return QStringLiteral("Finalizado");
        case Operator::Equal:
            return QStringLiteral("=");
        case Operator::Less:
            return QStringLiteral("<");
        case Operator::LessOrEqual:
            return QStringLiteral("<=");
        case Operator::Greater:
            return QStringLiteral(">");
        case Operator::GreaterOrEqual:
            return QStringLiteral(">=");
        case Operator::NotEqual:
            return QStringLiteral("<>");
    }
    return QString();
}

// The spans view arrays with static storage, so they stay valid after the call returns.
std::span<const Operator> operatorsPesquisaGlobal2() { return kOperators2; }
std::span<const Operator> operatorsPesquisaGlobal5() { return kOperators5; }

std::optional<Operator> operatorAt(std::span<const Operator> list, int position) {
    // With nine operators, positions 1 to 9 are valid. Position 0 would pass the size check alone
    // and then index before the start of the list, so it needs its own test.
    if (position < 1 || static_cast<std::size_t>(position) > list.size()) return std::nullopt;
    return list[static_cast<std::size_t>(position - 1)];
}

// Changes only a to z and leaves accented letters as they are: "ação" becomes "AçãO".
QString upperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString lowerAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() - 'A' + 'a');
    return out;
}

// Strips every character up to U+0020 at both ends, tabs and line breaks included, but not a
// non-breaking space. Text made only of blanks gives an empty string.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ') ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ') --end;
    return text.mid(begin, end - begin);
}

// The wildcards are added after trimming and escaping, so blanks do not end up inside the pattern
// and the added % signs keep their meaning. With Content, " ana " becomes "%ANA%"; an empty word
// becomes "%%".
QString firstGenerationSearchValue(const QString& word, SearchMode mode, bool literal) {
    const QString trimmed = trimBlanks(upperAscii(word));
    const QString value = literal ? db::escapeLike(trimmed) : trimmed;
    switch (mode) {
        case SearchMode::Content:
            return QLatin1Char('%') + value + QLatin1Char('%');
        case SearchMode::StartsWith:
            return value + QLatin1Char('%');
        case SearchMode::EndsWith:
            return QLatin1Char('%') + value;
    }
    return value;
}

// Compares two counts: all uses of the parameter, and those directly followed by ESCAPE '\'. Two
// uses with one escaped give 2 against 1, hence false; a statement without the parameter is false
// too.
bool wordSearchIsEscaped(const QString& sql) {
    static const QRegularExpression any(QStringLiteral(":%1\\b").arg(QLatin1String(kWordSearchParam)),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression escaped(
        QStringLiteral(":%1\\s+ESCAPE\\s+'\\\\'").arg(QLatin1String(kWordSearchParam)),
        QRegularExpression::CaseInsensitiveOption);
    const auto count = [&sql](const QRegularExpression& re) {
        int n = 0;
        for (auto it = re.globalMatch(sql); it.hasNext(); it.next()) ++n;
        return n;
    };
    const int uses = count(any);
    return uses > 0 && count(escaped) == uses;
}

// An inner quote is doubled so that it cannot end the identifier early: a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The six plain comparisons take their SQL operator from operatorCaption, so those captions are
// SQL as well as labels and cannot be translated or reworded freely.
Comparison predicate(Operator op, const QString& value) {
    const QString word = trimBlanks(value);
    const QString like = QStringLiteral("LIKE ") + parameterReference();
    switch (op) {
        case Operator::Containing:
            return {like, QLatin1Char('%') + word + QLatin1Char('%')};
        case Operator::StartingWith:
            return {like, word + QLatin1Char('%')};
        case Operator::EndingWith:
            return {like, QLatin1Char('%') + word};
        case Operator::Equal:
        case Operator::Less:
        case Operator::LessOrEqual:
        case Operator::Greater:
        case Operator::GreaterOrEqual:
        case Operator::NotEqual:
            break;
    }
    return {operatorCaption(op) + QLatin1Char(' ') + parameterReference(), word};
}

// Folds the column and the word the same way, so that they can match. Column Nome with
// StartingWith, Upper and "ana" gives WHERE Upper("Nome") LIKE the parameter, with the value
// "ANA%".
Condition searchCondition(const QString& column, Operator op, LetterCase mode, const QString& word) {
    const QString quoted = quoteIdentifier(column);
    QString expression;
    QString value;
    switch (mode) {
        case LetterCase::Upper:
            expression = QStringLiteral("Upper(%1)").arg(quoted);
            value = upperAscii(word);
            break;
        case LetterCase::Lower:
            expression = QStringLiteral("Lower(%1)").arg(quoted);
            value = lowerAscii(word);
            break;
        case LetterCase::Identical:
            expression = quoted;
            value = word;
            break;
    }
    const Comparison comparison = predicate(op, value);
    return {QStringLiteral("WHERE ") + expression + QLatin1Char(' ') + comparison.text, comparison.value};
}

QString whereMarker() { return QStringLiteral("/* Clausula WHERE */"); }
QString orderByMarker() { return QStringLiteral("/* Clausula ORDER BY */"); }

QStringList wrapStatement(const QString& sql, const QString& orderField) {
    QStringList lines{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), whereMarker(),
                      orderByMarker()};
    // A blank order field leaves the ordering marker as the last line, where replaceOrdering can
    // still find it.
    if (!trimBlanks(orderField).isEmpty())
        lines << QStringLiteral("ORDER BY ") + quoteIdentifier(trimBlanks(orderField));
    return lines;
}

QStringList replaceCondition(const QStringList& sql, const QStringList& conditionLines) {
    QStringList out = sql;
    qsizetype order = lastLineWith(out, orderByMarker());
    // Without an ordering marker the condition is taken to run to the end of the statement.
    if (order < 0) order = out.size();
    qsizetype where = lastLineWith(out, whereMarker());
    // A statement that lost its condition marker (or has it after the ordering) gets the
    // condition just before the ordering.
    if (where < 0 || where > order) where = order;
    out.erase(out.begin() + where, out.begin() + order);
    QStringList inserted{whereMarker()};
    inserted << conditionLines;
    for (qsizetype i = 0; i < inserted.size(); ++i) out.insert(where + i, inserted[i]);
    return out;
}

QStringList replaceOrdering(const QStringList& sql, const QString& column) {
    QStringList out = sql;
    const qsizetype order = lastLineWith(out, orderByMarker());
    // Everything from the marker to the end is dropped, so nothing but the ordering may follow it.
    // Without a marker the new ordering is appended.
    if (order >= 0) out.erase(out.begin() + order, out.end());
    out << orderByMarker() << QStringLiteral("ORDER BY ") + quoteIdentifier(column);
    return out;
}

QString toggleTitleOrdering(const QString& statement, const QString& fieldName) {
    const QString whereWord = QStringLiteral("where");
    const QString orderWord = QStringLiteral("order by");
    const qsizetype where = statement.indexOf(whereWord, 0, Qt::CaseInsensitive);
    const qsizetype order = statement.indexOf(orderWord, 0, Qt::CaseInsensitive);
    // The text ends with a line break; the pieces that run to the end leave it out.
    const qsizetype end = statement.endsWith(QLatin1Char('\n')) ? statement.size() - 1 : statement.size();

    // The head stops at the first keyword found, as the condition and the ordering are written
    // anew after it. With neither keyword it is the whole statement.
    QString head = statement;
    if (where >= 0)
        head = statement.left(where);
    else if (order >= 0)
        head = statement.left(order);

    QString condition;
    if (where >= 0) {
        const qsizetype from = where + whereWord.size() + 1;  // the word and the blank after it
        const qsizetype to = order >= 0 ? order : end;
        if (to > from) condition = statement.mid(from, to - from);
    }
    QString currentOrder;
    if (order >= 0) {
        const qsizetype from = order + orderWord.size() + 1;
        if (end > from) currentOrder = statement.mid(from, end - from);
    }

    const QString quoted = quoteIdentifier(fieldName);
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    // Recognises the exact text this function writes, comment and spacing included, so changing
    // either breaks the toggle. A first call for Nome on a statement without ordering adds "Nome"
    // ASC; a second call on that result finds it and writes DESC.
    const QString direction = statement.contains(QStringLiteral(" order by ") + quoted + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;

    QString result = head;
    if (!condition.isEmpty()) result += QStringLiteral(" where ") + trimBlanks(condition);
    if (currentOrder != quoted) result += QStringLiteral(" order by ") + quoted + direction;
    return result;
}

}  // namespace lookup
