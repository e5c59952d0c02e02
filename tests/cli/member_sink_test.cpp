// The member sink: what it takes of a member's output, passes on and holds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/member_sink.h"
#include "host/crc16.h"
#include "host/memory_stream.h"

namespace lzhview {
namespace {

using lzhhost::UpdateCrc16;

// The limit of 5 falls inside the second write: 3 bytes are taken, then 2 of the 4 offered, and
// written gives that shorter count. The CRC covers the bytes taken, not those offered.
TEST(MemberSink, TakesNoByteBeyondTheOriginalSize) {
    lzhhost::MemoryStream file;
    MemberSink sink(file.stream(), 5);
    // Starts at a value that no write here could report, so the check shows that Write sets it.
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
    // The file reports one byte less than it was given. Four bytes are far below a full piece, so
    // the short count first shows in Finish.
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
    // The limit is far above what the loop writes, so only a refused piece can end it. Four
    // windows of 65,536 bytes fill a piece of 262,144, so the eighth write completes the second
    // piece and fails, after 7 that succeeded.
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
    // The file is null, so neither call below may reach for it.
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
    // Four windows make 262,144 bytes, which leaves room for 37,856 of the fifth.
    EXPECT_EQ(written, 300000u - 4 * 65536);
    expected.insert(expected.end(), window.begin(), window.begin() + written);
    EXPECT_TRUE(sink.overflowed());
    EXPECT_TRUE(sink.Finish());
    EXPECT_EQ(sink.held(), expected) << "held whole, across the 256 KiB pieces a forwarding sink passes on";
    EXPECT_EQ(sink.crc(), lzhhost::UpdateCrc16(0, expected.data(), expected.size()));
}

// The sinks a member's bytes may go through: passing them on at once, or
// behind the filter, from a thread of their own.
enum class Passing { kAtOnce, kBehind };

// The sink refers to file, and the lambda to readFailure, so both must outlive it. The tests
// declare them before the sink, which is then destroyed first. Passing on at once takes no read
// failure.
std::unique_ptr<MemberSink> SinkFor(Passing passing, lzhhost::MemoryStream& file, uint64_t limit,
                                    const int& readFailure) {
    if (passing == Passing::kAtOnce) return std::make_unique<MemberSink>(file.stream(), limit);
    return std::make_unique<MemberSink>(MemberSink::kBehind, file.stream(), limit, [&readFailure] { return readFailure; });
}

// The seed steps through a linear congruential generator, and each byte is bits 16 to 23 of its
// state. The same seed gives the same window again, while neighbouring seeds give different ones,
// so a piece lost, repeated or out of order shows when the file is compared.
std::vector<uint8_t> Window(size_t size, uint32_t seed) {
    std::vector<uint8_t> window(size);
    for (uint8_t& byte : window) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return window;
}

std::vector<uint32_t> WriteSizes(const lzhhost::MemoryStream& file) {
    std::vector<uint32_t> sizes;
    for (const lzhhost::StreamCall& call : file.calls())
        if (call.kind == lzhhost::StreamCall::kWrite) sizes.push_back(call.count);
    return sizes;
}

// Seven pieces of 262,144 bytes make 1,835,008; the remaining 164,995 are too few for a piece and
// go out with Finish.
TEST(MemberSink, BehindTheFilterTheFileGetsTheSameWritesAndTheSameCrc) {
    // 8 KiB windows, as -lh5- writes them, past several rounds of the pieces,
    // then one that goes beyond the limit.
    const uint64_t limit = 2'000'003;
    std::vector<uint8_t> expected;
    for (Passing passing : {Passing::kAtOnce, Passing::kBehind}) {
        SCOPED_TRACE(passing == Passing::kAtOnce ? "at once" : "behind");
        lzhhost::MemoryStream file;
        const int readFailure = 0;
        std::unique_ptr<MemberSink> sink = SinkFor(passing, file, limit, readFailure);
        std::vector<uint8_t> taken;
        uint32_t written = 0;
        for (uint32_t i = 0; taken.size() < limit; ++i) {
            const std::vector<uint8_t> window = Window(8192, i);
            const int32_t result = sink->stream()->Write(sink->stream(), window.data(), 8192, &written);
            taken.insert(taken.end(), window.begin(), window.begin() + written);
            // Window 244 crosses the limit: the 244 windows before it hold 1,998,848 bytes, so
            // 1,155 of its 8,192 are taken and its write fails. The windows before it must all
            // succeed.
            EXPECT_EQ(result != 0, taken.size() == limit) << "window " << i;
        }
        EXPECT_TRUE(sink->overflowed());
        EXPECT_TRUE(sink->Finish());
        EXPECT_FALSE(sink->forwardFailed());
        EXPECT_EQ(sink->count(), limit);
        EXPECT_EQ(sink->crc(), UpdateCrc16(0, taken.data(), taken.size()));
        EXPECT_EQ(file.data(), taken);
        EXPECT_EQ(WriteSizes(file), (std::vector<uint32_t>{262144, 262144, 262144, 262144, 262144, 262144, 262144,
                                                            164995}));
    }
}

TEST(MemberSink, BehindTheFilterAFailedWriteEndsTheFileWhereWritingAtOnceWouldAndKeepsItsReadFailure) {
    for (Passing passing : {Passing::kAtOnce, Passing::kBehind}) {
        SCOPED_TRACE(passing == Passing::kAtOnce ? "at once" : "behind");
        lzhhost::MemoryStream file;
        // The third piece of 256 KiB cannot go.
        file.writeReport = [](size_t index, uint32_t count) { return index == 2 ? 0 : count; };
        int readFailure = 0;
        std::unique_ptr<MemberSink> sink = SinkFor(passing, file, 1u << 30, readFailure);
        std::vector<uint8_t> sent;
        uint32_t written = 0;
        int failedAt = -1;
        // Ninety-six windows fill three pieces. When passing on at once, window 95 itself fails.
        // Behind the filter the write happens on another thread and its failure may show only at a
        // later window, so the loop allows up to 400 windows, which is 12.5 pieces.
        for (int i = 0; i < 400 && failedAt < 0; ++i) {
            const std::vector<uint8_t> window = Window(8192, static_cast<uint32_t>(i));
            if (sink->stream()->Write(sink->stream(), window.data(), 8192, &written) != 0) failedAt = i;
            sent.insert(sent.end(), window.begin(), window.end());
            // Once the third piece is handed on, the archive's reads fail:
            // they come after the write that failed.
            if (failedAt < 0 && sent.size() >= 3 * 256 * 1024) readFailure = EIO;
        }
        ASSERT_GE(failedAt, 0) << "the failed write reached the filter";
        EXPECT_EQ(written, 0u);
        EXPECT_NE(sink->stream()->Write(sink->stream(), sent.data(), 8192, &written), 0);
        EXPECT_EQ(written, 0u) << "nothing is taken once passing on failed";
        EXPECT_FALSE(sink->Finish());
        EXPECT_TRUE(sink->forwardFailed());
        // The order of the two failures decides. Behind the filter, the third piece was handed on
        // while readFailure was still 0, so the EIO set afterwards does not count. When passing on
        // at once, readFailure never left 0, because the write failed first.
        EXPECT_EQ(sink->ReadFailure(readFailure), 0) << "the write failed before the read";
        EXPECT_EQ(WriteSizes(file), (std::vector<uint32_t>{262144, 262144, 262144})) << "none after the one that failed";
        EXPECT_EQ(file.data(), std::vector<uint8_t>(sent.begin(), sent.begin() + 2 * 256 * 1024));
    }
}

TEST(MemberSink, BehindTheFilterAReadFailureBeforeTheFailedWriteIsKept) {
    lzhhost::MemoryStream file;
    file.writeReport = [](size_t index, uint32_t count) { return index == 1 ? 0 : count; };
    int readFailure = 0;
    MemberSink sink(MemberSink::kBehind, file.stream(), 1u << 30, [&readFailure] { return readFailure; });
    const std::vector<uint8_t> window = Window(65536, 7);
    uint32_t written = 0;
    // The archive's read fails while the second piece is gathered; its write fails.
    for (int i = 0; i < 5; ++i) sink.stream()->Write(sink.stream(), window.data(), 65536, &written);
    // Five windows have gone in: one full piece and 65,536 bytes of the second. The read failure
    // is in place before three more windows complete the piece whose write fails, so here it is
    // kept.
    readFailure = EIO;
    // The failed write may be noticed only some windows later; the bound of 200 ends the loop if
    // it never is.
    for (int i = 0; i < 200 && sink.stream()->Write(sink.stream(), window.data(), 65536, &written) == 0; ++i) {
    }
    EXPECT_FALSE(sink.Finish());
    EXPECT_EQ(sink.ReadFailure(EIO), EIO);
}

}  // namespace
}  // namespace lzhview
