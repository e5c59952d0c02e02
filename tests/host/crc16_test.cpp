// The CRC-16 of the format: its check value, the eight-byte and sliced steps against the bitwise definition.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/crc16.h"

namespace {

using lzhhost::UpdateCrc16;

TEST(Crc16, MatchesTheLzhCheckValue) {
    EXPECT_EQ(UpdateCrc16(0, "123456789", 9), 0xBB3D);  // CRC-16/ARC check value
    EXPECT_EQ(UpdateCrc16(0, "", 0), 0);
}

TEST(Crc16, EightBytesAtOnceAgreeWithByteByByte) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    uint16_t byteByByte = 0;
    for (uint8_t b : data) byteByByte = UpdateCrc16(byteByByte, &b, 1);
    for (size_t length : {0u, 7u, 8u, 9u, 63u, 1000u})
        EXPECT_EQ(UpdateCrc16(0, data.data(), length), [&] {
            uint16_t crc = 0;
            for (size_t i = 0; i < length; ++i) crc = UpdateCrc16(crc, &data[i], 1);
            return crc;
        }()) << length;
    EXPECT_EQ(UpdateCrc16(0, data.data(), data.size()), byteByByte);
}

TEST(Crc16, LongBuffersAgreeWithTheBitwiseDefinition) {
    // Lengths around the 16- and 64-byte folding steps, started at odd offsets
    // and from a running CRC; the folding and the tables alone.
    auto bitwise = [](uint16_t crc, const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    std::vector<uint8_t> data(9000);
    uint32_t state = 12345;
    for (auto& b : data) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
    for (size_t offset : {0u, 3u})
        for (size_t length : {16u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 200u, 2047u, 2048u, 2049u, 4096u + 17u, 8192u})
            for (uint16_t start : {uint16_t{0}, uint16_t{0xBEEF}})
                for (bool tablesOnly : {false, true}) {
                    const uint8_t* at = data.data() + offset;
                    EXPECT_EQ(tablesOnly ? lzhhost::crc16_detail::UpdateBySlices(start, at, length)
                                         : UpdateCrc16(start, at, length),
                              bitwise(start, at, length))
                        << offset << " " << length << " " << start << " " << tablesOnly;
                }
}

TEST(Crc16, CanBeContinuedPieceByPiece) {
    EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, "1234", 4), "56789", 5), 0xBB3D);
}

}  // namespace
