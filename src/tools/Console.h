#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The database console: creates embedded databases, manages their users and runs Oracle-dialect
// statements against them, printing results as CSV. Returns the process exit code.
int runConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
