#pragma once

// The module's database on PostgreSQL: the same tables as the embedded engine's (generated from the
// same declarations), in real schemas DUDEV, DUDEV_MAT, ... under their Oracle names; the views,
// DUAL, native sequences, the catalogue's routines in PL/pgSQL, the accounting posting trigger, the
// roles, and the demo data copied from the deterministic generator.

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/Schema.h"
#include "server/Users.h"

namespace server::pg {

// A table as PostgreSQL gets it from the embedded declarations.
struct TableDef {
    std::string sqliteName;            // DUDEV_MAT__MATERIAL
    std::string pgName;                // dudev_mat.material
    std::vector<std::string> columns;  // in declaration order, upper case as declared
};
// Every table of the embedded schema that exists on PostgreSQL as a table (DUAL is a view there and
// the embedded engine's own sequence table has native sequences in its place).
std::vector<TableDef> schemaTables();

// A native sequence and the key it hands out.
struct SequenceDef {
    std::string pgName;     // dudev_mat.sq_solicitacao_compra
    std::string keyTable;   // dudev_mat.solicitacao_compra
    std::string keyColumn;  // numero_solicitacao
};
std::vector<SequenceDef> schemaSequences();

// Creates the schemas and everything in them (tables, keys, checks, indexes, sequences, views, the
// configuration row, the single-row rules) and the view public.dual, on a database without them.
// Runs in the caller's transaction when there is one, otherwise in its own. Throws DatabaseError.
void createSchema(PGconn* conn);

// Creates (or replaces) the catalogue's routines and the accounting posting trigger.
void installRoutines(PGconn* conn);

// The accounting posting check fails a requisition's write with this SQLSTATE and the text
// "ORA-20100: CTB_ONLINE: ..."; the error's DETAIL holds the inconsistency. The failed statement
// rolls the session's pending list back with everything else, so the session that receives such an
// error hands the DETAIL back with keepInconsistency outside any transaction: at once when it works
// in autocommit, otherwise once its transaction has ended (a list kept inside a transaction that
// later rolls back would be lost again). GRAVA_INCONSISTENCIA then writes the list.
inline constexpr const char* kPostingErrorState = "UDCTB";
void keepInconsistency(PGconn* conn, const std::string& detail);

// Gives the role DUDEV_USER (made when missing) its rights on every table, view, sequence and routine
// of the schemas.
void grantRights(PGconn* conn);

// Creates the module's database in the existing, empty PostgreSQL database `conninfo` names: the
// schema owned by the role DUDEV (a login role without a password until one is set), the role
// DUDEV_USER holding the rights on every object, the user row of DUDEV, the routines, and unless
// options.empty the demo data of options.demo. options.rolePassword is kept hashed as the embedded
// engine keeps it, readable by DUDEV only: on PostgreSQL SET ROLE DUDEV_USER is granted by
// membership, not by a password. One transaction: on failure nothing is left but roles that
// already existed.
void createDatabase(const std::string& conninfo, const server::CreateOptions& options);

// Moves a site's embedded database file to PostgreSQL: creates the module's database in the
// existing, empty database `conninfo` names, as createDatabase does, with the file's rows in place
// of the demo (its configuration, role password hash and messages included), every sequence at
// least as far as the file's counters, and each user of the file a login role of the cluster
// (holding DUDEV_USER's rights as saveUser makes them; a role of that name the cluster already has is kept).
// The users' passwords do not come along: PostgreSQL keeps its own, set with saveUser. The file is only read.
// One transaction, as createDatabase. progress may be empty.
void createDatabaseFrom(const std::string& conninfo, const std::string& file,
                        const std::function<void(const std::string& stage, double fraction)>& progress = {});

// Adds or changes a user: a login role that holds the rights of DUDEV_USER by membership, as a user
// of the embedded engine holds them from logging in (the host that hands its session to the module
// sets no role; PostgreSQL keeps no role passwords, so a role that had to be set would protect
// nothing: any member may set it), its password kept by PostgreSQL as a SCRAM verifier computed here (the
// clear password never travels), or none; and the rows of DUDEV.USUARIO / USUARIO_EMPRESA the permission
// routines read. Names as for the embedded engine.
void saveUser(PGconn* conn, const server::UserSpec& user);

// Whether DUDEV.USUARIO has the user.
bool userExists(PGconn* conn, const std::string& name);
// A new user, made as saveUser makes it; refuses a user DUDEV.USUARIO already has and the reserved
// names (server::isReservedUser). A role of that name the cluster already has (a user of another
// database) keeps its password unless one is given.
void createUser(PGconn* conn, const server::UserSpec& user);
// Changes what `change` names of an existing user (its role's password, its rights, its companies)
// and nothing else; refuses a missing user and the reserved names. Removing the password leaves a
// role that cannot log in with one.
void changeUser(PGconn* conn, const server::UserChange& change);

// What the console's check reports.
struct SequenceStatus {
    std::string name;
    std::optional<std::int64_t> lastValue;   // none: never used
    std::optional<std::int64_t> highestKey;  // none: no key stored
    bool behind() const { return highestKey && (!lastValue || *lastValue < *highestKey); }
};
std::vector<SequenceStatus> sequenceStatus(PGconn* conn);
// Problems PostgreSQL can see without extensions: missing tables, views or routines, the posting
// triggers missing or disabled, invalid indexes, constraints not validated, the single-row tables.
// Empty when sound.
std::vector<std::string> structureProblems(PGconn* conn);

// A new connection; DatabaseError with libpq's message when it cannot be made.
PGconn* connect(const std::string& conninfo);

}  // namespace server::pg
