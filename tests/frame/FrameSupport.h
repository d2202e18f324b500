#pragma once

// What the frame's tests share: one small database built per process and copied for each test,
// a host folder holding the module's settings, and the environment kept out of the way.

#include <QString>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "fixture.h"

namespace frametest {

// The role's password exists only in this process: generated here, given to the fixture.
inline const std::string& rolePassword() {
    static const std::string password = [] {
        std::random_device rd;
        std::string p = "r";
        for (int i = 0; i < 16; ++i) p += "0123456789abcdef"[rd() % 16];
        return p;
    }();
    return password;
}

// The small database, built once; tests that write take a copy.
inline const std::string& pristineDatabase() {
    static TempDir dir;
    static const std::string file = [] {
        const std::string f = dir.file("fixture.db");
        fixture::buildSmallDatabase(f, rolePassword());
        return f;
    }();
    return file;
}

inline std::string copyOfDatabase(const TempDir& dir) {
    const std::string file = dir.file("case.db");
    fixture::copyDatabase(pristineDatabase(), file);
    return file;
}

// Sets (or, with no value, removes) an environment variable for the life of the guard.
class EnvVar {
  public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// No setting of the developer's shell may leak into a test.
class CleanEnvironment {
  public:
    CleanEnvironment()
        : server_("SOLICITACAO_DB_SERVER", std::nullopt),
          user_("SOLICITACAO_DB_USER", std::nullopt),
          password_("SOLICITACAO_DB_PASSWORD", std::nullopt),
          role_("SOLICITACAO_ROLE", std::nullopt),
          rolePassword_("SOLICITACAO_ROLE_PASSWORD", std::nullopt) {}

  private:
    EnvVar server_, user_, password_, role_, rolePassword_;
};

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The module's settings file in `dir`.
inline void writeSettings(const TempDir& dir, const std::string& server, const std::string& user,
                          const std::optional<std::string>& rolePassword) {
    std::string text = "[database]\nserver=" + server + "\nuser=" + user + "\n";
    if (rolePassword) text += "role_password=" + *rolePassword + "\n";
    writeFile(dir.file("solicitacao.ini"), text);
}

inline QString folderOf(const TempDir& dir) {
    std::string f = dir.file("x");
    return QString::fromStdString(f.substr(0, f.size() - 2));
}

}  // namespace frametest
