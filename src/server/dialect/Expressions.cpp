/*
 * Works out the types of SQL expressions held as node lists and rewrites them so that texts,
 * numbers and dates mix by Oracle's rules. applyOracleTyping hands one level to Rewriter, which
 * cuts it into sums, writes each into a new list and then converts the sides of comparisons that
 * meet. Rewriter asks Typer for types; Typer only reads, resolving columns through the scopes,
 * innermost last, and the schema. Nodes are moved out of the source as the rewrite goes, so a type
 * must be asked for before its nodes are taken. Nested groups are left alone here, apart from
 * DECODE arguments and IN lists.
 */
#include "server/dialect/Expressions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "server/Catalog.h"
#include "server/Errors.h"
#include "server/Schema.h"

namespace server::dialect {

namespace {

using Range = std::pair<std::size_t, std::size_t>;

bool isName(const Node& n) { return n.kind == Tok::Word || n.kind == Tok::Quoted; }
bool isSign(const Node& n) { return isOp(n, "+") || isOp(n, "-"); }
bool isComparison(const Node& n) {
    static constexpr std::array<std::string_view, 8> kOps = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    return n.kind == Tok::Op && std::find(kOps.begin(), kOps.end(), n.text) != kOps.end();
}

Node makeNode(Tok kind, std::string text, std::string lead = {}) {
    Node n;
    n.kind = kind;
    n.text = std::move(text);
    n.lead = std::move(lead);
    return n;
}

// Moves the nodes out but leaves their emptied places in the list, so other positions stay valid.
// The caller has to replace or drop that range afterwards.
std::vector<Node> take(std::vector<Node>& list, std::size_t begin, std::size_t end) {
    return {std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(begin)),
            std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(end))};
}

void append(std::vector<Node>& to, std::vector<Node>&& nodes) {
    for (Node& n : nodes) to.push_back(std::move(n));
}

// fn(args...), the call taking the place (and the leading trivia) of the first argument.
std::vector<Node> makeCall(std::string_view fn, std::vector<std::vector<Node>> args) {
    // The lead is the text in front of a token. Moving it from the first argument to the function
    // name keeps spacing and comments ahead of the whole call.
    std::string lead;
    if (!args.empty() && !args.front().empty())
        lead = std::exchange(args.front().front().lead, std::string());
    Node group;
    group.kind = Tok::Group;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k) {
            group.kids.push_back(makeNode(Tok::Op, ","));
            if (!args[k].empty() && args[k].front().lead.empty()) args[k].front().lead = " ";
        }
        append(group.kids, std::move(args[k]));
    }
    std::vector<Node> out;
    out.push_back(makeNode(Tok::Word, std::string(fn), std::move(lead)));
    out.push_back(std::move(group));
    return out;
}

std::vector<Node> wrap(std::string_view fn, std::vector<Node> nodes) {
    std::vector<std::vector<Node>> args;
    args.push_back(std::move(nodes));
    return makeCall(fn, std::move(args));
}

// The top-level comma-separated items of a list.
std::vector<Range> commaItems(const std::vector<Node>& list) {
    // An empty list gives one empty item, not none, so a count of 1 does not prove there is an
    // argument. For A, B the nodes are A and the comma and B, giving (0,1) and (2,3). Commas
    // inside parentheses belong to a group's own kids and do not split.
    std::vector<Range> items;
    std::size_t a = 0;
    for (std::size_t k = 0; k <= list.size(); ++k) {
        if (k == list.size() || isOp(list[k], ",")) {
            items.emplace_back(a, k);
            a = k + 1;
        }
    }
    return items;
}

// The content of a 'string literal' (quotes removed, '' unescaped).
std::string literalText(const Node& n) {
    // Expects the text with its quotes on: the loop starts after the first and stops before the
    // last. On a quote it adds one and skips its twin, so 'it''s' gives it's.
    std::string out;
    const std::string& t = n.text;
    for (std::size_t k = 1; k + 1 < t.size(); ++k) {
        out += t[k];
        if (t[k] == '\'') ++k;
    }
    return out;
}

// A literal in the stored date form is what DATE 'YYYY-MM-DD' became; a date in any other form is
// text, as in Oracle.
bool isStoredDateLiteral(const Node& n) {
    if (n.kind != Tok::String) return false;
    // In the shape d stands for any digit and every other character for itself. Only the form is
    // compared, so an impossible day still counts as a date literal.
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    const std::string s = literalText(n);
    if (s.size() != kShape.size()) return false;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const bool digit = std::isdigit(static_cast<unsigned char>(s[k])) != 0;
        if (kShape[k] == 'd' ? !digit : s[k] != kShape[k]) return false;
    }
    return true;
}

