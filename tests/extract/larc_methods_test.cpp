// -lzs- and -lz5- at the bit and byte level, and the -lz5- preset window.
#include <gtest/gtest.h>

#include "extract/larc_methods.h"
#include "extract/lz5_preset.h"
#include "tests/extract/extract_fixture.h"

using namespace lzhtest;
using lzhhost::StreamCall;

namespace {

// Checks the two LArc codings against hand-made bits and bytes, without the test encoders. Some
// tests decode a whole member through DecodeWhole; others call the method's functions directly, in
// the order prepare, start, decode a code, decode a position. A code below 256 is a literal, and
// 256 or more is a match carrying its raw length field. The position step depends on the matchPos
// left by the code step and on windowPos, and gives the distance minus one.
std::vector<uint8_t> DecodeWhole(OpenContext& open, uint16_t method, const std::vector<uint8_t>& data,
                                 uint32_t originalSize, std::vector<uint8_t> trailing = {}) {
    PrepareMember(open, method, data, originalSize, std::move(trailing));
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    return Output(open);
}

std::vector<uint8_t> Ascending(uint8_t first, size_t count) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < count; ++i) v.push_back(static_cast<uint8_t>(first + i));
    return v;
}

TEST(Lzs, FlagOneThenEightBitsIsALiteral) {
    OpenContext open;
    PrepareMember(open, kMethodLzs, BitString().Put("1").Put(0x41, 8).Bytes(), 1);
    StartLzs(open.ctx());
    EXPECT_EQ(DecodeCodeLzs(open.ctx()), 0x41);
}

TEST(Lzs, FirstMatchAtRingPosition2031CopiesFromWindowIndexZero) {
    OpenContext open;
    auto bits = BitString().Put("0").Put(2031, 11).Put(0, 4).Bytes();
    // Ring position plus 17, modulo 2,048, is the window index: 2031 + 17 wraps to 0. Length field
    // 0 means 2 bytes, here two of the spaces the window starts with.
    EXPECT_EQ(DecodeWhole(open, kMethodLzs, bits, 2), Bytes("  "));
}

TEST(Lzs, MatchCodeCarriesRingPositionAndLengthField) {
    OpenContext open;
    PrepareMember(open, kMethodLzs, BitString().Put("0").Put(0x5A5, 11).Put(15, 4).Bytes(), 17);
    FilterContext& c = open.ctx();
    StartLzs(c);
    EXPECT_EQ(DecodeCodeLzs(c), 256 + 15);
    EXPECT_EQ(c.matchPos, 0x5A5u);
    c.windowPos = 3;
    // The 18 is the ring offset of 17 plus one. The source index is 1445 + 17 = 1462, which lies
    // 589 bytes back from index 3 around the ring, so the result is 588.
    EXPECT_EQ(DecodePosLzs(c), (3 - 0x5A5 - 18) & 0x7FF);
}

TEST(Lzs, LengthFieldFifteenCopiesSeventeenBytes) {
    OpenContext open;
    // 'a', 'b', then a match at ring position 2,031 (window index 0), field 15.
    auto bits = BitString().Put("1").Put('a', 8).Put("1").Put('b', 8).Put("0").Put(2031, 11).Put(15, 4).Bytes();
    // The match writes from index 2 while reading from index 0, so after two bytes it reads its
    // own output; 2 + 17 gives the 19 bytes.
    EXPECT_EQ(DecodeWhole(open, kMethodLzs, bits, 19), Bytes("abababababababababa"));
}

TEST(Lz5, FlagByteAllOnesGivesEightLiterals) {
    OpenContext open;
    std::vector<uint8_t> data = {0xFF, 1, 2, 3, 4, 5, 6, 7, 0xFE};
    EXPECT_EQ(DecodeWhole(open, kMethodLz5, data, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0xFE}));
}

TEST(Lz5, FirstMatchAtRingZeroCopiesThePresetZeros) {
    OpenContext open;
    // Ring 0 is window index 18, since -lz5- shifts by 18, and a length nibble of 0 means 3 bytes.
    EXPECT_EQ(DecodeWhole(open, kMethodLz5, {0x00, 0x00, 0x00}, 3), Repeat(0, 3));
}

// Ring positions 4,078 .. 4,095 (window indices 0 .. 17) hold zeros, not spaces.
TEST(Lz5, FirstMatchAtRing4078CopiesZeros) {
    OpenContext open;
    // 0xEE is the low byte and the F of 0xF0 the high nibble: 0xFEE = 4,078.
    EXPECT_EQ(DecodeWhole(open, kMethodLz5, {0x00, 0xEE, 0xF0}, 3), Repeat(0, 3));
}

