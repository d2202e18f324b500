/*
 * Keeps database users, their company grants and roles in SQLite tables, with passwords held only
 * as libsodium hashes. Each function that touches the tables first turns the name into its stored
 * form with identifier, directly or through ordinaryUser, and then binds that form, so lookups and
 * writes meet on the same key. Functions that need several statements run them inside a Savepoint,
 * whose release() comes last and is reached only when each statement before it has succeeded.
 * createUser adds an existence check around saveUser, while changeUser writes just the columns and
 * grants it is given.
 */
#include "server/Users.h"

#include <sodium.h>

#include <QString>
#include <array>

#include "server/Errors.h"
#include "server/SchemaSql.h"

namespace server {

using schema_detail::Savepoint;
using schema_detail::Stmt;

namespace {

// The static is set once, on the first call, and its result is kept: after a failed initialisation
// each later call throws as well.
void ensureSodium() {
    // sodium_init is safe to call more than once, but only its first result matters.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw DatabaseError("the password library could not be initialised");
}

// Database user and role names as Oracle keeps them: upper case (with real case mapping, so an
// accented name is stored once whatever case it was typed in).
std::string identifier(const std::string& name, const char* what) {
    // Upper-casing can lengthen a name (a German sharp s becomes SS), so the limit of 128 is
    // checked on the result, counted in UTF-16 units.
    QString upper = QString::fromStdString(name).trimmed().toUpper();
    bool ok = !upper.isEmpty() && upper.size() <= 128 && upper.front().isLetter();
    // The test runs per UTF-16 unit, so a character that needs a surrogate pair is refused.
    for (QChar c : upper)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#')) ok = false;
    if (!ok) throw DatabaseError(std::string("invalid ") + what + " name: \"" + name + "\"");
    return upper.toStdString();
}

// No password and an empty one are different things here: the first passes through as nullopt, the
// second throws.
std::optional<std::string> hashed(const std::optional<std::string>& password) {
    if (!password) return std::nullopt;
    if (password->empty()) throw DatabaseError("a password must not be empty");
    return hashPassword(*password);
}

}  // namespace

// The library draws a new salt on each call, so hashing the same password twice gives two
// different strings. Compare through verifyPassword, not by equality.
std::string hashPassword(const std::string& password) {
    ensureSodium();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError("not enough memory to hash the password");
    return std::string(out.data());
}

// The cost settings and salt are read from the hash itself, so changing the limits in hashPassword
// does not stop older hashes from verifying. A malformed hash gives false, not an exception.
bool verifyPassword(const std::string& hash, const std::string& password) {
    ensureSodium();
    // The library reads the hash as a C string of bounded length; anything else is no hash.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES || hash.find('\0') != std::string::npos)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void saveUser(sqlite3* db, const UserSpec& user) {
    // Name and password are checked before the savepoint opens, so a refused one touches no table.
    const std::string name = identifier(user.name, "user");
    const std::optional<std::string> hash = hashed(user.password);

    Savepoint sp(db, "save_user");
    Stmt upsert(
        db,
        "INSERT INTO DUDEV__USUARIO (USUARIO, SENHA_HASH, NO_INSERT, NO_UPDATE, NO_DELETE) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (USUARIO) DO UPDATE SET SENHA_HASH = excluded.SENHA_HASH, "
        "NO_INSERT = excluded.NO_INSERT, NO_UPDATE = excluded.NO_UPDATE, NO_DELETE = excluded.NO_DELETE");
    upsert.run(name, hash, user.noInsert ? 1 : 0, user.noUpdate ? 1 : 0, user.noDelete ? 1 : 0);

    // Clearing first is what makes the list a replacement: with 1 and 2 stored and 2 and 3 given,
    // 2 and 3 remain. An empty list leaves no grants.
    Stmt clear(db, "DELETE FROM DUDEV__USUARIO_EMPRESA WHERE USUARIO = ?");
    clear.run(name);
    Stmt grant(db, "INSERT OR IGNORE INTO DUDEV__USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (?, ?)");
    for (std::int64_t company : user.companies) {
        grant.run(name, company);
        // SQLite needs a statement reset before it can be bound and run again.
        grant.reset();
    }
    sp.release();
}

// Normalises the name itself but does not validate it, so it takes raw input: " dudev " is
// reserved, and a malformed name simply gives false.
bool isReservedUser(const std::string& name) {
    const QString upper = QString::fromStdString(name).trimmed().toUpper();
    return upper == u"DUDEV" || upper == u"DUDEV_USER";
}

// An invalid name throws here; false means a valid name that is not stored.
bool userExists(sqlite3* db, const std::string& name) {
    const std::string upper = identifier(name, "user");
    Stmt find(db, "SELECT 1 FROM DUDEV__USUARIO WHERE USUARIO = ?");
    find.bind(1, upper);
    const bool found = find.step();
    find.reset();
    return found;
}

namespace {

// Returns the stored form of the name. The reserved check sits here and not in saveUser, which
// accepts those names.
std::string ordinaryUser(const std::string& name) {
    const std::string upper = identifier(name, "user");
    if (isReservedUser(upper))
        throw DatabaseError(upper + " is the module's own role, not a user to make or change here");
    return upper;
}

}  // namespace

void createUser(sqlite3* db, const UserSpec& user) {
    const std::string name = ordinaryUser(user.name);
    Savepoint sp(db, "create_user");
    // Without this check saveUser's upsert would quietly overwrite the existing user.
    if (userExists(db, name)) throw DatabaseError("the user " + name + " already exists");
    saveUser(db, user);
    sp.release();
}

void changeUser(sqlite3* db, const UserChange& change) {
    const std::string name = ordinaryUser(change.name);
    // Stays empty for Remove, so the same UPDATE below serves both Set and Remove.
    std::optional<std::string> hash;
    if (change.passwordChange == UserChange::Password::Set) {
        if (change.password.empty()) throw DatabaseError("a password must not be empty");
        hash = hashPassword(change.password);
    }
    Savepoint sp(db, "change_user");
    if (!userExists(db, name)) throw DatabaseError("there is no user " + name);
    if (change.passwordChange != UserChange::Password::Keep) {
        Stmt password(db, "UPDATE DUDEV__USUARIO SET SENHA_HASH = ? WHERE USUARIO = ?");
        password.run(hash, name);
    }
    const std::pair<const char*, const std::optional<bool>*> rights[] = {
        {"NO_INSERT", &change.noInsert}, {"NO_UPDATE", &change.noUpdate}, {"NO_DELETE", &change.noDelete}};
    for (const auto& [column, value] : rights) {
        // One dereference reaches the optional, two the flag: a flag given as false is still
        // written, as 0, and only an absent one is skipped.
        if (!*value) continue;
        // The column comes from the list above, never from outside.
        Stmt set(db, std::string("UPDATE DUDEV__USUARIO SET ") + column + " = ? WHERE USUARIO = ?");
        set.run(**value ? 1 : 0, name);
    }
    Stmt grant(db, "INSERT OR IGNORE INTO DUDEV__USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (?, ?)");
    for (std::int64_t company : change.addCompanies) {
        grant.run(name, company);
        grant.reset();
    }
    // Removal runs after addition, so a company named in both lists ends up revoked.
    Stmt revoke(db, "DELETE FROM DUDEV__USUARIO_EMPRESA WHERE USUARIO = ? AND CODIGO_EMPRESA = ?");
    for (std::int64_t company : change.removeCompanies) {
        revoke.run(name, company);
        revoke.reset();
    }
    sp.release();
}

// A single upsert needs no savepoint. Saving an existing role without a password drops the one it
// had.
void saveRole(sqlite3* db, const std::string& role, const std::optional<std::string>& password) {
    const std::string name = identifier(role, "role");
    const std::optional<std::string> hash = hashed(password);
    Stmt upsert(db,
                "INSERT INTO ENGINE_ROLE (NAME, PASSWORD_HASH) VALUES (?, ?) "
                "ON CONFLICT (NAME) DO UPDATE SET PASSWORD_HASH = excluded.PASSWORD_HASH");
    upsert.run(name, hash);
}

}  // namespace server
