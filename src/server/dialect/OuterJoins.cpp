/*
 * Turns Oracle's (+) joins within one query level into LEFT JOIN ... ON, working on the token
 * tree. rewriteOuterJoins drives the work: findClauses bounds FROM and WHERE, parseTableList turns
 * FROM into a Scope, and splitConjunction cuts WHERE into AND-ed terms. Each marked term then
 * moves into the ON of the table it marks, in an order where a table comes after those its
 * conditions read. Whatever cannot be moved without changing its meaning is refused by an
 * exception before the branch is touched. The small name and keyword helpers share one convention:
 * a half-open range of indexes into a node list, with npos for "none".
 */
#include "server/dialect/OuterJoins.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "server/Catalog.h"
#include "server/Errors.h"

namespace server::dialect {

namespace {

// The text completes the message, so "inside OR" reads "(+) outer join inside OR". Because it
// never returns, callers can use the checked value right after the test.
[[noreturn]] void refuse(const std::string& what) { throw UnsupportedConstruct("(+) outer join " + what); }

// Words that cannot be a table name, an alias or a function name when unquoted. This is what stops
// parseTableReference from taking the WHERE or LEFT after a table as its alias.
constexpr std::array<std::string_view, 60> kReserved = {
    "SELECT",   "FROM",   "WHERE", "AND",    "OR",     "NOT",     "AS",        "ON",     "BY",      "ORDER",
    "GROUP",    "HAVING", "UNION", "ALL",    "MINUS",  "EXCEPT",  "INTERSECT", "IS",     "IN",      "LIKE",
    "BETWEEN",  "ESCAPE", "THEN",  "ELSE",   "WHEN",   "END",     "CASE",      "ASC",    "DESC",    "NULLS",
    "DISTINCT", "JOIN",   "LEFT",  "RIGHT",  "INNER",  "OUTER",   "FULL",      "CROSS",  "NATURAL", "USING",
    "INTO",     "VALUES", "SET",   "UPDATE", "DELETE", "INSERT",  "WITH",      "OVER",   "EXISTS",  "CONNECT",
    "START",    "PRIOR",  "FOR",   "MODEL",  "PIVOT",  "UNPIVOT", "RETURNING", "RETURN", "COLLATE"};

// Keywords pass this test too, being plain words; callers that need a real identifier also ask
// isReserved.
bool isName(const Node& n) { return n.kind == Tok::Word || n.kind == Tok::Quoted; }

// The group at k holds the arguments of a function call.
bool isArgumentList(const std::vector<Node>& list, std::size_t k) {
    // A reserved word before the group, as in IN (...) or AND (...), leaves it an ordinary
    // parenthesis.
    return k > 0 && isName(list[k - 1]) && !isReserved(list[k - 1]);
}

// True where a clause after FROM or WHERE starts. Two-word clauses need both words, so a lone
// START or GROUP does not cut the condition short.
bool isClauseEnd(const std::vector<Node>& list, std::size_t k) {
    auto followedBy = [&](std::string_view word) { return k + 1 < list.size() && isWord(list[k + 1], word); };
    return (isKeywordAt(list, k, "GROUP") && followedBy("BY")) || isKeywordAt(list, k, "HAVING") ||
           (isKeywordAt(list, k, "ORDER") && followedBy("BY")) ||
           (isKeywordAt(list, k, "CONNECT") && followedBy("BY")) ||
           (isKeywordAt(list, k, "START") && followedBy("WITH")) ||
           (isKeywordAt(list, k, "FOR") && followedBy("UPDATE"));
}

// Dotted name parts from `begin` to `end` (names only; the '.' between them skipped).
std::vector<const Node*> chainParts(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    // Names sit at every second index: for a . b . c the range is 5 long and gives a, b and c.
    // `begin` must be on a name.
    std::vector<const Node*> parts;
    for (std::size_t k = begin; k < end; k += 2) parts.push_back(&list[k]);
    return parts;
}

// Joins the first `count` parts in normalized spelling. Passing parts.size() - 1 drops the column,
// so hr.emp.id gives the qualifier HR.EMP.
std::string joinNames(const std::vector<const Node*>& parts, std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k) {
        if (k) out += '.';
        out += nameOf(*parts[k]);
    }
    return out;
}

// An alias hides the table's own name: after FROM emp e, the qualifier E matches and EMP does not.
// Without an alias, both EMP and HR.EMP match HR.EMP. An inline view without an alias matches
// nothing.
bool matches(const FromItem& item, const std::string& qualifier) {
    if (!item.alias.empty()) return item.alias == qualifier;
    return !item.dotted.empty() && (item.bare == qualifier || item.dotted == qualifier);
}

// The first match in FROM order wins; npos means the qualifier belongs to no table of this scope.
std::size_t findItem(const Scope& scope, const std::string& qualifier) {
    for (std::size_t k = 0; k < scope.size(); ++k)
        if (matches(scope[k], qualifier)) return k;
    return npos;
}

// Looks at this level only; a word inside a group or CASE does not count.
bool hasTopLevelWord(const std::vector<Node>& list, std::string_view word) {
    for (std::size_t k = 0; k < list.size(); ++k)
        if (isKeywordAt(list, k, word)) return true;
    return false;
}

// Why a marker found below the top of a condition cannot be rewritten, or empty when there is
// none. Subqueries are left out: they are checked as queries of their own.
std::string nestedMarkerReason(const std::vector<Node>& kids, bool orAbove, bool isCall, bool isCase) {
    // The whole level is searched first, so an OR written after the marker counts as well. The
    // flag is passed down, which makes OR the reported reason even when the marker sits in a call
    // below it.
    const bool underOr = orAbove || hasTopLevelWord(kids, "OR");
    for (std::size_t j = 0; j < kids.size(); ++j) {
        const Node& kid = kids[j];
        if (isOuterJoinMarker(kid)) {
            if (underOr) return "inside OR";
            if (isCase) return "inside CASE";
            return isCall ? "inside a function call" : "inside parentheses";
        }
        std::string reason;
        if (kid.kind == Tok::Group && !isQueryList(kid.kids))
            reason = nestedMarkerReason(kid.kids, underOr, isArgumentList(kids, j), false);
        else if (kid.kind == Tok::Case)
            reason = nestedMarkerReason(kid.kids, underOr, false, true);
        if (!reason.empty()) return reason;
    }
    return {};
}

// Tables of `scope` that the names in `list` refer to, subqueries left out. A name of a table
// that only an enclosing query has is refused: the join would reach out of this query.
void collectReferences(const std::vector<Node>& list, const Scope& scope,
                       const std::vector<const Scope*>& enclosing, std::set<std::size_t>& out) {
    // Names are consumed as whole chains, so the column part of a.id is never read as a table. A
    // one-part name and t.* add nothing to the result.
    for (std::size_t k = 0; k < list.size();) {
        const Node& n = list[k];
        if (n.kind == Tok::Group || n.kind == Tok::Case) {
            if (!(n.kind == Tok::Group && isQueryList(n.kids)))
                collectReferences(n.kids, scope, enclosing, out);
            ++k;
            continue;
        }
        if (isName(n)) {
            const std::size_t c = chainEnd(list, k);
            const auto parts = chainParts(list, k, c);
            if (parts.size() >= 2 && !isOp(*parts.back(), "*")) {
                const std::string qualifier = joinNames(parts, parts.size() - 1);
                const std::size_t item = findItem(scope, qualifier);
                if (item != npos) {
                    out.insert(item);
                } else if (std::any_of(enclosing.begin(), enclosing.end(),
                                       [&](const Scope* s) { return findItem(*s, qualifier) != npos; })) {
                    refuse("referring to an outer query");
                }
            }
            k = c;
            continue;
        }
        ++k;
    }
}

// Nodes moved to a new place may have had no blank before them, such as a table right after a
// comma; without one they would run into the word now in front.
void ensureLead(Node& n) {
    if (n.lead.empty()) n.lead = " ";
}

// Tells trivia worth saving from plain blanks, which can be dropped with their token.
bool hasComment(const std::string& trivia) {
    return trivia.find("--") != std::string::npos || trivia.find("/*") != std::string::npos;
}

// Builds a keyword the original text did not have, separated by one blank unless told otherwise.
Node word(std::string text, std::string lead = " ") {
    Node n;
    n.kind = Tok::Word;
    n.text = std::move(text);
    n.lead = std::move(lead);
    return n;
}

// One AND-ed condition as the range [begin, end). andIndex stays npos just for the first term,
// which has no AND before it.
struct Term {
    std::size_t andIndex = npos;  // the AND written before the term
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The AND that belongs to a BETWEEN does not separate terms. For a BETWEEN 1 AND 2 AND b = 3, the
// AND at 3 is used up by the BETWEEN, and the one at 5 splits the list into [0, 5) and [6, 9).
// Terms inside parentheses stay whole, since a group is one node. An empty range still yields one
// empty term.
std::vector<Term> splitConjunction(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    std::vector<Term> terms;
    Term current;
    current.begin = begin;
    int pendingBetween = 0;
    for (std::size_t k = begin; k < end; ++k) {
        if (isKeywordAt(list, k, "BETWEEN")) ++pendingBetween;
        if (!isKeywordAt(list, k, "AND")) continue;
        if (pendingBetween > 0) {
            --pendingBetween;
            continue;
        }
        current.end = k;
        terms.push_back(current);
        current = Term{k, k + 1, 0};
    }
    current.end = end;
    terms.push_back(current);
    return terms;
}

}  // namespace

// Compares without regard to case. A quoted identifier is never reserved, so "ORDER" in quotes can
// name a table or an alias.
bool isReserved(const Node& n) {
    if (n.kind != Tok::Word) return false;
    return std::any_of(kReserved.begin(), kReserved.end(),
                       [&](std::string_view k) { return iequals(n.text, k); });
}

// A word right after a dot is a column or table name, so t.start is not taken for a clause. An
// index past the end is allowed and gives false.
bool isKeywordAt(const std::vector<Node>& list, std::size_t k, std::string_view upperKeyword) {
    return k < list.size() && isWord(list[k], upperKeyword) && (k == 0 || !isOp(list[k - 1], "."));
}

// Unquoted names fold to upper case and quoted ones keep their spelling, which is Oracle's
// identifier rule; comparing two results with == then compares the names as Oracle would.
std::string nameOf(const Node& n) {
    if (n.kind == Tok::Word) return upperIdent(n.text);
    if (n.kind == Tok::Quoted) return n.text;
    return n.text;
}

// Returns i itself when no name starts there, so a caller that loops must check for a name first.
// For a.b = 1 it returns 3, the index of the operator. A * ends the chain, and a dot followed by
// anything else is left out of it.
std::size_t chainEnd(const std::vector<Node>& list, std::size_t i) {
    if (i >= list.size() || !isName(list[i])) return i;
    std::size_t j = i + 1;
    while (j + 1 < list.size() && isOp(list[j], ".")) {
        const Node& next = list[j + 1];
        if (isName(next)) {
            j += 2;
        } else if (isOp(next, "*")) {
            j += 2;
            break;
        } else {
            break;
        }
    }
    return j;
}

bool isCompoundOperator(const Node& n) {
    return isWord(n, "UNION") || isWord(n, "MINUS") || isWord(n, "INTERSECT") || isWord(n, "EXCEPT");
}

// Parentheses around a query count when they stand alone or are followed by a set operator:
// ((SELECT ...) UNION ...) is a query, while ((SELECT ...) + 1) is an expression.
bool isQueryList(const std::vector<Node>& list) {
    if (list.empty()) return false;
    const Node& first = list.front();
    if (isWord(first, "SELECT") || isWord(first, "WITH")) return true;
    return first.kind == Tok::Group && isQueryList(first.kids) &&
           (list.size() == 1 || isCompoundOperator(list[1]));
}

// Expects a single SELECT without its set operators. Only top-level words are seen, so the FROM of
// a subquery or of EXTRACT(YEAR FROM d) is passed over. A clause that is absent keeps its index at
// npos; one that is present ends at the next clause or at the end of the branch.
Clauses findClauses(const std::vector<Node>& branch) {
    Clauses c;
    const std::size_t n = branch.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (isKeywordAt(branch, k, "FROM")) {
            c.from = k;
            break;
        }
    }
    if (c.from == npos) return c;
    c.fromEnd = n;
    for (std::size_t k = c.from + 1; k < n; ++k) {
        if (isKeywordAt(branch, k, "WHERE")) {
            c.where = k;
            c.fromEnd = k;
            break;
        }
        if (isClauseEnd(branch, k)) {
            c.fromEnd = k;
            break;
        }
    }
    if (c.where == npos) return c;
    c.whereEnd = n;
    for (std::size_t k = c.where + 1; k < n; ++k) {
        if (isClauseEnd(branch, k)) {
            c.whereEnd = k;
            break;
        }
    }
    return c;
}

