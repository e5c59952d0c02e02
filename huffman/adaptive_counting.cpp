// The counting of a symbol on the adaptive trees, on the context: the
// counting of adaptive_counting.h on the context's arrays.
#include "huffman/adaptive_counting.h"

#include "huffman/adaptive_tree.h"

void UpdateCode(uint16_t symbol, FilterContext& context) {
    TreeArrays tree(context);
    UpdateCodeOn(tree, symbol, context);
}

// The position root is not counted: from its first split on its frequency
// stays 0xFFFF, and posTotal counts the updates instead.
void UpdatePos(uint16_t positionSymbol, FilterContext& context) {
    const DecoderBuffers& b = context.buffers;
    if (context.posTotal == kRebuildFrequency) {
        RebuildTree(kPosRoot, context.lastPosNode + 1, context);
        context.posTotal = b.nodeFreq[kPosRoot];
        b.nodeFreq[kPosRoot] = kPosRootFrequency;
    }
    TreeArrays tree(context);
    uint64_t q = tree.leaf[kPosLeafBase + positionSymbol];
    while (q != kPosRoot) q = tree.PromoteAndCount(q);
    ++context.posTotal;
}

// p is never a root, so p - 1 is a node of the same tree (or the root).
// Counting a node trades places with the first node of its run of equal
// frequency when p is not that node (equal frequencies, so only the child
// values move, and what they name is linked to its new place); the counted
// node then holds one more than the rest of the run, which stays behind it.
int32_t PromoteAndCount(int32_t p, FilterContext& context) {
    TreeArrays tree(context);
    return static_cast<int32_t>(tree.PromoteAndCount(static_cast<uint64_t>(p)));
}