TEST(Lz5, MatchAtRing3346CopiesTheAscendingRun) {
    OpenContext open;
    // The bytes give ring 0xD12 = 3,346, so window index 3,364. The ascending run starts at index
    // 3,346, so the first byte copied is 18 (0x12). Nibble F means 18 bytes.
    EXPECT_EQ(DecodeWhole(open, kMethodLz5, {0x00, 0x12, 0xDF}, 18), Ascending(0x12, 18));
}

TEST(Lz5, MatchBytesGiveTwelveBitRingPositionAndLength) {
    OpenContext open;
    PrepareMember(open, kMethodLz5, {0x00, 0x34, 0xA7}, 10);
    FilterContext& c = open.ctx();
    StartLz5(c);
    EXPECT_EQ(DecodeCodeLz5(c), 256 + 7);
    EXPECT_EQ(c.matchPos, 0xA34u);
    c.windowPos = 5;
    // Source index 2612 + 18 = 2630 lies 1,471 bytes back from index 5 around the ring, so the
    // result is 1,470.
    EXPECT_EQ(DecodePosLz5(c), (5 - 0xA34 - 19) & 0xFFF);
}

TEST(Lz5, EightMatchesTakeSixteenBytesBeforeTheNextFlagByte) {
    OpenContext open;
    std::vector<uint8_t> data = {0x00};
    for (int i = 0; i < 8; ++i) {
        data.push_back(0x00);  // ring 0: window index 18, thirteen zeros
        data.push_back(0x00);  // length 3
    }
    data.push_back(0x01);  // next group: one literal
    data.push_back('z');
    std::vector<uint8_t> expected = Repeat(0, 24);
    expected.push_back('z');
    EXPECT_EQ(DecodeWhole(open, kMethodLz5, data, 25), expected);
}

TEST(Lz5, LastGroupOfFewerItemsEndsWithoutReadingFurther) {
    OpenContext open;
    // Flag bits 2 to 7 are clear and would announce matches, but the original size of 2 stops
    // decoding before they are used.
    std::vector<uint8_t> data = {0x03, 'h', 'i'};
    EXPECT_EQ(DecodeWhole(open, kMethodLz5, data, 2, {0x99, 0x98}), Bytes("hi"));
    EXPECT_EQ(open.input().position(), 3u);
    EXPECT_EQ(open.input().countOf(StreamCall::kRead), 1u) << "the member's data in one block";
}

TEST(Lz5, ReadingPastTheMembersDataMarksItExhausted) {
    OpenContext open;
    PrepareMember(open, kMethodLz5, {0x01}, 1, {'x'});
    FilterContext& c = open.ctx();
    StartPackedData(1, c);
    c.dataExhausted = 0;
    StartLz5(c);
    // The flag byte promises a literal that the one-byte member lacks. The 0 returned could also
    // be a real literal, so dataExhausted is what tells them apart.
    EXPECT_EQ(DecodeCodeLz5(c), 0);
    EXPECT_EQ(c.dataExhausted, 1);
    EXPECT_EQ(open.input().position(), 1u) << "the next member's byte is not read";
}

TEST(Lz5Preset, HoldsTheFixedLayout) {
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(kLz5Preset[i], 0) << i;
    // 256 values of 13 bytes each take 3,328 bytes from index 18, which ends at 3,346, where the
    // ascending run begins.
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t k = 0; k < 13; ++k) ASSERT_EQ(kLz5Preset[18 + 13 * v + k], v) << v;
    for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(kLz5Preset[3346 + v], v);
    for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(kLz5Preset[3602 + v], 255 - v);
    for (uint32_t i = 3858; i < 3986; ++i) ASSERT_EQ(kLz5Preset[i], 0) << i;
    for (uint32_t i = 3986; i < 4096; ++i) ASSERT_EQ(kLz5Preset[i], 0x20) << i;
}

TEST(Lz5Preset, StartWritesItOverTheWindow) {
    OpenContext open;
    FilterContext& c = open.ctx();
    std::memset(c.buffers.window, 0xEE, kWindowBufferSize);
    // A leftover count would make the next member use old flag bits instead of reading its own
    // first flag byte.
    c.lz5FlagsLeft = 5;
    StartLz5(c);
    EXPECT_EQ(std::memcmp(c.buffers.window, kLz5Preset.data(), kLz5Preset.size()), 0);
    EXPECT_EQ(c.lz5FlagsLeft, 0u);
    EXPECT_EQ(c.buffers.window[4096], 0xEE) << "nothing beyond the 4,096-byte window";
}

}  // namespace
