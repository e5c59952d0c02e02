// The counting of a code symbol on the adaptive trees' arrays held in
// locals (TreeArrays), so that a decoding loop can keep them across codes:
// UpdateCode is TreeArrays, UpdateCodeOn and Store in one.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"
#include "huffman/adaptive_tree.h"

// The tree's arrays and the count of block numbers taken, held in locals for
// the counting: every store goes through one of these pointers, so none of
// them, nor blocksInUse, is read again from the context until Store.
struct TreeArrays {
    int16_t* __restrict child;
    uint16_t* __restrict parent;
    uint16_t* __restrict block;
    uint16_t* __restrict leader;
    uint16_t* __restrict pool;
    uint16_t* __restrict leaf;
    uint16_t* __restrict freq;
    int32_t blocksInUse;

    explicit TreeArrays(const FilterContext& context)
        : child(context.buffers.nodeChild),
          parent(context.buffers.nodeParent),
          block(context.buffers.nodeBlock),
          leader(context.buffers.blockLeader),
          pool(context.buffers.blockPool),
          leaf(context.buffers.symbolLeaf),
          freq(context.buffers.nodeFreq),
          blocksInUse(context.blocksInUse) {}

    void Store(FilterContext& context) const { context.blocksInUse = blocksInUse; }

    // A child value moved to node t: link what it names to t.
    __attribute__((always_inline)) void LinkChildValue(uint64_t t) {
        const int64_t value = child[t];
        if (value >= 0) {
            parent[value] = static_cast<uint16_t>(t);
            parent[value - 1] = static_cast<uint16_t>(t);
        } else {
            leaf[LeafSymbol(static_cast<int32_t>(value))] = static_cast<uint16_t>(t);
        }
    }

    // PromoteAndCount on the locals. Node numbers are held unsigned in 64
    // bits, so each load gives the next index as it is.
    __attribute__((always_inline)) uint64_t PromoteAndCount(uint64_t p) {
        const uint16_t blockOfP = block[p];
        const uint64_t first = leader[blockOfP];
        bool leavesFront = false;
        if (first != p) {
            const int16_t moved = child[p];
            child[p] = child[first];
            child[first] = moved;
            LinkChildValue(p);
            LinkChildValue(first);
            p = first;
            leavesFront = true;
        } else {
            leavesFront = block[p + 1] == blockOfP;
        }
        const uint16_t counted = static_cast<uint16_t>(freq[p] + 1);
        freq[p] = counted;
        if (leavesFront) {
            ++leader[blockOfP];
            if (counted == freq[p - 1]) {
                block[p] = block[p - 1];
            } else {
                const uint16_t number = pool[blocksInUse++];
                block[p] = number;
                leader[number] = static_cast<uint16_t>(p);
            }
        } else if (counted == freq[p - 1]) {
            pool[--blocksInUse] = blockOfP;
            block[p] = block[p - 1];
        }
        return parent[p];
    }
};

// UpdateCode on `tree`: the halving first when the root has reached
// kRebuildFrequency (on the context, whose blocksInUse `tree` hands over
// and takes back), then the counting from the symbol's leaf up to the root.
// `leaf` is symbolLeaf[symbol] as the tree stands before the halving, which
// moves the leaves.
__attribute__((always_inline)) inline void UpdateCodeOn(TreeArrays& tree, uint16_t symbol, uint64_t leaf,
                                                        FilterContext& context) {
    if (tree.freq[kCodeRoot] == kRebuildFrequency) {
        tree.Store(context);
        RebuildTree(kCodeRoot, static_cast<int32_t>(2 * context.symbolCount - 1), context);
        tree.blocksInUse = context.blocksInUse;
        leaf = tree.leaf[symbol];
    }
    ++tree.freq[kCodeRoot];
    uint64_t q = leaf;
    do {
        q = tree.PromoteAndCount(q);
    } while (q != kCodeRoot);
}
__attribute__((always_inline)) inline void UpdateCodeOn(TreeArrays& tree, uint16_t symbol, FilterContext& context) {
    UpdateCodeOn(tree, symbol, tree.leaf[symbol], context);
}
