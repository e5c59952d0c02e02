// The items of the LArc methods -lzs- and -lz5-: a literal byte, or a match
// whose code is 256 + its 4-bit length field and whose ring position counts
// from the ring's start (window index = ring position + 17 (-lzs-), + 18 (-lz5-)).
#pragma once

#include <cstdint>

inline constexpr uint16_t kLarcMatchCodeBase = 256;  // match code = 256 + length field
inline constexpr uint32_t kLzsShortestMatch = 2;     // -lzs-: length = field + 2
inline constexpr uint32_t kLz5ShortestMatch = 3;     // -lz5-: length = field + 3
inline constexpr uint16_t kLzsRingOffset = 18;  // ring position + 17 = window index; + 1 for the position's p + 1
inline constexpr uint16_t kLzsRingMask = 0x7FF;
inline constexpr uint16_t kLz5RingOffset = 19;  // ring position + 18 = window index; + 1 for the position's p + 1
inline constexpr uint16_t kLz5RingMask = 0xFFF;
inline constexpr uint32_t kLz5ItemsPerFlagByte = 8;
