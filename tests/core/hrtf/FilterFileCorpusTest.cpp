// The corpus of the reader's fuzzing, replayed in every build: the seeds
// named valid-* parse, those named damaged-* are refused with a reason, and
// no input (the fuzzer's finds included) reads outside its bytes or crashes.
#include "core/hrtf/FilterFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FilterFileCorpus, EveryInputIsTakenOrRefusedAsItsNameSays)
{
    int valid = 0, damaged = 0;
    for (const auto& entry : fs::directory_iterator(ORVANE_FILTER_FILE_CORPUS)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        // Exactly the file's bytes, so that a read past them is a fault the
        // sanitizers see.
        const std::vector<char> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto bytes = std::make_unique<uint8_t[]>(read.size());
        std::copy(read.begin(), read.end(), bytes.get());
        FilterFileContents contents;
        std::string error;
        const bool taken = ParseFilterFile(bytes.get(), read.size(), contents, error);
        if (name.rfind("valid-", 0) == 0) {
            ++valid;
            EXPECT_TRUE(taken) << error;
            EXPECT_TRUE(hb_filter_set_valid(contents.filters));
        } else if (name.rfind("damaged-", 0) == 0) {
            ++damaged;
            EXPECT_FALSE(taken);
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_GE(valid, 2);
    EXPECT_GE(damaged, 8);
}

}  // namespace
