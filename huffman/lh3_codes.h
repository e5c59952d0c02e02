// The -lh3- alphabets, and the six-bit position that -lh1- and -lh2- share
// with it: a coded upper part p, then 6 plain bits x, position p * 64 + x.
//   code      0..255 literal byte; 256..284 match of length symbol - 253;
//             285 followed by 8 bits x: code 285 + x
//   position  128 symbols (-lh1-: 64), each followed by 6 low bits
#pragma once

#include <cstdint>

inline constexpr int16_t kLh3CodeSymbolCount = 286;
inline constexpr int16_t kLh3PosSymbolCount = 128;
inline constexpr uint16_t kLh3LengthEscapeSymbol = 285;  // followed by 8 bits added to it
inline constexpr uint8_t kLh3LengthEscapeBits = 8;
inline constexpr int16_t kLh3CodeTableBits = 12;

// The six-bit position of -lh1-, -lh2- and -lh3-.
inline constexpr uint8_t kSixBitPosLowBits = 6;
inline constexpr int16_t kSixBitPosTableBits = 8;  // the decode table of the upper part (-lh1-, -lh3-)
