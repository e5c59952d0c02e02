// -lh1- and -lh2-: the walk down the code tree (its first levels from a
// table, TreeTop), the -lh1- six-bit position and the -lh2- adaptive one on a
// FastBits cursor, for the frame's fast loop. They take the bits that
// DecodeCodeAdaptive, DecodePosSixBit and DecodePosAdaptive take and move the
// cursor as those move the BitReader; the code's counting stays with
// UpdateCodeOn, which tells the table of its trades.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "decoding/bit_reader.h"
#include "filter/filter_context.h"
#include "huffman/adaptive_codes.h"
#include "huffman/adaptive_counting.h"
#include "huffman/adaptive_tree.h"


// The longest code of an adaptive tree. Its counts keep the sibling property
// (a Huffman tree of its frequencies), every leaf counts at least 1 and the
// root at most kRebuildFrequency (0x8000), when the tree is halved before its
// next code. A leaf at depth d needs a root of at least Fib(d + 2), so no code
// is longer than the largest d with Fib(d + 2) <= 0x8000: 21 bits.
constexpr uint32_t LongestCodeUnderRoot(uint32_t rootFrequency) {
    uint32_t previous = 1, fib = 1, depth = 0;  // Fib(depth + 1), Fib(depth + 2)
    while (previous + fib <= rootFrequency) {
        const uint32_t next = previous + fib;
        previous = fib;
        fib = next;
        ++depth;
    }
    return depth;
}
inline constexpr uint32_t kLongestAdaptiveCode = LongestCodeUnderRoot(kRebuildFrequency);
static_assert(kLongestAdaptiveCode == 21);
// The -lh2- position tree's leaves count one more than its updates, at most
// kRebuildFrequency: its codes are no longer.
static_assert(LongestCodeUnderRoot(kRebuildFrequency + 1) == kLongestAdaptiveCode);
// A turn of the adaptive fast loop: a code, the escape's bits, and the
// position code (the -lh1- one within its table's bits) with its low bits.
inline constexpr uint32_t kAdaptiveTurnBits = kLongestAdaptiveCode + kAdaptiveEscapeBits +
                                              std::max<uint32_t>(kSixBitPosTableBits, kLongestAdaptiveCode) +
                                              kSixBitPosLowBits;
static_assert(FastInputMarginFor(kAdaptiveTurnBits) <= kFastInputMargin,
              "the adaptive fast loop's margin holds its longest turn and a top-up");

// The leaf the next code leads to from the code root (node 0, whose first
// child is nodeChild[0]): bit 0 takes the first child c, bit 1 the second,
// c - 1.
struct WalkedLeaf {
    int32_t value;  // ~symbol
    uint64_t node;  // the node that holds it: symbolLeaf[symbol]
};

// The code tree's first kTopLevels levels as a table, so that a walk takes
// them in one load. Entry x (the next kTopLevels bits) holds where a walk
// from the root stands after those bits, or at the leaf it reaches before
// them: the child value read last, the node it was read from and the bits
// used. The table follows the child values of the nodes its walks read, all
// of them at or below highestRead; a trade of two nodes of which the lower
// is one of those makes it stale, and so does a halving. The nodes near the
// root hold the highest frequencies and so the lowest numbers: almost every
// node up to highestRead is one the walks read.
inline constexpr uint32_t kTopLevels = 4;

struct TreeTop {
    // Eight bytes, so that the entry's index scales in the load itself.
    struct alignas(8) Entry {
        int16_t value;
        uint16_t node;
        uint8_t bits;
    };
    Entry entries[1u << kTopLevels];
    uint64_t highestRead = 0;  // the highest node whose child value the last build's walks read
    bool stale = true;

    // Nodes p and first < p traded places.
    void Traded([[maybe_unused]] uint64_t p, uint64_t first) {
        assert(first < p);
        stale |= first <= highestRead;
    }
    void Halved() { stale = true; }

    // Level by level: the entry of a prefix of l bits stands at its first
    // prefix of kTopLevels bits and splits into those of its two longer
    // prefixes; a leaf's entry goes to both as it is.
    void Build(const int16_t* nodeChild) {
        entries[0] = {nodeChild[kCodeRoot], kCodeRoot, 0};
        highestRead = kCodeRoot;
        for (uint32_t level = 0; level < kTopLevels; ++level) {
            const uint32_t half = 1u << (kTopLevels - 1 - level);  // the second prefix's distance
            for (uint32_t x = 0; x < (1u << kTopLevels); x += 2 * half) {
                const Entry e = entries[x];
                if (e.value <= 0) {
                    entries[x + half] = e;
                    continue;
                }
                const auto first = static_cast<uint16_t>(e.value);
                const auto second = static_cast<uint16_t>(e.value - 1);
                highestRead = std::max<uint64_t>(highestRead, first);
                const auto bits = static_cast<uint8_t>(e.bits + 1);
                entries[x] = {nodeChild[first], first, bits};
                entries[x + half] = {nodeChild[second], second, bits};
            }
        }
        stale = false;
    }
};