// The number a plain decimal literal such as '3101' or ' -2.5 ' stands for, written as a numeric
// literal; nullopt for anything else (the conversion is then left to run time).
std::optional<std::string> plainNumber(const Node& n) {
    if (n.kind != Tok::String) return std::nullopt;
    std::string s = literalText(n);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    // Remembers where the number starts after its sign, so that a leading point can be told apart
    // below.
    const std::size_t digitsFrom = k;
    std::size_t digits = 0;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
    }
    // Refuses a text without digits, with anything left over, or starting with a point: '1e3' and
    // '.5' are left to run time, while '5.' is accepted. The digit count is tested first, so
    // s[digitsFrom] exists when it is read.
    if (digits == 0 || k != s.size() || s[digitsFrom] == '.') return std::nullopt;
    if (s.front() == '+') s.erase(s.begin());
    return s;
}

// Looks for a digit from 1 to 9 before any exponent, so 0.50 is non-zero but 0e5 is not: the 5
// there only scales a zero.
bool isNonZeroLiteral(const Node& n) {
    if (n.kind != Tok::Number) return false;
    for (char c : n.text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

ExprType fromColumn(ColumnType t) {
    switch (t) {
        case ColumnType::Number:
            return ExprType::Number;
        case ColumnType::Text:
            return ExprType::Text;
        case ColumnType::Date:
            return ExprType::Date;
        default:
            return ExprType::Unknown;
    }
}

// NULL counts as numeric because it can stand in arithmetic without a conversion. known leaves
// NULL out, along with binds, so a search for a telling type passes over them.
bool numeric(ExprType t) { return t == ExprType::Number || t == ExprType::Null; }
bool known(ExprType t) { return t == ExprType::Number || t == ExprType::Text || t == ExprType::Date; }

// The type of a + b or a - b once texts are numbers. Unknown where only the values can tell
// (a bind may be a number or a date).
ExprType combine(bool add, ExprType a, ExprType b) {
    // For example, a date plus '1' is a date, since the text counts as a number.
    if (a == ExprType::Text) a = ExprType::Number;
    if (b == ExprType::Text) b = ExprType::Number;
    if (numeric(a) && numeric(b))
        return a == ExprType::Null && b == ExprType::Null ? ExprType::Null : ExprType::Number;
    if (add) {
        // Adding two dates is refused, so a bind added to a date is a number of days.
        if (a == ExprType::Date && (numeric(b) || b == ExprType::Bind)) return ExprType::Date;
        if (b == ExprType::Date && (numeric(a) || a == ExprType::Bind)) return ExprType::Date;
        return ExprType::Unknown;
    }
    // A date less a bind falls through to Unknown: a bound number would give a date, a bound date
    // a number of days.
    if (a == ExprType::Date && numeric(b)) return ExprType::Date;
    if (a == ExprType::Date && b == ExprType::Date) return ExprType::Number;
    // A number minus a date is refused, so a bind taken from a number is a number.
    if (numeric(a) && b == ExprType::Bind) return ExprType::Number;
    return ExprType::Unknown;
}

[[noreturn]] void inconsistent(std::string_view expected, std::string_view got) {
    throw DatabaseError(
        "ORA-00932: inconsistent datatypes: expected " + std::string(expected) + " got " + std::string(got),
        932);
}

// Oracle refuses these whatever the values.
void checkStatic(bool add, ExprType a, ExprType b) {
    // Only pairs certain from the text are refused; a bind or an unknown type passes and is
    // settled by its value. Callers turn texts into numbers first, so '5' minus a date is caught
    // as a number minus a date.
    if (add && a == ExprType::Date && b == ExprType::Date)
        throw DatabaseError("ORA-00975: date + date not allowed", 975);
    if (!add && a == ExprType::Number && b == ExprType::Date) inconsistent("NUMBER", "DATE");
}

// An alias hides the table's own name: with EMP aliased as E, E matches and EMP does not. Without
// an alias the bare, the dotted and the SQLite form of the name all match.
bool matchesQualifier(const FromItem& item, const std::string& qualifier) {
    if (!item.alias.empty()) return item.alias == qualifier;
    return !item.dotted.empty() &&
           (item.bare == qualifier || item.dotted == qualifier || sqliteName(item.dotted) == qualifier);
}

// Infers types without changing a node. Unknown is the answer whenever the text does not settle
// the type, and callers then leave the expression to run time. It keeps a reference to the scopes,
// which must outlive it.
class Typer {
  public:
    explicit Typer(const std::vector<const Scope*>& scopes) : scopes_(scopes) {}

    // The expression list[begin, end); Unknown when the range is not one expression.
    ExprType range(const std::vector<Node>& list, std::size_t begin, std::size_t end) const {
        if (begin >= end) return ExprType::Unknown;
        ExprType acc = ExprType::Unknown;
        bool add = true;
        for (std::size_t k = begin;;) {
            const std::size_t t = termEnd(list, k);
            // A term that runs past the end means the range cuts through an expression, so no type
            // is given.
            if (t == npos || t > end) return ExprType::Unknown;
            const ExprType tt = term(list, k, t);
            // Types fold from left to right as the operators do: for D1 - D2 + 1 with two dates,
            // the difference is a number and so is the whole.
            acc = k == begin ? tt : combine(add, acc, tt);
            if (t == end) return acc;
            // Anything but a sign between terms, such as a comparison, means this is not a plain
            // sum.
            if (!isSign(list[t])) return ExprType::Unknown;
            add = isOp(list[t], "+");
            k = t + 1;
        }
    }

    // Expects bounds that termEnd has found. If the first primary stops short of the end, the rest
    // must be * or / with more operands.
    ExprType term(const std::vector<Node>& list, std::size_t begin, std::size_t end) const {
        std::size_t k = begin;
        bool negated = false;
        while (k < end && isSign(list[k])) negated = negated || isOp(list[k], "-"), ++k;
        const std::size_t p = primaryEnd(list, k);
        if (p != end) return ExprType::Number;  // a product or quotient
        const ExprType t = primary(list, k, p);
        if (!negated) return t;
        // A minus makes a number of a text or a bind, and leaves NULL as it is. A negated date
        // gets no type here; Rewriter::term is where it is refused.
        return t == ExprType::Null                             ? t
               : t == ExprType::Unknown || t == ExprType::Date ? ExprType::Unknown
                                                               : ExprType::Number;
    }

    ExprType primary(const std::vector<Node>& list, std::size_t begin, std::size_t end) const {
        const Node& n = list[begin];
        switch (n.kind) {
            case Tok::Number:
                return ExprType::Number;
            case Tok::String:
                return isStoredDateLiteral(n) ? ExprType::Date : ExprType::Text;
            case Tok::Bind:
                return end == begin + 1 ? ExprType::Bind : ExprType::Unknown;
            case Tok::Case:
                return caseType(n.kids);
            case Tok::Group:
                // Parentheses around one expression take its type. A subquery or a list of several
                // items has none.
                if (isQueryList(n.kids) || commaItems(n.kids).size() != 1) return ExprType::Unknown;
                return range(n.kids, 0, n.kids.size());
            case Tok::Word:
            case Tok::Quoted: {
                if (isWord(n, "NULL") && end == begin + 1) return ExprType::Null;
                // The chain covers a dotted name; a group right behind it makes it a call. Names
                // and dots alternate, so the loop steps by two and PKG.FN is rebuilt as one name.
                const std::size_t c = chainEnd(list, begin);
                if (c < end && list[c].kind == Tok::Group) {
                    std::string name;
                    for (std::size_t k = begin; k < c; k += 2)
                        name += (k > begin ? "." : "") + nameOf(list[k]);
                    return call(name, list[c]);
                }
                return column(list, begin, c);
            }
            default:
                return ExprType::Unknown;
        }
    }

  private:
    ExprType column(const std::vector<Node>& list, std::size_t begin, std::size_t end) const {
        std::vector<std::string> parts;
        for (std::size_t k = begin; k < end; k += 2) {
            if (!isName(list[k])) return ExprType::Unknown;  // T.*
            parts.push_back(nameOf(list[k]));
        }
        if (parts.size() == 2) {
            // Scopes are searched from the innermost query outwards, so an inner alias hides an
            // outer one of the same name.
            for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
                for (const FromItem& item : **s)
                    if (matchesQualifier(item, parts[0])) {
                        if (item.dotted.empty()) {
                            // A column of an inline view: its select list tells, and where it
                            // does not, the module names those after the column they carry, so
                            // a name that has one type across the schema has it here.
                            if (item.view)
                                if (const auto t = item.view->find(parts[1]); t && known(*t)) return *t;
                            return fromColumn(schemaColumnTypeByName(parts[1]));
                        }
                        return fromColumn(schemaColumnType(sqliteName(item.dotted), parts[1]));
                    }
            return ExprType::Unknown;
        }
        // Names of three or more parts are not resolved.
        if (parts.size() != 1) return ExprType::Unknown;
        // An unqualified name is the column of the one table of the innermost query that has it.
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
            // Each scope is counted afresh, so that columns of an outer query do not make an inner
            // name ambiguous.
            int found = 0;
            bool opaque = false;  // a table whose columns the schema does not tell
            ExprType type = ExprType::Unknown;
            for (const FromItem& item : **s) {
                if (item.view) {
                    if (const auto t = item.view->find(parts[0])) {
                        ++found;
                        type = *t;
                    } else if (item.view->opaqueStar) {
                        opaque = true;
                    }
                    continue;
                }
                const std::string table = item.dotted.empty() ? std::string() : sqliteName(item.dotted);
                if (table.empty() || !isSchemaTable(table)) {
                    opaque = true;
                    continue;
                }
                const ColumnType t = schemaColumnType(table, parts[0]);
                if (t == ColumnType::Absent) continue;
                ++found;
                type = fromColumn(t);
            }
            // Exactly one owner settles the type, even beside an opaque table. Two owners, or none
            // with an opaque table present, give Unknown. Only when every table here surely lacks
            // the column does the search move to the enclosing query, as a correlated name needs.
            if (found == 1) return type;
            if (found > 1 || opaque) return ExprType::Unknown;
        }
        return ExprType::Unknown;
    }

    ExprType call(const std::string& name, const Node& args) const {
        // Argument numbers start at 0, and one beyond the list reads as Unknown, so a call with
        // too few arguments needs no special case.
        const std::vector<Range> items = commaItems(args.kids);
        auto arg = [&](std::size_t i) {
            return i < items.size() ? range(args.kids, items[i].first, items[i].second) : ExprType::Unknown;
        };
        auto firstKnown = [&](const std::vector<std::size_t>& indexes) {
            for (std::size_t i : indexes)
                if (const ExprType t = arg(i); known(t)) return t;
            return ExprType::Unknown;
        };
        auto is = [&](std::initializer_list<std::string_view> names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        if (is({builtin::Sysdate, "ADD_MONTHS", "LAST_DAY", "TO_DATE", "NEXT_DAY"})) return ExprType::Date;
        if (is({"COUNT", "SUM", "AVG", "ABS", "SIGN", "LENGTH", "INSTR", "ROW_NUMBER", "RANK", "DENSE_RANK",
                "TO_NUMBER", "MOD", "MONTHS_BETWEEN", builtin::Nextval, builtin::Currval, builtin::ToNumber,
                builtin::Divisor}))
            return ExprType::Number;
        if (is({"TO_CHAR", "UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "SUBSTR", "REPLACE", "LPAD", "RPAD",
                builtin::Concat, builtin::User}))
            return ExprType::Text;
        // These take the type of their first argument: TRUNC of a date is a date, TRUNC of a
        // number a number.
        if (is({"TRUNC", "ROUND", "MIN", "MAX", "NULLIF", "GREATEST", "LEAST"})) return firstKnown({0});
        // The first argument is only tested for NULL, so the type comes from the other two.
        if (name == "NVL2") return firstKnown({1, 2});
        if (is({"NVL", "COALESCE"})) {
            std::vector<std::size_t> all(items.size());
            for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
            return firstKnown(all);
        }
        if (name == "DECODE") {
            // Results sit at 2, 4 and so on. An even count means a default at the end: DECODE(X,
            // 1, 'A', 'B') has four items, with results at 2 and 3.
            std::vector<std::size_t> results;
            for (std::size_t i = 2; i < items.size(); i += 2) results.push_back(i);
            if (items.size() >= 4 && items.size() % 2 == 0) results.push_back(items.size() - 1);
            return firstKnown(results);
        }
        // These are the calls Rewriter puts in place of a + or -, typed like the operator they
        // replaced.
        if (name == builtin::Add || name == builtin::Subtract)
            return combine(name == builtin::Add, arg(0), arg(1));
        return ExprType::Unknown;  // the server's routines: their values tell
    }

    // The type of the first result of a CASE that the text tells.
    ExprType caseType(const std::vector<Node>& kids) const {
        for (std::size_t k = 0; k < kids.size(); ++k) {
            if (!isKeywordAt(kids, k, "THEN") && !isKeywordAt(kids, k, "ELSE")) continue;
            std::size_t e = k + 1;
            // A result runs up to the next branch keyword or the end. A nested CASE is a node of
            // its own, so its keywords do not cut the result short.
            while (e < kids.size() && !isKeywordAt(kids, e, "WHEN") && !isKeywordAt(kids, e, "ELSE") &&
                   !isKeywordAt(kids, e, "THEN"))
                ++e;
            if (const ExprType t = range(kids, k + 1, e); known(t)) return t;
        }
        return ExprType::Unknown;
    }

    const std::vector<const Scope*>& scopes_;
};

// A literal that reads as a number becomes that number; anything else converts when it runs.
std::vector<Node> toNumber(std::vector<Node> nodes) {
    // Only a single node can be a literal: '3101' becomes 3101 in place and keeps its lead.
    // Anything longer is wrapped in a conversion call.
    if (nodes.size() == 1) {
        if (auto number = plainNumber(nodes.front())) {
            nodes.front().kind = Tok::Number;
            nodes.front().text = *number;
            return nodes;
        }
    }
    return wrap(builtin::ToNumber, std::move(nodes));
}

// The new nodes may differ in number from the old, which shifts every position after the range.
// Callers with several ranges therefore work from the last to the first.
void replaceRange(std::vector<Node>& list, std::size_t begin, std::size_t end, std::vector<Node> with) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(begin),
               list.begin() + static_cast<std::ptrdiff_t>(end));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(begin), std::make_move_iterator(with.begin()),
                std::make_move_iterator(with.end()));
}

