// Packed data written by another archiver (jlha-utils, see data/MakeFixtures.java)
// decodes to its original.
#include <gtest/gtest.h>

#include "tests/huffman/huffman_test_support.h"

using lzhtest::DecodeLikeTheFrame;
using lzhtest::OpenContext;
using lzhtest::ReadHuffmanFixture;

namespace {

// Decodes packed fixture files with DecodeLikeTheFrame and compares the result with the one
// original they share. The parameterised test takes each method in a fresh context and also checks
// the corruption, exhaustion and abort records. A second test runs several members through a
// single context, where state left by one member could spoil the next.
struct PackedFixture {
    uint16_t methodId;
    const char* file;
};

class ArchiverOutput : public testing::TestWithParam<PackedFixture> {};

}  // namespace

TEST_P(ArchiverOutput, DecodesToTheOriginal) {
    const std::vector<uint8_t> original = ReadHuffmanFixture("original.bin");
    const std::vector<uint8_t> packed = ReadHuffmanFixture(GetParam().file);
    // An empty original would make the expected size 0 and let the comparison pass without
    // decoding anything.
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(packed.empty());
    OpenContext open;
    const std::vector<uint8_t> decoded =
        DecodeLikeTheFrame(open, GetParam().methodId, packed, static_cast<uint32_t>(original.size()));
    EXPECT_EQ(open.ctx().tableCorrupt, 0);
    EXPECT_EQ(open.ctx().dataExhausted, 0);
    EXPECT_TRUE(open.recorder().abortCodes().empty());
    ASSERT_EQ(decoded.size(), original.size());
    EXPECT_TRUE(decoded == original) << "decoded bytes differ from the original";
}

// The context is not reset here between members: lh3 follows lh7 and later lh5, so leftovers from
// either method's tables or window would show as a mismatch.
TEST(ArchiverOutput, MembersDecodeOneAfterAnotherInOneContext) {
    const std::vector<uint8_t> original = ReadHuffmanFixture("original.bin");
    OpenContext open;
    const PackedFixture members[] = {
        {kMethodLh7, "original.lh7"}, {kMethodLh3, "original.lh3"}, {kMethodLh5, "original.lh5"}, {kMethodLh3, "original.lh3"}};
    for (const PackedFixture& member : members) {
        EXPECT_TRUE(DecodeLikeTheFrame(open, member.methodId, ReadHuffmanFixture(member.file),
                                       static_cast<uint32_t>(original.size())) == original)
            << member.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ArchiverOutput,
                         testing::Values(PackedFixture{kMethodLh3, "original.lh3"}, PackedFixture{kMethodLh4, "original.lh4"},
                                         PackedFixture{kMethodLh5, "original.lh5"}, PackedFixture{kMethodLh6, "original.lh6"},
                                         PackedFixture{kMethodLh7, "original.lh7"}),
                         [](const testing::TestParamInfo<PackedFixture>& fixture) {
                             // Test names within a suite must be unique, so a second fixture of
                             // the same method would need a longer suffix.
                             return std::string("lh") + std::to_string(fixture.param.methodId);
                         });
