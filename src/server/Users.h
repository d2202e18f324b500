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
// Creates the role or sets its password (ENGINE_ROLE); no password: not identified by one.
void saveRole(sqlite3* db, const std::string& role, const std::optional<std::string>& password);

// Password hashing (libsodium's Argon2id string form) and checking.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

}  // namespace server
