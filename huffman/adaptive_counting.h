// The counting of a code symbol on the adaptive trees' arrays held in
// locals (TreeArrays), so that a decoding loop can keep them across codes:
// UpdateCode is TreeArrays and UpdateCodeOn in one.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filter/filter_context.h"
#include "huffman/adaptive_tree.h"

// The first node of the run of equal frequency f that ends at node p, given
// that node p - 1 holds f as well. The frequencies never rise from a node to
// the next, and a root holds more than any node below it, so the run starts
// above the root. Sixteen nodes are compared at once, each with the node
// above it, in two pairs of eight lanes that overlap by seven nodes:
//
//   lane                 15          ..  8          7           ..  0
//   below (q - 16 ..)    freq[q - 1] ..  freq[q-8]  freq[q - 9] ..  freq[q - 16]
//   above (q - 15 ..)    freq[q]     ..  freq[q-7]  freq[q - 8] ..  freq[q - 15]
//
// Each lane's compare gives two bits of the mask (_mm_movemask_epi8 of the
// 16-bit compares), lanes 0..7 in bits 0..15 and lanes 8..15 in bits
// 16..31. freq[q] holds f, so the highest lane whose two nodes differ is the
// last node below the run, and the run's first node is the one above it;
// neither load waits for f.
__attribute__((always_inline)) inline uint64_t RunStart(const uint16_t* freq, uint64_t p, uint16_t f) {
    uint64_t q = p - 1;  // holds f
#if defined(__SSE2__)
    constexpr uint64_t kLanes = 16;
    while (q >= kLanes) {
        const uint16_t* const below = freq + q - kLanes;
        const uint16_t* const above = below + 1;
        const __m128i lowBelow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below));
        const __m128i lowAbove = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above));
        const __m128i highBelow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + 8));
        const __m128i highAbove = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + 8));
        const auto low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(lowBelow, lowAbove)));
        const auto high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(highBelow, highAbove)));
        const uint32_t differ = ~(low | (high << 16));
        if (differ != 0) {
            // The highest set bit is 2 x lane + 1: the lane of the last node below the run.
            const uint32_t highest = static_cast<uint32_t>(__builtin_clz(differ)) ^ 31u;
            return q - (kLanes - 1) + (highest >> 1);
        }
        q -= kLanes;
    }
#endif
    while (freq[q - 1] == f) --q;  // near the code root, node 0
    return q;
}

// The tree's arrays held in locals for the counting: every store goes through
// one of these pointers, so none of them is read again from the context.
struct TreeArrays {
    int16_t* __restrict child;
    uint16_t* __restrict parent;
    uint16_t* __restrict leaf;
    uint16_t* __restrict freq;

    explicit TreeArrays(const FilterContext& context)
        : child(context.buffers.nodeChild),
          parent(context.buffers.nodeParent),
          leaf(context.buffers.symbolLeaf),
          freq(context.buffers.nodeFreq) {}

    // A child value moved to node t: link what it names to t, the parent of
    // an inner node's two children or the leaf of a symbol. Without a branch
    // (whether a traded node is a leaf is hard to foresee): two stores into
    // the array chosen by the value's sign, a leaf's twice to one place.
    //   inner (value >= 0): parent[value], parent[value - 1]
    //   leaf  (value < 0):  leaf[~value], leaf[~value]
    __attribute__((always_inline)) void LinkChildValue(uint64_t t, int64_t value) {
        const auto leafMask = static_cast<uint64_t>(value >> 63);  // all ones for a leaf
        const uint64_t first = static_cast<uint64_t>(value) ^ leafMask;
        const uint64_t second = first - 1 - leafMask;
        const auto parentAt = reinterpret_cast<uintptr_t>(parent);
        const auto leafAt = reinterpret_cast<uintptr_t>(leaf);
        uint16_t* const links = reinterpret_cast<uint16_t*>(parentAt ^ ((parentAt ^ leafAt) & leafMask));
        links[first] = static_cast<uint16_t>(t);
        links[second] = static_cast<uint16_t>(t);
    }

    // Nodes p and q of equal frequency trade places: only their child
    // values move, and what they name is linked to its new place.
    __attribute__((always_inline)) void Trade(uint64_t p, uint64_t q) {
        const int16_t toQ = child[p];
        const int16_t toP = child[q];
        child[p] = toP;
        child[q] = toQ;
        LinkChildValue(p, toP);
        LinkChildValue(q, toQ);
    }

    // PromoteAndCount on the locals. Node numbers are held unsigned in 64
    // bits, so each load gives the next index as it is. A node whose lower
    // neighbour holds its frequency is not the first of its run: it trades
    // places with that first node, which then holds the counted subtree.
    // `watch` hears of each trade before it is made (Traded(p, q)).
    template <typename TradeWatch>
    __attribute__((always_inline)) uint64_t PromoteAndCount(uint64_t p, TradeWatch& watch) {
        uint16_t* counted = freq + p;
        const uint16_t f = counted[0];
        if (counted[-1] == f) [[unlikely]] {
            // Worked out here, not ahead of the branch for every level.
            __asm__("" : "+r"(p));
            const uint64_t first = RunStart(freq, p, f);
            watch.Traded(p, first);
            Trade(p, first);
            p = first;
            counted = freq + p;
        }
        *counted = static_cast<uint16_t>(f + 1);
        // The parent's load is the chain from level to level: kept apart
        // from the frequencies' index (2p, which the compiler would share),
        // so that it scales the node in the load itself, with no add before it.
        uint64_t at = p;
        __asm__("" : "+r"(at));
        return parent[at];
    }
    __attribute__((always_inline)) uint64_t PromoteAndCount(uint64_t p);
};

// A counting that nobody watches.
struct NoTradeWatch {
    void Traded(uint64_t, uint64_t) {}
    void Halved() {}
};

__attribute__((always_inline)) inline uint64_t TreeArrays::PromoteAndCount(uint64_t p) {
    NoTradeWatch none;
    return PromoteAndCount(p, none);
}

// UpdateCode on `tree`: the halving first when the root has reached
// kRebuildFrequency, then the counting from the symbol's leaf up to the root.
// `leaf` is symbolLeaf[symbol] as the tree stands before the halving, which
// moves the leaves. `watch` hears of the halving before it is made (Halved()).
template <typename TradeWatch>
__attribute__((always_inline)) inline void UpdateCodeOn(TreeArrays& tree, uint16_t symbol, uint64_t leaf,
                                                        FilterContext& context, TradeWatch& watch) {
    if (tree.freq[kCodeRoot] == kRebuildFrequency) [[unlikely]] {
        watch.Halved();
        RebuildTree(kCodeRoot, static_cast<int32_t>(2 * context.symbolCount - 1), context);
        leaf = tree.leaf[symbol];
    }
    ++tree.freq[kCodeRoot];
    // The leaf's level apart from the levels above it (a code tree has two
    // leaves at least, so a leaf is never the root).
    uint64_t q = tree.PromoteAndCount(leaf, watch);
    while (q != kCodeRoot) q = tree.PromoteAndCount(q, watch);
}
__attribute__((always_inline)) inline void UpdateCodeOn(TreeArrays& tree, uint16_t symbol, FilterContext& context) {
    NoTradeWatch none;
    UpdateCodeOn(tree, symbol, tree.leaf[symbol], context, none);
}
