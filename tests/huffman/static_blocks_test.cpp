// Static blocks of -lh4- .. -lh7-, built as bit strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "huffman/static_fast_path.h"
#include "tests/huffman/huffman_test_support.h"

using lzhtest::BitString;
using lzhtest::OpenContext;
using lzhtest::PutLengthField;
using lzhtest::StartReading;

namespace {


// A length code in which every symbol has 5 bits, so symbol s is sent as
// s in 5 bits: a code length L as L + 2, the zero runs as 0, 1 and 2.
BitString& PutFiveBitLengthCode(BitString& bits) {
    // The 19 is the number of lengths sent. After the third length the reader takes a 2-bit skip
    // whatever its value, so it has to be written even when nothing is skipped; without it every
    // later field would be read two bits off.
    bits.Put(19, 5);
    for (int s = 0; s < 19; ++s) {
        PutLengthField(bits, 5);
        if (s == 2) bits.Put(0, 2);  // no skipped lengths
    }
    return bits;
}

// A position code of `count` symbols of 5 bits each: symbol s is s in 5 bits.
BitString& PutFiveBitPosCode(BitString& bits, int count, int countBits) {
    // `countBits` must match the width the reader is given, and `count` must fit in it: 4 bits
    // hold at most 15, so 17 or 20 symbols need 5.
    bits.Put(static_cast<uint32_t>(count), countBits);
    for (int s = 0; s < count; ++s) PutLengthField(bits, 5);
    return bits;
}

// The one-symbol forms of all three codes: every code is `code`, every
// position 0, and none of them takes bits.
BitString& PutOneSymbolBlock(BitString& bits, uint16_t codeCount, uint32_t code, int posCountBits = 4) {
    // A count of 0 selects the one-symbol form, and the symbol follows in a field as wide as the
    // count. The length code's symbol 3 is never used, because the code list is itself in the
    // one-symbol form. A `codeCount` of 0 stands for 65,536 codes.
    bits.Put(codeCount, 16);
    bits.Put(0, 5).Put(3, 5);        // length code: symbol 3 only
    bits.Put(0, 9).Put(code, 9);     // code: one symbol
    return bits.Put(0, posCountBits).Put(0, posCountBits);  // position: symbol 0 only
}

// dictBits is the only value set here that depends on the method, so it must be set before
// StartStatic, which chooses the number of position symbols and the width of their count.
void StartMethod(OpenContext& open, uint16_t methodId, const BitString& bits) {
    FilterContext& c = open.ctx();
    c.dictBits = DictionaryBits(methodId);
    std::vector<uint8_t> bytes = bits.Bytes();
    open.SetInput(bytes);
    StartPackedData(static_cast<uint32_t>(bytes.size()), c);
    StartStatic(c);
}

}  // namespace

class LengthCodeSkip : public testing::TestWithParam<int> {};

// The count includes the skipped lengths. With a skip of 2 it is 6, and the list becomes 6, 7, 8,
// 0, 0, 9. A length above 6 is 111, a 1 for each step past 7, then a 0, so 111110 is 9.
TEST_P(LengthCodeSkip, SixToNineBitLengthsAndTheSkipAfterTheThird) {
    const int skipped = GetParam();
    BitString bits;
    bits.Put(static_cast<uint32_t>(4 + skipped), 5).Put("110").Put("1110").Put("11110");
    bits.Put(static_cast<uint32_t>(skipped), 2).Put("111110").Put("1011");
    OpenContext open;
    StartReading(open, bits);
    FilterContext& c = open.ctx();
    // The 4s show that the reader itself writes the zeros, both for the skipped symbols and for
    // those past the end of the list.
    std::fill_n(c.buffers.posLengths, kPosLengthCount, uint8_t{4});
    ReadPosLengths(19, 5, 3, c);
    std::vector<uint8_t> expected(19, 0);
    expected[0] = 6;
    expected[1] = 7;
    expected[2] = 8;
    expected[3 + skipped] = 9;
    EXPECT_EQ(std::vector<uint8_t>(c.buffers.posLengths, c.buffers.posLengths + 19), expected);
    EXPECT_EQ(ReadBits(4, c), 0b1011) << "the list ends after its last field";
    // These few lengths leave most of the code space unused, and that alone does not count as
    // corrupt.
    EXPECT_EQ(c.tableCorrupt, 0);
}