// The rewrite of one level.
class Rewriter {
  public:
    explicit Rewriter(const std::vector<const Scope*>& scopes) : typer_(scopes) {}

    void run(std::vector<Node>& list) {
        // Runs first, while DECODE and its group still stand in the list; the loop below moves
        // them out. A name after a dot, as in PKG.DECODE, is someone's own routine and is left
        // alone.
        for (std::size_t k = 0; k + 1 < list.size(); ++k)
            if (isWord(list[k], "DECODE") && list[k + 1].kind == Tok::Group &&
                (k == 0 || !isOp(list[k - 1], ".")))
                convertDecodeSearches(list[k + 1].kids);
        std::vector<Node> out;
        out.reserve(list.size());
        std::vector<Segment> segments;
        for (std::size_t i = 0; i < list.size();) {
            const std::size_t e = additiveEnd(list, i);
            if (e == npos) {
                // termEnd takes in each slash with an operand on both sides, so one met here lacks
                // an operand, as in A / FROM. A lone * is let through because it may be a select
                // list.
                if (isOp(list[i], "/")) throw DatabaseError("ORA-00936: missing expression", 936);
                out.push_back(std::move(list[i]));
                ++i;
                continue;
            }
            Segment s;
            // The segment's bounds are positions in out, not in list, since a rewrite can change
            // the number of nodes.
            s.type = additive(list, i, e, out, s.begin);
            s.end = out.size();
            segments.push_back(s);
            i = e;
        }
        // Comparisons wait until all segments are written, because a conversion depends on the
        // types of both neighbours.
        convertComparisons(out, segments);
        list = std::move(out);
    }

