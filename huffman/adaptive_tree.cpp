// Adaptive Huffman decoding of -lh1- and -lh2-. No code is sent: decoder and
// encoder start from the same complete tree and, after every symbol, count it
// and reorder the tree so that it stays a Huffman tree for the counts so far.
//
//   -lh1-  codes     314 symbols: 0..255 literal, 256..313 match length 3..60
//          positions fixed code (ready-made row 0, 64 symbols) + 6 plain bits
//   -lh2-  codes     286 symbols: 0..255 literal, 256..284 match length 3..31,
//                    285 + 8 plain bits x = code 285 + x (match length 32..287)
//          positions adaptive tree, symbol p (0..127) + 6 plain bits = p * 64 + x;
//                    it starts with symbol 0 alone and gains symbol k once more
//                    than k * 64 bytes have been output
//
// Tree layout (arrays of the context's buffers):
//   nodeChild[n]   inner node: its first child c (bit 0); the second child is c - 1 (bit 1)
//                  leaf: ~symbol (code symbol s, or 314 + position symbol p)
//   nodeParent[n]  the parent of node n
//   nodeFreq[n]    the count of node n (the sum of its children's)
//   symbolLeaf[s]  the leaf node of symbol s
// Within a tree the frequencies never rise from a node to the next, so nodes
// of equal frequency stand in one run of consecutive numbers; a root holds
// more than any node below it. Counting a node first trades places with the
// first node of its run, found by comparing the frequencies below it; a node
// whose lower neighbour holds more is that first node itself. (The buffers'
// nodeBlock, blockLeader and blockPool are not used.)
//
// Index bounds. Code-tree nodes are 0 .. 2 * symbolCount - 2 <= 626 and
// position-tree nodes 628 .. lastPosNode <= 882 (at most 127 leaves are
// added, two nodes each, see AddPosLeaf), so a node, its neighbour p - 1 and
// every child number stay below 884; the search for the first node of a run
// reads no lower than sixteen nodes below the tree's root, or node 0. Leaf
// values are ~s with s <= 313 or s = 314 + p, p <= 127: symbolLeaf indices
// stay below 442. A node's children have higher numbers than the node,
// so a walk from a root ends at a leaf after fewer than 884 steps.
#include "huffman/adaptive_tree.h"

#include "decoding/bit_reader.h"
#include "huffman/adaptive_codes.h"
#include "huffman/huffman_tables.h"

namespace {

inline int16_t LeafValue(uint32_t symbol) { return static_cast<int16_t>(~static_cast<int32_t>(symbol)); }

// A node's child value moved to node t: link what it names to t.
void LinkChildValue(int32_t t, FilterContext& context) {
    const DecoderBuffers& b = context.buffers;
    const int32_t value = b.nodeChild[t];
    if (value >= 0) {
        b.nodeParent[value] = static_cast<uint16_t>(t);
        b.nodeParent[value - 1] = static_cast<uint16_t>(t);
    } else {
        b.symbolLeaf[LeafSymbol(value)] = static_cast<uint16_t>(t);
    }
}

// Walks from the node whose first child is `node` down to a leaf, one bit per
// step (0: first child, 1: second child), and returns the leaf's value. The
// bits come from the bit buffer, which holds at least 32 of the data (or all
// that is left, then zeros); a code longer than 32 bits consumes 32 and goes on.
int32_t WalkToLeaf(int32_t node, FilterContext& context) {
    const int16_t* const nodeChild = context.buffers.nodeChild;
    uint64_t copy = context.bitBuffer;
    uint8_t used = 0;
    while (node > 0) {
        if (used == kBitsKeptAhead) {
            ConsumeBits(kBitsKeptAhead, context);
            copy = context.bitBuffer;
            used = 0;
        }
        node = nodeChild[node - static_cast<int32_t>(copy >> 63)];
        copy <<= 1;
        ++used;
    }
    ConsumeBits(used, context);
    return node;
}

}  // namespace

void StartLh1(FilterContext& context) {
    context.symbolCount = kLh1CodeSymbolCount;
    context.maxMatch = kLh1LongestMatch;
    PrimeBits(context);
    context.posCodeCount = kLh1PosSymbolCount;
    StartAdaptive(context);
    FillReadyMadeLengths(kLh1ReadyMadeRow, context);
    BuildDecodeTable(kLh1PosSymbolCount, context.buffers.posLengths, kSixBitPosTableBits, context.buffers.posTable,
                     context);
}

void StartLh2(FilterContext& context) {
    context.symbolCount = kLh2CodeSymbolCount;
    context.maxMatch = kLh2LongestMatch;
    PrimeBits(context);
    StartAdaptive(context);
    StartAdaptivePos(context);
}

// The initial code tree is complete: inner node j has the children 2j + 2
// (first) and 2j + 1, and symbol i has its leaf at node 2n - 2 - i, so the
// low symbols get the longer codes.
void StartAdaptive(FilterContext& context) {
    const DecoderBuffers& b = context.buffers;
    const int32_t n = static_cast<int32_t>(context.symbolCount);
    context.escapeSymbol =
        context.symbolCount < static_cast<uint32_t>(context.maxMatch) + kAdaptiveMatchSymbolBias + 1
            ? context.symbolCount - 1
            : kNoEscapeSymbol;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = 2 * n - 2 - i;
        b.nodeFreq[j] = 1;
        b.nodeChild[j] = LeafValue(static_cast<uint32_t>(i));
        b.symbolLeaf[i] = static_cast<uint16_t>(j);
    }
    for (int32_t j = n - 2, i = 2 * n - 2; j >= 0; --j, i -= 2) {
        b.nodeFreq[j] = static_cast<uint16_t>(b.nodeFreq[i] + b.nodeFreq[i - 1]);
        b.nodeChild[j] = static_cast<int16_t>(i);
        b.nodeParent[i] = static_cast<uint16_t>(j);
        b.nodeParent[i - 1] = static_cast<uint16_t>(j);
    }
}

