#pragma once

#include <exception>

#include "server/Errors.h"

namespace db {

// The engine's errors are the datasets' errors: the text is what the user or the error window sees.
using DatabaseError = server::DatabaseError;
using ConversionError = server::ConversionError;

// The silent abandon: an operation stops without any further message (the one who threw has
// already told the user why). The exception guard of the windows swallows it.
class Abort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace db
