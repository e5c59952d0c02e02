// The alphabets of -lh1- and -lh2- (the adaptive trees' symbols):
//   -lh1-  codes      314 symbols: 0..255 literal, 256..313 match length 3..60
//          positions  the ready-made row 0 code, 64 symbols, + 6 plain bits
//   -lh2-  codes      286 symbols: 0..255 literal, 256..284 match length 3..31,
//                     285 + 8 plain bits x = code 285 + x
//          positions  an adaptive tree of up to 128 symbols + 6 plain bits
// The six-bit position itself is in lh3_codes.h, which -lh3- shares.
#pragma once

#include <cstdint>

#include "huffman/lh3_codes.h"

inline constexpr uint32_t kLh1CodeSymbolCount = 314;
inline constexpr uint16_t kLh1LongestMatch = 60;
inline constexpr int16_t kLh1PosSymbolCount = 64;
inline constexpr int32_t kLh1ReadyMadeRow = 0;
inline constexpr uint32_t kLh2CodeSymbolCount = 286;
inline constexpr uint16_t kLh2LongestMatch = 256;
// A match of length n is code n + 253: a longest match beyond the last symbol
// (symbolCount < longest + 254) makes the last symbol the escape.
inline constexpr uint32_t kAdaptiveMatchSymbolBias = 253;
inline constexpr uint8_t kAdaptiveEscapeBits = 8;  // -lh2-: the escape symbol s, then 8 bits x: s + x
// -lh2-: a dictionary of fewer bits bounds the position tree by its size.
inline constexpr uint16_t kLh2FullPosTreeDictBits = 13;
