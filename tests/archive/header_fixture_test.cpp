// The jlha header fixtures listed through the entry points: names of up to
// 252 characters and deep folders at levels 1 and 2 (level 2 totals of 0xF9
// to 0x11E, every low byte on the way), and level 3 headers. Every member is
// listed with its name and size, the folders walked over.
#include <gtest/gtest.h>

#include "tests/archive/header_facts.h"
#include "tests/archive/listing_fixture.h"

namespace {

// jlha's path as the listing sends it: backslashes, at most 255 bytes.
std::string Listed(const std::string& path) {
    std::string out = path.substr(0, 255);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

class HeaderFixtures : public ::testing::TestWithParam<std::string> {
protected:
    static const lzhtest::HeaderFacts& Facts() {
        static const lzhtest::HeaderFacts facts;
        return facts;
    }
};

// Mend (long level 2 headers, level 3 headers): every member of every archive.
TEST_P(HeaderFixtures, ListsEveryMemberWithItsNameAndSize) {
    const std::vector<lzhtest::HeaderFact>& rows = Facts().rows.at(GetParam());
    lzhtest::Listing l(lzhtest::HeaderFixture(GetParam()));
    ASSERT_EQ(l.openResult(), 0);
    ASSERT_EQ(l.Read(), 0);
    EXPECT_TRUE(l.recorder().abortCodes().empty());
    EXPECT_EQ(l.recorder().endBreaks(), 1u);
    std::vector<const lzhtest::HeaderFact*> files;
    for (const auto& r : rows)
        if (!r.IsFolder()) files.push_back(&r);
    const auto& members = l.recorder().members();
    ASSERT_EQ(members.size(), files.size());
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(lzhtest::ListedBytes(members[i].name), Listed(files[i]->path)) << i;
        EXPECT_EQ(std::to_string(members[i].originalSize), files[i]->original) << i;
    }
}

std::vector<std::string> Archives() { return lzhtest::HeaderFacts().archives; }

INSTANTIATE_TEST_SUITE_P(Jlha, HeaderFixtures, ::testing::ValuesIn(Archives()),
                         [](const ::testing::TestParamInfo<std::string>& archive) { return lzhtest::ArchiveTestName(archive.param); });

}  // namespace
