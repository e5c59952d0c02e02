// Member extraction: the method lookup, the sliding-window decoder frame and
// its bit reader, and the dispatch to each method's decoders.
#pragma once

#include <cstdint>

#include "decoding/bit_reader.h"
#include "extract/method_table.h"
#include "filter/filter_context.h"

// Looks the 5-byte method string up in the method table; true with the
// MethodId when one of the twelve entries matches exactly.
bool LookUpMethod(const char methodString[5], uint16_t& methodId);

// Extraction of the member whose header stands at the input's current
// position: 0 success, 1 failure.
uint16_t ExtractMember(FilterContext& context);
// Reads up to `count` (at most 8,192) bytes into the I/O buffer.
uint16_t ReadChunk(uint16_t count, FilterContext& context);
// Decodes a compressed member whose packed data starts at the input's
// current position; the outcome is in errorFlag.
void DecodeMember(FilterContext& context);

// The decode tables (codeTable, posTable, treeLeft, treeRight) as open
// leaves them: all zero. Done by DecodeMember before the method starts.
void ClearDecodeTables(FilterContext& context);

// The method's start from its MethodTable entry; its code and position
// decoders are bound into the frame's decoding loops at compile time.
void StartMethod(FilterContext& context);

