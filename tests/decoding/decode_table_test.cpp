// BuildDecodeTable: canonical codes into a first-level table and trees.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoding/decode_table.h"
#include "tests/huffman/huffman_test_support.h"
#include "tests/support/context_fixture.h"

using lzhtest::OpenContext;

namespace {


// Expects table[first..last] == symbol.
void ExpectRun(const uint16_t* table, int first, int last, uint16_t symbol) {
    for (int i = first; i <= last; ++i) ASSERT_EQ(table[i], symbol) << "entry " << i;
}

}  // namespace

TEST(DecodeTable, ShorterCodesComeFirstAndSymbolsInOrderWithinALength) {
    OpenContext open;
    FilterContext& c = open.ctx();
    const uint8_t lengths[4] = {2, 1, 3, 3};  // 1: 0, 0: 10, 2: 110, 3: 111
    BuildDecodeTable(4, lengths, 8, c.buffers.posTable, c);
    ExpectRun(c.buffers.posTable, 0, 127, 1);
    ExpectRun(c.buffers.posTable, 128, 191, 0);
    ExpectRun(c.buffers.posTable, 192, 223, 2);
    ExpectRun(c.buffers.posTable, 224, 255, 3);
    EXPECT_TRUE(open.recorder().abortCodes().empty());
}

TEST(DecodeTable, LongerCodesHangInATreeAndTheRestIsCleared) {
    OpenContext open;
    FilterContext& c = open.ctx();
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{77});
    const uint8_t lengths[4] = {1, 9, 9, 2};  // 0: 0, 3: 10, 1: 1100 0000 0, 2: 1100 0000 1
    BuildDecodeTable(4, lengths, 8, c.buffers.posTable, c);
    ExpectRun(c.buffers.posTable, 0, 127, 0);
    ExpectRun(c.buffers.posTable, 128, 191, 3);
    EXPECT_EQ(c.buffers.posTable[192], 4) << "the first node number is the symbol count";
    EXPECT_EQ(c.buffers.treeLeft[4], 1);
    EXPECT_EQ(c.buffers.treeRight[4], 2);
    ExpectRun(c.buffers.posTable, 193, 255, 0);
}

TEST(DecodeTable, AllZeroLengthsLeaveTheTableUnchanged) {
    OpenContext open;
    FilterContext& c = open.ctx();
    for (uint32_t i = 0; i < kCodeTableCount; ++i) c.buffers.codeTable[i] = static_cast<uint16_t>(i % 509);
    std::fill_n(c.buffers.codeLengths, kCodeLengthCount, uint8_t{0});
    BuildDecodeTable(510, c.buffers.codeLengths, 12, c.buffers.codeTable, c);
    for (uint32_t i = 0; i < kCodeTableCount; ++i) ASSERT_EQ(c.buffers.codeTable[i], i % 509) << i;
    EXPECT_TRUE(open.recorder().abortCodes().empty());
}

TEST(DecodeTable, LengthAboveSixteenIsReportedOnce) {
    OpenContext open;
    FilterContext& c = open.ctx();
    const uint8_t lengths[3] = {1, 17, 1};
    BuildDecodeTable(3, lengths, 8, c.buffers.posTable, c);
    EXPECT_EQ(c.tableCorrupt, 1);
    BuildDecodeTable(3, lengths, 8, c.buffers.posTable, c);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
}

TEST(DecodeTable, LengthAboveSixteenIsFoundWhereverItStands) {
    // Lengths are counted sixteen at a time, the last few one by one: a
    // length beyond 16 is corrupt at the start, the end and the edges of
    // those groups of a code-table list.
    std::mt19937 random(1222);
    const std::vector<uint8_t> complete = lzhtest::RandomCompleteCodeLengths(510, random);
    for (const size_t at : {0, 15, 16, 31, 200, 495, 496, 509}) {
        for (const uint8_t tooLong : {17, 128, 255}) {
            OpenContext open;
            FilterContext& c = open.ctx();
            std::vector<uint8_t> lengths = complete;
            lengths[at] = tooLong;
            BuildDecodeTable(510, lengths.data(), 12, c.buffers.codeTable, c);
            EXPECT_EQ(c.tableCorrupt, 1) << "length " << int{tooLong} << " at " << at;
        }
    }
}

TEST(DecodeTable, ChainThroughAnEntryPastTheTreesStopsTheBuild) {
    OpenContext open;
    FilterContext& c = open.ctx();
    // No code of at most 8 bits, so no entry is cleared and the chains start
    // at entries a damaged table left behind.
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{kTreeNodeCount + 5});
    c.buffers.treeLeft[kTreeNodeCount - 1] = 1234;
    const uint8_t lengths[2] = {9, 9};
    BuildDecodeTable(2, lengths, 8, c.buffers.posTable, c);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_TRUE(open.recorder().abortCodes().empty()) << "the frame raises error 9, not the decoder";
    EXPECT_EQ(c.buffers.treeLeft[kTreeNodeCount - 1], 1234);
}

