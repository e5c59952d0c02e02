// The archive section and the member listing: the steps that the entry points
// VwStreamSection and VwStreamRead are made of.
#pragma once

#include <cstdint>

struct FilterContext;

// The longest text EmitText sends, in bytes and in characters.
inline constexpr uint32_t kMaxTextLength = 256;

// Sends one text field value: SOBeginText, one SOEmitChar per character (a
// double-byte character as one, its first byte in the upper 8 bits),
// SOEmitSpecial(13). Nothing is sent for a missing text or one above 256 bytes.
void EmitText(const char* text, uint32_t length, FilterContext& context);

// Makes MemberOffsetTable hold the entry at index `index`, doubling it (at
// most to 65,535 entries); new entries hold 0xFFFFFFFF. False when it cannot:
// the table then keeps its block, its entries and its capacity.
bool ReserveTableEntry(FilterContext& context, uint32_t index);
