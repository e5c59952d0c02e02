// The inputs that the extraction fuzz target once failed on, replayed through
// the target itself (fuzz/fuzz_extraction.cpp, built here with the compiler of
// the tests): each must run through with every check of the target holding
// (a failed check stops the program). The sanitizer pass of CI runs them too.
// Each input is described in tests/regressions/README.md.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzFindings, ReplayThroughTheExtractionTarget) {
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "../regressions/fuzz_extraction";
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(input.empty()) << entry.path();
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0) << entry.path();
        ++replayed;
    }
    EXPECT_EQ(replayed, 5u);
}

}  // namespace
