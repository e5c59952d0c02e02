/*
 * Computes a CRC-16 one byte at a time through a 256-entry table built as a compile-time constant.
 */
#include "tests/support/conformance_crc16.h"

#include <array>

namespace lzhtest {

namespace {

constexpr uint16_t kPolynomial = 0xA001;

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kPolynomial) : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16(const std::vector<uint8_t>& data) {
    uint16_t crc = 0;
    // The running value's low byte mixed with the data byte picks the entry; the single byte 0x01
    // gives 0xC0C1, and empty data gives 0.
    for (uint8_t byte : data) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
    return crc;
}

}  // namespace lzhtest
