// The LArc methods -lzs- and -lz5-: plain LZ77 items, each a literal byte or
// a match named by its absolute position in a ring of the window's size.
//
// Ring position r stands at window index (r + 17) mod 2,048 for -lzs- and
// (r + 18) mod 4,096 for -lz5-, so the first output byte is at ring position
// 2,031 (-lzs-) or 4,078 (-lz5-).
#include "extract/larc_methods.h"

#include <cstring>

#include "decoding/bit_reader.h"
#include "extract/larc_codes.h"
#include "extract/lz5_preset.h"
#include "filter/host_calls.h"

namespace {

// The next byte of -lz5- data. A byte beyond the member's data, or one that
// the input does not deliver, reads as 0 and marks the data exhausted.
uint8_t NextLz5Byte(FilterContext& c) {
    uint8_t byte = 0;
    NextDataByte(byte, c);
    return byte;
}

}  // namespace

// -lzs- item, most significant bit first:
//   flag      1 bit   1 = literal, 0 = match
//   literal   8 bits  the byte
//   match     11 bits ring position, then 4 bits length field (length = field + 2)
void StartLzs(FilterContext& c) { PrimeBits(c); }

uint16_t DecodeCodeLzs(FilterContext& c) {
    bool literal = (LookAhead(c) & 0x8000u) != 0;
    ConsumeBits(1, c);
    if (literal) return ReadBits(8, c);
    c.matchPos = ReadBits(11, c);
    return static_cast<uint16_t>(kLarcMatchCodeBase + ReadBits(4, c));
}

uint16_t DecodePosLzs(FilterContext& c) {
    return static_cast<uint16_t>((c.windowPos - c.matchPos - kLzsRingOffset) & kLzsRingMask);
}

// -lz5- data, byte-aligned: groups of one flag byte and up to eight items,
// the first item governed by the flag byte's bit 0.
//   literal item (flag bit 1)  b1: the byte
//   match item   (flag bit 0)  b1: ring position bits 0..7
//                              b2: bits 7..4 ring position bits 8..11,
//                                  bits 3..0 length field (length = field + 3)
void StartLz5(FilterContext& c) {
    c.lz5FlagsLeft = 0;
    std::memcpy(c.buffers.window, kLz5Preset.data(), kLz5Preset.size());
}

uint16_t DecodeCodeLz5(FilterContext& c) {
    if (c.lz5FlagsLeft == 0) {
        c.lz5Flags = NextLz5Byte(c);
        c.lz5FlagsLeft = kLz5ItemsPerFlagByte;
    }
    --c.lz5FlagsLeft;
    uint8_t b1 = NextLz5Byte(c);
    bool literal = (c.lz5Flags & 1u) != 0;
    c.lz5Flags >>= 1;
    if (literal) return b1;
    uint8_t b2 = NextLz5Byte(c);
    c.matchPos = b1 + ((b2 & 0xF0u) << 4);
    return static_cast<uint16_t>(kLarcMatchCodeBase + (b2 & 0x0Fu));
}

uint16_t DecodePosLz5(FilterContext& c) {
    return static_cast<uint16_t>((c.windowPos - c.matchPos - kLz5RingOffset) & kLz5RingMask);
}