  private:
    // One rewritten sum as a half-open range of the output list. Segments are stored in output
    // order and do not overlap, which the search and the backward replacement rely on.
    struct Segment {
        std::size_t begin = 0;
        std::size_t end = 0;
        ExprType type = ExprType::Unknown;
    };

    static std::size_t additiveEnd(const std::vector<Node>& list, std::size_t i) {
        std::size_t e = termEnd(list, i);
        if (e == npos) return npos;
        while (e < list.size() && isSign(list[e])) {
            const std::size_t t = termEnd(list, e + 1);
            // A sign with no term behind it stays outside the segment and is copied through as an
            // ordinary node.
            if (t == npos) break;
            e = t;
        }
        return e;
    }

    // Appends the rewritten list[begin, end) to `out` (from *at on); returns its type.
    ExprType additive(std::vector<Node>& list, std::size_t begin, std::size_t end, std::vector<Node>& out,
                      std::size_t& at) {
        // Holds the left side built so far. Each step folds one more operand into it, so A - B - C
        // nests from the left, as subtraction requires.
        std::vector<Node> acc;
        ExprType accType = ExprType::Unknown;
        bool add = true;
        // The operator waiting for its right operand. If a call takes its place, a block comment
        // in front of it is handed to that operand so it is not lost.
        Node op;
        for (std::size_t k = begin;;) {
            const std::size_t t = termEnd(list, k);
            std::vector<Node> operand;
            ExprType type = term(list, k, t, operand);
            if (k == begin) {
                acc = std::move(operand);
                accType = type;
            } else {
                // Only the first operand can leave a text here, because combine does not return
                // Text.
                if (accType == ExprType::Text) {
                    acc = wrap(builtin::ToNumber, std::move(acc));
                    accType = ExprType::Number;
                }
                if (type == ExprType::Text) {
                    operand = wrap(builtin::ToNumber, std::move(operand));
                    type = ExprType::Number;
                }
                checkStatic(add, accType, type);
                // Two numbers keep the plain operator and stay a flat run of nodes, so ordinary
                // arithmetic reads as it was written.
                if (numeric(accType) && numeric(type)) {
                    acc.push_back(std::move(op));
                    append(acc, std::move(operand));
                } else {
                    // Only the values can tell dates from numbers here.
                    if (!operand.empty() && op.lead.find("/*") != std::string::npos)
                        operand.front().lead = op.lead + operand.front().lead;
                    std::vector<std::vector<Node>> args;
                    args.push_back(std::move(acc));
                    args.push_back(std::move(operand));
                    acc = makeCall(add ? builtin::Add : builtin::Subtract, std::move(args));
                }
                // The type follows the conversions above. With two dates, D1 - D2 + 5 becomes a
                // Subtract call typed as a number, and the + 5 is then added plainly.
                accType = combine(add, accType, type);
            }
            if (t == end) break;
            add = isOp(list[t], "+");
            op = std::move(list[t]);
            k = t + 1;
        }
        at = out.size();
        append(out, std::move(acc));
        return accType;
    }

