// Archives written by jlha-utils (tests/fixtures/archive/make_fixtures.sh):
// the same members at header levels 0, 1 and 2, and Shift-JIS names.
#include <gtest/gtest.h>

#include <string>

#include "tests/archive/listing_fixture.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/header_builder.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
    return lzhtest::ReadFileBytes(std::string(LZH_FIXTURE_DIR) + "/archive/" + name);
}

std::vector<uint32_t> Chars(const std::string& s) {
    std::vector<uint32_t> out;
    for (unsigned char c : s) out.push_back(c);
    return out;
}

// The fixtures' files were stamped 2024-03-05 06:07:08 UTC.
constexpr uint32_t kStamp = lzhtest::DosStamp(2024, 3, 5, 6, 7, 8);

class JlhaLevels : public ::testing::TestWithParam<const char*> {};

TEST_P(JlhaLevels, ListsBothFilesAndWalksOverTheDirectory) {
    std::vector<uint8_t> bytes = Fixture(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    lzhtest::Listing l(bytes);
    ASSERT_EQ(l.openResult(), 0);
    ASSERT_EQ(l.Read(), 0);
    const auto& members = l.recorder().members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, Chars("docs\\HELLO.TXT"));
    EXPECT_EQ(members[0].originalSize, 12u);
    EXPECT_EQ(members[1].name, Chars("Data.Bin"));
    EXPECT_EQ(members[1].originalSize, 3893u);
    for (const auto& m : members) {
        EXPECT_EQ(m.dosDateTime, kStamp);
        EXPECT_EQ(m.osName, Chars("Unknown"));
    }
    EXPECT_EQ(l.recorder().endBreaks(), 1u);
    // The second header follows the first member's data exactly.
    EXPECT_EQ(bytes[members[1].reference[2] + 2], '-');
    EXPECT_EQ(l.ctx().listPosition, bytes.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, JlhaLevels, ::testing::Values("jlha_h0.lzh", "jlha_h1.lzh", "jlha_h2.lzh"));

class JlhaShiftJis : public ::testing::TestWithParam<const char*> {};

// Mend: the name ソ (0x83 0x5C) ends in the second byte of a double-byte
// character, not in a backslash, so it is listed; 表 (0x95 0x5C) stays whole.
TEST_P(JlhaShiftJis, NamesEndingInByte5CAreListedWhole) {
    lzhtest::Listing l(Fixture(GetParam()));
    ASSERT_EQ(l.Read(), 0);
    const auto& members = l.recorder().members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, (std::vector<uint32_t>{0x835C}));
    EXPECT_EQ(members[0].originalSize, 3u);
    EXPECT_EQ(members[1].name, (std::vector<uint32_t>{0x835C, 0x955C, '.', 't', 'x', 't'}));
    EXPECT_EQ(members[1].originalSize, 7u);
}

INSTANTIATE_TEST_SUITE_P(Levels, JlhaShiftJis, ::testing::Values("jlha_sjis_h1.lzh", "jlha_sjis_h2.lzh"));

}  // namespace
