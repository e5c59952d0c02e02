/*
 * Checks the bit reader on inputs made in memory: priming, fields of 0 to 16 bits, long runs, the
 * end of the data, block reads and the fast loops' top-up. Most tests start with StartReading and
 * then compare what LookAhead and ReadBits return with the known bits. They share the context's
 * dataExhausted flag as the measure of the end: it stays 0 while the bits consumed belong to the
 * member and turns 1 with the first one beyond. The byte-aligned test skips priming, and the
 * top-up test fills a FastBits by hand.
 */
#include <gtest/gtest.h>

#include "decoding/bit_reader.h"
#include "tests/support/context_fixture.h"

using lzhtest::BitString;
using lzhtest::OpenContext;

namespace {

// dataSize may differ from the archive's length: a smaller one leaves bytes behind the member, a
// larger one makes the input end early. Priming comes last because it already takes bits from the
// input and size set before it.
void StartReading(OpenContext& open, const std::vector<uint8_t>& archive, uint32_t dataSize) {
    open.SetInput(archive);
    StartPackedData(dataSize, open.ctx());
    PrimeBits(open.ctx());
}

}  // namespace

TEST(BitReader, PrimingShowsTheFirstSixteenBits) {
    OpenContext open;
    StartReading(open, {0xA5, 0x3C, 0xFF}, 3);
    EXPECT_EQ(LookAhead(open.ctx()), 0xA53C);
}

TEST(BitReader, ReadBitsTakesFieldsMostSignificantBitFirst) {
    OpenContext open;
    // The fields add up to 30 bits, so the last read still ends within the data.
    std::vector<uint8_t> data = BitString().Put(5, 3).Put(0x1FF, 9).Put(0, 1).Put(0xBEEF, 16).Put(1, 1).Bytes();
    StartReading(open, data, static_cast<uint32_t>(data.size()));
    FilterContext& c = open.ctx();
    EXPECT_EQ(ReadBits(3, c), 5);
    // A read of no bits gives 0 and must not move the position, or the nine ones after it would
    // come out wrong.
    EXPECT_EQ(ReadBits(0, c), 0);
    EXPECT_EQ(ReadBits(9, c), 0x1FF);
    EXPECT_EQ(ReadBits(1, c), 0);
    EXPECT_EQ(ReadBits(16, c), 0xBEEF);
    EXPECT_EQ(ReadBits(1, c), 1);
    EXPECT_EQ(c.dataExhausted, 0);
}

