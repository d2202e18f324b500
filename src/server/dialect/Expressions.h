#pragma once

// Oracle's typing rules on one level of the token tree: a date plus or minus a number of days is a
// date, a date minus a date is a number of days, text meeting a number is converted (or fails with
// ORA-01722), and a division by zero fails with ORA-01476. SQLite knows none of these: its dates
// are text, its comparisons of text with numbers are never equal, and x/0 is NULL.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/dialect/OuterJoins.h"
#include "server/dialect/SqlTree.h"

namespace server::dialect {

// What an expression yields, as far as the statement's text and the schema tell.
enum class ExprType {
    Unknown,  // decided by the value at run time
    Null,     // the NULL literal
    Number,
    Text,
    Date,
    Bind,  // a lone bind variable: its type is the bound value's
};

// The columns of an inline view as its select list tells them, so that a comparison outside it
// converts as it would against the column itself.
struct ViewShape {
    std::vector<std::pair<std::string, ExprType>> columns;    // named items, in order
    std::vector<std::string> starTables;                      // schema tables (engine names) a * reads
    std::vector<std::shared_ptr<const ViewShape>> starViews;  // inline views a * reads
    bool opaqueStar = false;  // a * over something whose columns nobody here knows
    // The type of the column of this name; nullopt when the view has none of that name (or
    // cannot tell, behind an opaque *).
    std::optional<ExprType> find(const std::string& name) const;
    bool mayHave(const std::string& name) const { return find(name) || opaqueStar; }
};

// The type of the expression list[begin, end), read with the tables of `scopes` visible.
ExprType expressionType(const std::vector<Node>& list, std::size_t begin, std::size_t end,
                        const std::vector<const Scope*>& scopes);

// End of the primary expression starting at i (a literal, bind, name, call, group or CASE);
// npos when none starts there.
std::size_t primaryEnd(const std::vector<Node>& list, std::size_t i);
// End of the term starting at i: signs and primaries joined by * and /; npos when none.
std::size_t termEnd(const std::vector<Node>& list, std::size_t i);

// Rewrites one level whose names, built-ins and || are already translated (its groups too):
// + and - with an operand that is not known to be a number become the engine's ORA_ADD and
// ORA_SUBTRACT, which compute on dates as Oracle does; text (and a bind) compared with or
// computed against a number is converted with ORA_NUMBER; a divisor that is not a non-zero
// literal goes through ORA_DIVISOR. Comparisons of a number column with a bind keep the column
// bare, so its index still serves them. Throws DatabaseError for what Oracle refuses whatever
// the values (a date added to a date, a date multiplied...). `scopes`: the tables visible,
// innermost last.
void applyOracleTyping(std::vector<Node>& list, const std::vector<const Scope*>& scopes);

// INSERT INTO target (columns) VALUES (values), both lists translated: a text or bind given to a
// number column is converted as Oracle converts it (or fails with ORA-01722) instead of being
// stored as text.
void convertInsertedValues(const FromItem& target, const std::vector<Node>& columns,
                           std::vector<Node>& values, const std::vector<const Scope*>& scopes);

}  // namespace server::dialect
