// Static Huffman members through the decoder frame.
#include <gtest/gtest.h>

#include "tests/extract/extract_fixture.h"
#include "tests/huffman/huffman_test_support.h"

using lzhtest::BitString;
using lzhtest::OpenContext;
using lzhtest::ProgressLog;
using lzhtest::PutLengthField;

// Drives members of static Huffman data through DecodeMember and checks output, error flag, abort
// codes and progress. Three tests build bit streams by hand to reach edge cases of tables and
// window; the parameterised one decodes packed fixture files. PrepareMember has to set method,
// input and unpacked size before DecodeMember runs.
TEST(StaticFrame, Lh5MemberOf20000BytesReports40And81Then100) {
    BitString bits;
    // A count of 0 followed by one symbol gives that symbol a code of no bits, so 20,000 codes of
    // 'A' need nothing after the tables.
    bits.Put(20000, 16).Put(0, 5).Put(3, 5).Put(0, 9).Put('A', 9).Put(0, 4).Put(0, 4);
    OpenContext open;
    lzhtest::PrepareMember(open, kMethodLh5, bits.Bytes(), 20000);
    ProgressLog progress;
    progress.Install(open.ctx());
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    // Whole 8 KiB windows, rounded down: 8192 * 100 / 20000 = 40, 16384 * 100 / 20000 = 81; the
    // last 3,616 bytes bring 100.
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{40, 81, 100}));
    EXPECT_EQ(lzhtest::Output(open), lzhtest::Repeat('A', 20000));
}

TEST(StaticFrame, Lh7PositionOf65535CopiesFromTheByteAboutToBeReplaced) {
    BitString bits;
    bits.Put(0, 16);  // 65,536 codes
    // length code: all 19 symbols 5 bits, symbol s sent as s
    bits.Put(19, 5);
    for (int s = 0; s < 19; ++s) {
        PutLengthField(bits, 5);
        // A 2-bit count of skipped lengths follows the third one; without it every later field
        // would be read two bits off.
        if (s == 2) bits.Put(0, 2);
    }
    // codes: 'X' and 'Y' 2 bits ("10", "11"), 256 (a 3-byte match) 1 bit ("0")
    bits.Put(257, 9).Put(2, 5).Put('X' - 20, 9).Put(4, 5).Put(4, 5).Put(2, 5).Put(256 - 'Y' - 1 - 20, 9).Put(3, 5);
    // positions: 17 symbols of 5 bits
    bits.Put(17, 5);
    for (int s = 0; s < 17; ++s) PutLengthField(bits, 5);
    bits.Put("11");
    // With the 'Y' before and the match after, these make 65,536 codes: 65,535 literals plus 3
    // copied bytes give 65,538.
    for (int i = 0; i < 65534; ++i) bits.Put("10");
    // 10000 is position symbol 16, which takes 15 more bits: 32768 + 32767 = 65535, a distance of
    // 65,536.
    bits.Put("0").Put("10000").Put(0x7FFF, 15);

    OpenContext open;
    lzhtest::PrepareMember(open, kMethodLh7, bits.Bytes(), 65538);
    ProgressLog progress;
    progress.Install(open.ctx());
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(open.recorder().abortCodes(), std::vector<uint32_t>{});
    std::vector<uint8_t> expected(65538, 'X');
    expected[0] = 'Y';
    expected[65535] = ' ';  // the window's preset byte, 65,536 back
    expected[65536] = 'Y';
    EXPECT_EQ(lzhtest::Output(open), expected);
}

TEST(StaticFrame, CorruptTableEndsTheMemberWithError9AndKeepsWhatWasDecoded) {
    BitString bits;
    bits.Put(2, 16).Put(0, 5).Put(3, 5).Put(0, 9).Put('A', 9).Put(0, 4).Put(0, 4);  // "AA"
    bits.Put(5, 16).Put(0, 5).Put(3, 5).Put(0, 9).Put(511, 9).Put(0, 4).Put(0, 4);  // code 511: corrupt
    OpenContext open;
    // A size of 100 exceeds the first block's two bytes, so decoding has to go on to the second
    // table.
    lzhtest::PrepareMember(open, kMethodLh5, bits.Bytes(), 100);
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(open.recorder().abortCodes(), std::vector<uint32_t>{LZH_ERROR_INVALID_DATA});
    EXPECT_EQ(lzhtest::Output(open), lzhtest::Bytes("AA"));
}

struct FrameFixture {
    uint16_t methodId;
    const char* file;
};

class ArchiverMember : public testing::TestWithParam<FrameFixture> {};

TEST_P(ArchiverMember, ExtractsByteExactThroughTheFrame) {
    const std::vector<uint8_t> original = lzhtest::ReadHuffmanFixture("original.bin");
    const std::vector<uint8_t> packed = lzhtest::ReadHuffmanFixture(GetParam().file);
    ASSERT_FALSE(packed.empty());
    OpenContext open;
    // The bytes 1, 2, 3 play the next member; the position check below shows whether decoding ran
    // into them.
    lzhtest::PrepareMember(open, GetParam().methodId, packed, static_cast<uint32_t>(original.size()), {1, 2, 3});
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_TRUE(lzhtest::Output(open) == original);
    EXPECT_LE(open.input().position(), packed.size()) << "no byte of the next member is read";
}

INSTANTIATE_TEST_SUITE_P(Methods, ArchiverMember,
                         testing::Values(FrameFixture{kMethodLh3, "original.lh3"}, FrameFixture{kMethodLh4, "original.lh4"},
                                         FrameFixture{kMethodLh5, "original.lh5"}, FrameFixture{kMethodLh6, "original.lh6"},
                                         FrameFixture{kMethodLh7, "original.lh7"}),
                         [](const testing::TestParamInfo<FrameFixture>& fixture) {
                             return std::string("lh") + std::to_string(fixture.param.methodId);
                         });
