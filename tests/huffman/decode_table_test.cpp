// BuildDecodeTable: canonical codes into a first-level table and trees.
#include <gtest/gtest.h>

#include "huffman/huffman_tables.h"
#include "tests/support/context_fixture.h"

using lzhtest::OpenContext;

namespace {

// Compared with the whole list of abort codes, so it demands exactly one report and not merely at
// least one.
const std::vector<uint32_t> kError9 = {LZH_ERROR_INVALID_DATA};

// Expects table[first..last] == symbol.
void ExpectRun(const uint16_t* table, int first, int last, uint16_t symbol) {
    // ASSERT leaves the helper at the first wrong entry, so a shifted run gives one message
    // instead of one per entry.
    for (int i = first; i <= last; ++i) ASSERT_EQ(table[i], symbol) << "entry " << i;
}

}  // namespace

TEST(DecodeTable, ShorterCodesComeFirstAndSymbolsInOrderWithinALength) {
    OpenContext open;
    FilterContext& c = open.ctx();
    const uint8_t lengths[4] = {2, 1, 3, 3};  // 1: 0, 0: 10, 2: 110, 3: 111
    // A code of n bits fills 2^(8 - n) of the 256 entries: 128 for one bit, 64 for two and 32 for
    // three.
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
    // 77 is no symbol here, so any entry the build fails to clear stands out.
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{77});
    const uint8_t lengths[4] = {1, 9, 9, 2};  // 0: 0, 3: 10, 1: 1100 0000 0, 2: 1100 0000 1
    BuildDecodeTable(4, lengths, 8, c.buffers.posTable, c);
    ExpectRun(c.buffers.posTable, 0, 127, 0);
    ExpectRun(c.buffers.posTable, 128, 191, 3);
    // Both nine-bit codes share the first eight bits 11000000, which is entry 192. The ninth bit
    // then picks treeLeft or treeRight of node 4. Numbers below the symbol count are symbols, so
    // nodes can only start there.
    EXPECT_EQ(c.buffers.posTable[192], 4) << "the first node number is the symbol count";
    EXPECT_EQ(c.buffers.treeLeft[4], 1);
    EXPECT_EQ(c.buffers.treeRight[4], 2);
    ExpectRun(c.buffers.posTable, 193, 255, 0);
}

TEST(DecodeTable, AllZeroLengthsLeaveTheTableUnchanged) {
    OpenContext open;
    FilterContext& c = open.ctx();
    // The varied pattern would reveal a cleared entry as well as an overwritten one.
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
    // tableCorrupt is still set from the first build, so the second finds the same bad length but
    // adds no report.
    BuildDecodeTable(3, lengths, 8, c.buffers.posTable, c);
    EXPECT_EQ(open.recorder().abortCodes(), kError9) << "one report per member";
}

TEST(DecodeTable, ChainThroughAnEntryPastTheTreesStopsTheBuild) {
    OpenContext open;
    FilterContext& c = open.ctx();
    // No code of at most 8 bits, so no entry is cleared and the chains start
    // at entries a damaged table left behind.
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{kTreeNodeCount + 5});
    // A marker in the last valid node: a chain that was pulled back into range instead of stopped
    // could overwrite it.
    c.buffers.treeLeft[kTreeNodeCount - 1] = 1234;
    const uint8_t lengths[2] = {9, 9};
    BuildDecodeTable(2, lengths, 8, c.buffers.posTable, c);
    EXPECT_EQ(c.tableCorrupt, 1);
    EXPECT_EQ(open.recorder().abortCodes(), kError9);
    EXPECT_EQ(c.buffers.treeLeft[kTreeNodeCount - 1], 1234);
}

TEST(DecodeTable, SixteenBitCodesOfTheFullCodeAlphabet) {
    OpenContext open;
    FilterContext& c = open.ctx();
    // 256 codes of 8 bits and 254 of 16 bits (over-full is not rejected):
    // the 16-bit codes begin at 0 again after the 8-bit codes wrap.
    uint8_t* lengths = c.buffers.codeLengths;
    // The 256 eight-bit codes fill all 4096 entries, 16 for each symbol.
    for (int s = 0; s < 510; ++s) lengths[s] = s < 256 ? 8 : 16;
    BuildDecodeTable(510, lengths, 12, c.buffers.codeTable, c);
    EXPECT_EQ(c.tableCorrupt, 0);
    // The wrapped codes 0 to 253 have first twelve bits of 0 to 15, so they touch entries 0x000 to
    // 0x00F only. Entry 0x010 is the first beyond them and keeps symbol 1.
    EXPECT_EQ(c.buffers.codeTable[0x010], 1);
    EXPECT_EQ(c.buffers.codeTable[0xFFF], 255);
}
