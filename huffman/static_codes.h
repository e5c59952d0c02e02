// The alphabets of -lh4- .. -lh7- and -lhx- (static blocks):
//   code      0..255 literal byte; 256..509 match of length symbol - 253
//   length    0 one zero length; 1 a run of 3..18 zeros (4 bits + 3);
//             2 a run of 20..531 zeros (9 bits + 20); 3..18 length symbol - 2
//   position  0 position 0; n >= 1 positions 2^(n-1) .. 2^n - 1, the low
//             n - 1 bits following the code
#pragma once

#include <cstdint>

inline constexpr uint16_t kStaticCodeSymbolCount = 510;
inline constexpr uint16_t kStaticLastLiteral = 0xFF;
inline constexpr uint16_t kStaticFirstMatchCode = 256;  // a match of kStaticShortestMatch bytes
inline constexpr uint32_t kStaticShortestMatch = 3;
inline constexpr uint8_t kStaticCodeCountBits = 9;
inline constexpr int16_t kStaticCodeTableBits = 12;
inline constexpr int16_t kStaticPosTableBits = 8;

inline constexpr int16_t kStaticLengthSymbolCount = 19;
inline constexpr uint8_t kStaticLengthCountBits = 5;
inline constexpr int16_t kStaticLengthSkipIndex = 3;  // a 2-bit count of zero lengths follows the third length
