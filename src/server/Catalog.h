#pragma once

#include <span>
#include <string>
#include <string_view>

namespace server {

// The schemas whose objects the engine keeps. In the SQLite file an object SCHEMA.NAME is
// stored as SCHEMA__NAME (see sqliteName), so everything lives in one file.
std::span<const std::string_view> knownSchemas();
bool isKnownSchema(std::string_view upperName);

// A stored routine of the server, callable as SCHEMA.ROUTINE or SCHEMA.PACKAGE.ROUTINE, with or
// without parentheses. Procedures are called in anonymous blocks, functions inside statements;
// both are SQLite functions under their sqliteName.
struct RoutineInfo {
    std::string_view oracleName;  // upper case, dotted
    int minArgs;
    int maxArgs;
    bool procedure;
    // The routine writes tables of the database; one that keeps to the session's own state
    // (company, national settings) does not, and so never waits for another program's writes.
    bool writesTables = false;
};
std::span<const RoutineInfo> serverRoutines();
const RoutineInfo* findRoutine(std::string_view upperDottedName);

// Sequences the schema defines (upper case, dotted).
std::span<const std::string_view> knownSequences();

// The Oracle built-in functions the engine runs with Oracle's meaning, called by their own name
// (upper case). A call of any other unqualified function is refused by name.
bool isKnownFunction(std::string_view upperName);

// SCHEMA.NAME or SCHEMA.PACKAGE.NAME (any case) to the identifier used inside SQLite.
std::string sqliteName(std::string_view dottedName);

// SQLite function names of the Oracle built-ins the translator rewrites to.
namespace builtin {
inline constexpr std::string_view Sysdate = "ORA_SYSDATE";
inline constexpr std::string_view User = "ORA_USER";
inline constexpr std::string_view Concat = "ORA_CONCAT";    // variadic: a || b || c
inline constexpr std::string_view Nextval = "ORA_NEXTVAL";  // ORA_NEXTVAL('SCHEMA.SEQ')
inline constexpr std::string_view Currval = "ORA_CURRVAL";
// Oracle's implicit conversions and arithmetic, where the operands' types are not all numbers.
inline constexpr std::string_view ToNumber = "ORA_NUMBER";    // text to number, or ORA-01722
inline constexpr std::string_view Divisor = "ORA_DIVISOR";    // as ToNumber; zero raises ORA-01476
inline constexpr std::string_view Add = "ORA_ADD";            // a + b on numbers and dates
inline constexpr std::string_view Subtract = "ORA_SUBTRACT";  // a - b on numbers and dates
// ORA_PICK(text, :bind): the text as a number when the bound value is one (ORA-01722 when the text
// is no number), as it is otherwise: text meeting a bind whose type only the value tells.
inline constexpr std::string_view Pick = "ORA_PICK";
// ORA_ROWS(:bind, 'op'): the rows ROWNUM op :bind lets through, as a LIMIT count.
inline constexpr std::string_view Rows = "ORA_ROWS";
}  // namespace builtin

}  // namespace server
