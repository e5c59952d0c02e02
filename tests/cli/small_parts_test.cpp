// The CRC, MS-DOS dates, file types, JSON text, the member sink and the jobs for an archive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "host/crc16.h"
#include "cli/dos_date_time.h"
#include "cli/file_type.h"
#include "cli/json_text.h"
#include "cli/member_pipeline.h"
#include "cli/member_sink.h"
#include "cli/progress_bar.h"
#include "host/memory_stream.h"

namespace lzhview {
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

TEST(DosDateTime, DecodesDateAboveTimeBelow) {
    // 1996-09-02 07:00:02: the value sent for a member without a date.
    EXPECT_EQ(FormatDosDate(0x21223801), "1996-09-02");
    EXPECT_EQ(FormatDosTime(0x21223801), "07:00:02");
    EXPECT_EQ(FormatDosDate(0x0021BF7D), "1980-01-01");
    EXPECT_EQ(FormatDosTime(0x0021BF7D), "23:59:58");
}

TEST(DosDateTime, OutOfRangeFieldsShowAsTheyAreAndSetNoTime) {
    EXPECT_EQ(FormatDosDate(0), "1980-00-00");
    EXPECT_FALSE(DosDateTimeToLocal(0).has_value());
    EXPECT_FALSE(DosDateTimeToLocal(0x21220000 | (24u << 11)).has_value());  // hour 24
}

TEST(DosDateTime, IsTakenAsLocalTime) {
    std::optional<std::time_t> t = DosDateTimeToLocal(0x21223801);
    ASSERT_TRUE(t.has_value());
    std::tm local{};
    localtime_r(&*t, &local);
    EXPECT_EQ(local.tm_year, 96);
    EXPECT_EQ(local.tm_mon, 8);
    EXPECT_EQ(local.tm_mday, 2);
    EXPECT_EQ(local.tm_hour, 7);
    EXPECT_EQ(local.tm_sec, 2);
}

TEST(FileType, SelfExtractingBySuffixOrOption) {
    struct Case {
        const char* path;
        bool sfx;
        uint16_t type;
    } cases[] = {{"a.lzh", false, 1813}, {"a.lha", false, 1813}, {"A.EXE", false, 1814}, {"x/b.com", false, 1814},
                 {"c.run", false, 1814}, {"d.tos", false, 1814}, {"e.x", false, 1814},    {"e.xx", false, 1813},
                 {"exe", false, 1813},   {"a.lzh", true, 1814}};
    for (const Case& c : cases) EXPECT_EQ(FileTypeFor(c.path, c.sfx), c.type) << c.path;
}

TEST(JsonText, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(JsonString("a\"b\\c\x01\n"), "\"a\\\"b\\\\c\\u0001\\n\"");
    EXPECT_EQ(JsonString("\xe6\x97\xa5"), "\"\xe6\x97\xa5\"");
}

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

TEST(MemberPipeline, SeveralJobsOnlyForADescriptorThatCanSeek) {
    char path[] = "/tmp/lzhview-jobs-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    EXPECT_EQ(JobsFor(fd, 5), 5u);
    EXPECT_EQ(JobsFor(fd, 0), DefaultJobs());
    EXPECT_GE(DefaultJobs(), 1u);
    EXPECT_LE(DefaultJobs(), kMostDefaultJobs);
    ::close(fd);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(JobsFor(pipe[0], 5), 1u) << "a pipe: workers could not read it beside each other";
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}  // namespace
}  // namespace lzhview

TEST(MembersProgress, CountsTheBytesOfMembersBegunAndDone) {
    lzhview::MembersProgress progress("archive", {100, 300, 600});
    auto first = progress.For(0, true);
    auto second = progress.For(1, false);
    auto third = progress.For(2, false);
    const struct {
        const char* step;
        std::function<void()> run;
        uint32_t percentage;
    } steps[] = {
        {"half of the first", [&] { first(50); }, 5},
        {"the second whole", [&] { second(100); }, 35},
        {"the first done", [&] { progress.Done(0); }, 40},
        {"half of the third", [&] { third(50); }, 70},
        {"the third reported over 100", [&] { third(250); }, 100},
        {"the second done", [&] { progress.Done(1); }, 100},
        {"the third done", [&] { progress.Done(2); }, 100},
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(progress.Percentage(), step.percentage) << step.step;
    }
}