    // Moves the rewritten term list[begin, end) into `out`; returns its type.
    ExprType term(std::vector<Node>& list, std::size_t begin, std::size_t end, std::vector<Node>& out) {
        // begin is at the signs of the operand, primary at what follows them, and end just past
        // it.
        struct Factor {
            std::size_t begin, primary, end;
        };
        std::vector<Factor> factors;
        std::vector<std::size_t> ops;
        for (std::size_t k = begin;;) {
            std::size_t p = k;
            while (p < end && isSign(list[p])) ++p;
            // The range comes from termEnd, which has already found a primary at each of these
            // places, so this cannot be npos.
            const std::size_t e = primaryEnd(list, p);
            factors.push_back({k, p, e});
            if (e == end) break;
            ops.push_back(e);
            k = e + 1;
        }
        if (factors.size() == 1) {
            const Factor& f = factors.front();
            // Both types are read before take empties the nodes.
            const ExprType type = typer_.term(list, begin, end);
            const ExprType inner = typer_.primary(list, f.primary, f.end);
            const bool negated = std::any_of(list.begin() + static_cast<std::ptrdiff_t>(f.begin),
                                             list.begin() + static_cast<std::ptrdiff_t>(f.primary),
                                             [](const Node& n) { return isOp(n, "-"); });
            // typer_.term gives only Unknown for a negated date, so the refusal has to look at the
            // unsigned part.
            if (negated && inner == ExprType::Date) inconsistent("NUMBER", "DATE");
            append(out, take(list, f.begin, f.primary));
            std::vector<Node> p = take(list, f.primary, f.end);
            // The minus stays outside the conversion: -'5' becomes a minus in front of the
            // converted '5'. A lone operand without a minus is not converted, so it can still be a
            // text or a date.
            if (negated && (inner == ExprType::Text || inner == ExprType::Bind))
                p = wrap(builtin::ToNumber, std::move(p));
            append(out, std::move(p));
            return type;
        }
        // A product or quotient: every operand a number, every divisor checked.
        for (std::size_t k = 0; k < factors.size(); ++k) {
            const Factor& f = factors[k];
            const bool divisor = k > 0 && isOp(list[ops[k - 1]], "/");
            // A / B is written as A * 1.0 / B, so 7 / 2 gives 3.5 and not 3. The 1.0 goes before
            // the slash because the operators group from the left: it makes everything to the left
            // fractional before the division happens.
            if (divisor) {
                Node& slash = list[ops[k - 1]];
                // SQLite divides integers as integers; Oracle never does.
                out.push_back(
                    makeNode(Tok::Op, "*", slash.lead.empty() ? std::string(" ") : std::move(slash.lead)));
                out.push_back(makeNode(Tok::Number, "1.0", " "));
                // The slash's own lead, with any comment in it, has gone to the new *, so the
                // slash gets a plain space.
                slash.lead = " ";
                out.push_back(std::move(slash));
            } else if (k > 0) {
                out.push_back(std::move(list[ops[k - 1]]));
            }
            const ExprType type = typer_.term(list, f.begin, f.end);
            if (type == ExprType::Date) inconsistent("NUMBER", "DATE");
            if (divisor) {
                // A literal that is plainly not zero needs no check at run time: / 2 and / -2 stay
                // as written, while / 0 and / X go through the Divisor call. The test looks behind
                // the signs.
                const bool literal = f.primary + 1 == f.end && isNonZeroLiteral(list[f.primary]);
                std::vector<Node> d = take(list, f.begin, f.end);
                append(out, literal ? std::move(d) : wrap(builtin::Divisor, std::move(d)));
                continue;
            }
            // Signs are written first and stay outside the conversion. An operand of unknown type
            // is left as it is.
            append(out, take(list, f.begin, f.primary));
            const ExprType inner = typer_.primary(list, f.primary, f.end);
            std::vector<Node> p = take(list, f.primary, f.end);
            if (inner == ExprType::Text || inner == ExprType::Bind) p = wrap(builtin::ToNumber, std::move(p));
            append(out, std::move(p));
        }
        return ExprType::Number;
    }

