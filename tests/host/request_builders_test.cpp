// The host's two records as the builders lay them out, byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "host/memory_stream.h"
#include "host/request_builders.h"

using lzhhost::ExtractRequestRecord;
using lzhhost::OpenInfoRecord;

namespace {

TEST(OpenInfoRecord, HoldsTheSectionValueAtBytesFourToSevenAndTheFillElsewhere) {
    OpenInfoRecord info(0x11223344, 0xEE);
    const auto& bytes = info.bytes();
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[4], 0x44);
    EXPECT_EQ(bytes[5], 0x33);
    EXPECT_EQ(bytes[6], 0x22);
    EXPECT_EQ(bytes[7], 0x11);
    // Samples on both sides of the value: 3 and 8 touch it, 24 is where the type name begins, 43
    // is the last byte. A fill other than zero tells bytes left alone from bytes cleared.
    for (size_t i : {0, 1, 2, 3, 8, 23, 24, 43}) EXPECT_EQ(bytes[i], 0xEE) << "byte " << i;
    EXPECT_EQ(info.sectionValue(), 0x11223344u);
}

TEST(OpenInfoRecord, ReadsTheKindAndTheTypeNameWhereTheFilterWritesThem) {
    OpenInfoRecord info(0, 0xEE);
    auto* bytes = static_cast<uint8_t*>(info.data());
    const uint8_t kind[4] = {5, 0, 0, 0};
    std::memcpy(bytes, kind, 4);
    // 13 takes in the terminator after the 12 characters; without it the name would run on into
    // the 0xEE fill.
    std::memcpy(bytes + 24, "LZH Compress", 13);
    EXPECT_EQ(info.kind(), 5u);
    EXPECT_EQ(info.typeName(), "LZH Compress");
}

TEST(OpenInfoRecord, ATypeNameWithoutTerminatorEndsWithTheRecord) {
    OpenInfoRecord info(0, 'x');
    // The name begins at byte 24 of 44, which leaves 20 characters.
    EXPECT_EQ(info.typeName(), std::string(20, 'x'));
}

TEST(ExtractRequestRecord, ByIndexHoldsTheStreamTheClearFlagAndTheIndex) {
    lzhhost::MemoryStream output;
    auto request = ExtractRequestRecord::ByIndex(output.stream(), 0x01020304);
    const auto& bytes = request.bytes();
    ASSERT_EQ(bytes.size(), 44u);
    HostStream* stored = nullptr;
    // Copied out with memcpy, since a byte buffer may not be read through a pointer of another
    // type.
    std::memcpy(&stored, bytes.data(), sizeof stored);
    EXPECT_EQ(stored, output.stream());
    EXPECT_EQ(bytes[20], 0);
    const uint8_t index[4] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(bytes.data() + 24, index, 4), 0);
    // Leaves out only the index at 24 to 27, so the header position at 40 must be zero too.
    for (size_t i = 8; i < 44; ++i)
        if (i < 24 || i > 27) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        }
}

TEST(ExtractRequestRecord, ByPositionSetsFlagBitZeroAndTheHeaderPosition) {
    auto request = ExtractRequestRecord::ByPosition(nullptr, 0xA0B0C0D0);
    const auto& bytes = request.bytes();
    EXPECT_EQ(bytes[20], 1);
    const uint8_t position[4] = {0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(std::memcmp(bytes.data() + 40, position, 4), 0);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << "a null stream, byte " << i;
    // SetFlags replaces the byte and does not add to it: the 1 from ByPosition is gone in 0xFE.
    // The change shows through bytes, which refers to the record's own storage.
    request.SetFlags(0xFE).SetIndex(7);
    EXPECT_EQ(bytes[20], 0xFE);
    EXPECT_EQ(bytes[24], 7);
}

}  // namespace