INSTANTIATE_TEST_SUITE_P(ZeroToThree, LengthCodeSkip, testing::Values(0, 1, 2, 3));

TEST(PositionLengths, HaveNoSkipAfterTheThird) {
    OpenContext open;
    // The -1 below turns the skip off. With a skip after the third length, the first two bits of
    // the fourth 011 would be taken as a skip of 1.
    StartReading(open, BitString().Put(4, 4).Put("001 010 011 011").Put("1011"));
    FilterContext& c = open.ctx();
    ReadPosLengths(14, 4, -1, c);
    const std::vector<uint8_t> expected = {1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(c.buffers.posLengths, c.buffers.posLengths + 14), expected);
    EXPECT_EQ(ReadBits(4, c), 0b1011);
    // symbol 0 is "0", 1 is "10", 2 is "110", 3 is "111"
    EXPECT_EQ(c.buffers.posTable[0x00], 0);
    // The index is the next 8 bits of input, with the code at the top: 10 followed by zeros is
    // 0x80, and 110 followed by zeros is 0xC0.
    EXPECT_EQ(c.buffers.posTable[0x80], 1);
    EXPECT_EQ(c.buffers.posTable[0xC0], 2);
    EXPECT_EQ(c.buffers.posTable[0xFF], 3);
}

// A count of 0 is followed by the symbol, 11. Every entry names it and every length is 0, so a
// lookup finds the symbol and consumes nothing, whatever bits come next.
TEST(PositionLengths, OneSymbolFormFillsTheWholeTable) {
    OpenContext open;
    StartReading(open, BitString().Put(0, 5).Put(11, 5).Put("1011"));
    FilterContext& c = open.ctx();
    std::fill_n(c.buffers.posLengths, kPosLengthCount, uint8_t{4});
    ReadPosLengths(19, 5, 3, c);
    for (uint32_t i = 0; i < kPosTableCount; ++i) ASSERT_EQ(c.buffers.posTable[i], 11) << i;
    for (int s = 0; s < 19; ++s) ASSERT_EQ(c.buffers.posLengths[s], 0) << s;
    EXPECT_EQ(ReadBits(4, c), 0b1011);
}

// Three lengths are sent and all are zero, which differs from a count of 0: no symbol is named, so
// there is nothing to build. The old entries stay as they were and the table is not marked
// corrupt.
TEST(PositionLengths, AllZeroListLeavesTheTableUnchanged) {
    OpenContext open;
    StartReading(open, BitString().Put(3, 4).Put("000 000 000"));
    FilterContext& c = open.ctx();
    for (uint32_t i = 0; i < kPosTableCount; ++i) c.buffers.posTable[i] = static_cast<uint16_t>(i * 3);
    ReadPosLengths(14, 4, -1, c);
    for (uint32_t i = 0; i < kPosTableCount; ++i) ASSERT_EQ(c.buffers.posTable[i], i * 3) << i;
    EXPECT_EQ(c.tableCorrupt, 0);
}

