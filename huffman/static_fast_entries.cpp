// The resolved entries of a static block (layout in static_fast_path.h):
// each entry says what DecodeCodeStatic or DecodePosStatic would make of the
// same table entry, so the fast loop and the careful decoders agree entry by
// entry, whatever the tables hold.
#include "huffman/static_fast_path.h"

namespace {

constexpr uint16_t kLastLiteral = 0xFF;
constexpr uint16_t kMatchLengthBias = 253;  // code 256 is a match of 3 bytes

uint32_t ResolveCodeEntry(uint16_t sym, const uint8_t* codeLengths) {
    if (sym >= kStaticCodeSymbolCount) return kFastEntrySlow;  // a node: the code goes on in the tree
    const uint32_t length = codeLengths[sym];
    if (length > static_cast<uint32_t>(kStaticCodeTableBits)) return kFastEntrySlow;
    if (sym <= kLastLiteral) return (static_cast<uint32_t>(sym) << kFastEntryValueShift) | length;
    return (static_cast<uint32_t>(sym - kMatchLengthBias) << kFastEntryValueShift) | kFastEntryMatch | length;
}

uint32_t ResolvePosEntry(uint16_t sym, uint16_t posSymbols, const uint8_t* posLengths) {
    if (sym >= posSymbols) return kFastEntrySlow;
    const uint32_t length = posLengths[sym];
    if (length > static_cast<uint32_t>(kStaticPosTableBits)) return kFastEntrySlow;
    if (sym == 0) return length;  // position 0, no low bits
    const uint32_t lowBits = sym - 1u;
    return ((1u << lowBits) << kFastEntryValueShift) | (lowBits << kFastEntryExtraShift) | length;
}

}  // namespace

void ResolveStaticBlockTables(FilterContext& context) {
    const uint16_t* const codeTable = context.buffers.codeTable;
    const uint8_t* const codeLengths = context.buffers.codeLengths;
    // A table is mostly runs of one symbol: each run is resolved once.
    uint16_t runSymbol = codeTable[0];
    uint32_t entry = ResolveCodeEntry(runSymbol, codeLengths);
    for (uint32_t i = 0; i < kCodeTableCount; ++i) {
        if (codeTable[i] != runSymbol) {
            runSymbol = codeTable[i];
            entry = ResolveCodeEntry(runSymbol, codeLengths);
        }
        context.fastCodeEntries[i] = entry;
    }
    const uint16_t posSymbols = static_cast<uint16_t>(context.blockPosCodeCount);
    for (uint32_t i = 0; i < kPosTableCount; ++i) {
        context.fastPosEntries[i] = ResolvePosEntry(context.buffers.posTable[i], posSymbols, context.buffers.posLengths);
    }
}
