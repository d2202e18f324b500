#pragma once

#include <stdexcept>
#include <string>

namespace server {

// An error reported by the database engine; the text is what a user or the error window sees.
class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// A statement uses a construct the engine does not translate; the message names it.
class UnsupportedConstruct : public DatabaseError {
  public:
    explicit UnsupportedConstruct(const std::string& construct)
        : DatabaseError("unsupported construct: " + construct), construct_(construct) {}
    const std::string& construct() const { return construct_; }

  private:
    std::string construct_;
};

// A value cannot be read as the type asked for.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace server