TEST(PositionLengths, ReadListsBuildTheTableTheirLengthsGive) {
    // The reader hands the table build the lengths sorted as it read them;
    // the table and trees must be those the build makes of the same lengths
    // alone, for the length code (its skip included) and position codes of
    // every size, with lengths sent beyond the code's symbols.
    std::mt19937 random(20261226);
    for (int round = 0; round < 200; ++round) {
        const bool lengthCode = round % 2 == 0;
        const uint16_t count = lengthCode ? 19 : static_cast<uint16_t>(14 + round % 7);
        const uint8_t countBits = 5;
        // At least `count` lengths are sent, so the count field is never 0 and the one-symbol form
        // never arises here. Up to three extra lengths test that the reader parses those past the
        // alphabet but leaves them out of the code.
        const uint32_t sent = std::min<uint32_t>(count + random() % 4, 31);
        std::vector<uint8_t> lengths(sent, 0);
        if (round % 4 < 2) {  // a complete code of some of the symbols
            const size_t symbols = 2 + random() % (count - 1);
            const std::vector<uint8_t> code = lzhtest::RandomCompleteCodeLengths(symbols, random);
            for (size_t i = 0; i < symbols; ++i) lengths[(i * 7 + round) % count] = code[i];
        } else {  // random lengths, mostly over-full or incomplete
            // Lengths stop at 16, the longest the reader accepts, so a corrupt table here comes
            // from the code itself and not from a too long length.
            for (auto& l : lengths) l = random() % 3 == 0 ? 0 : static_cast<uint8_t>(1 + random() % 16);
        }
        BitString bits;
        bits.Put(sent, countBits);
        for (uint32_t i = 0; i < sent; ++i) {
            PutLengthField(bits, lengths[i]);
            if (lengthCode && i == 2) bits.Put(0, 2);
        }
        OpenContext open;
        StartReading(open, bits);
        FilterContext& c = open.ctx();
        // Both builds start from the same leftovers. An entry that neither build writes then
        // compares equal, while one that only one of them writes shows up as a difference.
        auto leftBehind = [&c, round] {
            for (uint32_t i = 0; i < kPosTableCount; ++i) c.buffers.posTable[i] = static_cast<uint16_t>(i * 5 + round);
            for (uint32_t i = 0; i < kTreeNodeCount; ++i) {
                c.buffers.treeLeft[i] = static_cast<uint16_t>(i ^ 3);
                c.buffers.treeRight[i] = static_cast<uint16_t>(i ^ 6);
            }
        };
        leftBehind();
        ReadPosLengths(count, countBits, lengthCode ? 3 : -1, c);
        ASSERT_TRUE(std::equal(lengths.begin(), lengths.begin() + count, c.buffers.posLengths)) << "round " << round;
        // The results are copied out because the second build writes to the same table and trees.
        // It takes its lengths from posLengths, where the reader left them.
        const int corrupt = c.tableCorrupt;
        const std::vector<uint16_t> table(c.buffers.posTable, c.buffers.posTable + kPosTableCount);
        const std::vector<uint16_t> left(c.buffers.treeLeft, c.buffers.treeLeft + kTreeNodeCount);
        const std::vector<uint16_t> right(c.buffers.treeRight, c.buffers.treeRight + kTreeNodeCount);
        leftBehind();
        // The flag has to be cleared, or a failure in the first build would pass for one in the
        // second.
        c.tableCorrupt = 0;
        BuildDecodeTable(static_cast<int16_t>(count), c.buffers.posLengths, 8, c.buffers.posTable, c);
        ASSERT_EQ(corrupt, c.tableCorrupt) << "round " << round;
        for (uint32_t i = 0; i < kPosTableCount; ++i) {
            ASSERT_EQ(table[i], c.buffers.posTable[i]) << "round " << round << ", entry " << i;
        }
        for (uint32_t i = 0; i < kTreeNodeCount; ++i) {
            ASSERT_EQ(left[i], c.buffers.treeLeft[i]) << "round " << round << ", node " << i;
            ASSERT_EQ(right[i], c.buffers.treeRight[i]) << "round " << round << ", node " << i;
        }
    }
}

class TooLongLength : public testing::TestWithParam<int> {};

