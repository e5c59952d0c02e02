// The CRC-16 of the format: its check value, the eight-byte and sliced steps and each folding path against the bitwise definition, and the CRC kept while copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host/crc16.h"

namespace {

using lzhhost::UpdateCrc16;

TEST(Crc16, MatchesTheLzhCheckValue) {
    EXPECT_EQ(UpdateCrc16(0, "123456789", 9), 0xBB3D);  // CRC-16/ARC check value
    // No bytes leave the running CRC as it was.
    EXPECT_EQ(UpdateCrc16(0, "", 0), 0);
}

TEST(Crc16, EightBytesAtOnceAgreeWithByteByByte) {
    std::vector<uint8_t> data(1000);
    // As 131 is odd, 256 bytes in a row are all different (7, 138, 13, ...), so a byte taken twice
    // or out of order changes the CRC.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    uint16_t byteByByte = 0;
    for (uint8_t b : data) byteByByte = UpdateCrc16(byteByByte, &b, 1);
    // The lengths lie around the eight-byte step: none, one byte short of a step, exactly one, one
    // byte over, seven steps with seven bytes left, and 125 whole steps.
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
        // The reference the fast paths are held to. Each byte goes into the low eight bits, then
        // eight shifts to the right follow, each XORing in 0xA001 when a 1 falls out. From a CRC
        // of 0 the byte 1 gives 0xA001, 0xF001, 0xD801 and so on, and 0xC0C1 after the eighth
        // shift.
        for (size_t i = 0; i < size; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    // Must hold the largest offset and length together, 3 + 8192 = 8195 bytes.
    std::vector<uint8_t> data(9000);
    uint32_t state = 12345;
    // A generator with a fixed start, so a failure comes back on each run. The unsigned product
    // wraps at 32 bits, and the byte is taken from bits 23 to 30 because the lowest bits of such a
    // generator repeat after a short cycle.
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

// Each way of computing it that this processor runs, against the bitwise
// definition: every length from its least to 300 at every alignment in a
// 64-byte line, from a running CRC, and large buffers.
TEST(Crc16, EveryPathAgreesWithTheBitwiseDefinition) {
    using Update = uint16_t (*)(uint16_t, const uint8_t*, size_t);
    // A path is called directly, without the dispatch choosing it, so the loops below must respect
    // both least and runs: too short a length breaks what the path expects, and an instruction the
    // processor lacks would end the process.
    struct Path {
        std::string name;
        size_t least;  // the fewest bytes it takes
        Update update;
        bool runs;
    };
    std::vector<Path> paths = {
        {"dispatch", 0, [](uint16_t crc, const uint8_t* bytes, size_t size) { return UpdateCrc16(crc, bytes, size); },
         true},
        {"tables", 0, lzhhost::crc16_detail::UpdateBySlices, true},
    };
#if defined(__x86_64__)
    paths.push_back({"fold", 64, lzhhost::crc16_detail::UpdateByFolding, __builtin_cpu_supports("pclmul") != 0});
    paths.push_back({"wide fold", 256, lzhhost::crc16_detail::UpdateByWideFolding,
                     lzhhost::crc16_detail::WideFoldServes(256)});
#endif
    auto bitwise = [](uint16_t crc, const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    // Sized for the furthest read below: offset 63 plus length 2^20 + 300 stops one byte before
    // the end. Raise it along with either of them.
    std::vector<uint8_t> data((1u << 20) + 64 + 300);
    uint32_t state = 987654321;
    for (auto& b : data) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
    for (const Path& path : paths) {
        // Only this path is passed over. GTEST_SKIP would return from the test and leave the
        // remaining paths unchecked.
        if (!path.runs) {
            std::cout << "[ SKIPPED  ] " << path.name << ": not on this processor\n";
            continue;
        }
        for (size_t offset = 0; offset < 64; ++offset)
            for (size_t length = path.least; length <= 300; ++length) {
                // Gives nearly every round its own running CRC, cut to 16 bits: offset 1 and
                // length 300 start from 0x9E37 + 0x12C = 0x9F63.
                const auto start = static_cast<uint16_t>(offset * 0x9E37u + length);
                const uint8_t* at = data.data() + offset;
                // An ASSERT, so that a broken path stops at its first mismatch and does not report
                // up to 64 * 301 of them.
                ASSERT_EQ(path.update(start, at, length), bitwise(start, at, length))
                    << path.name << " offset " << offset << " length " << length;
            }
        for (size_t length : {size_t{4096} + 255, size_t{65536}, size_t{1} << 20, (size_t{1} << 20) + 300})
            for (size_t offset : {size_t{0}, size_t{1}, size_t{63}}) {
                const uint8_t* at = data.data() + offset;
                EXPECT_EQ(path.update(0x1D0F, at, length), bitwise(0x1D0F, at, length))
                    << path.name << " offset " << offset << " length " << length;
            }
    }
}

// The CRC-16 kept while copying: the same CRC as the bitwise definition and
// the same bytes, at every length to 300 from every alignment of source and
// copy, and large buffers; by the dispatch and by the wide fold's own copy.
TEST(Crc16, CopyingKeepsTheCrcAndCopiesEveryByte) {
    using Copy = uint16_t (*)(uint16_t, uint8_t*, const uint8_t*, size_t);
    struct Path {
        std::string name;
        size_t least;
        Copy copy;
        bool runs;
    };
    std::vector<Path> paths = {
        {"dispatch", 0,
         [](uint16_t crc, uint8_t* to, const uint8_t* bytes, size_t size) {
             return lzhhost::CopyAndUpdateCrc16(crc, to, bytes, size);
         },
         true},
    };
#if defined(__x86_64__)
    paths.push_back({"wide fold", 256, lzhhost::crc16_detail::CopyByWideFolding,
                     lzhhost::crc16_detail::WideFoldServes(256)});
#endif
    std::vector<uint8_t> data((1u << 20) + 64 + 300);
    uint32_t state = 24680;
    for (auto& b : data) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
    // The extra room keeps the byte after the copy, which check reads, inside the vector.
    std::vector<uint8_t> copy(data.size() + 64);
    auto check = [&](const Path& path, size_t offset, size_t copyOffset, size_t length) {
        // Filled again for each call, since bytes left by an earlier copy could hide one that was
        // not written, and a stray write shows only against the 0xA5.
        std::fill(copy.begin(), copy.end(), uint8_t{0xA5});
        const uint8_t* at = data.data() + offset;
        const auto start = static_cast<uint16_t>(offset * 0x9E37u + length);
        // Compared with UpdateCrc16 and not with the bitwise loop; the test above ties that
        // function to the definition.
        EXPECT_EQ(path.copy(start, copy.data() + copyOffset, at, length), UpdateCrc16(start, at, length))
            << path.name << " offset " << offset << " length " << length;
        EXPECT_TRUE(std::equal(at, at + length, copy.begin() + static_cast<std::ptrdiff_t>(copyOffset)))
            << path.name << " offset " << offset << " length " << length;
        // Nothing written around the copy.
        EXPECT_TRUE(std::all_of(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(copyOffset),
                                [](uint8_t b) { return b == 0xA5; }));
        EXPECT_EQ(copy[copyOffset + length], 0xA5) << path.name << " offset " << offset << " length " << length;
    };
    for (const Path& path : paths) {
        if (!path.runs) {
            std::cout << "[ SKIPPED  ] " << path.name << ": not on this processor\n";
            continue;
        }
        // The copy's offset takes each value from 0 to 63 once, as 7 is odd, and never equals the
        // source's: 0 goes with 3, 1 with 10, 10 with 9.
        for (size_t offset = 0; offset < 64; ++offset)
            for (size_t length = path.least; length <= 300; ++length) check(path, offset, (offset * 7 + 3) % 64, length);
        for (size_t length : {size_t{65536}, (size_t{1} << 20) + 300}) check(path, 1, 0, length);
    }
}

TEST(Crc16, CanBeContinuedPieceByPiece) {
    // The 16-bit CRC is the whole state carried between calls, so splitting after "1234" gives the
    // check value of all nine digits.
    EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, "1234", 4), "56789", 5), 0xBB3D);
}

}  // namespace
