#pragma once

// The last pass of a statement bound for PostgreSQL. The translator's tree comes out of the common
// passes written for the embedded engine (schema objects as SCHEMA__NAME, Oracle's built-ins and
// implicit conversions as ORA_* calls); this pass turns it into PostgreSQL: real schemas, the `ora`
// compatibility functions, native sequences, DECODE and NVL as CASE and COALESCE, timestamps.

#include <string_view>
#include <vector>

#include "server/dialect/SqlTree.h"

namespace server::dialect {

// A bind name with this mark is the bind of the rest of the name, sent typed as a number when
// the bound value is one (untyped otherwise), so that a function can tell what was bound. It
// never reaches Translation::bindNames.
inline constexpr std::string_view kValueTypedBind = "#";

// Rewrites the nodes in place (groups and CASE bodies included). Throws DatabaseError for a
// built-in called with a number of arguments Oracle refuses.
void rewriteForPostgres(std::vector<Node>& list);

}  // namespace server::dialect
