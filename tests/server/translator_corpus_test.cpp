// The translator fuzzer's seed corpus and every input it ever found faulty (fuzz/corpus,
// fuzz/regressions), replayed in the ordinary and the sanitized builds: the short form of a
// fuzzing run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TranslationCheck.h"

TEST(TranslatorCorpus, EverySavedInputGetsASoundAnswer) {
    int replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const std::filesystem::path path = std::filesystem::path(SOLICITACAO_FUZZ_DIR) / folder;
        if (!std::filesystem::exists(path)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(fuzzcheck::translationFault(input), "") << entry.path();
            ++replayed;
        }
    }
    // The seeds are part of the tree: finding none means the folder moved, not that all is well.
    EXPECT_GT(replayed, 20);
}
