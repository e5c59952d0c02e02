// -lh1- and -lh2-: the walk down the code tree (its first levels from a
// table, TreeTop) and the -lh1- six-bit position on a FastBits cursor, for the
// frame's fast loop. They take the bits that DecodeCodeAdaptive and
// DecodePosSixBit take and move the cursor as those move the BitReader; the
// counting stays with UpdateCodeOn, which tells the table of its trades.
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
// A turn of the adaptive fast loop: a code, the escape's bits, and the -lh1-
// position code (within its table's bits) with its low bits; an -lh2-
// position goes to the careful decoder.
inline constexpr uint32_t kAdaptiveTurnBits =
    kLongestAdaptiveCode + kAdaptiveEscapeBits + kSixBitPosTableBits + kSixBitPosLowBits;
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

__attribute__((always_inline)) inline WalkedLeaf WalkCodeTree(const TreeTop& top, const int16_t* nodeChild,
                                                              FastBits& bits) {
    // The table's levels at once, then one level a load. The node in 64
    // bits: each step's load gives the next index as it is.
    const TreeTop::Entry& entry = top.entries[bits.buffer >> (64 - kTopLevels)];
    uint64_t at = entry.node;
    int64_t node = entry.value;
    // The buffer's first kBitsKeptAhead bits with a marker below them: after
    // n steps the marker stands at bit n, so the steps count themselves. No
    // code is longer than kLongestAdaptiveCode bits, fewer than the buffer
    // holds, so the walk needs no refill.
    static_assert(kLongestAdaptiveCode < kBitsKeptAhead && kTopLevels <= kLongestAdaptiveCode);
    constexpr uint64_t kFirstBits = ~uint64_t{0} << (64 - kBitsKeptAhead);
    constexpr uint64_t kMarker = 1;
    uint64_t copy = ((bits.buffer & kFirstBits) | kMarker) << entry.bits;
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