// 16 is the longest length allowed. A 17 is sent as 111, ten 1s and a 0; the reader marks the
// table corrupt and leaves raising the error to its caller.
TEST_P(TooLongLength, IsReportedAsError9) {
    BitString bits;
    bits.Put(1, 5);
    PutLengthField(bits, GetParam());
    OpenContext open;
    StartReading(open, bits);
    ReadPosLengths(19, 5, 3, open.ctx());
    EXPECT_EQ(open.ctx().tableCorrupt, 1);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

INSTANTIATE_TEST_SUITE_P(SeventeenToTwenty, TooLongLength, testing::Values(17, 18, 20));

TEST(CodeLengths, ZeroRunCrossing510IsCutThereAndEndsTheList) {
    BitString bits;
    PutFiveBitLengthCode(bits);
    bits.Put(510, 9);
    for (int s = 0; s < 500; ++s) bits.Put(9 + 2, 5);
    // Symbol 2 is a run of 20 plus a 9-bit number, here 20 + 511 = 531 zeros. Starting at symbol
    // 500 it would reach 1031, so only ten zeros may be stored. The marker must follow at once, as
    // the cut run still counts as the end of the list.
    bits.Put(2, 5).Put(511, 9).Put("1011");
    OpenContext open;
    StartReading(open, bits);
    FilterContext& c = open.ctx();
    // The length code has to be read first, because ReadCodeLengths decodes its list through the
    // table this call builds.
    ReadPosLengths(19, 5, 3, c);
    std::fill_n(c.buffers.codeLengths, kCodeLengthCount, uint8_t{7});
    ReadCodeLengths(c);
    for (int s = 0; s < 500; ++s) ASSERT_EQ(c.buffers.codeLengths[s], 9) << s;
    for (int s = 500; s < 510; ++s) ASSERT_EQ(c.buffers.codeLengths[s], 0) << s;
    EXPECT_EQ(ReadBits(4, c), 0b1011);
    EXPECT_EQ(c.tableCorrupt, 0);
}

// A code length list as ReadCodeLengths reads it, in the five-bit length code
// of PutFiveBitLengthCode: zeros in the longest runs the length code has.
void PutCodeLengthList(BitString& bits, const std::vector<uint8_t>& lengths) {
    // Trailing zeros are left out of the count. At least one length must not be zero: otherwise
    // the count would be 0, which the reader takes as the one-symbol form, and it would read a
    // symbol that was never written.
    size_t sent = lengths.size();
    while (sent > 0 && lengths[sent - 1] == 0) --sent;
    bits.Put(static_cast<uint32_t>(sent), 9);
    for (size_t i = 0; i < sent;) {
        if (lengths[i] != 0) {
            // Lengths 1 to 16 become symbols 3 to 18, which fills the 19-symbol alphabet after the
            // three zero runs.
            bits.Put(lengths[i] + 2u, 5);
            ++i;
            continue;
        }
        size_t zeros = 0;
        while (i + zeros < sent && lengths[i + zeros] == 0) ++zeros;
        // Symbol 2 covers 20 to 531 zeros, symbol 1 covers 3 to 18 and symbol 0 a single one. A
        // run of 19 fits neither of the longer forms, so it goes out as 18 zeros and then one more
        // on the next pass.
        if (zeros >= 20) {
            zeros = std::min<size_t>(zeros, 531);
            bits.Put(2, 5).Put(static_cast<uint32_t>(zeros - 20), 9);
        } else if (zeros >= 3) {
            zeros = std::min<size_t>(zeros, 18);
            bits.Put(1, 5).Put(static_cast<uint32_t>(zeros - 3), 4);
        } else {
            zeros = 1;
            bits.Put(0, 5);
        }
        i += zeros;
    }
}

TEST(CodeLengths, ReadListsBuildTheTablesTheirLengthsGive) {
    // The reader hands the table build its lengths sorted as it read them;
    // the tables must be those the build makes of the same lengths alone,
    // over what an earlier block left in them.
    std::mt19937 random(20261225);
    for (int round = 0; round < 120; ++round) {
        std::vector<uint8_t> lengths(kStaticCodeSymbolCount, 0);
        const int kind = round % 4;
        if (kind == 0) {  // a complete code of every symbol
            lengths = lzhtest::RandomCompleteCodeLengths(kStaticCodeSymbolCount, random);
        } else if (kind == 1) {  // a complete code of a few symbols, zeros between them
            const size_t symbols = 2 + random() % 300;
            const std::vector<uint8_t> code = lzhtest::RandomCompleteCodeLengths(symbols, random);
            // 193 has no factor in common with the 510 symbols, so each i lands on a different
            // symbol. No length overwrites another and the code stays complete.
            for (size_t i = 0; i < symbols; ++i) lengths[(i * 193 + round) % kStaticCodeSymbolCount] = code[i];
        } else if (kind == 2) {  // random lengths: mostly over-full or incomplete
            for (auto& l : lengths) l = random() % 3 == 0 ? 0 : static_cast<uint8_t>(1 + random() % 16);
        } else {  // only codes longer than the first-level table's bits
            // Even 510 codes of 13 bits would fill only 510 of 8192 places, so these codes are
            // always incomplete, and each one needs the tree beyond the first-level table.
            for (auto& l : lengths) l = random() % 3 == 0 ? 0 : static_cast<uint8_t>(13 + random() % 4);
        }
        BitString bits;
        PutFiveBitLengthCode(bits);
        PutCodeLengthList(bits, lengths);
        OpenContext open;
        StartReading(open, bits);
        FilterContext& c = open.ctx();
        ReadPosLengths(19, 5, 3, c);
        auto leftBehind = [&c, round] {
            for (uint32_t i = 0; i < kCodeTableCount; ++i) {
                c.buffers.codeTable[i] = static_cast<uint16_t>((i * 31 + round) % kTreeNodeCount);
                c.fastEntries.code[i] = static_cast<uint16_t>(i * 7 + round);
            }
            for (uint32_t i = 0; i < kTreeNodeCount; ++i) {
                c.buffers.treeLeft[i] = static_cast<uint16_t>(i ^ 5);
                c.buffers.treeRight[i] = static_cast<uint16_t>(i ^ 9);
            }
        };
        // This comes after the length code is read and overwrites the trees that code shares. That
        // does no harm only because its codes have 5 bits and are found in the 8-bit posTable
        // alone; a length code longer than 8 bits would lose its nodes here.
        leftBehind();
        ReadCodeLengths(c);
        ASSERT_TRUE(std::equal(lengths.begin(), lengths.end(), c.buffers.codeLengths)) << "round " << round;
        const int corrupt = c.tableCorrupt;
        const std::vector<uint16_t> table(c.buffers.codeTable, c.buffers.codeTable + kCodeTableCount);
        const std::vector<uint16_t> entries(c.fastEntries.code, c.fastEntries.code + kCodeTableCount);
        const std::vector<uint16_t> left(c.buffers.treeLeft, c.buffers.treeLeft + kTreeNodeCount);
        const std::vector<uint16_t> right(c.buffers.treeRight, c.buffers.treeRight + kTreeNodeCount);
        leftBehind();
        c.tableCorrupt = 0;
        BuildStaticCodeTable(c);
        ASSERT_EQ(corrupt, c.tableCorrupt) << "round " << round;
        for (uint32_t i = 0; i < kCodeTableCount; ++i) {
            ASSERT_EQ(table[i], c.buffers.codeTable[i]) << "round " << round << ", entry " << i;
            // The fast entries have to agree only for a usable table. For a corrupt one the test
            // compares the flag, the code table and the trees, and leaves the fast entries open.
            if (corrupt == 0) {
                ASSERT_EQ(entries[i], c.fastEntries.code[i]) << "round " << round << ", entry " << i;
            }
        }
        for (uint32_t i = 0; i < kTreeNodeCount; ++i) {
            ASSERT_EQ(left[i], c.buffers.treeLeft[i]) << "round " << round << ", node " << i;
            ASSERT_EQ(right[i], c.buffers.treeRight[i]) << "round " << round << ", node " << i;
        }
    }
}

TEST(CodeLengths, ShortZeroRunAndLengthsBuildTheCanonicalCode) {
    BitString bits;
    PutFiveBitLengthCode(bits);
    // lengths: 2 for 'A' (65) .. 'D' (68) after a run of 3 + 15 and 47 zeros
    bits.Put(69, 9).Put(1, 5).Put(15, 4).Put(2, 5).Put(27, 9);
    for (int s = 0; s < 4; ++s) bits.Put(2 + 2, 5);
    bits.Put("11 00 01 10");  // codes of D, A, B, C
    OpenContext open;
    StartReading(open, bits);
    FilterContext& c = open.ctx();
    ReadPosLengths(19, 5, 3, c);
    ReadCodeLengths(c);
    // No block header was read, so the count is set by hand. At 0, DecodeCodeStatic would take the
    // code bits for the header of a new block.
    c.codesLeftInBlock = 4;
    EXPECT_EQ(DecodeCodeStatic(c), 'D');
    EXPECT_EQ(DecodeCodeStatic(c), 'A');
    EXPECT_EQ(DecodeCodeStatic(c), 'B');
    EXPECT_EQ(DecodeCodeStatic(c), 'C');
}

TEST(StaticBlock, OneSymbolFormsDecodeWithoutBits) {
    OpenContext open;
    BitString bits;
    StartMethod(open, kMethodLh5, PutOneSymbolBlock(bits, 3, 65).Put("1011"));
    FilterContext& c = open.ctx();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DecodeCodeStatic(c), 65);
    // All three codes of the block are used up, but a position still decodes with that block's
    // table: reading one does not start a new block. Symbol 0 has no extra bits either.
    EXPECT_EQ(DecodePosStatic(c), 0);
    EXPECT_EQ(ReadBits(4, c), 0b1011) << "no code took bits";
}