    // Text (and a bind) met by a number is converted to a number, as Oracle converts it; the
    // number side stays as written, so an index on it still serves the comparison.
    void convertComparisons(std::vector<Node>& out, const std::vector<Segment>& segments) {
        // Conversions are collected first and carried out at the end, since replacing nodes at
        // once would move the segments still to be examined. The set also keeps a segment that
        // meets two numbers from being wrapped twice.
        std::set<std::size_t> convert;                        // segments to convert
        std::set<std::pair<std::size_t, std::size_t>> picks;  // text segment, the bind it meets
        // A column keeps the engine's own comparison (and its index), a literal too: only a
        // computed text waits for the bound value to say whether it meets a number.
        auto computedText = [&](std::size_t k) {
            const Segment& s = segments[k];
            if (s.type != ExprType::Text || (s.end == s.begin + 1 && out[s.begin].kind == Tok::String))
                return false;
            // A dotted name that fills the whole segment is a column and is left out; UPPER(NAME)
            // goes further than the name and counts as computed.
            return !(isName(out[s.begin]) && chainEnd(out, s.begin) == s.end && !isReserved(out[s.begin]));
        };
        auto pair = [&](std::size_t left, std::size_t right) {
            const ExprType l = segments[left].type, r = segments[right].type;
            // Both directions are tested, so the order of the sides does not matter: with a number
            // column N, N = '31' and '31' = N both become comparisons with 31. Two texts are left
            // alone.
            if (l == ExprType::Number && (r == ExprType::Text || r == ExprType::Bind)) convert.insert(right);
            if (r == ExprType::Number && (l == ExprType::Text || l == ExprType::Bind)) convert.insert(left);
            if (r == ExprType::Bind && computedText(left)) picks.emplace(left, right);
            if (l == ExprType::Bind && computedText(right)) picks.emplace(right, left);
        };
        // The segment has to begin right at the position, directly behind the operator. npos means
        // something else stands there, such as a keyword, and nothing is converted.
        auto startingAt = [&](std::size_t pos, std::size_t from) -> std::size_t {
            for (std::size_t j = from; j < segments.size(); ++j)
                if (segments[j].begin == pos) return j;
            return npos;
        };
        for (std::size_t k = 0; k < segments.size(); ++k) {
            std::size_t x = segments[k].end;
            if (x >= out.size()) continue;
            if (isComparison(out[x])) {
                if (const std::size_t r = startingAt(x + 1, k + 1); r != npos) pair(k, r);
                continue;
            }
            // Stepping over NOT lets NOT IN and NOT BETWEEN share the code below.
            if (isKeywordAt(out, x, "NOT")) ++x;
            if (isKeywordAt(out, x, "IN") && x + 1 < out.size() && out[x + 1].kind == Tok::Group &&
                !isQueryList(out[x + 1].kids)) {
                // The list can be changed at once: its items are kids of a single node of out, so
                // no segment moves.
                convertList(segments[k].type, out[x + 1].kids);
            } else if (isKeywordAt(out, x, "BETWEEN")) {
                // The left side meets both bounds: N BETWEEN '1' AND '9' becomes N BETWEEN 1 AND
                // 9. The AND must directly follow the lower bound.
                const std::size_t low = startingAt(x + 1, k + 1);
                if (low == npos || !isKeywordAt(out, segments[low].end, "AND")) continue;
                const std::size_t high = startingAt(segments[low].end + 1, low + 1);
                pair(k, low);
                if (high != npos) pair(k, high);
            }
        }
        std::map<std::size_t, std::vector<Node>> rewritten;  // segment -> its new nodes
        for (std::size_t k : convert) {
            const Segment& s = segments[k];
            // Nodes are copied, not moved, because the loop below may still read the same segments
            // from out.
            rewritten[k] = toNumber(std::vector<Node>(out.begin() + static_cast<std::ptrdiff_t>(s.begin),
                                                      out.begin() + static_cast<std::ptrdiff_t>(s.end)));
        }
        for (const auto& [text, bind] : picks) {
            const Segment& s = segments[text];
            std::vector<std::vector<Node>> args;
            args.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(s.begin),
                              out.begin() + static_cast<std::ptrdiff_t>(s.end));
            // The bind is copied, so it stays as its own side of the comparison and also tells
            // Pick which kind of value the text meets.
            Node probe = out[segments[bind].begin];
            probe.lead.clear();
            args.emplace_back(1, std::move(probe));
            rewritten[text] = makeCall(builtin::Pick, std::move(args));
        }
        // From the last, so that the earlier segments stay where they were.
        for (auto it = rewritten.rbegin(); it != rewritten.rend(); ++it) {
            const Segment& s = segments[it->first];
            replaceRange(out, s.begin, s.end, std::move(it->second));
        }
    }

    // DECODE(x, s1, r1, s2, r2, ..., default) compares x with each search value: a text (or a
    // bind) met by a number is converted as in x = s; and its results take the first one's type.
    // PostgreSQL would otherwise compare a number with a text, or mix them in one CASE, which it
    // refuses. Ranges are replaced from the last, so the earlier ones stay where they were.
    void convertDecodeSearches(std::vector<Node>& kids) {
        const std::vector<Range> items = commaItems(kids);
        // Fewer than three items hold no search and result pair.
        if (items.size() < 3) return;
        auto type = [&](std::size_t i) { return typer_.range(kids, items[i].first, items[i].second); };
        auto textual = [](ExprType t) { return t == ExprType::Text || t == ExprType::Bind; };
        std::set<std::size_t> convert;  // items to convert
        const ExprType subject = type(0);
        // The bound leaves a trailing default out, since it is not compared: with DECODE(N, '1',
        // 'A', 'B') and a number N, only '1' is converted, to 1.
        for (std::size_t i = 1; i + 1 < items.size(); i += 2) {
            if (subject == ExprType::Number && textual(type(i))) convert.insert(i);
            // A number among the searches converts the subject itself, item 0. The set keeps that
            // to one conversion however many numbers there are.
            if (type(i) == ExprType::Number && textual(subject)) convert.insert(0);
        }
        // The result is of the first result's type: a number makes every other result a number.
        if (type(2) == ExprType::Number) {
            // Starts at 4 because item 2 is the one that decides. The default has no search before
            // it and is handled apart: in DECODE(X, 1, 10, '0') the '0' becomes 0.
            for (std::size_t i = 4; i < items.size(); i += 2)
                if (textual(type(i))) convert.insert(i);
            if (items.size() % 2 == 0 && textual(type(items.size() - 1))) convert.insert(items.size() - 1);
        }
        for (auto it = convert.rbegin(); it != convert.rend(); ++it) {
            const auto [begin, end] = items[*it];
            // The new nodes are built before replaceRange runs, so the emptied places it erases
            // are no longer needed.
            replaceRange(kids, begin, end, toNumber(take(kids, begin, end)));
        }
    }

    // x IN (a, b, ...): each item meets x.
    void convertList(ExprType left, std::vector<Node>& kids) {
        if (left != ExprType::Number) return;  // a text compared with numbers: rare, left to the engine
        // The ranges are computed once and hold only while nothing before them changes, hence the
        // walk from the last item.
        const std::vector<Range> items = commaItems(kids);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const ExprType t = typer_.range(kids, it->first, it->second);
            if (t != ExprType::Text && t != ExprType::Bind) continue;
            replaceRange(kids, it->first, it->second, toNumber(take(kids, it->first, it->second)));
        }
    }

    Typer typer_;
};

}  // namespace

