// The CRC-16 of LZH headers (and data): polynomial 0xA001 (0x8005 reflected),
// initial value 0, no final inversion. A level 2 or 3 header may hold the CRC
// of its own bytes, the CRC field counted as zeros, in extended header 0x00.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint16_t kCrc16Polynomial = 0xA001;

inline constexpr std::array<uint16_t, 256> kCrc16Table = [] {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ kCrc16Polynomial : crc >> 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}();

inline uint16_t UpdateCrc16(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
}
