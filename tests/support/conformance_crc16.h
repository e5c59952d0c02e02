// The CRC-16 that LZH headers carry: polynomial 0xA001 (reflected), initial 0.
#pragma once

#include <cstdint>
#include <vector>

namespace lzhtest {

uint16_t Crc16(const std::vector<uint8_t>& data);

}  // namespace lzhtest
