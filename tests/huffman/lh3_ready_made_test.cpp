/*
 * Checks the two built-in rows of position code lengths, both as lengths and as working decode
 * tables. The decode tests load a bit string, turn a row into a table and read positions made of a
 * symbol and six low bits; a separate test compares the rows with their expected runs of lengths.
 */
#include <gtest/gtest.h>

#include <string>

#include "huffman/huffman_tables.h"
#include "tests/huffman/huffman_test_support.h"

using lzhtest::BitString;
using lzhtest::OpenContext;
using lzhtest::StartReading;

namespace {

struct ReadyMadeCase {
    int row;
    int16_t symbols;
    const char* bits;   // the position code of one symbol
    uint16_t symbol;
};

class ReadyMadePosCode : public testing::TestWithParam<ReadyMadeCase> {};

// The ready-made row as the table for DecodePosSixBit, as -lh3- (row 1, 128
// symbols) and -lh1- (row 0, 64 symbols) use it.
void UseReadyMadeRow(FilterContext& c, int row, int16_t symbols) {
    // The symbol count is set before the lengths are filled in, and tableCorrupt is cleared before
    // the build, so that a later check of the flag speaks for this table alone. The table is
    // indexed by 8 bits, so the 9-bit codes of row 1, symbols 78 to 127, are finished in the tree.
    c.posCodeCount = symbols;
    c.tableCorrupt = 0;
    FillReadyMadeLengths(row, c);
    BuildDecodeTable(symbols, c.buffers.posLengths, 8, c.buffers.posTable, c);
}

}  // namespace

TEST_P(ReadyMadePosCode, DecodesTheSymbolThenSixLowBits) {
    const ReadyMadeCase& p = GetParam();
    OpenContext open;
    StartReading(open, BitString().Put(std::string(p.bits)).Put(0x2A, 6).Put("1"));
    FilterContext& c = open.ctx();
    UseReadyMadeRow(c, p.row, p.symbols);
    EXPECT_EQ(DecodePosSixBit(c), p.symbol * 64 + 0x2A);
    EXPECT_EQ(ReadBits(1, c), 1) << "exactly the code and six bits are consumed";
    EXPECT_EQ(c.tableCorrupt, 0);
    EXPECT_TRUE(open.recorder().abortCodes().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadyMadePosCode,
                         testing::Values(ReadyMadeCase{1, 128, "00", 0}, ReadyMadeCase{1, 128, "0100", 1},
                                         ReadyMadeCase{1, 128, "0101", 2}, ReadyMadeCase{1, 128, "111111111", 127},
                                         ReadyMadeCase{0, 64, "000", 0}, ReadyMadeCase{0, 64, "0010", 1},
                                         ReadyMadeCase{0, 64, "01010", 4}, ReadyMadeCase{0, 64, "11111111", 63}));

TEST(ReadyMadePosCode, RowOneGivesPositionFiveForZeroZeroThenFive) {
    OpenContext open;
    StartReading(open, BitString().Put("00 000101"));
    UseReadyMadeRow(open.ctx(), 1, 128);
    EXPECT_EQ(DecodePosSixBit(open.ctx()), 5);
}

TEST(ReadyMadePosLengths, RowsGiveTheirLengthRuns) {
    struct Run {
        int first, last, length;
    };
    // Both rows are complete codes. For row 0, counted in 256ths of the code space, the runs take
    // 32 + 48 + 64 + 48 + 48 + 16 = 256.
    const std::vector<Run> row0 = {{0, 0, 3}, {1, 3, 4}, {4, 11, 5}, {12, 23, 6}, {24, 47, 7}, {48, 63, 8}};
    const std::vector<Run> row1 = {{0, 0, 2},   {1, 2, 4},   {3, 5, 5},   {6, 12, 6},
                                   {13, 30, 7}, {31, 77, 8}, {78, 127, 9}};
    OpenContext open;
    FilterContext& c = open.ctx();
    for (int row = 0; row < 2; ++row) {
        c.posCodeCount = row == 0 ? 64 : 128;
        FillReadyMadeLengths(row, c);
        for (const Run& run : row == 0 ? row0 : row1) {
            for (int s = run.first; s <= run.last; ++s) EXPECT_EQ(c.buffers.posLengths[s], run.length) << row << " " << s;
        }
    }
}