// Reads one table, inline view or table function with its optional alias, starting at i. `stop`
// receives the index after it, and equals i when nothing was recognized there. Join keywords and
// conditions are left for the caller.
FromItem parseTableReference(const std::vector<Node>& list, std::size_t i, std::size_t* stop) {
    FromItem item;
    std::size_t k = i;
    if (k < list.size() && list[k].kind == Tok::Group) {
        item.group = k;
        ++k;
    } else if (k < list.size() && isName(list[k]) && !isReserved(list[k])) {
        const std::size_t c = chainEnd(list, k);
        const auto parts = chainParts(list, k, c);
        item.dotted = joinNames(parts, parts.size());
        item.bare = nameOf(*parts.back());
        // Set just for an unquoted owner of exactly two parts, such as hr.emp where HR is a known
        // schema. It reads list[k] while k is still on the first part, so it has to come before k
        // moves on.
        item.schemaTable =
            parts.size() == 2 && list[k].kind == Tok::Word && isKnownSchema(upperIdent(list[k].text));
        k = c;
        if (k < list.size() && list[k].kind == Tok::Group) ++k;  // table function or partition
    }
    if (k < list.size() && isWord(list[k], "AS")) ++k;
    if (k < list.size() && isName(list[k]) && !isReserved(list[k])) {
        item.alias = nameOf(list[k]);
        ++k;
    }
    if (stop) *stop = k;
    return item;
}

