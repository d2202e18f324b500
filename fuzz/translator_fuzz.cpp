// Feeds arbitrary text to the Oracle-dialect translator; a crash, a leak, undefined behaviour, an
// unexpected exception or an unsound answer (TranslationCheck.h) is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "TranslationCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault =
        fuzzcheck::translationFault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "unsound translation: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
