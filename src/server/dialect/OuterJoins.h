#pragma once

// Structure of one SELECT level of the token tree: its clauses, the tables of its FROM, and the
// rewrite of Oracle's old-style outer joins into LEFT JOINs.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/dialect/SqlTree.h"

namespace server::dialect {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// A keyword that never names a table, column or alias where it stands unqualified.
bool isReserved(const Node& n);
// A word written as a keyword at this position (not the tail of a dotted name).
bool isKeywordAt(const std::vector<Node>& list, std::size_t k, std::string_view upperKeyword);
// Upper-cased unquoted name or the exact text of a quoted one: how Oracle compares names.
std::string nameOf(const Node& n);
// End of the dotted name starting at i: name ('.' name)* with an optional final '.*'.
std::size_t chainEnd(const std::vector<Node>& list, std::size_t i);
bool isCompoundOperator(const Node& n);
// The node list is a query: SELECT ..., WITH ..., or a parenthesised query taking part in one.
bool isQueryList(const std::vector<Node>& list);

struct ViewShape;  // Expressions.h

// One table reference of a FROM (or the target of INSERT / UPDATE / DELETE).
struct FromItem {
    std::size_t begin = 0;  // node range of the whole comma-separated entry
    std::size_t end = 0;
    std::string alias;                      // compared form (see nameOf); empty when none
    std::string dotted;                     // compared full name of a named table, parts joined by '.'
    std::string bare;                       // last part of the name
    bool schemaTable = false;               // SCHEMA.NAME with a schema the engine keeps
    bool joinSyntax = false;                // the entry uses JOIN ... ON
    std::size_t group = npos;               // an inline view: the index of its parenthesised query
    std::shared_ptr<const ViewShape> view;  // an inline view: what its columns hold, when told
};
using Scope = std::vector<FromItem>;

struct Clauses {
    std::size_t from = npos;      // index of FROM
    std::size_t fromEnd = npos;   // first index after the FROM list
    std::size_t where = npos;     // index of WHERE
    std::size_t whereEnd = npos;  // first index after the WHERE condition
};
Clauses findClauses(const std::vector<Node>& branch);

// The table references between begin and end (a FROM list).
Scope parseTableList(const std::vector<Node>& list, std::size_t begin, std::size_t end);
// A single table reference at i (DML target); end of the reference and its alias in *stop.
FromItem parseTableReference(const std::vector<Node>& list, std::size_t i, std::size_t* stop);

// Rewrites the (+) outer joins of one SELECT (no UNION inside `branch`): marked tables become
// LEFT JOINs after the others, the marked conditions their ON clauses. `enclosing` are the
// scopes of the queries around this one, used to name a marker that refers outward. Throws
// UnsupportedConstruct for every use it cannot rewrite with the same meaning.
// `crossJoins`: the tables that are not outer-joined are joined with CROSS JOIN rather than
// commas, for PostgreSQL, whose ON of a LEFT JOIN sees only the tables joined before it in the
// same join (SQLite sees every table of the FROM, and would take CROSS JOIN as a fixed order).
void rewriteOuterJoins(std::vector<Node>& branch, const std::vector<const Scope*>& enclosing,
                       bool crossJoins = false);

}  // namespace server::dialect