TEST(StaticBlock, HeaderCountOfZeroGives65536Codes) {
    BitString bits;
    // Neither block's codes take any bits, so the second header directly follows the first block
    // and a few bytes are enough for 65,537 codes.
    PutOneSymbolBlock(bits, 0, 65);
    PutOneSymbolBlock(bits, 1, 66);
    OpenContext open;
    StartMethod(open, kMethodLh5, bits);
    FilterContext& c = open.ctx();
    for (uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(DecodeCodeStatic(c), 65) << i;
    EXPECT_EQ(DecodeCodeStatic(c), 66) << "the next block starts after 65,536 codes";
}

struct PositionCase {
    // The first five bits are the position symbol and the rest are its extra bits; the space only
    // separates the two for the reader.
    const char* bits;
    uint16_t position;
};

class Lh7Position : public testing::TestWithParam<PositionCase> {};

// Positions of the 20-symbol code go beyond 65,535, so the expected value needs more than the 16
// bits of PositionCase.
struct PositionCase32 {
    const char* bits;
    uint32_t position;
};

TEST_P(Lh7Position, CodeThenExtraBits) {
    BitString bits;
    PutFiveBitPosCode(bits, 17, 5).Put(std::string(GetParam().bits)).Put("1011");
    OpenContext open;
    StartReading(open, bits);
    FilterContext& c = open.ctx();
    // StartStatic is not called here, so the symbol count it would set is given by hand. Symbols 0
    // and 1 are the position itself; a symbol s from 2 up stands for 2^(s-1) plus s-1 extra bits.
    // Symbol 15 with the extra value 1 is thus 16384 + 1 = 16385.
    c.blockPosCodeCount = 17;
    ReadPosLengths(17, 5, -1, c);
    EXPECT_EQ(DecodePosStatic(c), GetParam().position);
    EXPECT_EQ(ReadBits(4, c), 0b1011);
}

INSTANTIATE_TEST_SUITE_P(Codes, Lh7Position,
                         testing::Values(PositionCase{"00000", 0}, PositionCase{"00001", 1}, PositionCase{"00010 0", 2},
                                         PositionCase{"00010 1", 3}, PositionCase{"10000 000000000000000", 32768},
                                         PositionCase{"10000 111111111111111", 65535},
                                         PositionCase{"01111 00000000000001", 16385}));

// -lhx-: 20 position symbols; symbol 19 takes 18 low bits (positions up to 2^19 - 1).
class LhxPosition : public testing::TestWithParam<PositionCase32> {};

TEST_P(LhxPosition, CodeThenExtraBits) {
    BitString bits;
    PutFiveBitPosCode(bits, 20, 5).Put(std::string(GetParam().bits)).Put("1011");
    OpenContext open;
    StartReading(open, bits);
    FilterContext& c = open.ctx();
    c.blockPosCodeCount = 20;
    ReadPosLengths(20, 5, -1, c);
    // Symbol 18 has 17 extra bits: 131072 + 65537 = 196609. The last case, 262144 + 262143 =
    // 524287, is the largest position of this code, and it would come out wrong if cut to 16 bits.
    EXPECT_EQ(DecodePosStatic(c), GetParam().position);
    EXPECT_EQ(ReadBits(4, c), 0b1011);
}

INSTANTIATE_TEST_SUITE_P(Codes, LhxPosition,
                         testing::Values(PositionCase32{"00010 1", 3}, PositionCase32{"10000 111111111111111", 65535},
                                         PositionCase32{"10001 0000000000000000", 65536},
                                         PositionCase32{"10010 10000000000000001", 196609},
                                         PositionCase32{"10011 000000000000000000", 262144},
                                         PositionCase32{"10011 111111111111111111", 524287}));

TEST(StaticStart, SetsThePositionCodeOfEachMethod) {
    struct {
        uint16_t method;
        int32_t count, countBits;
    } const methods[] = {{kMethodLh4, 14, 4}, {kMethodLh5, 14, 4}, {kMethodLh6, 16, 5}, {kMethodLh7, 17, 5},
                         {kMethodLhx, 20, 5}};
    // Each method gets a context of its own, so no value can carry over from the one before. A
    // count of 0 codes left makes the first DecodeCodeStatic read a block header.
    for (const auto& m : methods) {
        OpenContext open;
        StartMethod(open, m.method, BitString().Put(0xFFFF, 16));
        EXPECT_EQ(open.ctx().blockPosCodeCount, m.count) << m.method;
        EXPECT_EQ(open.ctx().posCountBits, m.countBits) << m.method;
        EXPECT_EQ(open.ctx().codesLeftInBlock, 0);
    }
}

// One-symbol forms whose value lies outside the alphabet: a corrupt table.
struct OutOfAlphabetCase {
    const char* name;
    // Each case has one bad value, in the length code, the code or the position. The field widths
    // allow this: 5 bits reach 31 with 19 length symbols, 9 bits reach 511 with 510 codes, and 4
    // bits reach 15 with 14 positions.
    uint32_t lengthSymbol, code, position;
};

class OutOfAlphabet : public testing::TestWithParam<OutOfAlphabetCase> {};

TEST_P(OutOfAlphabet, EndsTheMemberWithError9) {
    const OutOfAlphabetCase& p = GetParam();
    BitString bits;
    bits.Put(10, 16).Put(0, 5).Put(p.lengthSymbol, 5).Put(0, 9).Put(p.code, 9).Put(0, 4).Put(p.position, 4);
    bits.Put(0xFFFF, 16);
    OpenContext open;
    StartMethod(open, kMethodLh5, bits);
    FilterContext& c = open.ctx();
    // The first call reads all three tables of the block, so even a bad position symbol is noticed
    // here, before any position is asked for. The value returned still lies within the alphabet.
    EXPECT_LT(DecodeCodeStatic(c), 510);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_EQ(DecodeCodeStatic(c), 0) << "nothing more is decoded from a broken table";
    EXPECT_EQ(DecodePosStatic(c), 0);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

INSTANTIATE_TEST_SUITE_P(Forms, OutOfAlphabet,
                         testing::Values(OutOfAlphabetCase{"Length19", 19, 65, 0}, OutOfAlphabetCase{"Length31", 31, 65, 0},
                                         OutOfAlphabetCase{"Code510", 3, 510, 0}, OutOfAlphabetCase{"Code511", 3, 511, 0},
                                         OutOfAlphabetCase{"Position14", 3, 65, 14},
                                         OutOfAlphabetCase{"Position15", 3, 65, 15}),
                         [](const testing::TestParamInfo<OutOfAlphabetCase>& form) { return std::string(form.param.name); });

// Tables damaged in ways a walk must survive: a node that leads to itself,
// and an entry past the tree arrays.
TEST(CorruptWalk, CodeWalkEndsAtItsBound) {
    OpenContext open;
    StartMethod(open, kMethodLh5, BitString().Put(0xFFFF, 16).Put(0xFFFF, 16));
    FilterContext& c = open.ctx();
    // 600 is past the 510 codes, so it is followed as a node, and both its children are itself.
    // Whatever bits are read, the walk gets nowhere and has to stop by its own limit.
    std::fill_n(c.buffers.codeTable, kCodeTableCount, uint16_t{600});
    c.buffers.treeLeft[600] = 600;
    c.buffers.treeRight[600] = 600;
    // With codes left in the block no header is read, which would replace the damaged table before
    // the walk could reach it.
    c.codesLeftInBlock = 5;
    EXPECT_LT(DecodeCodeStatic(c), 510);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

TEST(CorruptWalk, NodeNumberPastTheTreeIsNotFollowed) {
    OpenContext open;
    StartMethod(open, kMethodLh5, BitString().Put(0xFFFF, 16).Put(0xFFFF, 16));
    FilterContext& c = open.ctx();
    // kTreeNodeCount is the first number outside the tree arrays. It must be rejected before it is
    // used as an index; the result is then position 0 with the table marked corrupt.
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{kTreeNodeCount});
    EXPECT_EQ(DecodePosStatic(c), 0);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

TEST(CorruptWalk, LengthCodeWalkEndsAfterEightSteps) {
    OpenContext open;
    // The count of 5 makes the reader decode real lengths; a 0 would select the one-symbol form
    // and never touch the damaged table. Node 30 lies past the 19 length symbols and leads to
    // itself. A length code has at most 16 bits and the table covers 8, so a sound walk needs no
    // more than eight steps.
    StartReading(open, BitString().Put(5, 9).Put(0xFFFF, 16));
    FilterContext& c = open.ctx();
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{30});
    c.buffers.treeLeft[30] = 30;
    c.buffers.treeRight[30] = 30;
    ReadCodeLengths(c);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}
