// The fast loop of -lh1- and -lh2- (adaptive_fast_loop.h).
#include "huffman/adaptive_fast_loop.h"

#include "huffman/adaptive_codes.h"
#include "huffman/adaptive_counting.h"
#include "huffman/adaptive_fast_path.h"
#include "huffman/adaptive_tree.h"
#include "huffman/huffman_tables.h"

// Kept out of the frame's careful loop, which would otherwise take it in:
// the loop is allotted its registers on its own (faster so in decode_bench).
template <bool kSixBitPositions>
__attribute__((noinline)) Flow DecodeAdaptiveRun(FilterContext& c, uint32_t& flushed) {
    if (c.tableCorrupt != 0 || c.bitCount < kBitsKeptAhead) return Flow::kGoOn;
    const int16_t* const nodeChild = c.buffers.nodeChild;
    const uint16_t* const posTable = c.buffers.posTable;
    const uint8_t* const posLengths = c.buffers.posLengths;
    const uint16_t posSymbols = static_cast<uint16_t>(c.posCodeCount);
    const uint32_t escapeSymbol = c.escapeSymbol;
    RoomFrame f(c, flushed, kFastInputMargin);
    if (!f.GoesOn()) return Flow::kGoOn;
    TreeArrays tree(c);
    TreeTop top;
    do {
        if (top.stale) top.Build(nodeChild);
        const WalkedLeaf walked = WalkCodeTree(top, nodeChild, f.bits);
        uint16_t code = LeafSymbol(walked.value);
        // The counting starts at the leaf the walk ended on, without asking
        // symbolLeaf, so its first loads need not wait for the walk's last.
        UpdateCodeOn(tree, code, walked.node, c, top);
        if (code <= 0xFF) {
            if (f.Literal(static_cast<uint8_t>(code)) == Flow::kStop) return Flow::kStop;
            continue;
        }
        // -lh1-'s longest match is its last symbol: it has no escape.
        static_assert(kLh1CodeSymbolCount == kLh1LongestMatch + kAdaptiveMatchSymbolBias + 1);
        if (!kSixBitPositions && code == escapeSymbol) {
            code = static_cast<uint16_t>(code + f.bits.Read(kAdaptiveEscapeBits));
        }
        uint16_t position;
        if (kSixBitPositions ? !TryDecodePosSixBit(posTable, posLengths, posSymbols, f.bits, position)
                             : !TryDecodePosAdaptive(tree, c, f.DecodedCount(), f.bits, position)) {
            f.Store();
            position = kSixBitPositions ? DecodePosSixBit(c) : DecodePosAdaptive(c);
            if (DataStopped(c)) return Flow::kGoOn;
            f.Load();
        }
        if (f.Match(static_cast<uint32_t>(code - kAdaptiveMatchSymbolBias), position) == Flow::kStop) {
            return Flow::kStop;
        }
    } while (f.GoesOn());
    f.Store();
    return Flow::kGoOn;
}

template Flow DecodeAdaptiveRun<true>(FilterContext& c, uint32_t& flushed);   // -lh1-
template Flow DecodeAdaptiveRun<false>(FilterContext& c, uint32_t& flushed);  // -lh2-
