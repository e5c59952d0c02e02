// The adaptive trees of -lh1- and -lh2- at the bit level: start codes, the
// escape, halving, the growth of the position tree, and the tree's structure
// after many updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "extract/decoder_frame.h"
#include "huffman/adaptive_tree.h"
#include "huffman/huffman_tables.h"
#include "tests/huffman/huffman_test_support.h"

using lzhtest::BitString;
using lzhtest::OpenContext;

namespace {

// A member of `method` whose packed data is `bits`, started as the frame does.
void StartMember(OpenContext& open, uint16_t method, const BitString& bits) {
    // Every field here is set before StartLh1 or StartLh2 runs. decodedCount goes back to 0
    // because the position tree grows by the bytes output so far, so a count left by an earlier
    // member would add leaves too early.
    FilterContext& c = open.ctx();
    c.dictBits = DictionaryBits(method);
    c.windowSize = 1u << c.dictBits;
    c.decodedCount = 0;
    std::vector<uint8_t> bytes = bits.Bytes();
    open.SetInput(bytes);
    StartPackedData(static_cast<uint32_t>(bytes.size()), c);
    if (method == kMethodLh1) {
        StartLh1(c);
    } else {
        StartLh2(c);
    }
}

// Goes from the symbol to its current node and then to that node's count, because leaves change
// nodes as they are counted. A position symbol needs kPosLeafBase added first.
uint16_t LeafFrequency(const FilterContext& c, uint32_t symbol) {
    return c.buffers.nodeFreq[c.buffers.symbolLeaf[symbol]];
}

// Checks one tree of nodes first .. end - 1 rooted at `first`. The -lh2-
// position root, once split, holds 0xFFFF instead of its children's sum: it
// is left out of those checks.
void ExpectSoundTree(const FilterContext& c, int32_t first, int32_t end) {
    const DecoderBuffers& b = c.buffers;
    const bool positionTree = first == kPosRoot;
    // With one leaf the position root is itself that leaf and end is kPosRoot + 1. Only a root
    // with children is exempt from the sum check.
    const bool splitRoot = positionTree && end > kPosRoot + 1;
    ASSERT_LE(end, static_cast<int32_t>(kAdaptiveNodeCount));
    std::vector<int> namedAsChild(static_cast<size_t>(end), 0);
    for (int32_t i = first; i < end; ++i) {
        // A value of 0 or more names the higher of two neighbouring children, value and value - 1.
        // A negative value is a leaf and holds the complement of its symbol.
        const int32_t value = b.nodeChild[i];
        if (value >= 0) {
            // These two asserts also keep both child indexes inside namedAsChild, so they have to
            // come before the counting.
            ASSERT_GT(value - 1, i) << "children lie above node " << i;
            ASSERT_LT(value, end) << "node " << i;
            ++namedAsChild[static_cast<size_t>(value)];
            ++namedAsChild[static_cast<size_t>(value - 1)];
            EXPECT_EQ(b.nodeParent[value], i);
            EXPECT_EQ(b.nodeParent[value - 1], i);
            if (!(splitRoot && i == first)) {
                EXPECT_EQ(b.nodeFreq[i], b.nodeFreq[value] + b.nodeFreq[value - 1]) << "node " << i;
            }
        } else {
            const uint16_t symbol = static_cast<uint16_t>(~value);
            if (positionTree) {
                EXPECT_GE(symbol, kPosLeafBase);
                EXPECT_LT(symbol, kSymbolLeafCount);
            } else {
                EXPECT_LT(symbol, c.symbolCount);
            }
            // The way back from symbol to node must agree with the tree; a swap of two nodes that
            // forgot symbolLeaf would show here.
            EXPECT_EQ(b.symbolLeaf[symbol], i);
        }
    }
    // Children always lie above their parent, so there can be no cycle. With each node below the
    // root named exactly once, the nodes form a single tree.
    for (int32_t i = first + 1; i < end; ++i) EXPECT_EQ(namedAsChild[static_cast<size_t>(i)], 1) << "node " << i;
    // A lower node never holds less: runs of equal frequency are consecutive
    // nodes, and the root holds more than any node below it.
    if (end > first + 1) {
        // Strictly more, not equal: the search for the start of a run walks down the node numbers
        // and has to stop short of the root, even when the nodes after it share one count.
        EXPECT_GT(b.nodeFreq[first], b.nodeFreq[first + 1]) << "the root";
    }
    for (int32_t i = first + 2; i < end; ++i) EXPECT_GE(b.nodeFreq[i - 1], b.nodeFreq[i]) << "node " << i;
}

void ExpectSoundTrees(const FilterContext& c, bool withPositionTree) {
    // A tree with n leaves has n - 1 inner nodes. The 314 symbols of -lh1- give 627 nodes, 0 to
    // 626, and the 286 of -lh2- give 571.
    ExpectSoundTree(c, kCodeRoot, static_cast<int32_t>(2 * c.symbolCount - 1));
    if (withPositionTree) {
        // 128 position leaves make 255 nodes, so a full tree that starts at node 628 ends at 882.
        EXPECT_LE(c.lastPosNode, 882);
        ExpectSoundTree(c, kPosRoot, c.lastPosNode + 1);
    }
}

struct StartCode {
    uint16_t method;
    const char* bits;
    uint16_t symbol;
};

// The initial tree is complete: 9-bit codes for the low symbols, 8-bit codes
// for the rest.
const StartCode kStartCodes[] = {
    {kMethodLh1, "00000000", 116},  {kMethodLh1, "111111111", 115}, {kMethodLh1, "110001100", 0},
    {kMethodLh1, "11000101", 313},  {kMethodLh2, "00000000", 60},   {kMethodLh2, "111111111", 59},
    {kMethodLh2, "111000100", 0},
};

class AdaptiveStartCode : public testing::TestWithParam<StartCode> {};

// For -lh1-, 116 nine-bit codes and 198 eight-bit codes fill the tree, as 116 / 2 + 198 = 256.
// Code 00000000 is therefore symbol 116, 11000101 (197) is 116 + 197 = 313, and the nine-bit codes
// begin at 2 * 198 = 396, which is 110001100.
TEST_P(AdaptiveStartCode, DecodesItsSymbolAndConsumesExactlyItsBits) {
    const StartCode& s = GetParam();
    OpenContext open;
    // The 1011 behind the code shows whether one bit too many or too few was taken. The zeros
    // after it keep the look-ahead filled with real data.
    StartMember(open, s.method, BitString().Put(s.bits).Put("1011").Put(0, 16));
    FilterContext& c = open.ctx();
    EXPECT_EQ(DecodeCodeAdaptive(c), s.symbol);
    EXPECT_EQ(ReadBits(4, c), 0b1011) << "the bits after the code";
    // Each leaf starts with a count of 1, so the first decode makes it 2 and raises the root from
    // symbolCount by one.
    EXPECT_EQ(LeafFrequency(c, s.symbol), 2);
    EXPECT_EQ(c.buffers.nodeFreq[0], c.symbolCount + 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, AdaptiveStartCode, testing::ValuesIn(kStartCodes));

TEST(AdaptiveCode, Lh1HasNoEscape) {
    OpenContext open;
    StartMember(open, kMethodLh1, BitString().Put("11000101").Put("11111111").Put(0, 16));
    FilterContext& c = open.ctx();
    EXPECT_EQ(c.escapeSymbol, kNoEscapeSymbol);
    // The length is the code less 253, so 313 stands for 60 bytes.
    EXPECT_EQ(DecodeCodeAdaptive(c), 313) << "a match of 60 bytes";
    EXPECT_EQ(LookAhead(c) >> 8, 0xFF) << "no extra bits were read";
}

// 11100001 is 225, and the eight-bit codes of -lh2- start at symbol 60, which gives 285. The next
// eight bits are added to it: 00000101 makes 290 and 11111111 makes 540.
TEST(AdaptiveCode, Lh2EscapeIsCountedAsSymbol285ThenTakesEightBits) {
    struct Case {
        const char* extra;
        uint16_t code;
    };
    for (const Case& e : {Case{"11111111", 540}, Case{"00000000", 285}, Case{"00000101", 290}}) {
        OpenContext open;
        StartMember(open, kMethodLh2, BitString().Put("11100001").Put(e.extra).Put("101").Put(0, 16));
        FilterContext& c = open.ctx();
        EXPECT_EQ(c.escapeSymbol, 285u);
        EXPECT_EQ(DecodeCodeAdaptive(c), e.code);
        EXPECT_EQ(ReadBits(3, c), 0b101);
        EXPECT_EQ(LeafFrequency(c, 285), 2) << "the tree counts symbol 285 itself";
    }
}

// A code deeper than 16 levels: the walk consumes its bits 16 at a time.
TEST(AdaptiveCode, WalksCodesLongerThanSixteenBits) {
    OpenContext open;
    StartMember(open, kMethodLh1, BitString().Put(0, 32));
    FilterContext& c = open.ctx();
    // Counts growing like Fibonacci numbers make a chain of subtrees above
    // the leaves counted once.
    uint32_t a = 300, b = 500;
    // Each leaf already holds 1, so a - 1 updates bring it to a. The eight counts are 300, 500,
    // 800, 1300, 2100, 3400, 5500 and 8900. The 306 leaves left at 1 need nine levels of their
    // own, and the chain above them takes the depth past 16.
    for (uint16_t s = 256; s < 264; ++s) {
        for (uint32_t n = 1; n < a; ++n) UpdateCode(s, c);
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    // The counts add up to 22800 + 306 = 23106. Reaching the rebuild frequency would halve them
    // and flatten the chain.
    ASSERT_LT(c.buffers.nodeFreq[0], kRebuildFrequency);
    ExpectSoundTrees(c, false);
    // Find a leaf deeper than 16 and write its code.
    int32_t deepest = -1;
    int depthOfDeepest = 0;
    for (int32_t i = 0; i < 627; ++i) {
        if (c.buffers.nodeChild[i] >= 0) continue;
        int depth = 0;
        for (int32_t n = i; n != 0; n = c.buffers.nodeParent[n]) ++depth;
        if (depth > depthOfDeepest) {
            depthOfDeepest = depth;
            deepest = i;
        }
    }
    ASSERT_GT(depthOfDeepest, 16);
    std::string code;
    // The climb runs from leaf to root, so each bit goes in front of those already found. Bit 0
    // leads to the child that nodeChild names, bit 1 to the node just before it.
    for (int32_t n = deepest; n != 0; n = c.buffers.nodeParent[n]) {
        const int32_t parent = c.buffers.nodeParent[n];
        code.insert(code.begin(), c.buffers.nodeChild[parent] == n ? '0' : '1');
    }
    const uint16_t symbol = static_cast<uint16_t>(~c.buffers.nodeChild[deepest]);
    std::vector<uint8_t> data = BitString().Put(code).Put("110").Put(0, 16).Bytes();
    // Only the input is replaced. StartMember would put back the initial tree and lose the deep
    // leaf, so the bit reader is restarted and primed by hand.
    open.SetInput(data);
    StartPackedData(static_cast<uint32_t>(data.size()), c);
    PrimeBits(c);
    EXPECT_EQ(DecodeCodeAdaptive(c), symbol);
    EXPECT_EQ(ReadBits(3, c), 0b110);
    EXPECT_EQ(c.dataExhausted, 0);
}

// The root starts at symbolCount and counts every code: the update that finds
// it at 0x8000 halves the tree first.
class AdaptiveHalving : public testing::TestWithParam<std::pair<uint16_t, uint32_t>> {};

TEST_P(AdaptiveHalving, FirstRebuildComesAtItsCode) {
    const auto [method, firstRebuildCode] = GetParam();
    OpenContext open;
    StartMember(open, method, BitString().Put(0, 16));
    FilterContext& c = open.ctx();
    const uint32_t n = c.symbolCount;
    std::mt19937 random(7);
    // The loop stops one code short of the rebuild. For -lh1- that is 32454 updates on a root of
    // 314, and for -lh2- 32482 on 286; both come to 32768.
    for (uint32_t code = 1; code < firstRebuildCode; ++code) {
        // Uneven counts: mostly the low symbols.
        const uint32_t range = random() % 2 == 0 ? 16 : n;
        UpdateCode(static_cast<uint16_t>(random() % range), c);
    }
    // The root may rest at the limit itself: the check comes at the start of an update, so the
    // next one halves first and then counts.
    ASSERT_EQ(c.buffers.nodeFreq[0], kRebuildFrequency) << "no halving yet";
    std::vector<std::pair<uint16_t, uint16_t>> leaves;  // (symbol, halved frequency) in node order
    for (uint32_t i = 0; i < 2 * n - 1; ++i) {
        const int16_t value = c.buffers.nodeChild[i];
        if (value < 0) leaves.emplace_back(static_cast<uint16_t>(~value), (c.buffers.nodeFreq[i] + 1) / 2);
    }
    uint32_t halvedTotal = 0;
    for (const auto& leaf : leaves) halvedTotal += leaf.second;
    // Count the last leaf; it may then move ahead of leaves of its new count.
    const auto [counted, countedHalf] = leaves.back();
    UpdateCode(counted, c);
    // The new root is the sum of the rounded leaves, not half the old root. Two leaves of 3 become
    // 2 + 2 = 4, where half of 6 would be 3.
    EXPECT_EQ(c.buffers.nodeFreq[0], halvedTotal + 1);
    EXPECT_EQ(LeafFrequency(c, counted), countedHalf + 1);
    ExpectSoundTrees(c, method == kMethodLh2);
    std::vector<std::pair<uint16_t, uint16_t>> after;
    for (uint32_t i = 0; i < 2 * n - 1; ++i) {
        const int16_t value = c.buffers.nodeChild[i];
        if (value < 0 && static_cast<uint16_t>(~value) != counted) {
            after.emplace_back(static_cast<uint16_t>(~value), c.buffers.nodeFreq[i]);
        }
    }
    // The counted leaf is left out of both lists, since its extra count may have moved it. The
    // rest must match pair by pair, in node order.
    leaves.pop_back();
    EXPECT_TRUE(after == leaves) << "leaves keep their order and halve, rounding up";
}

INSTANTIATE_TEST_SUITE_P(Methods, AdaptiveHalving,
                         testing::Values(std::make_pair(uint16_t{kMethodLh1}, 32455u),
                                         std::make_pair(uint16_t{kMethodLh2}, 32483u)));

TEST(AdaptiveHalving, HalvesRoundingUpAndKeepsEqualLeavesInOrder) {
    OpenContext open;
    StartMember(open, kMethodLh1, BitString().Put(0, 16));
    FilterContext& c = open.ctx();
    UpdateCode(7, c);
    UpdateCode(7, c);  // 3
    UpdateCode(9, c);  // 2
    UpdateCode(5, c);  // 2
    std::vector<uint16_t> order;
    for (uint32_t i = 0; i < 627; ++i) {
        if (c.buffers.nodeChild[i] < 0) order.push_back(static_cast<uint16_t>(~c.buffers.nodeChild[i]));
    }
    // Frequencies fall as node numbers rise, so the leaf with the highest count comes first.
    ASSERT_EQ(order[0], 7);
    // Called directly, without a count after it, so no leaf can move and the whole order can be
    // compared.
    RebuildTree(0, 627, c);
    ExpectSoundTrees(c, false);
    std::vector<uint16_t> rebuilt;
    for (uint32_t i = 0; i < 627; ++i) {
        if (c.buffers.nodeChild[i] < 0) rebuilt.push_back(static_cast<uint16_t>(~c.buffers.nodeChild[i]));
    }
    EXPECT_TRUE(rebuilt == order);
    EXPECT_EQ(LeafFrequency(c, 7), 2);
    EXPECT_EQ(LeafFrequency(c, 9), 1);
    EXPECT_EQ(LeafFrequency(c, 5), 1);
    EXPECT_EQ(LeafFrequency(c, 100), 1);
    // Symbol 7 goes from 3 to 2, and the other 313 leaves, at 2 or 1, all become 1: 313 + 2 = 315.
    EXPECT_EQ(c.buffers.nodeFreq[0], 315);
}

// -lh2- positions.
TEST(AdaptivePosition, OneLeafWhileAtMost64BytesAreOutput) {
    OpenContext open;
    StartMember(open, kMethodLh2, BitString().Put("101010").Put("000011").Put("1").Put(0, 16));
    FilterContext& c = open.ctx();
    // Still one leaf: the second is added only when the count is above 64, not at it. A lone leaf
    // has a code of no bits, so only the six low bits of the position are read.
    c.decodedCount = 64;
    EXPECT_EQ(DecodePosAdaptive(c), 42) << "six bits and nothing else";
    EXPECT_EQ(DecodePosAdaptive(c), 3);
    EXPECT_EQ(c.lastPosNode, kPosRoot);
    EXPECT_EQ(c.buffers.nodeFreq[kPosRoot], 1) << "the lone leaf is not counted";
    EXPECT_EQ(ReadBits(1, c), 1);
}

TEST(AdaptivePosition, SecondLeafAfterMoreThan64Bytes) {
    OpenContext open;
    // Symbol 1 (the new leaf, above the old one) is "0", symbol 0 is "1".
    // Counting symbol 1 then moves it to the front of the equal pair:
    // symbol 0 becomes "0".
    StartMember(open, kMethodLh2, BitString().Put("0 000111").Put("0 000010").Put(0, 16));
    FilterContext& c = open.ctx();
    c.decodedCount = 65;
    // A position is its symbol times 64 plus the six bits after the code. Symbol 1 with 000111
    // gives 71, and symbol 0 with 000010 gives 2.
    EXPECT_EQ(DecodePosAdaptive(c), 64 + 7);
    // Each new leaf splits an existing one and so adds two nodes.
    EXPECT_EQ(c.lastPosNode, kPosRoot + 2);
    EXPECT_EQ(c.nextPosLeafAt, 128u);
    EXPECT_EQ(DecodePosAdaptive(c), 2);
    ExpectSoundTrees(c, true);
}

TEST(AdaptivePosition, LongMatchAddsTwoLeavesAtTheNextPosition) {
    std::vector<uint8_t> data(64, 0x5A);
    OpenContext open;
    BitString bits;
    bits.PutBytes(data);
    StartMember(open, kMethodLh2, bits);
    FilterContext& c = open.ctx();
    c.decodedCount = 60;
    DecodePosAdaptive(c);
    EXPECT_EQ(c.lastPosNode, kPosRoot);
    c.decodedCount = 150;  // a match of 90 bytes
    // 150 is above 64 and above 128 but not above 192, so one call adds leaves 1 and 2, four nodes
    // in all, before it decodes.
    DecodePosAdaptive(c);
    EXPECT_EQ(c.lastPosNode, kPosRoot + 4);
    EXPECT_EQ(c.nextPosLeafAt, 192u);
    EXPECT_GE(c.buffers.symbolLeaf[kPosLeafBase + 1], kPosRoot + 1);
    EXPECT_GE(c.buffers.symbolLeaf[kPosLeafBase + 2], kPosRoot + 1);
    EXPECT_LE(c.buffers.symbolLeaf[kPosLeafBase + 2], c.lastPosNode);
    ExpectSoundTrees(c, true);
}

TEST(AdaptivePosition, LastLeafIsSymbol127ForAnEightKilobyteDictionary) {
    std::mt19937 random(3);
    BitString bits;
    for (int i = 0; i < 4000; ++i) bits.Put(random() & 0xFF, 8);
    OpenContext open;
    StartMember(open, kMethodLh2, bits);
    FilterContext& c = open.ctx();
    EXPECT_EQ(c.posLimit, 8192u);
    // Steps of 20 cross at most one multiple of 64 at a time, so the leaves come singly. The last,
    // symbol 127, is due above 127 * 64 = 8128, well before the loop ends.
    for (c.decodedCount = 0; c.decodedCount < 8192 + 500; c.decodedCount += 20) {
        EXPECT_LT(DecodePosAdaptive(c), 8192);
    }
    EXPECT_EQ(c.nextPosLeafAt, kNoMorePosLeaves);
    EXPECT_EQ(c.lastPosNode, 882);
    const DecoderBuffers& b = c.buffers;
    EXPECT_EQ(static_cast<uint16_t>(~b.nodeChild[b.symbolLeaf[kPosLeafBase + 127]]), kPosLeafBase + 127);
    ExpectSoundTrees(c, true);
    // A far larger count must add nothing more, as a further leaf would need nodes beyond 882.
    c.decodedCount = 60000;
    DecodePosAdaptive(c);
    EXPECT_EQ(c.lastPosNode, 882);
}

// Random packed data through both trees of -lh2- (and the code tree of
// -lh1-) for long enough to halve each tree several times.
class AdaptiveRandomData : public testing::TestWithParam<uint16_t> {};

TEST_P(AdaptiveRandomData, TreesStaySoundThroughUpdatesAndHalvings) {
    const uint16_t method = GetParam();
    std::mt19937 random(11);
    BitString bits;
    // 600000 bytes give about 14.5 bits for each of the 330000 steps, so the step limit should end
    // the loop and not the data.
    for (int i = 0; i < 600000; ++i) bits.Put(random() & 0xFF, 8);
    OpenContext open;
    StartMember(open, method, bits);
    FilterContext& c = open.ctx();
    uint32_t codeHalvings = 0, posHalvings = 0;
    for (uint32_t step = 0; step < 330000 && c.dataExhausted == 0; ++step) {
        const uint16_t rootBefore = c.buffers.nodeFreq[0];
        const uint16_t code = DecodeCodeAdaptive(c);
        // A decode raises the root by one unless it halves the tree first, so a lower root means a
        // halving.
        if (c.buffers.nodeFreq[0] < rootBefore) ++codeHalvings;
        ASSERT_LE(code, method == kMethodLh1 ? 313 : 540);
        // Codes up to 0xFF are one byte; above that the length runs from 3 for 256 to 287 for 540.
        // The count moves on before the position is decoded, which lets the position tree grow.
        c.decodedCount += code <= 0xFF ? 1u : code - 253u;
        if (method == kMethodLh2 && code > 0xFF) {
            // Once split, the position root holds 0xFFFF, so a halving shows only in posTotal.
            const uint16_t totalBefore = c.posTotal;
            ASSERT_LT(DecodePosAdaptive(c), 8192);
            if (c.posTotal < totalBefore) ++posHalvings;
        }
        if (step % 4999 == 0) {
            ExpectSoundTrees(c, method == kMethodLh2);
            // A failed ASSERT in ExpectSoundTree leaves only that helper, so the test has to stop
            // itself before it decodes from a broken tree.
            if (HasFailure()) return;
        }
    }
    EXPECT_EQ(c.dataExhausted, 0);
    ExpectSoundTrees(c, method == kMethodLh2);
    EXPECT_GE(codeHalvings, 3u);
    if (method == kMethodLh2) {
        EXPECT_GE(posHalvings, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, AdaptiveRandomData, testing::Values(uint16_t{kMethodLh1}, uint16_t{kMethodLh2}));

TEST(AdaptiveStart, EveryMemberStartsFromTheInitialTrees) {
    OpenContext open;
    std::mt19937 random(5);
    BitString bits;
    for (int i = 0; i < 20000; ++i) bits.Put(random() & 0xFF, 8);
    StartMember(open, kMethodLh2, bits);
    FilterContext& c = open.ctx();
    for (int i = 0; i < 10000; ++i) {
        if (DecodeCodeAdaptive(c) > 0xFF) {
            c.decodedCount += 40;
            DecodePosAdaptive(c);
        }
    }
    // Makes sure there is a grown tree to reset. More than 100 added nodes means at least 51 new
    // leaves, which takes over 3264 bytes of output.
    ASSERT_GT(c.lastPosNode, kPosRoot + 100);
    // The same context goes from -lh2- to -lh1- and back, so each start must replace a tree with
    // another number of symbols.
    StartMember(open, kMethodLh1, BitString().Put("00000000").Put(0, 16));
    EXPECT_EQ(DecodeCodeAdaptive(c), 116);
    ExpectSoundTrees(c, false);
    StartMember(open, kMethodLh2, BitString().Put("111111111").Put("000001").Put(0, 16));
    EXPECT_EQ(DecodeCodeAdaptive(c), 59);
    EXPECT_EQ(c.lastPosNode, kPosRoot);
    EXPECT_EQ(DecodePosAdaptive(c), 1);
    ExpectSoundTrees(c, true);
}

}  // namespace