void StartAdaptivePos(FilterContext& context) {
    const DecoderBuffers& b = context.buffers;
    b.nodeFreq[kPosRoot] = 1;
    b.nodeChild[kPosRoot] = LeafValue(kPosLeafBase);
    b.symbolLeaf[kPosLeafBase] = kPosRoot;
    // 2^dictBits: 8,192 for -lh2-. Held to 8,192 whatever dictBits says, so
    // that no more than 127 leaves are ever added.
    context.posLimit = context.dictBits < kLh2FullPosTreeDictBits ? uint32_t{1} << context.dictBits : kMaxPosLimit;
    context.posTotal = 0;
    context.lastPosNode = kPosRoot;
    context.nextPosLeafAt = kPosLeafSpacing;
}

// A code: a walk from the code root, one bit per level. The escape symbol
// (-lh2- only) is followed by 8 plain bits x, which it is counted before:
//   code bits (any length) [8 bits x if the symbol is the escape]
uint16_t DecodeCodeAdaptive(FilterContext& context) {
    const int32_t leaf = WalkToLeaf(context.buffers.nodeChild[kCodeRoot], context);
    uint16_t symbol = LeafSymbol(leaf);
    UpdateCode(symbol, context);
    if (symbol == context.escapeSymbol) symbol = static_cast<uint16_t>(symbol + ReadBits(kAdaptiveEscapeBits, context));
    return symbol;
}

// A -lh2- position, given decodedCount (the output so far, not yet counting
// the match whose position this is):
//   position symbol bits (none while the tree holds one leaf) | 6 bits x
// value = symbol * 64 + x
uint16_t DecodePosAdaptive(FilterContext& context) {
    while (context.decodedCount > context.nextPosLeafAt) {
        AddPosLeaf(static_cast<uint16_t>(context.nextPosLeafAt / kPosLeafSpacing), context);
        context.nextPosLeafAt += kPosLeafSpacing;
        if (context.nextPosLeafAt >= context.posLimit) context.nextPosLeafAt = kNoMorePosLeaves;
    }
    int32_t node = context.buffers.nodeChild[kPosRoot];
    if (node > 0) node = WalkToLeaf(node, context);
    const uint16_t positionSymbol = static_cast<uint16_t>(LeafSymbol(node) - kPosLeafBase);
    UpdatePos(positionSymbol, context);
    const uint16_t low = ReadBits(kSixBitPosLowBits, context);
    return static_cast<uint16_t>((positionSymbol << kSixBitPosLowBits) + low);
}

// Halving. The leaves, in their order, keep (f + 1) / 2; the tree is then
// built again from its highest node down, each new inner node placed above
// the leaves whose frequency is at most its own.
void RebuildTree(int32_t first, int32_t end, FilterContext& context) {
    const DecoderBuffers& b = context.buffers;
    int32_t j = first;
    for (int32_t i = first; i < end; ++i) {
        if (b.nodeChild[i] < 0) {
            b.nodeFreq[j] = static_cast<uint16_t>((b.nodeFreq[i] + 1) / 2);
            b.nodeChild[j] = b.nodeChild[i];
            ++j;
        }
    }
    // A tree of L leaves has L - 1 inner nodes, so j ends at first - 1
    // exactly when i does, and the pair l, l + 1 lies above i whenever it is
    // combined; the search for k stops at l at the latest (f >= nodeFreq[l]).
    --j;
    int32_t i = end - 1;
    for (int32_t l = end - 2; i >= first; l -= 2) {
        for (; i >= l; --i, --j) {
            b.nodeFreq[i] = b.nodeFreq[j];
            b.nodeChild[i] = b.nodeChild[j];
        }
        const uint16_t f = static_cast<uint16_t>(b.nodeFreq[l] + b.nodeFreq[l + 1]);
        int32_t k = first;
        while (f < b.nodeFreq[k]) ++k;
        for (; j >= k; --i, --j) {
            b.nodeFreq[i] = b.nodeFreq[j];
            b.nodeChild[i] = b.nodeChild[j];
        }
        b.nodeFreq[i] = f;
        b.nodeChild[i] = static_cast<int16_t>(l + 1);
        --i;
    }
    for (i = first; i < end; ++i) LinkChildValue(i, context);
}

// The highest position node is always a leaf; it becomes an inner node whose
// children are the old leaf (moved one node up) and the new one above it.
void AddPosLeaf(uint16_t positionSymbol, FilterContext& context) {
    const DecoderBuffers& b = context.buffers;
    const int32_t last = context.lastPosNode;
    const int32_t r = last + 1;
    const int32_t q = last + 2;
    b.nodeChild[r] = b.nodeChild[last];
    b.symbolLeaf[LeafSymbol(b.nodeChild[r])] = static_cast<uint16_t>(r);
    b.nodeChild[q] = LeafValue(kPosLeafBase + positionSymbol);
    b.nodeChild[last] = static_cast<int16_t>(q);
    b.nodeFreq[r] = b.nodeFreq[last];
    b.nodeFreq[q] = 0;
    if (last == kPosRoot) b.nodeFreq[kPosRoot] = kPosRootFrequency;
    b.nodeParent[q] = static_cast<uint16_t>(last);
    b.nodeParent[r] = static_cast<uint16_t>(last);
    context.lastPosNode = q;
    b.symbolLeaf[kPosLeafBase + positionSymbol] = static_cast<uint16_t>(q);
    UpdatePos(positionSymbol, context);
}
