// -lh4- .. -lh7-: the codes of a static block that one table lookup resolves,
// decoded from the frame's fast loop on a FastBits cursor. Whatever needs more
// (a code longer than the table's bits, a new block, a corrupt table) is left
// to DecodeCodeStatic and DecodePosStatic, which take the same bits.
#pragma once

#include <cstdint>

#include "extract/bit_reader.h"
#include "filter/filter_context.h"

inline constexpr uint16_t kStaticCodeSymbolCount = 510;
inline constexpr int16_t kStaticCodeTableBits = 12;
inline constexpr int16_t kStaticPosTableBits = 8;

// The block's tables, bound once for a run of the fast loop.
struct StaticTables {
    const uint16_t* codeTable;
    const uint8_t* codeLengths;
    const uint16_t* posTable;
    const uint8_t* posLengths;
    uint16_t posSymbols;

    explicit StaticTables(const FilterContext& context)
        : codeTable(context.buffers.codeTable),
          codeLengths(context.buffers.codeLengths),
          posTable(context.buffers.posTable),
          posLengths(context.buffers.posLengths),
          posSymbols(static_cast<uint16_t>(context.blockPosCodeCount)) {}
};

// The next code when the code table holds it whole; false, with nothing
// consumed, when the code continues in the tree.
__attribute__((always_inline)) inline bool TryDecodeCodeStatic(const StaticTables& tables, FastBits& bits,
                                                               uint16_t& code) {
    const uint16_t sym = tables.codeTable[bits.Peek16() >> (16 - kStaticCodeTableBits)];
    if (sym >= kStaticCodeSymbolCount) return false;
    bits.Consume(tables.codeLengths[sym]);
    code = sym;
    return true;
}

// The next position when the position table holds its code whole, with the
// sym - 1 low bits that follow it; false, with nothing consumed, otherwise.
__attribute__((always_inline)) inline bool TryDecodePosStatic(const StaticTables& tables, FastBits& bits,
                                                              uint16_t& position) {
    const uint16_t sym = tables.posTable[bits.Peek16() >> (16 - kStaticPosTableBits)];
    if (sym >= tables.posSymbols) return false;
    bits.Consume(tables.posLengths[sym]);
    if (sym == 0) {
        position = 0;
        return true;
    }
    const uint32_t extraBits = sym - 1u;
    position = static_cast<uint16_t>((1u << extraBits) + bits.Read(extraBits));
    return true;
}
