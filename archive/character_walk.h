// The walk over the bytes of a name or text, character by character, that the
// listing's texts follow: a byte from 0x20 to 0x7F is a character of its own;
// any other byte that is not the last one joins the byte after it into one
// double-byte character (Shift-JIS names, mostly); a last byte outside
// 0x20..0x7F is a character of its own. Half-width katakana (0xA1..0xDF) and
// control bytes therefore join the byte after them too.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kFirstSingleByte = 0x20;
inline constexpr uint8_t kLastSingleByte = 0x7F;

// Bytes (1 or 2) of the character that starts at bytes[at], in a text of
// `length` bytes.
inline constexpr size_t CharacterBytes(const uint8_t* bytes, size_t at, size_t length) {
    uint8_t b = bytes[at];
    bool single = b >= kFirstSingleByte && b <= kLastSingleByte;
    return single || at + 1 >= length ? 1 : 2;
}