// Commas separate the entries, and each JOIN inside an entry adds another table. Tables of one
// entry share its begin and end: for a, b JOIN c ON ..., b and c both span the second entry and
// have joinSyntax set, while a spans the first alone. Commas inside parentheses are in a group's
// own list and do not split.
Scope parseTableList(const std::vector<Node>& list, std::size_t begin, std::size_t end) {
    Scope scope;
    std::size_t a = begin;
    while (a < end) {
        std::size_t b = a;
        while (b < end && !isOp(list[b], ",")) ++b;
        const std::size_t first = scope.size();
        bool join = false;
        std::size_t k = a;
        while (k < b) {
            std::size_t stop = k;
            FromItem item = parseTableReference(list, k, &stop);
            item.begin = a;
            item.end = b;
            scope.push_back(item);
            // Moves at least one node even when no table was recognized, so the loop ends.
            k = std::max(stop, k + 1);
            while (k < b && !isKeywordAt(list, k, "JOIN")) ++k;
            if (k < b) {
                join = true;
                ++k;
            }
        }
        if (join)
            for (std::size_t j = first; j < scope.size(); ++j) scope[j].joinSyntax = true;
        a = b + 1;
    }
    return scope;
}

// FROM a, b WHERE a.id = b.id(+) AND a.n = 1 becomes FROM a LEFT JOIN b ON a.id = b.id WHERE a.n =
// 1. The new list is built from copies and assigned at the end, so a refusal leaves `branch`
// unchanged. Without a marker the function returns at once and the text stays as written.
// Subqueries are not rewritten here.
void rewriteOuterJoins(std::vector<Node>& branch, const std::vector<const Scope*>& enclosing,
                       bool crossJoins) {
    const std::size_t n = branch.size();
    // Where the markers are: directly in a condition, or below it.
    std::vector<std::size_t> topMarkers;
    std::vector<std::pair<std::size_t, std::string>> nested;
    for (std::size_t k = 0; k < n; ++k) {
        const Node& node = branch[k];
        if (isOuterJoinMarker(node)) {
            topMarkers.push_back(k);
        } else if (node.kind == Tok::Group && !isQueryList(node.kids)) {
            // orAbove is false at this level because an OR beside the group is looked for
            // separately, once the bounds of WHERE are known.
            std::string reason = nestedMarkerReason(node.kids, false, isArgumentList(branch, k), false);
            if (!reason.empty()) nested.emplace_back(k, std::move(reason));
        } else if (node.kind == Tok::Case) {
            std::string reason = nestedMarkerReason(node.kids, false, false, true);
            if (!reason.empty()) nested.emplace_back(k, std::move(reason));
        }
    }
    if (topMarkers.empty() && nested.empty()) return;

    // There is at least one marker from here on. Without a WHERE, inWhere is false for each of
    // them and the function refuses, so the code after these checks can rely on c.where and c.from
    // being set.
    const Clauses c = findClauses(branch);
    auto inWhere = [&](std::size_t k) { return c.where != npos && k > c.where && k < c.whereEnd; };
    for (std::size_t k : topMarkers)
        if (!inWhere(k)) refuse("outside WHERE");
    for (const auto& [k, reason] : nested)
        if (!inWhere(k)) refuse("outside WHERE");
    // With an OR at the top, the AND-ed parts are no longer independent conditions, and moving one
    // to an ON would change which rows qualify.
    for (std::size_t k = c.where + 1; k < c.whereEnd; ++k)
        if (isKeywordAt(branch, k, "OR")) refuse("inside OR");
    if (!nested.empty()) refuse(nested.front().second);

    // The positions in this list are the table numbers used in every set and map below.
    const Scope items = parseTableList(branch, c.from + 1, c.fromEnd);
    for (const FromItem& item : items)
        if (item.joinSyntax) refuse("mixed with JOIN syntax");

    // Each marked condition: the one table it marks and the tables it needs joined before.
    const std::vector<Term> terms = splitConjunction(branch, c.where + 1, c.whereEnd);
    std::map<std::size_t, std::vector<std::size_t>> termsOf;  // outer table -> its conditions
    std::map<std::size_t, std::set<std::size_t>> needs;       // outer table -> tables it needs
    std::vector<bool> moved(terms.size(), false);
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const Term& term = terms[t];
        std::set<std::size_t> marked;
        for (std::size_t m = term.begin; m < term.end; ++m) {
            if (!isOuterJoinMarker(branch[m])) continue;
            // The first test also keeps m - 1 from reaching into the previous term.
            if (m == term.begin || !isName(branch[m - 1])) refuse("marker not after a column");
            // Walks back over the dotted name before the marker. For hr.b.id(+) with the marker at
            // 5, k goes 4, 2, 0 and the qualifier is HR.B. The bound keeps the walk inside the
            // term.
            std::size_t k = m - 1;
            while (k >= term.begin + 2 && isOp(branch[k - 1], ".") && isName(branch[k - 2])) k -= 2;
            const auto parts = chainParts(branch, k, m);
            if (parts.size() < 2) refuse("on a column without a table qualifier");
            const std::string qualifier = joinNames(parts, parts.size() - 1);
            const std::size_t item = findItem(items, qualifier);
            if (item == npos) {
                const bool outward = std::any_of(enclosing.begin(), enclosing.end(), [&](const Scope* s) {
                    return findItem(*s, qualifier) != npos;
                });
                refuse(outward ? "referring to an outer query" : "on a table not in FROM");
            }
            // A set, so marking the same table twice, as in b.x(+) = b.y(+), still counts as one
            // table.
            marked.insert(item);
        }
        // An unmarked condition filters the joined rows, so it stays in WHERE; in an ON it would
        // only decide which rows match.
        if (marked.empty()) continue;
        if (marked.size() > 1) refuse("marking two tables in one condition");
        if (isKeywordAt(branch, term.begin, "NOT")) refuse("inside NOT");
        for (std::size_t k = term.begin; k < term.end; ++k) {
            if (isKeywordAt(branch, k, "IN")) refuse("with IN");
            if (isKeywordAt(branch, k, "EXISTS") ||
                (branch[k].kind == Tok::Group && isQueryList(branch[k].kids)))
                refuse("compared with a subquery");
        }
        const std::size_t table = *marked.begin();
        termsOf[table].push_back(t);
        std::vector<Node> slice(branch.begin() + static_cast<std::ptrdiff_t>(term.begin),
                                branch.begin() + static_cast<std::ptrdiff_t>(term.end));
        std::set<std::size_t> refs;
        collectReferences(slice, items, enclosing, refs);
        // A table does not wait for itself. b.id(+) = a.id makes b need a, while b.kind(+) = 'X'
        // adds no need but still belongs in b's ON.
        refs.erase(table);
        needs[table].insert(refs.begin(), refs.end());
        moved[t] = true;
    }
    // The new FROM has to start with a table that is not outer-joined, or the first LEFT JOIN
    // would have no left side.
    if (termsOf.size() == items.size()) refuse("without a table that is not outer-joined");

    // Join order: every inner table in its place, then each outer table once all it needs is in.
    std::vector<std::size_t> inner;
    for (std::size_t k = 0; k < items.size(); ++k)
        if (!termsOf.count(k)) inner.push_back(k);
    std::set<std::size_t> joined(inner.begin(), inner.end());
    std::vector<std::size_t> outerOrder;
    // Each round adds one table or refuses, so the loop ends. With b.x(+) = c.x AND c.y(+) = a.y,
    // a is in from the start, b waits for c, and the order is c, then b. Tables that are ready
    // together follow their order in FROM.
    while (outerOrder.size() < termsOf.size()) {
        bool progressed = false;
        for (const auto& [table, conds] : termsOf) {
            if (joined.count(table)) continue;
            const auto& need = needs[table];
            if (std::all_of(need.begin(), need.end(), [&](std::size_t x) { return joined.count(x) > 0; })) {
                outerOrder.push_back(table);
                joined.insert(table);
                progressed = true;
                break;
            }
        }
        // The tables left all wait for another one left, as when b needs c and c needs b; no order
        // of LEFT JOINs can satisfy that.
        if (!progressed) refuse("in a cycle of tables");
    }

    std::string orphan;  // comments of separators that disappear
    auto keepComments = [&](const std::string& trivia) {
        if (hasComment(trivia)) orphan += trivia;
    };
    auto copyRange = [&](std::size_t a, std::size_t b) {
        return std::vector<Node>(branch.begin() + static_cast<std::ptrdiff_t>(a),
                                 branch.begin() + static_cast<std::ptrdiff_t>(b));
    };
    for (std::size_t k = c.from + 1; k < c.fromEnd; ++k)
        if (isOp(branch[k], ",")) keepComments(branch[k].lead);

    std::vector<Node> out = copyRange(0, c.from + 1);
    bool first = true;
    for (std::size_t idx : inner) {
        std::vector<Node> nodes = copyRange(items[idx].begin, items[idx].end);
        if (nodes.empty()) continue;
        // Where JOIN binds tighter than a comma, as in standard SQL, an ON after a comma list sees
        // only the last table of it; CROSS JOIN keeps all the inner tables in reach. In SQLite,
        // CROSS JOIN also fixes the order of the tables, which a comma leaves to the planner.
        if (!first && crossJoins) {
            out.push_back(word("CROSS"));
            out.push_back(word("JOIN"));
        } else if (!first) {
            Node comma;
            comma.kind = Tok::Op;
            comma.text = ",";
            out.push_back(std::move(comma));
        }
        ensureLead(nodes.front());
        for (Node& x : nodes) out.push_back(std::move(x));
        first = false;
    }
    // Out only grows from here, so this index still points at the first LEFT when the saved
    // comments are attached to it.
    std::size_t firstLeft = npos;
    for (std::size_t table : outerOrder) {
        if (firstLeft == npos) firstLeft = out.size();
        out.push_back(word("LEFT"));
        out.push_back(word("JOIN"));
        std::vector<Node> nodes = copyRange(items[table].begin, items[table].end);
        if (!nodes.empty()) ensureLead(nodes.front());
        for (Node& x : nodes) out.push_back(std::move(x));
        out.push_back(word("ON"));
        bool firstCond = true;
        for (std::size_t t : termsOf[table]) {
            if (!firstCond) out.push_back(word("AND"));
            // The AND before a moved term is not copied, since ON or a new AND takes its place;
            // just its comments are kept.
            if (terms[t].andIndex != npos) keepComments(branch[terms[t].andIndex].lead);
            std::vector<Node> cond;
            std::string carried;
            for (std::size_t k = terms[t].begin; k < terms[t].end; ++k) {
                if (isOuterJoinMarker(branch[k])) {
                    if (hasComment(branch[k].lead)) carried += branch[k].lead;
                    continue;
                }
                cond.push_back(branch[k]);
                // A comment before a dropped marker moves to the next node of the condition. When
                // the marker was the last node, it joins the orphans instead.
                if (!carried.empty()) {
                    cond.back().lead = carried + cond.back().lead;
                    carried.clear();
                }
            }
            if (!carried.empty()) orphan += carried;
            if (!cond.empty()) ensureLead(cond.front());
            for (Node& x : cond) out.push_back(std::move(x));
            firstCond = false;
        }
    }

    // Terms that were not moved keep their order. The first one written follows WHERE and drops
    // its own AND, with any comment there passed to its first node: b.x(+) = a.x AND a.y = 1
    // leaves WHERE a.y = 1.
    bool whereWritten = false;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        if (moved[t]) continue;
        std::vector<Node> nodes = copyRange(terms[t].begin, terms[t].end);
        if (nodes.empty()) continue;
        if (!whereWritten) {
            out.push_back(branch[c.where]);
            if (terms[t].andIndex != npos && hasComment(branch[terms[t].andIndex].lead))
                nodes.front().lead = branch[terms[t].andIndex].lead + nodes.front().lead;
            whereWritten = true;
        } else {
            // Only the first term of all lacks an AND, and it cannot get here because it would
            // have been the one to write WHERE.
            out.push_back(branch[terms[t].andIndex]);
        }
        ensureLead(nodes.front());
        for (Node& x : nodes) out.push_back(std::move(x));
    }
    // Every condition moved to an ON, so the WHERE goes away and its comments join the orphans.
    if (!whereWritten) keepComments(branch[c.where].lead);
    // Has to follow the last keepComments call, or comments collected later would be lost.
    if (!orphan.empty() && firstLeft != npos) out[firstLeft].lead = orphan + out[firstLeft].lead;
    const std::size_t rest = out.size();
    // GROUP BY, ORDER BY and whatever else follows WHERE is copied as it stands.
    for (std::size_t k = c.whereEnd; k < n; ++k) out.push_back(branch[k]);
    if (rest < out.size()) ensureLead(out[rest]);
    branch = std::move(out);
}

}  // namespace server::dialect