// Gives the position just past the operand that starts at i, without any sign, or npos if none
// starts there. Typer and Rewriter both cut expressions with this and termEnd, so the two agree on
// the bounds.
std::size_t primaryEnd(const std::vector<Node>& list, std::size_t i) {
    if (i >= list.size()) return npos;
    const Node& x = list[i];
    switch (x.kind) {
        case Tok::String:
        case Tok::Number:
        case Tok::Bind:
        case Tok::Group:
        case Tok::Case:
            return i + 1;
        case Tok::Word:
        case Tok::Quoted: {
            // A reserved word such as FROM does not start an operand; this is what ends an
            // expression at the next clause.
            if (isReserved(x)) return npos;
            std::size_t c = chainEnd(list, i);
            if (c < list.size() && list[c].kind == Tok::Group) ++c;
            // An analytic call is one operand: SUM(X) OVER (...) is four nodes, and stopping after
            // the second would tear the window off its function.
            if (c + 1 < list.size() && isWord(list[c], "OVER") && list[c + 1].kind == Tok::Group) c += 2;
            return c;
        }
        default:
            return npos;
    }
}

std::size_t termEnd(const std::vector<Node>& list, std::size_t i) {
    std::size_t k = i;
    while (k < list.size() && isSign(list[k])) ++k;
    std::size_t e = primaryEnd(list, k);
    if (e == npos) return npos;
    // Signs may stand before each factor, so A * -B is one term. An operator without an operand
    // behind it is left outside the term.
    while (e < list.size() && (isOp(list[e], "*") || isOp(list[e], "/"))) {
        std::size_t k2 = e + 1;
        while (k2 < list.size() && isSign(list[k2])) ++k2;
        const std::size_t e2 = primaryEnd(list, k2);
        if (e2 == npos) break;
        e = e2;
    }
    return e;
}

