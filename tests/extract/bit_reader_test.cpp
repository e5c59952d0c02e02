/*
 * Checks the bit reader reached through the decoder frame, where the look-ahead is a plain field
 * of the context. The tests set the input and packedLeft, prime, and then follow lookAhead,
 * packedLeft and dataExhausted as bits are consumed. The flag must stay 0 up to the data's last
 * bit and turn 1 with the next.
 */
#include <gtest/gtest.h>

#include "extract/decoder_frame.h"
#include "tests/support/context_fixture.h"

using lzhtest::BitString;
using lzhtest::OpenContext;

namespace {

void StartReading(OpenContext& open, const std::vector<uint8_t>& data) {
    open.SetInput(data);
    // Must be set before priming, which already reads from the member's data and is bounded by
    // this count.
    open.ctx().packedLeft = static_cast<uint32_t>(data.size());
    PrimeBits(open.ctx());
}

}  // namespace

TEST(BitReader, PrimingFillsLookAheadWithTheFirstTwoBytes) {
    OpenContext open;
    StartReading(open, {0xA5, 0x3C, 0xFF});
    EXPECT_EQ(open.ctx().lookAhead, 0xA53C);
    // Pins the number of read calls, not only the bits they deliver.
    EXPECT_EQ(open.input().countOf(lzhhost::StreamCall::kRead), 2u);
}

TEST(BitReader, ReadBitsTakesFieldsMostSignificantBitFirst) {
    OpenContext open;
    StartReading(open, BitString().Put(5, 3).Put(0x1FF, 9).Put(0, 1).Put(0xBEEF, 16).Put(1, 1).Bytes());
    FilterContext& c = open.ctx();
    EXPECT_EQ(ReadBits(3, c), 5);
    EXPECT_EQ(ReadBits(0, c), 0);
    EXPECT_EQ(ReadBits(9, c), 0x1FF);
    EXPECT_EQ(ReadBits(1, c), 0);
    EXPECT_EQ(ReadBits(16, c), 0xBEEF);
    EXPECT_EQ(ReadBits(1, c), 1);
    EXPECT_EQ(c.dataExhausted, 0);
}

TEST(BitReader, ConsumesMoreThanSixteenBitsAtOnce) {
    OpenContext open;
    // Bit 17, counted from 0, is the second bit of the third byte. Consuming 17 bits passes the
    // whole primed look-ahead and brings that bit to the top.
    StartReading(open, {0x00, 0x00, 0x40, 0x00, 0x00});
    ConsumeBits(17, open.ctx());
    EXPECT_EQ(open.ctx().lookAhead, 0x8000);
}

TEST(BitReader, NeverReadsBeyondThePackedDataAndFlagsConsumingPastIt) {
    OpenContext open;
    std::vector<uint8_t> archive = {0xFF, 0xEE, 0x11, 0x22};
    open.SetInput(archive);
    FilterContext& c = open.ctx();
    c.packedLeft = 2;  // the member's data is the first two bytes
    PrimeBits(c);
    EXPECT_EQ(ReadBits(16, c), 0xFFEE);
    EXPECT_EQ(c.dataExhausted, 0) << "all sixteen bits were the member's";
    EXPECT_EQ(c.lookAhead, 0) << "zero bits follow the data";
    EXPECT_EQ(open.input().position(), 2u);
    ConsumeBits(1, c);
    EXPECT_EQ(c.dataExhausted, 1);
}

TEST(BitReader, AnInputThatEndsEarlyCountsAsTheEndOfTheData) {
    OpenContext open;
    open.SetInput({0x80});
    FilterContext& c = open.ctx();
    c.packedLeft = 100;
    PrimeBits(c);
    EXPECT_EQ(c.lookAhead, 0x8000);
    // The claimed 100 bytes drop to none left once the input ends.
    EXPECT_EQ(c.packedLeft, 0u);
    EXPECT_EQ(ReadBits(8, c), 0x80);
    EXPECT_EQ(c.dataExhausted, 0);
    // The single byte is used up, so one more bit is past the end.
    ReadBits(1, c);
    EXPECT_EQ(c.dataExhausted, 1);
}
