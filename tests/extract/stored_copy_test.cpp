// The stored copy of -lh0- and -lz4- members: chunks, progress, cancellation
// and every failure of its reads and writes.
#include <gtest/gtest.h>

#include "extract/progress_report.h"
#include "extract/stored_copy.h"
#include "tests/extract/extract_fixture.h"

using namespace lzhtest;
using lzhhost::StreamCall;

namespace {

// The i / 251 term keeps chunks apart: 31 * 8192 is a multiple of 256, so without it each
// 8192-byte chunk would hold the same bytes, and a repeated or swapped chunk would still compare
// equal. With it, bytes 8192 apart differ by 32 or 33.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed + i / 251);
    return v;
}

// The percentages reported and the byte counts of the output calls, both in call order, that a
// member of this size must give.
struct StoredCase {
    uint32_t size;
    std::vector<uint32_t> reports;
    std::vector<uint32_t> writes;
};

class StoredSizes : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSizes, CopiesTheMemberWithItsProgressReports) {
    const StoredCase& k = GetParam();
    // A fresh context and log for each method, so neither positions nor reports carry over.
    for (uint16_t method : {uint16_t(kMethodLh0), uint16_t(kMethodLz4)}) {
        OpenContext open;
        ProgressLog progress;
        std::vector<uint8_t> data = Pattern(k.size);
        PrepareMember(open, method, data, k.size, Repeat(0xEE, 100));
        progress.Install(open.ctx());
        CopyStoredMember(open.ctx());
        EXPECT_EQ(open.ctx().errorFlag, 0);
        EXPECT_EQ(Output(open), data);
        EXPECT_EQ(progress.reports, k.reports);
        std::vector<uint32_t> writes;
        // The kind of call is not looked at, so any other call recorded on the output would break
        // the comparison too.
        for (const auto& call : open.output().calls()) writes.push_back(call.count);
        EXPECT_EQ(writes, k.writes);
        EXPECT_EQ(open.input().position(), k.size) << "nothing beyond the member is read";
    }
}

// A full chunk is reported with the share done before it, and 100 closes the copy: 24576 bytes
// give 0, 8192 * 100 / 24576 = 33, then 66, then 100. The last byte of 8193 is a final part
// without a report of its own.
INSTANTIATE_TEST_SUITE_P(Stored, StoredSizes,
                         ::testing::Values(StoredCase{0, {100}, {}}, StoredCase{8192, {0, 100}, {8192}},
                                           StoredCase{8193, {0, 100}, {8192, 1}},
                                           StoredCase{24576, {0, 33, 66, 100}, {8192, 8192, 8192}}));

class StoredCopy : public ::testing::Test {
protected:
    // Runs the copy at once, so stream hooks and progress answers must be set before the call.
    // Tests that change the header after PrepareMember spell out the steps instead.
    void Copy(uint32_t originalSize, const std::vector<uint8_t>& data, std::vector<uint8_t> trailing = {}) {
        PrepareMember(open, kMethodLh0, data, originalSize, std::move(trailing));
        progress.Install(open.ctx());
        CopyStoredMember(open.ctx());
    }
    OpenContext open;
    ProgressLog progress;
};

// Calls count from 0 and follow the chunk's write, so call 1 comes when both chunks are out. The
// copy still counts as failed although its output is complete, and the closing 100 is still sent.
TEST_F(StoredCopy, CancelAtTheSecondCallStopsAfterThatChunk) {
    progress.answer = [](size_t call) { return call == 1 ? 1 : 0; };
    std::vector<uint8_t> data = Pattern(16384);
    Copy(16384, data, Repeat(0xEE, 50));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), data);
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{0, 50, 100}));
    EXPECT_EQ(open.input().position(), 16384u);
}

TEST_F(StoredCopy, CancelAtTheFirstOfThreeChunksReadsNoMore) {
    // An answer of 2 cancels just as 1 does.
    progress.answer = [](size_t call) { return call == 0 ? 0x2 : 0; };
    std::vector<uint8_t> data = Pattern(24576);
    Copy(24576, data);
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), std::vector<uint8_t>(data.begin(), data.begin() + 8192));
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{0, 100}));
    EXPECT_EQ(open.input().position(), 8192u);
}

TEST(Progress, PercentagesStayWithinRangeForHugeMembers) {
    EXPECT_EQ(ProgressPercentage(4000000000u - 1, 4000000000u), 99u);
    // 42949673 * 100 is 4294967300, just past 32 bits; a wrapped product of 4 would give 0 percent
    // instead of 100.
    EXPECT_EQ(ProgressPercentage(42949673u, 42949673u), 100u);
    EXPECT_EQ(ProgressPercentage(0xFFFFFFFFu, 0xFFFFFFFFu), 100u);
}