// The walk from `node`, the child value read from node `at` after `used`
// bits, down to a leaf, one level a load. The node in 64 bits: each step's
// load gives the next index as it is.
__attribute__((always_inline)) inline WalkedLeaf WalkFrom(const int16_t* nodeChild, uint64_t at, int64_t node,
                                                          uint32_t used, FastBits& bits) {
    // The buffer's first kBitsKeptAhead bits with a marker below them: after
    // n steps the marker stands at bit n, so the steps count themselves. No
    // code is longer than kLongestAdaptiveCode bits, fewer than the buffer
    // holds, so the walk needs no refill.
    static_assert(kLongestAdaptiveCode < kBitsKeptAhead);
    constexpr uint64_t kFirstBits = ~uint64_t{0} << (64 - kBitsKeptAhead);
    constexpr uint64_t kMarker = 1;
    uint64_t copy = ((bits.buffer & kFirstBits) | kMarker) << used;
    while (node > 0) {
        // The bit moves the array, not the index: the load waits only for
        // the node before. The bit as 0 or -1, from the sign of the copy.
        const int64_t minusBit = static_cast<int64_t>(copy) >> 63;
        const int16_t* children = nodeChild + minusBit;
        __asm__("" : "+r"(children));  // kept apart, or the compiler folds the bit back into the index
        at = static_cast<uint64_t>(node + minusBit);  // beside the load, not before it
        node = children[node];
        copy <<= 1;
    }
    bits.Consume(static_cast<uint32_t>(__builtin_ctzll(copy)));
    return {static_cast<int32_t>(node), at};
}

// The code tree's table levels at once, then the walk on from where the
// entry stands.
__attribute__((always_inline)) inline WalkedLeaf WalkCodeTree(const TreeTop& top, const int16_t* nodeChild,
                                                              FastBits& bits) {
    static_assert(kTopLevels <= kLongestAdaptiveCode);
    const TreeTop::Entry& entry = top.entries[bits.buffer >> (64 - kTopLevels)];
    return WalkFrom(nodeChild, entry.node, entry.value, entry.bits, bits);
}

// The -lh2- position as DecodePosAdaptive reads and counts it, on the trees'
// arrays held in locals, when the tree neither gains a leaf nor is halved
// before it (decodedCount is the output so far); false, with nothing
// consumed, otherwise. The walk from the position root (whose child value is
// the leaf while the tree holds one), the count from the leaf up to the root,
// which is not counted, then the 6 low bits.
__attribute__((always_inline)) inline bool TryDecodePosAdaptive(TreeArrays& tree, FilterContext& c,
                                                                uint32_t decodedCount, FastBits& bits,
                                                                uint16_t& position) {
    if (decodedCount > c.nextPosLeafAt || c.posTotal == kRebuildFrequency) return false;
    const WalkedLeaf walked = WalkFrom(tree.child, kPosRoot, tree.child[kPosRoot], 0, bits);
    const auto symbol = static_cast<uint16_t>(LeafSymbol(walked.value) - kPosLeafBase);
    for (uint64_t q = walked.node; q != kPosRoot;) q = tree.PromoteAndCount(q);
    ++c.posTotal;
    position = static_cast<uint16_t>((symbol << kSixBitPosLowBits) + bits.Read(kSixBitPosLowBits));
    return true;
}

// The -lh1- position when the position table holds its code whole (it always
// does: the ready-made code has no code longer than the table's 8 bits), then
// its 6 low bits; false, with nothing consumed, otherwise.
__attribute__((always_inline)) inline bool TryDecodePosSixBit(const uint16_t* posTable, const uint8_t* posLengths,
                                                              uint16_t posSymbols, FastBits& bits,
                                                              uint16_t& position) {
    const uint16_t sym = posTable[bits.Peek16() >> (16 - kSixBitPosTableBits)];
    if (sym >= posSymbols) return false;
    // The code and its low bits in one take: the buffer holds at least 32 bits.
    const uint32_t length = posLengths[sym];
    const auto low = static_cast<uint32_t>((bits.buffer << length) >> (64 - kSixBitPosLowBits));
    bits.Consume(length + kSixBitPosLowBits);
    position = static_cast<uint16_t>((sym << kSixBitPosLowBits) + low);
    return true;
}
