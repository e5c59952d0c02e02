// Regression (found by the stream fault sweep): a Read of an extended header
// that delivers fewer bytes than the header's size. The header reader takes
// the missing bytes as zeros and goes on, so the member's data is taken from
// where the stream then stands, some bytes too early: the member "succeeds"
// with bytes of its own header at its start. A directory entry whose folder
// header comes up short is listed as a file. Either way the host is told
// that wrong output is right. See tests/regressions/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/robustness/light_host.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

struct ShortReadCase {
    const char* name;
    uint8_t level;
};
constexpr ShortReadCase kCases[] = {{"Level1", 1}, {"Level2", 2}};

constexpr char kMemberName[] = "short.txt";
// The name's extended header: type, the name, the next size.
constexpr uint32_t kNameHeaderSize = sizeof kMemberName - 1 + 3;

std::vector<uint8_t> Contents() {
    std::vector<uint8_t> data;
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>('a' + i % 26));
    return data;
}

Member StoredWithNameHeader(uint8_t level) {
    Member m;
    m.level = level;
    m.form = 25;
    m.extended = {FileNameExt(kMemberName)};
    m.data = Contents();
    m.originalSize = static_cast<uint32_t>(m.data.size());
    return m;
}

class ShortExtendedHeaderRead : public testing::TestWithParam<ShortReadCase> {};

// The read of the name's extended header during the extraction delivers half
// of it: the member may fail, but it must not succeed with other bytes.
TEST_P(ShortExtendedHeaderRead, NeverGivesOtherBytesAsASuccess) {
    LightHost host(ArchiveBytes({StoredWithNameHeader(GetParam().level)}), LZH_FILE_TYPE_PLAIN);
    ASSERT_EQ(host.openResult(), 0);
    ASSERT_EQ(host.List().count, 1u);
    size_t shortened = 0;
    host.input().readLimit = [&](size_t, uint32_t asked) {
        if (asked != kNameHeaderSize) return asked;
        ++shortened;
        return asked / 2;
    };
    const LightExtraction e = host.Extract(0);
    ASSERT_EQ(shortened, 1u);
    if (e.result == 0 && e.status == 0) {
        const std::vector<uint8_t> contents = Contents();
        const size_t shown = std::min<size_t>(8, e.output.size());
        EXPECT_EQ(std::string(e.output.begin(), e.output.begin() + static_cast<ptrdiff_t>(shown)),
                  std::string(contents.begin(), contents.begin() + static_cast<ptrdiff_t>(shown)));
        EXPECT_TRUE(e.output == contents) << "a success with bytes that are not the member's";
    }
}

// A directory entry (its name ends in a backslash through its folder header)
// is not listed; a short read of that folder header must not make it a file.
TEST_P(ShortExtendedHeaderRead, NeverListsADirectoryAsAFile) {
    Member directory;
    directory.method = "-lhd-";
    directory.level = GetParam().level;
    directory.form = 25;
    const std::string folder = "folder/";
    directory.extended = {DirectoryExt(folder)};
    const uint32_t folderHeaderSize = static_cast<uint32_t>(folder.size() + 3);
    Member file = StoredWithNameHeader(GetParam().level);

    LightHost host(ArchiveBytes({directory, file}), LZH_FILE_TYPE_PLAIN);
    ASSERT_EQ(host.openResult(), 0);
    size_t shortened = 0;
    host.input().readLimit = [&](size_t, uint32_t asked) {
        if (asked != folderHeaderSize || shortened > 0) return asked;
        ++shortened;
        return asked / 2;
    };
    const LightListing& listing = host.List();
    ASSERT_EQ(shortened, 1u);
    // Either the listing fails at the damaged header, or it lists the one file.
    if (listing.abortCodes.empty()) {
        EXPECT_EQ(listing.count, 1u) << "the directory was listed as a file";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShortExtendedHeaderRead, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShortReadCase>& param) { return param.param.name; });

}  // namespace
}  // namespace lzhtest