// Looks at the view's named columns, then at the tables behind its stars, then at nested views,
// and the first hit wins. nullopt means the column was not found, which differs from Unknown, a
// column that is there but whose type is not.
std::optional<ExprType> ViewShape::find(const std::string& name) const {
    for (const auto& [column, type] : columns)
        if (column == name) return type;
    for (const std::string& table : starTables)
        if (const ColumnType t = schemaColumnType(table, name); t != ColumnType::Absent) return fromColumn(t);
    for (const auto& view : starViews)
        if (const auto t = view->find(name)) return t;
    return std::nullopt;
}

ExprType expressionType(const std::vector<Node>& list, std::size_t begin, std::size_t end,
                        const std::vector<const Scope*>& scopes) {
    return Typer(scopes).range(list, begin, end);
}

// The list is rebuilt, so positions and references into it from before the call no longer hold.
void applyOracleTyping(std::vector<Node>& list, const std::vector<const Scope*>& scopes) {
    Rewriter(scopes).run(list);
}

void convertInsertedValues(const FromItem& target, const std::vector<Node>& columns,
                           std::vector<Node>& values, const std::vector<const Scope*>& scopes) {
    // A target without a table name has no schema columns to compare with.
    if (target.dotted.empty()) return;
    const std::string table = sqliteName(target.dotted);
    const std::vector<Range> names = commaItems(columns);
    const std::vector<Range> items = commaItems(values);
    // Names and values are paired by position, so with unequal counts there is no sound pairing
    // and the values stay as written.
    if (names.size() != items.size()) return;
    const Typer typer(scopes);
    // Counts down so that the ranges still to come keep their positions; testing before the
    // decrement stops the unsigned index at 0.
    for (std::size_t i = items.size(); i-- > 0;) {
        const Range& name = names[i];
        // Only number columns matter: for such a column the value '5' is written as 5 and a bind
        // is wrapped in a conversion. A column the schema does not know is passed over.
        if (name.second != name.first + 1 || !isName(columns[name.first]) ||
            schemaColumnType(table, nameOf(columns[name.first])) != ColumnType::Number)
            continue;
        const auto [begin, end] = items[i];
        const ExprType t = typer.range(values, begin, end);
        if (t == ExprType::Text || t == ExprType::Bind)
            replaceRange(values, begin, end, toNumber(take(values, begin, end)));
    }
}

}  // namespace server::dialect