TEST(DecodeTable, SixteenBitCodesOfTheFullCodeAlphabet) {
    OpenContext open;
    FilterContext& c = open.ctx();
    // 256 codes of 8 bits and 254 of 16 bits (over-full is not rejected):
    // the 16-bit codes begin at 0 again after the 8-bit codes wrap.
    uint8_t* lengths = c.buffers.codeLengths;
    for (int s = 0; s < 510; ++s) lengths[s] = s < 256 ? 8 : 16;
    BuildDecodeTable(510, lengths, 12, c.buffers.codeTable, c);
    EXPECT_EQ(c.tableCorrupt, 0);
    EXPECT_EQ(c.buffers.codeTable[0x010], 1);
    EXPECT_EQ(c.buffers.codeTable[0xFFF], 255);
}

namespace {

// The table and trees of a length list by the definition: each symbol's
// canonical code (length by length, symbols in order within a length), then,
// symbol by symbol, its run of first-level entries or its chain of tree nodes
// (numbered from the symbol count on, in the order the chains need them).
struct ModelTable {
    std::vector<uint16_t> table, left, right;
};

ModelTable BuildModel(const std::vector<uint8_t>& lengths, int tableBits, const FilterContext& c) {
    const size_t n = lengths.size();
    std::vector<uint32_t> codes(n);
    uint32_t code = 0;
    for (int k = 1; k <= 16; ++k) {
        for (size_t s = 0; s < n; ++s) {
            if (lengths[s] == k) codes[s] = code++;
        }
        code <<= 1;
    }
    ModelTable m;
    // Entries that no code of at most tableBits bits covers are cleared.
    m.table.assign(1u << tableBits, 0);
    m.left.assign(c.buffers.treeLeft, c.buffers.treeLeft + kTreeNodeCount);
    m.right.assign(c.buffers.treeRight, c.buffers.treeRight + kTreeNodeCount);
    uint32_t nextNode = static_cast<uint32_t>(n);
    for (size_t s = 0; s < n; ++s) {
        const int k = lengths[s];
        if (k == 0) continue;
        if (k <= tableBits) {
            const uint32_t first = codes[s] << (tableBits - k);
            for (uint32_t i = first; i < first + (1u << (tableBits - k)); ++i) m.table[i] = static_cast<uint16_t>(s);
            continue;
        }
        uint16_t* entry = &m.table[codes[s] >> (k - tableBits)];
        for (int bit = k - tableBits - 1; bit >= 0; --bit) {
            if (*entry == 0) {
                m.left[nextNode] = m.right[nextNode] = 0;
                *entry = static_cast<uint16_t>(nextNode++);
            }
            entry = ((codes[s] >> bit) & 1) != 0 ? &m.right[*entry] : &m.left[*entry];
        }
        *entry = static_cast<uint16_t>(s);
    }
    return m;
}

}  // namespace

TEST(DecodeTable, CodesThatShareNoValueBuildAsTheDefinitionSays) {
    // Complete and incomplete codes, with and without codes longer than the
    // table's bits, for the code table (12 bits) and a position table (8).
    std::mt19937 random(1223);
    OpenContext open;
    FilterContext& c = open.ctx();
    for (int round = 0; round < 400; ++round) {
        const int tableBits = round % 2 == 0 ? 12 : 8;
        const size_t symbols = tableBits == 12 ? 510 : 2 + random() % 40;
        // A complete code; every third one with some symbols dropped.
        std::vector<uint8_t> lengths = lzhtest::RandomCompleteCodeLengths(symbols, random);
        if (round % 3 == 0) {
            for (auto& l : lengths) l = random() % 5 == 0 ? 0 : l;
        }
        uint16_t* table = tableBits == 12 ? c.buffers.codeTable : c.buffers.posTable;
        std::fill_n(table, 1u << tableBits, uint16_t{0});
        const ModelTable model = BuildModel(lengths, tableBits, c);
        c.tableCorrupt = 0;
        BuildDecodeTable(static_cast<int16_t>(symbols), lengths.data(), static_cast<int16_t>(tableBits), table, c);
        ASSERT_EQ(c.tableCorrupt, 0) << "round " << round;
        for (uint32_t i = 0; i < (1u << tableBits); ++i) ASSERT_EQ(table[i], model.table[i]) << "round " << round << ", entry " << i;
        for (uint32_t i = 0; i < kTreeNodeCount; ++i) {
            ASSERT_EQ(c.buffers.treeLeft[i], model.left[i]) << "round " << round << ", node " << i;
            ASSERT_EQ(c.buffers.treeRight[i], model.right[i]) << "round " << round << ", node " << i;
        }
    }
}
