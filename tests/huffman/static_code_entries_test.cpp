// The resolved code entries that BuildStaticCodeTable writes along with the
// table equal those resolved from the finished table entry by entry, for
// sound, incomplete, over-full, one-length and table-less length lists, over
// tables that earlier blocks left behind.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "huffman/static_fast_path.h"
#include "huffman/static_wide_byte_runs.h"
#include "tests/huffman/huffman_test_support.h"
#include "tests/support/context_fixture.h"

using lzhtest::OpenContext;

namespace {

// Length lists of the kinds a block can send, drawn from `random`.
std::vector<uint8_t> DrawLengths(int kind, std::mt19937& random) {
    std::vector<uint8_t> lengths(kStaticCodeSymbolCount, 0);
    auto below = [&](uint32_t n) { return static_cast<uint8_t>(random() % n); };
    switch (kind) {
        case 0:  // a complete code of every symbol
        case 1: {  // a complete code of a few symbols
            const size_t symbols = kind == 0 ? kStaticCodeSymbolCount : 2 + random() % 30;
            const std::vector<uint8_t> code = lzhtest::RandomCompleteCodeLengths(symbols, random);
            for (size_t i = 0; i < symbols; ++i) lengths[(i * 97 + kind) % kStaticCodeSymbolCount] = code[i];
            break;
        }
        case 2:  // random lengths: mostly over-full or incomplete
            for (auto& l : lengths) l = below(4) == 0 ? 0 : below(17);
            break;
        case 3:  // only codes longer than the table's bits
            for (auto& l : lengths) l = below(3) == 0 ? 0 : static_cast<uint8_t>(13 + below(4));
            break;
        case 4:  // a handful of short codes, the rest long
            for (auto& l : lengths) l = below(40) == 0 ? static_cast<uint8_t>(1 + below(12)) : static_cast<uint8_t>(13 + below(4));
            break;
        default:  // one length for all
            std::fill(lengths.begin(), lengths.end(), static_cast<uint8_t>(1 + below(16)));
            break;
    }
    return lengths;
}

}  // namespace

TEST(StaticCodeEntries, WrittenWithTheTableEqualThoseResolvedFromIt) {
    std::mt19937 random(20261223);
    OpenContext open;
    FilterContext& c = open.ctx();
    int compared[6] = {};
    for (int round = 0; round < 600; ++round) {
        const int kind = round % 6;
        const std::vector<uint8_t> lengths = DrawLengths(kind, random);
        // What an earlier block left: symbols and node numbers in its table,
        // and entries for the build to overwrite.
        for (uint32_t i = 0; i < kCodeTableCount; ++i) {
            c.buffers.codeTable[i] = static_cast<uint16_t>(random() % kTreeNodeCount);
            c.fastEntries.code[i] = static_cast<uint16_t>(random());
        }
        std::copy(lengths.begin(), lengths.end(), c.buffers.codeLengths);
        c.tableCorrupt = 0;
        BuildStaticCodeTable(c);
        if (c.tableCorrupt != 0) continue;  // decoding stops: the entries are never used
        const std::vector<uint16_t> built(c.fastEntries.code, c.fastEntries.code + kCodeTableCount);
        ResolveStaticCodeEntries(c);
        for (uint32_t i = 0; i < kCodeTableCount; ++i) {
            ASSERT_EQ(built[i], c.fastEntries.code[i]) << "round " << round << " (kind " << kind << "), entry " << i;
        }
        ++compared[kind];
    }
    for (int kind = 0; kind < 6; ++kind) EXPECT_GE(compared[kind], 50) << "kind " << kind;
}

// The position entries carry kFastPosByteCodes where at least 192 literals
// have codes of eight bits; eight-bit match codes and literals of other
// lengths do not count.
TEST(StaticPosEntries, MarkedWhereMostLiteralsHaveEightBits) {
    struct Case {
        uint32_t eightBitLiterals;  // the first ones, the others take 9 bits
        uint32_t eightBitMatches;
        bool marked;
    };
    const Case cases[] = {{0, 0, false},   {191, 0, false}, {192, 0, true},  {255, 0, true},
                          {256, 0, true},  {191, 254, false}, {16, 254, false}, {200, 254, true}};
    OpenContext open;
    FilterContext& c = open.ctx();
    c.blockPosCodeCount = 14;
    std::fill_n(c.buffers.posLengths, 14, uint8_t{4});
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{3});
    for (const Case& k : cases) {
        for (uint32_t s = 0; s < kStaticCodeSymbolCount; ++s) {
            const bool eight = s <= kStaticLastLiteral ? s < k.eightBitLiterals : s - 256 < k.eightBitMatches;
            c.buffers.codeLengths[s] = eight ? 8 : 9;
        }
        ResolveStaticPosEntries(c);
        for (uint32_t i = 0; i < kPosTableCount; ++i) {
            ASSERT_EQ((c.fastEntries.pos[i].taken & kFastPosByteCodes) != 0, k.marked)
                << k.eightBitLiterals << " literals and " << k.eightBitMatches << " matches of eight bits, entry " << i;
        }
    }
}

// byteLiteral gives the literal of an eight-bit code only where all sixteen
// entries that start with its bits are that literal's. In an over-full list
// the later symbol's entries win: symbols 0..2 take 9 bits (the third code
// wraps round to the table's start), 3..257 take 8, so literal 3 has the
// first sixteen entries, and then symbol 300 with 10 bits takes entries
// 8..11 of them. Bits 0000 0000 then are no literal of eight bits; the
// entries of 0000 0001 on are still literals 4, 5, ...
TEST(StaticPosEntries, ByteLiteralsOnlyWhereAllSixteenEntriesAreTheLiteral) {
    OpenContext open;
    FilterContext& c = open.ctx();
    c.blockPosCodeCount = 14;
    std::fill_n(c.buffers.posLengths, 14, uint8_t{4});
    std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{3});
    std::fill_n(c.buffers.codeLengths, kStaticCodeSymbolCount, uint8_t{0});
    std::fill_n(c.buffers.codeLengths, 3, uint8_t{9});
    std::fill_n(c.buffers.codeLengths + 3, 255, uint8_t{8});
    c.buffers.codeLengths[300] = 10;
    c.tableCorrupt = 0;
    BuildStaticCodeTable(c);
    ASSERT_EQ(c.tableCorrupt, 0);
    ASSERT_EQ(c.fastEntries.code[0], CodeEntryOf(3, 8));
    ASSERT_EQ(c.fastEntries.code[8], CodeEntryOf(300, 10));
    ResolveStaticPosEntries(c);
    ASSERT_NE(c.fastEntries.pos[0].taken & kFastPosByteCodes, 0u);
    EXPECT_EQ(c.fastEntries.byteLiteral[0], kByteLiteralMiss);
    for (uint32_t b = 1; b < 253; ++b) ASSERT_EQ(c.fastEntries.byteLiteral[b], b + 3) << b;
    for (uint32_t b = 253; b < kByteCodeCount; ++b) ASSERT_EQ(c.fastEntries.byteLiteral[b], kByteLiteralMiss) << b;
    // The wide runs' range leaves out code 0 as well.
    if (WideByteRunsServe()) {
        EXPECT_EQ(c.fastEntries.wideRunFirst, 1);
        EXPECT_EQ(c.fastEntries.wideRunSpan, 251);
    }
}
