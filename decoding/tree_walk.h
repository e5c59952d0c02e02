// The walk below a first-level table entry: a table entry at or above the
// table's symbol count is a node number, and treeLeft / treeRight lead from
// it one bit of lookAhead at a time to a symbol.
#pragma once

#include <cstdint>

#include "decoding/bit_reader.h"
#include "decoding/decode_table.h"
#include "filter/filter_context.h"

// Follows the tree from node `entry` by the bits of lookAhead that `mask`
// selects, starting at the mask's bit and moving one bit lower per step, so a
// mask of 0x8000 bounds the walk to 16 steps and 0x80 to 8. Nothing is
// consumed. True with the symbol (< symbolCount) in `entry`; false when the
// walk meets a node number outside treeLeft / treeRight or finds no symbol
// within its bound (a corrupt table).
inline bool WalkTree(uint16_t& entry, uint16_t symbolCount, uint16_t mask, const FilterContext& context) {
    for (; mask != 0; mask = static_cast<uint16_t>(mask >> 1)) {
        if (entry >= kTreeNodeCount) return false;
        entry = (LookAhead(context) & mask) != 0 ? context.buffers.treeRight[entry] : context.buffers.treeLeft[entry];
        if (entry < symbolCount) return true;
    }
    return false;
}

// The next symbol of a code whose first `tableBits` bits index `table`: a
// code of at most that many bits stands in the table as its symbol, a longer
// one continues in the tree below its entry. Consumes the code's bits, as
// `lengths` gives them. False, with the table reported corrupt, when the walk
// breaks.
inline bool DecodeTableSymbol(const uint16_t* table, const uint8_t* lengths, uint16_t symbolCount, uint8_t tableBits,
                              FilterContext& context, uint16_t& sym) {
    sym = table[LookAhead(context) >> (16 - tableBits)];
    if (sym < symbolCount) {
        ConsumeBits(lengths[sym], context);
        return true;
    }
    ConsumeBits(tableBits, context);
    if (!WalkTree(sym, symbolCount, 0x8000, context)) {
        MarkTableCorrupt(context);
        return false;
    }
    ConsumeBits(static_cast<uint8_t>(lengths[sym] - tableBits), context);
    return true;
}
