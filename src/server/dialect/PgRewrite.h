#pragma once

// The last pass of a statement bound for PostgreSQL. The translator's tree comes out of the common
// passes written for the embedded engine (schema objects as SCHEMA__NAME, Oracle's built-ins and
// implicit conversions as ORA_* calls); this pass turns it into PostgreSQL: real schemas, the `ora`
// compatibility functions, native sequences, DECODE and NVL as CASE and COALESCE, timestamps.

#include <vector>

#include "server/dialect/SqlTree.h"

namespace server::dialect {

// Rewrites the nodes in place (groups and CASE bodies included). Throws DatabaseError for a
// built-in called with a number of arguments Oracle refuses.
void rewriteForPostgres(std::vector<Node>& list);

}  // namespace server::dialect
