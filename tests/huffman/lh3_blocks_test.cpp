// -lh3- blocks, built as bit strings.
#include <gtest/gtest.h>

#include <string>

#include "tests/huffman/huffman_test_support.h"

using lzhtest::BitString;
using lzhtest::OpenContext;

namespace {


// StartLh3 comes last: the dictionary bits, the input and the packed size are all in place before
// it runs. A second call on the same context begins a new member, which
// EveryMemberBeginsWithABlockHeader relies on.
void StartLh3Member(OpenContext& open, const BitString& bits) {
    FilterContext& c = open.ctx();
    c.dictBits = DictionaryBits(kMethodLh3);
    std::vector<uint8_t> bytes = bits.Bytes();
    open.SetInput(bytes);
    StartPackedData(static_cast<uint32_t>(bytes.size()), c);
    StartLh3(c);
}

// The one-code form: lengths 1, 1, 1, then the 9-bit code.
BitString& PutOneCode(BitString& bits, uint32_t code) {
    // Each "1 0000" is a presence bit and a 4-bit length less one, so 0000 means length 1. Three
    // leading lengths of 1 switch the reader to the one-code form, and the 9 bits after them name
    // the code.
    return bits.Put("1 0000 1 0000 1 0000").Put(code, 9);
}

// Every one of the 286 codes 9 bits long: symbol s is s in 9 bits.
BitString& PutNineBitCodes(BitString& bits) {
    // 1000 is 8, so the length is 9. As the first three lengths are not 1, the one-code form is
    // not triggered and all 286 lengths must be sent.
    for (int s = 0; s < 286; ++s) bits.Put("1 1000");
    return bits;
}

}  // namespace

TEST(Lh3Block, OneCodeFormMakesEveryCodeThatCodeWithoutBits) {
    BitString bits;
    bits.Put(3, 16);
    PutOneCode(bits, 65).Put("0");  // ready-made positions
    // In ready-made row 1, 0100 is symbol 1 and 000011 is 3, which gives position 67. The closing
    // 1011 is a marker: reading it back shows that the three codes took no bits.
    bits.Put("0100 000011").Put("1011");
    OpenContext open;
    StartLh3Member(open, bits);
    FilterContext& c = open.ctx();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DecodeCodeLh3(c), 65);
    EXPECT_EQ(DecodePosSixBit(c), 1 * 64 + 3) << "ready-made row 1";
    EXPECT_EQ(ReadBits(4, c), 0b1011);
    EXPECT_EQ(c.lh3CodesLeftInBlock, 0);
}

TEST(Lh3Block, OneCodeFormOfTheEscapeStillReadsItsEightBits) {
    BitString bits;
    bits.Put(2, 16);
    PutOneCode(bits, 285).Put("0").Put(7, 8).Put(255, 8);
    OpenContext open;
    StartLh3Member(open, bits);
    EXPECT_EQ(DecodeCodeLh3(open.ctx()), 285 + 7);
    EXPECT_EQ(DecodeCodeLh3(open.ctx()), 540);
}

TEST(Lh3Block, OnePositionFormMakesEveryPositionSymbolThatSymbol) {
    BitString bits;
    bits.Put(2, 16);
    // The 1 announces sent position lengths. These are plain 4-bit values, unlike the code
    // lengths, and three leading 1s mean that a 7-bit symbol follows: here 5, so the position is 5
    // * 64 + 42 = 362.
    PutNineBitCodes(bits).Put("1").Put("0001 0001 0001").Put(5, 7);
    bits.Put(260, 9).Put("101010").Put(97, 9).Put("1011");
    OpenContext open;
    StartLh3Member(open, bits);
    FilterContext& c = open.ctx();
    EXPECT_EQ(DecodeCodeLh3(c), 260);
    EXPECT_EQ(DecodePosSixBit(c), 5 * 64 + 42);
    EXPECT_EQ(DecodeCodeLh3(c), 97) << "the code table is unaffected";
    EXPECT_EQ(ReadBits(4, c), 0b1011);
    for (int s = 0; s < 286; ++s) ASSERT_EQ(c.buffers.codeLengths[s], 9) << s;
}

