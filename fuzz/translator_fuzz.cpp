// Feeds arbitrary text to the Oracle-dialect translator. Refusals (DatabaseError and its
// UnsupportedConstruct) are expected answers; anything else escaping, a crash, a leak or
// undefined behaviour is a fault. A few invariants of every answer are checked as well.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/Errors.h"
#include "server/Translator.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    try {
        const server::Translation t = server::translateStatement(sql);
        using Kind = server::Translation::Kind;
        switch (t.kind) {
            case Kind::Query:
            case Kind::Dml:
                check(t.steps.size() == 1);
                break;
            case Kind::Block:
                break;
            case Kind::SetRole:
                check(t.steps.empty() && !t.roleName.empty());
                break;
        }
        for (const auto& step : t.steps) check(!step.empty());
        for (std::size_t i = 0; i < t.bindNames.size(); ++i)
            check(std::count(t.bindNames.begin(), t.bindNames.end(), t.bindNames[i]) == 1);
    } catch (const server::DatabaseError&) {
    }
    return 0;
}
