// The canonical decode table that every Huffman method builds from its code
// lengths, and the mark a corrupt length list or tree leaves on the context.
// Nothing here calls the host: the frame raises the error a corrupt table
// means once the member's decoding has stopped.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"

// Canonical decode table of `symbolCount` lengths into a first-level table of
// 2^tableBits entries with overflow trees in treeLeft / treeRight. A corrupt
// list is marked with MarkTableCorrupt and the build stops.
void BuildDecodeTable(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      FilterContext& context);

// tableCorrupt = 1: the member's decoding ends at the next check of the
// frame, which then raises error 9 (once per member).
inline void MarkTableCorrupt(FilterContext& context) { context.tableCorrupt = 1; }
