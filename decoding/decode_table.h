// The canonical decode table that every Huffman method builds from its code
// lengths, and the mark a corrupt length list or tree leaves on the context.
#pragma once

#include <cstdint>

struct FilterContext;

// Canonical decode table of `symbolCount` lengths into a first-level table of
// 2^tableBits entries with overflow trees in treeLeft / treeRight. A corrupt
// list is reported with ReportCorruptTable and the build stops.
void BuildDecodeTable(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      FilterContext& context);

// Error 9 through SOAbortWithError, once per member, and tableCorrupt = 1:
// the member's decoding ends at the next check of the frame.
void ReportCorruptTable(FilterContext& context);
