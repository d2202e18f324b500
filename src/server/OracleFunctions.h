#pragma once

#include <sqlite3.h>

namespace server {

class Session;

// Registers on the connection the Oracle built-ins the translator rewrites statements to:
// NVL, DECODE, TRUNC, ADD_MONTHS, LAST_DAY, TO_CHAR, UPPER, LOWER, TRIM, SUBSTR, and the
// engine's own ORA_SYSDATE, ORA_USER, ORA_CONCAT, ORA_NEXTVAL, ORA_CURRVAL and the conversions
// and arithmetic ORA_NUMBER, ORA_DIVISOR, ORA_ADD, ORA_SUBTRACT.
void registerOracleFunctions(sqlite3* db, Session& session);

}  // namespace server