TEST(BitReader, FieldsAcrossManyBlocksReadBackExactly) {
    // More than two 8,192-byte blocks of fields of every width 1..16.
    BitString bits;
    std::vector<std::pair<uint32_t, int>> fields;
    // A fixed seed gives the same fields in every run, and unsigned arithmetic wraps without
    // undefined behaviour.
    uint32_t x = 12345;
    while (bits.bitCount() < 8 * 20000) {
        x = x * 1103515245u + 12345u;
        int width = 1 + static_cast<int>((x >> 16) % 16);
        // Width 16 gives the mask 0xFFFF, and the shift stays within 32 bits.
        uint32_t value = (x >> 3) & ((1u << width) - 1);
        fields.emplace_back(value, width);
        bits.Put(value, width);
    }
    OpenContext open;
    std::vector<uint8_t> data = bits.Bytes();
    StartReading(open, data, static_cast<uint32_t>(data.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        // Looks before reading, so both views must agree: a 3-bit field is the top of the sixteen
        // bits, shifted down by 13.
        ASSERT_EQ(LookAhead(open.ctx()) >> (16 - fields[i].second), fields[i].first) << "field " << i;
        ASSERT_EQ(ReadBits(static_cast<uint8_t>(fields[i].second), open.ctx()), fields[i].first) << "field " << i;
    }
    EXPECT_EQ(open.ctx().dataExhausted, 0);
}

TEST(BitReader, ConsumesLongRunsOfBitsAtOnce) {
    OpenContext open;
    std::vector<uint8_t> data(40, 0);
    // Bits count from 0 at the top of the first byte: byte 2 starts at bit 16, and 0x40 is its
    // second bit. Likewise byte 35 ends at 35 * 8 + 7 = 287.
    data[2] = 0x40;    // bit 17
    data[35] = 0x01;   // bit 287
    StartReading(open, data, 40);
    ConsumeBits(17, open.ctx());
    EXPECT_EQ(LookAhead(open.ctx()), 0x8000);
    // 17 + 255 = 272, so the look-ahead now spans bits 272 to 287 and the set bit is its lowest.
    ConsumeBits(255, open.ctx());  // to bit 272
    EXPECT_EQ(LookAhead(open.ctx()), 0x0001);
    EXPECT_EQ(open.ctx().dataExhausted, 0);
}

TEST(BitReader, NeverReadsBeyondTheMembersDataAndFlagsConsumingPastIt) {
    OpenContext open;
    StartReading(open, {0xFF, 0xEE, 0x11, 0x22}, 2);  // the member's data is the first two bytes
    FilterContext& c = open.ctx();
    EXPECT_EQ(ReadBits(16, c), 0xFFEE);
    EXPECT_EQ(c.dataExhausted, 0) << "all sixteen bits were the member's";
    EXPECT_EQ(LookAhead(c), 0) << "zero bits follow the data";
    // Two more bytes stand in the input, but the member's size stops the reader before them.
    EXPECT_EQ(open.input().position(), 2u);
    // Seeing the zero bits behind the data is allowed; consuming one of them sets the flag.
    ConsumeBits(1, c);
    EXPECT_EQ(c.dataExhausted, 1);
}

TEST(BitReader, AnInputThatEndsEarlyIsTheEndOfTheData) {
    OpenContext open;
    StartReading(open, {0x80}, 100);
    FilterContext& c = open.ctx();
    EXPECT_EQ(LookAhead(c), 0x8000);
    // The 99 bytes that never came are written off, so the short input looks like a member that
    // ends there.
    EXPECT_EQ(c.packedLeft, 0u);
    EXPECT_EQ(ReadBits(8, c), 0x80);
    EXPECT_EQ(c.dataExhausted, 0);
    ReadBits(1, c);
    EXPECT_EQ(c.dataExhausted, 1);
}

TEST(BitReader, ReadsTheDataInBlocksOfTheIoBuffer) {
    OpenContext open;
    std::vector<uint8_t> data(20000, 0x5A);
    StartReading(open, data, 20000);
    for (int i = 0; i < 20000; ++i) ReadBits(8, open.ctx());
    EXPECT_EQ(open.input().countOf(lzhhost::StreamCall::kRead), 3u) << "8,192 + 8,192 + 3,616 bytes";
    EXPECT_EQ(open.ctx().dataExhausted, 0);
    ReadBits(1, open.ctx());
    EXPECT_EQ(open.ctx().dataExhausted, 1);
}

TEST(BitReader, BytesForTheByteAlignedMethodsComeFromTheSameBlocks) {
    OpenContext open;
    open.SetInput({1, 2, 3, 4});
    // No PrimeBits here: it would take bytes for the look-ahead before NextDataByte could return
    // them.
    StartPackedData(3, open.ctx());
    uint8_t byte = 0;
    for (uint8_t expected : {1, 2, 3}) {
        ASSERT_TRUE(NextDataByte(byte, open.ctx()));
        EXPECT_EQ(byte, expected);
    }
    // The fourth byte exists but lies outside the size of 3, so the call fails and leaves the
    // input at position 3.
    EXPECT_FALSE(NextDataByte(byte, open.ctx()));
    EXPECT_EQ(open.ctx().dataExhausted, 1);
    EXPECT_EQ(open.input().position(), 3u);
}

// The fast loops' top-up: from any fill of the buffer, 64 bits of the data
// stand in it afterwards, 56..63 of them counted, and the count and the byte
// position still agree on the bits consumed.
TEST(BitReader, TheFastTopUpKeepsPositionAndCountInStep) {
    std::vector<uint8_t> data(64);
    // The odd factor makes all 64 bytes differ, so a top-up from the wrong position shows.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    auto bitsAt = [&](uint32_t offset) {  // the 64 data bits from `offset` on
        uint64_t word = 0;
        for (uint32_t i = 0; i < 64; ++i) {
            uint32_t bit = offset + i;
            word = (word << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1u);
        }
        return word;
    };
    OpenContext open;
    for (uint32_t consumed = 0; consumed < 24; ++consumed) {
        for (int32_t count = 0; count <= 64; ++count) {
            // pos counts whole bytes, so only starts on a byte boundary can occur: 5 bits consumed
            // with 3 counted means pos 1.
            if ((consumed + static_cast<uint32_t>(count)) % 8 != 0) continue;
            FastBits bits(open.ctx());
            bits.data = data.data();
            bits.count = count;
            bits.pos = (consumed + static_cast<uint32_t>(count)) / 8;
            // Shifting a 64-bit value by 64 is undefined, so a count of 0 gets its empty mask
            // separately.
            const uint64_t counted = count == 0 ? 0 : ~0ull << (64 - count);  // the counted bits, zeros behind
            bits.buffer = bitsAt(consumed) & counted;
            // Starts include a full count of 64, which has to shrink to pass the check for 63 at
            // most. With nothing consumed, pos 8 and count 64 must end as pos 7 and count 56.
            bits.LeaveRoomForRefill();
            bits.RefillBelow64();
            SCOPED_TRACE(testing::Message() << "consumed " << consumed << ", count " << count);
            EXPECT_EQ(bits.buffer, bitsAt(consumed));
            EXPECT_GE(bits.count, 56);
            EXPECT_LE(bits.count, 63);
            // Bits fetched less bits still counted are the bits consumed. From 5 consumed and 3
            // counted, the top-up must reach count 59 and pos 8: 64 - 59 = 5.
            EXPECT_EQ(bits.pos * 8 - static_cast<uint32_t>(bits.count), consumed);
        }
    }
}
