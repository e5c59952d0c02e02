// The resolved code entries that BuildStaticCodeTable writes along with the
// table equal those resolved from the finished table entry by entry, for
// sound, incomplete, over-full, one-length and table-less length lists, over
// tables that earlier blocks left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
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

// BuildStaticCodeTable of `lengths` over what an earlier block left: symbols
// and node numbers in its table, and entries for the build to overwrite.
void BuildOverAnEarlierTable(FilterContext& c, const std::vector<uint8_t>& lengths, std::mt19937& random) {
    for (uint32_t i = 0; i < kCodeTableCount; ++i) {
        c.buffers.codeTable[i] = static_cast<uint16_t>(random() % kTreeNodeCount);
        c.fastEntries.code[i] = static_cast<uint16_t>(random());
        c.fastEntries.uniform[i] = static_cast<uint32_t>(random());
    }
    std::copy(lengths.begin(), lengths.end(), c.buffers.codeLengths);
    c.tableCorrupt = 0;
    BuildStaticCodeTable(c);
}

}  // namespace

TEST(StaticCodeEntries, WrittenWithTheTableEqualThoseResolvedFromIt) {
    std::mt19937 random(20261223);
    OpenContext open;
    FilterContext& c = open.ctx();
    int compared[6] = {};
    for (int round = 0; round < 600; ++round) {
        const int kind = round % 6;
        BuildOverAnEarlierTable(c, DrawLengths(kind, random), random);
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

// A uniform entry takes what its code entry and the position entry after it
// take, for whatever bits follow the table's: the code's and the position's
// bits, the literal or the match and its length, the distance. It is slow
// only where the code entry is, or where the bits within the table's do not
// settle the position entry or give position 0; for sound tables, only where
// the position's code goes on past them or is symbol 0. Over sound, incomplete, over-full and lone-symbol
// lists of both kinds, over tables that earlier blocks left behind.
TEST(StaticUniformEntries, TakeWhatTheCodeEntryAndThePositionEntryAfterItTake) {
    std::mt19937 random(20261225);
    OpenContext open;
    FilterContext& c = open.ctx();
    int compared[6][3] = {};
    int resolvedMatches = 0;
    for (int round = 0; round < 900; ++round) {
        const int kind = round % 6;
        const int posKind = (round / 6) % 3;  // sound, random lengths, one symbol
        std::vector<uint8_t> lengths = DrawLengths(kind, random);
        // Blocks of few literals alone have uniform entries: longer literal codes.
        for (uint32_t s = 0; s <= kStaticLastLiteral; ++s) {
            if (lengths[s] != 0) lengths[s] = static_cast<uint8_t>(std::min(16, lengths[s] + (kind == 2 ? 8 : 3)));
        }
        BuildOverAnEarlierTable(c, lengths, random);
        const uint16_t posSymbols = static_cast<uint16_t>(14 + random() % 6);
        c.blockPosCodeCount = posSymbols;
        std::fill_n(c.buffers.posLengths, posSymbols, uint8_t{0});
        for (uint32_t i = 0; i < kPosTableCount; ++i) c.buffers.posTable[i] = static_cast<uint16_t>(random() % posSymbols);
        if (posKind == 0) {
            const std::vector<uint8_t> code = lzhtest::RandomCompleteCodeLengths(posSymbols, random);
            std::copy(code.begin(), code.end(), c.buffers.posLengths);
            BuildDecodeTable(static_cast<int16_t>(posSymbols), c.buffers.posLengths, kStaticPosTableBits,
                             c.buffers.posTable, c);
        } else if (posKind == 1) {
            for (uint32_t s = 0; s < posSymbols; ++s) c.buffers.posLengths[s] = static_cast<uint8_t>(random() % 11);
            BuildDecodeTable(static_cast<int16_t>(posSymbols), c.buffers.posLengths, kStaticPosTableBits,
                             c.buffers.posTable, c);
        } else {
            std::fill_n(c.buffers.posTable, kPosTableCount, static_cast<uint16_t>(random() % posSymbols));
        }
        if (c.tableCorrupt != 0) continue;  // decoding stops: the entries are never used
        ResolveStaticPosEntries(c);
        if ((c.fastEntries.pos[0].taken & kFastPosFewLiterals) == 0) continue;
        const bool sound = kind == 0 && posKind == 0;
        const StaticFastEntries& e = c.fastEntries;
        for (uint32_t i = 0; i < kCodeTableCount; ++i) {
            const uint32_t code = e.code[i];
            const uint32_t uniform = e.uniform[i];
            const std::string where = "round " + std::to_string(round) + ", entry " + std::to_string(i);
            if ((code & kFastEntrySlow) != 0) {
                ASSERT_NE(uniform & kFastEntrySlow, 0u) << where;
                continue;
            }
            if ((code & kFastEntryMatch) == 0) {
                const uint64_t buffer = (uint64_t{i} << 52) | (uint64_t{random()} << 20);
                ASSERT_EQ(uniform & (kFastEntrySlow | kFastEntryMatch | 63), code & kFastCodeLengthMask) << where;
                ASSERT_EQ(UniformLiteralOf(uniform), LiteralOf(code)) << where;
                ASSERT_EQ(UniformLengthOf(uniform), 1u) << where;
                // Its source lies behind the bytes the turn writes.
                ASSERT_GE(UniformDistanceOf(uniform, buffer), 32u) << where;
                ASSERT_EQ((buffer >> e.uniformNext[i]) & (kCodeTableCount - 1), (buffer << (uniform & 63)) >> 52) << where;
                continue;
            }
            const uint32_t codeLength = code & kFastCodeLengthMask;
            for (int tail = 0; tail < 4; ++tail) {
                const uint64_t tailBits = ((uint64_t{random()} << 20) ^ random()) & ((uint64_t{1} << 52) - 1);
                const uint64_t buffer = (uint64_t{i} << 52) | tailBits;
                const uint64_t afterCode = buffer << codeLength;
                const StaticPosEntry& pos = e.pos[afterCode >> (64 - kStaticPosTableBits)];
                if ((uniform & kFastEntrySlow) != 0) {
                    if (sound) {
                        const uint16_t sym = c.buffers.posTable[afterCode >> (64 - kStaticPosTableBits)];
                        const bool slowPos = (pos.taken & kFastEntrySlow) != 0;
                        ASSERT_TRUE(slowPos || sym == 0 || codeLength + c.buffers.posLengths[sym] > 12) << where;
                    }
                    continue;
                }
                ASSERT_EQ(pos.taken & kFastEntrySlow, 0u) << where;
                ASSERT_NE(uniform & kFastEntryMatch, 0u) << where;
                ASSERT_EQ(UniformLengthOf(uniform), MatchLengthOf(code)) << where;
                ASSERT_EQ(uniform & 63, codeLength + (pos.taken & kFastEntryLengthMask)) << where;
                ASSERT_EQ(UniformDistanceOf(uniform, buffer), DistanceOf(pos, afterCode)) << where;
                // The next code's index, from the bits not yet taken.
                ASSERT_EQ((buffer >> e.uniformNext[i]) & (kCodeTableCount - 1), (buffer << (uniform & 63)) >> 52) << where;
                ++resolvedMatches;
            }
        }
        ++compared[kind][posKind];
    }
    for (int kind = 0; kind < 6; ++kind) {
        for (int posKind = 0; posKind < 3; ++posKind) EXPECT_GE(compared[kind][posKind], 5) << kind << " " << posKind;
    }
    EXPECT_GT(resolvedMatches, 100000);
}
