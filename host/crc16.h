// The CRC-16 of LZH members: polynomial 0xA001 (0x8005 reflected), initial
// value 0, no final inversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzhhost {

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

// The table of one byte followed by k zero bytes, k = 0..7, for eight bytes
// a step: slice 0 is the table above.
inline constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16Slices = [] {
    std::array<std::array<uint16_t, 256>, 8> slices{};
    slices[0] = kCrc16Table;
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i)
            slices[k][i] = static_cast<uint16_t>((slices[k - 1][i] >> 8) ^ kCrc16Table[slices[k - 1][i] & 0xFF]);
    return slices;
}();

// Continues `crc` over `size` bytes.
inline uint16_t UpdateCrc16(uint16_t crc, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto& t = kCrc16Slices;
    for (; size >= 8; bytes += 8, size -= 8) {
        crc = static_cast<uint16_t>(t[7][(crc ^ bytes[0]) & 0xFF] ^ t[6][(crc >> 8) ^ bytes[1]] ^ t[5][bytes[2]] ^
                                    t[4][bytes[3]] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^
                                    t[0][bytes[7]]);
    }
    for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

inline uint16_t Crc16(const std::vector<uint8_t>& data) { return UpdateCrc16(0, data.data(), data.size()); }

}  // namespace lzhhost
