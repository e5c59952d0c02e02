// lzhview and the stand-in host reach the filter only as any host does:
// through its public header and the kit's, never through the filter's own
// headers (which would compile a second copy of the filter into lzhview).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace lzhtest {
namespace {

const std::filesystem::path kSourceRoot = std::filesystem::path(LZH_FIXTURE_DIR).parent_path().parent_path();

TEST(HostBoundary, CliAndHostIncludeOnlyThePublicHeadersOfTheFilterAndTheKit) {
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::regex allowed(R"(^(cli|host)/[^/]+\.h$|^filter/host_interface\.h$|^kit/lzhkit\.h$)");
    int files = 0;
    for (const char* folder : {"cli", "host"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSourceRoot / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, match, include)) continue;
                EXPECT_TRUE(std::regex_match(match[1].str(), allowed))
                    << entry.path().filename().string() << " includes " << match[1];
            }
        }
    }
    EXPECT_GT(files, 20) << "the sources were found at " << kSourceRoot;
}

}  // namespace
}  // namespace lzhtest
