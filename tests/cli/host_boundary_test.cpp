// lzhview and the stand-in host reach the filter only as any host does:
// through its public header and the kit's, never through the filter's own
// headers (which would compile a second copy of the filter into lzhview).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lzhtest {
namespace {

const std::filesystem::path kSourceRoot = std::filesystem::path(LZH_FIXTURE_DIR).parent_path().parent_path();

// The quoted name of an `#include "..."` line; "" for any other line.
std::string QuotedInclude(const std::string& line) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') return "";
    const size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) return "";
    const size_t open = line.find('"', word);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

bool MayBeIncluded(const std::string& name) {
    if (name == "lzhfilter/host_interface.h" || name == "lzhfilter/lzhkit.h") return true;
    for (const char* own : {"cli/", "host/"})
        if (name.rfind(own, 0) == 0 && name.find('/', std::string(own).size()) == std::string::npos) return true;
    return false;
}

TEST(HostBoundary, CliAndHostIncludeOnlyThePublicHeadersOfTheFilterAndTheKit) {
    EXPECT_EQ(QuotedInclude("#include \"archive/member_header.h\""), "archive/member_header.h");
    EXPECT_EQ(QuotedInclude("  #  include \"filter/filter_context.h\"  // why"), "filter/filter_context.h");
    EXPECT_EQ(QuotedInclude("#include <vector>"), "");
    EXPECT_FALSE(MayBeIncluded("archive/member_header.h"));
    EXPECT_FALSE(MayBeIncluded("filter/filter_context.h"));
    int files = 0;
    for (const char* folder : {"cli", "host"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSourceRoot / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string name = QuotedInclude(line);
                if (name.empty()) continue;
                EXPECT_TRUE(MayBeIncluded(name)) << entry.path().filename().string() << " includes " << name;
            }
        }
    }
    EXPECT_GT(files, 20) << "the sources were found at " << kSourceRoot;
}

}  // namespace
}  // namespace lzhtest
