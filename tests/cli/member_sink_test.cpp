// The member sink: what it takes of a member's output, passes on and holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/member_sink.h"
#include "host/crc16.h"
#include "host/memory_stream.h"

namespace lzhview {
namespace {

using lzhhost::UpdateCrc16;

TEST(MemberSink, TakesNoByteBeyondTheOriginalSize) {
    lzhhost::MemoryStream file;
    MemberSink sink(file.stream(), 5);
    uint32_t written = 99;
    sink.stream()->Write(sink.stream(), "abc", 3, &written);
    EXPECT_EQ(written, 3u);
    sink.stream()->Write(sink.stream(), "defg", 4, &written);
    EXPECT_EQ(written, 2u);
    EXPECT_TRUE(sink.overflowed());
    EXPECT_EQ(sink.count(), 5u);
    EXPECT_TRUE(file.data().empty()) << "held until a piece is full or the sink finishes";
    EXPECT_TRUE(sink.Finish());
    EXPECT_EQ(std::string(file.data().begin(), file.data().end()), "abcde");
    EXPECT_EQ(sink.crc(), UpdateCrc16(0, "abcde", 5));
}

TEST(MemberSink, ReportsAShortWriteOfTheFileBelow) {
    lzhhost::MemoryStream file;
    file.writeReport = [](size_t, uint32_t count) { return count - 1; };
    MemberSink sink(file.stream(), 100);
    uint32_t written = 0;
    sink.stream()->Write(sink.stream(), "abcd", 4, &written);
    EXPECT_FALSE(sink.Finish());
    EXPECT_TRUE(sink.forwardFailed());
    EXPECT_FALSE(sink.overflowed());
    sink.stream()->Write(sink.stream(), "e", 1, &written);
    EXPECT_EQ(written, 0u) << "nothing is taken once passing on failed";
}

TEST(MemberSink, PassesOnFullPiecesWhileWritingAndFailsTheWriteWhoseBytesCannotGo) {
    lzhhost::MemoryStream file;
    file.writeReport = [](size_t index, uint32_t count) { return index == 0 ? count : 0; };
    MemberSink sink(file.stream(), 1u << 30);
    std::vector<uint8_t> window(65536, 'x');
    uint32_t written = 0;
    int writes = 0;
    while (sink.stream()->Write(sink.stream(), window.data(), 65536, &written) == 0) ++writes;
    EXPECT_EQ(writes, 7) << "the first piece of 256 KiB went, the second could not";
    EXPECT_EQ(file.countOf(lzhhost::StreamCall::kWrite), 2u);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(sink.Finish());
}

TEST(MemberSink, CannotBeReadOrPositioned) {
    MemberSink sink(nullptr, 10);
    uint32_t delivered = 7, position = 0;
    char buffer[4];
    sink.stream()->Read(sink.stream(), buffer, 4, &delivered);
    EXPECT_EQ(delivered, 0u);
    EXPECT_NE(sink.stream()->Tell(sink.stream(), &position), 0);
}

TEST(MemberSink, HoldingKeepsEveryByteWithinTheLimitWithItsCrc) {
    MemberSink sink(MemberSink::kHoldAll, 300000);
    std::vector<uint8_t> window(65536);
    for (size_t i = 0; i < window.size(); ++i) window[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> expected;
    uint32_t written = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sink.stream()->Write(sink.stream(), window.data(), 65536, &written), 0);
        expected.insert(expected.end(), window.begin(), window.end());
    }
    // Beyond the 300,000 bytes: only what fits is taken.
    EXPECT_NE(sink.stream()->Write(sink.stream(), window.data(), 65536, &written), 0);
    EXPECT_EQ(written, 300000u - 4 * 65536);
    expected.insert(expected.end(), window.begin(), window.begin() + written);
    EXPECT_TRUE(sink.overflowed());
    EXPECT_TRUE(sink.Finish());
    EXPECT_EQ(sink.held(), expected) << "held whole, across the 256 KiB pieces a forwarding sink passes on";
    EXPECT_EQ(sink.crc(), lzhhost::UpdateCrc16(0, expected.data(), expected.size()));
}

}  // namespace
}  // namespace lzhview
