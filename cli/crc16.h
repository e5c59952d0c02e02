// The CRC-16 of LZH members: polynomial 0xA001 (0x8005 reflected), initial
// value 0, no final inversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lzhview {

inline constexpr uint16_t kCrc16Polynomial = 0xA001;

inline constexpr std::array<uint16_t, 256> kCrc16Table = [] {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kCrc16Polynomial : crc >> 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}();

// Continues `crc` over `size` bytes.
inline uint16_t UpdateCrc16(uint16_t crc, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

}  // namespace lzhview
