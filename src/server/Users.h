#pragma once

// The embedded engine's database users and roles, and how their passwords are kept.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct UserSpec {
    std::string name;
    std::optional<std::string> password;  // stored only as a salted slow hash
    bool noInsert = false;
    bool noUpdate = false;
    bool noDelete = false;
    std::vector<std::int64_t> companies;  // companies the user may work with
};

// Adds or changes a database user of the embedded engine (DUDEV.USUARIO, DUDEV.USUARIO_EMPRESA):
// afterwards the user is exactly as described (name in upper case; no password when none is
// given; the companies listed replace the previous ones). Names are Oracle-style identifiers
// (a letter, then letters, digits, _ $ #); an empty password is refused. Throws DatabaseError.
void saveUser(sqlite3* db, const UserSpec& user);
// What a change of an existing user names; everything it leaves unnamed stays as it is.
struct UserChange {
    enum class Password { Keep, Set, Remove };
    std::string name;
    Password passwordChange = Password::Keep;
    std::string password;  // the new password, for Set (an empty one is refused)
    std::optional<bool> noInsert;
    std::optional<bool> noUpdate;
    std::optional<bool> noDelete;
    std::vector<std::int64_t> addCompanies;
    std::vector<std::int64_t> removeCompanies;
};

// The owner of the module's schemas and the role holding its rights: never made or changed as an
// ordinary user (on PostgreSQL they are the roles every object and every user depends on).
bool isReservedUser(const std::string& name);
// Whether DUDEV.USUARIO has the user (the name as saveUser keeps it).
bool userExists(sqlite3* db, const std::string& name);
// A new user, made as saveUser makes it; refuses a user that exists and the reserved names.
void createUser(sqlite3* db, const UserSpec& user);
// Changes what `change` names of an existing user; refuses a missing user and the reserved names.
void changeUser(sqlite3* db, const UserChange& change);

// Creates the role or sets its password (ENGINE_ROLE); no password: not identified by one.
void saveRole(sqlite3* db, const std::string& role, const std::optional<std::string>& password);

// Password hashing (libsodium's Argon2id string form) and checking.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

}  // namespace server