struct EscapeCase {
    uint32_t extra;
    uint16_t code;
};

class Lh3Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Lh3Escape, Code285AddsTheNextEightBits) {
    BitString bits;
    bits.Put(1, 16);
    PutNineBitCodes(bits).Put("0").Put(285, 9).Put(GetParam().extra, 8).Put("1011");
    OpenContext open;
    StartLh3Member(open, bits);
    EXPECT_EQ(DecodeCodeLh3(open.ctx()), GetParam().code);
    EXPECT_EQ(ReadBits(4, open.ctx()), 0b1011);
}

INSTANTIATE_TEST_SUITE_P(Extra, Lh3Escape,
                         testing::Values(EscapeCase{0, 285}, EscapeCase{1, 286}, EscapeCase{255, 540}));

TEST(Lh3Block, SentPositionLengthsBuildTheCode) {
    BitString bits;
    bits.Put(1, 16);
    PutOneCode(bits, 255).Put("1");
    // symbols 0 and 1 of length 1: 0 is "0", 1 is "1"
    bits.Put("0001 0001");
    // Only two leading lengths are 1, so the one-position form is not taken and the list must run
    // through all 128 symbols.
    for (int s = 2; s < 128; ++s) bits.Put("0000");
    bits.Put("1 111111");
    OpenContext open;
    StartLh3Member(open, bits);
    FilterContext& c = open.ctx();
    EXPECT_EQ(DecodeCodeLh3(c), 255);
    EXPECT_EQ(DecodePosSixBit(c), 64 + 63);
}

class Lh3OneCodeOutOfAlphabet : public testing::TestWithParam<uint32_t> {};

// The 9-bit field can hold up to 511, but the alphabet ends at 285. The failing call still returns
// a code below 286, and once tableCorrupt is set the next call returns 0.
TEST_P(Lh3OneCodeOutOfAlphabet, EndsTheMemberWithError9) {
    BitString bits;
    bits.Put(4, 16);
    PutOneCode(bits, GetParam()).Put("0").Put(0xFFFF, 16);
    OpenContext open;
    StartLh3Member(open, bits);
    FilterContext& c = open.ctx();
    EXPECT_LT(DecodeCodeLh3(c), 286);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_EQ(DecodeCodeLh3(c), 0);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

INSTANTIATE_TEST_SUITE_P(Codes, Lh3OneCodeOutOfAlphabet, testing::Values(286u, 400u, 511u));

TEST(Lh3Block, PositionWalkEndsAtItsBound) {
    OpenContext open;
    StartLh3Member(open, BitString().Put(0xFFFF, 16).Put(0xFFFF, 16));
    FilterContext& c = open.ctx();
    // 200 lies past the 128 position symbols, so the lookup takes it for a tree node. Both its
    // children lead back to it, so only the bound on the walk can end the loop.
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{200});
    c.buffers.treeLeft[200] = 200;
    c.buffers.treeRight[200] = 200;
    EXPECT_LT(DecodePosSixBit(c), 128 * 64);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

TEST(Lh3Block, EveryMemberBeginsWithABlockHeader) {
    BitString bits;
    bits.Put(5, 16);
    PutOneCode(bits, 65).Put("0");
    OpenContext open;
    StartLh3Member(open, bits);
    // Only one of the five codes is taken. If the count of four survived the second start, the
    // next call would return 65 from the old table instead of reading the new header.
    EXPECT_EQ(DecodeCodeLh3(open.ctx()), 65);
    BitString second;
    second.Put(5, 16);
    PutOneCode(second, 66).Put("0");
    StartLh3Member(open, second);
    EXPECT_EQ(DecodeCodeLh3(open.ctx()), 66) << "the first member stopped with four codes left in its block";
}