TEST_F(StoredCopy, OriginalSizeBeyondTheDataCopiesTheDataOnlyAndFails) {
    std::vector<uint8_t> data = Pattern(10000);
    // The trailing bytes would satisfy a read past the member, so stopping at 10000 must come from
    // the header's sizes, not from the end of the input.
    Copy(20000, data, Repeat(0xEE, 20000));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), data);
    EXPECT_EQ(open.input().position(), 10000u) << "the following member is not read";
}

// After one full chunk the final part wants 108 bytes, but only 8 belong to the member. Those 8
// are written, and unlike a failure in a full chunk this one still sends the 100.
TEST_F(StoredCopy, FinalPartBeyondTheDataFailsWithTheClosingReport) {
    std::vector<uint8_t> data = Pattern(8200);
    Copy(8300, data, Repeat(0xEE, 200));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), data);
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{0, 100}));
}

TEST_F(StoredCopy, LevelOneDataLessItsExtendedHeaders) {
    std::vector<uint8_t> data = Pattern(500);
    PrepareMember(open, kMethodLh0, data, 500, Repeat(0xEE, 20));
    // The packed size counts the extended headers: 520 - 20 leaves the 500 bytes of data.
    open.ctx().header.packedSize = 520;
    open.ctx().header.extendedSize = 20;
    CopyStoredMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), data);
}

// The second chunk gets 12000 - 8192 = 3808 bytes. They are written before the copy fails, but
// neither that chunk's report nor the closing one follows.
TEST_F(StoredCopy, InputEndingInAFullChunkFailsWithoutFurtherReports) {
    std::vector<uint8_t> data = Pattern(12000);
    PrepareMember(open, kMethodLh0, data, 24576);
    open.ctx().header.packedSize = 24576;  // the header claims more than the input has
    progress.Install(open.ctx());
    CopyStoredMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), data) << "the chunk before and the short chunk";
    EXPECT_EQ(progress.reports, std::vector<uint32_t>{0});
}

// A read of 0 bytes marks the end of input, and the copy stops before any write or report.
TEST_F(StoredCopy, EmptyReadInAFullChunkSetsEndOfInputAndFails) {
    PrepareMember(open, kMethodLh0, {}, 8192);
    open.ctx().header.packedSize = 8192;
    progress.Install(open.ctx());
    CopyStoredMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(open.ctx().endOfInput, 1u);
    EXPECT_TRUE(progress.reports.empty());
    EXPECT_TRUE(Output(open).empty());
}

TEST_F(StoredCopy, ShortReadThatIsNotTheEndFails) {
    std::vector<uint8_t> data = Pattern(16384);
    PrepareMember(open, kMethodLh0, data, 16384);
    // Only the second read is cut, to 100 bytes with more input left, hence the 8192 + 100 = 8292
    // bytes of output.
    open.input().readLimit = [](size_t index, uint32_t asked) { return index == 1 ? 100u : asked; };
    progress.Install(open.ctx());
    CopyStoredMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), std::vector<uint8_t>(data.begin(), data.begin() + 8292));
    EXPECT_EQ(progress.reports, std::vector<uint32_t>{0});
}

TEST_F(StoredCopy, OverReportedReadIsAFailedRead) {
    std::vector<uint8_t> data = Pattern(8192);
    PrepareMember(open, kMethodLh0, data, 8192);
    // Claims 8193 bytes for a read of 8192; a count above what was asked must not reach the write.
    open.input().readReport = [](size_t, uint32_t copied) { return copied + 1; };
    CopyStoredMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_TRUE(Output(open).empty());
}

// The report comes after a complete write, so a first write that falls short leaves no report at
// all.
TEST_F(StoredCopy, ShortWriteInAFullChunkFailsAtOnce) {
    open.output().writeReport = [](size_t, uint32_t count) { return count - 10; };
    Copy(24576, Pattern(24576));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(open.output().countOf(StreamCall::kWrite), 1u);
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(StoredCopy, ShortWriteInTheFinalPartFailsWithTheClosingReport) {
    // The second write is the final part of 8 bytes, reported as 7.
    open.output().writeReport = [](size_t index, uint32_t count) { return index == 1 ? count - 1 : count; };
    Copy(8200, Pattern(8200));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{0, 100}));
}

TEST_F(StoredCopy, ReadChunkTracksThePositionAfterEachRead) {
    std::vector<uint8_t> data = Pattern(9000);
    PrepareMember(open, kMethodLh0, data, 9000);
    // The reads of 8192 and 808 bytes are each followed by a Tell. The second one fails, so the
    // position must become unknown rather than stay at the value from the first.
    open.input().tellFails = [](size_t index) { return index == 1; };
    CopyStoredMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0) << "a failed Tell is no failure of the copy";
    EXPECT_EQ(open.ctx().inputPosition, kUnknownPosition);
    EXPECT_EQ(open.input().countOf(StreamCall::kTell), 2u);
}

}  // namespace
