// Opening and closing an archive: the file-type check, the search for the
// first member header in a self-extracting program, the position fields with
// and without a working Tell, the open-info record and the working buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "filter/filter_context.h"
#include "host/memory_stream.h"
#include "host/request_builders.h"
#include "tests/boundary/api_sources.h"
#include "tests/support/conformance_manifest.h"

using lzhhost::MemoryStream;
using lzhhost::OpenInfoRecord;
using lzhhost::StreamCall;
using lzhtest::ApiFrom;
using lzhtest::ApiSource;

namespace {

// Four different bytes, so a copy that is cut short or has its bytes swapped does not compare
// equal.
constexpr uint32_t kSectionValue = 0xA1B2C3D4;
// Record bytes that the open does not write keep this value, which is how stray writes are found.
constexpr uint8_t kInfoFill = 0xEE;
// Lies far beyond the end of the streams these tests build, so no open can arrive at it by itself.
constexpr uint32_t kUntouchedPosition = 0x0BADF00D;
constexpr uint8_t kProgramByte = 0x90;  // never a dash, an 'l' or a level below 3

// The bytes of a program with no header shape anywhere.
std::vector<uint8_t> Program(size_t size) { return std::vector<uint8_t>(size, kProgramByte); }

// Writes the shape the scan looks for at p: the method string's dashes at
// p+2 and p+6 with 'l' at p+3, and the level byte at p+20.
void PlaceHeaderShape(std::vector<uint8_t>& bytes, size_t p, uint8_t level = 0) {
    // Only the five characters are copied, not the terminating zero, so p+7 keeps the program
    // byte. The vector must reach past p+20, since the level byte is written there without a
    // bounds check.
    const char method[] = "-lh5-";
    std::memcpy(bytes.data() + p + 2, method, 5);
    bytes[p + 20] = level;
}

// A plain archive of one stored member "a.txt" holding "hello", with a
// level-0 header:
//   0 header size (bytes after the first two)   1 checksum   2..6 method
//   7..10 packed size   11..14 original size   15..18 DOS time and date
//   19 attribute   20 level   21 name length   22.. name   then CRC-16
std::vector<uint8_t> PlainArchive() {
    // The size byte 27 counts bytes 2 to 28: 20 fixed bytes, 5 for the name and 2 for the CRC-16.
    // The checksum and the CRC are written as zeros, not computed. With the data and the end byte
    // the archive is 35 bytes long.
    std::vector<uint8_t> bytes = {27, 0, '-', 'l', 'h', '0', '-', 5, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0x21, 0x5B, 0x20, 0,
                                  5,  'a', '.', 't', 'x', 't', 0, 0};
    for (char ch : std::string("hello")) bytes.push_back(static_cast<uint8_t>(ch));
    bytes.push_back(0);  // end of archive
    return bytes;
}

// Looks at the pointers that own memory, not at the working copies that Unbound checks. It is not
// the opposite of HoldsEveryBuffer: with only some buffers allocated both give false, so a partial
// release or allocation fails either check. A pointer added to DecoderBuffers has to be added to
// both functions.
bool HoldsNoBuffer(const FilterContext& c) {
    const DecoderBuffers& d = c.decoderAllocations;
    return c.memberOffsetTable == nullptr && c.ioBufferAllocation == nullptr && d.window == nullptr &&
           d.nodeChild == nullptr && d.nodeParent == nullptr && d.nodeBlock == nullptr && d.blockLeader == nullptr &&
           d.blockPool == nullptr && d.symbolLeaf == nullptr && d.nodeFreq == nullptr && d.treeLeft == nullptr &&
           d.treeRight == nullptr && d.codeLengths == nullptr && d.codeTable == nullptr && d.posLengths == nullptr &&
           d.posTable == nullptr;
}

bool HoldsEveryBuffer(const FilterContext& c) {
    const DecoderBuffers& d = c.decoderAllocations;
    return c.memberOffsetTable != nullptr && c.ioBufferAllocation != nullptr && d.window != nullptr &&
           d.nodeChild != nullptr && d.nodeParent != nullptr && d.nodeBlock != nullptr && d.blockLeader != nullptr &&
           d.blockPool != nullptr && d.symbolLeaf != nullptr && d.nodeFreq != nullptr && d.treeLeft != nullptr &&
           d.treeRight != nullptr && d.codeLengths != nullptr && d.codeTable != nullptr && d.posLengths != nullptr &&
           d.posTable != nullptr;
}

// Compares the whole working set as bytes with an empty one, so a pointer added to DecoderBuffers
// is covered here without a change.
bool Unbound(const FilterContext& c) {
    const DecoderBuffers none{};
    return c.ioBuffer == nullptr && std::memcmp(&c.buffers, &none, sizeof none) == 0;
}

// Gives each test a fresh context from the API source named by the parameter, with its fields
// preset to values that a successful open replaces. The context and the record live for the whole
// test, so a test that opens several times sees what the earlier opens left in them.
class StreamOpen : public testing::TestWithParam<ApiSource> {
protected:
    void SetUp() override {
        context_ = api().allocProc();
        ASSERT_NE(context_, nullptr);
        // Values the open must either set or leave, so both are visible.
        context_->listPosition = kUntouchedPosition;
        context_->inputPosition = kUntouchedPosition;
        context_->errorFlag = 1;
        context_->endOfInput = 1;
        // headerPosition is 0 after a successful open and still 7 after a refused file type or a
        // failed scan, so it tells how far the open went.
        context_->headerPosition = 7;
        context_->lh3CodesLeftInBlock = 7;
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp has failed, and then there may
        // be no context. The close comes before freeProc because it gives back buffers that are
        // reached through the context.
        if (context_ != nullptr) {
            api().streamClose(nullptr, context_);
            api().freeProc(context_);
        }
    }
    const lzhhost::FilterApi& api() const { return ApiFrom(GetParam()); }
    FilterContext& ctx() { return *context_; }

    // Each call passes the same record, so an untouched record after several failed opens speaks
    // for all of them.
    int32_t Open(MemoryStream& stream, uint16_t fileType) {
        return api().streamOpen(stream.stream(), fileType, "archive.lzh", info_.data(), context_);
    }

    // Compares with a record newly built from the same two values, so one changed byte anywhere is
    // enough to fail.
    void ExpectInfoUntouched() { EXPECT_EQ(info_.bytes(), OpenInfoRecord(kSectionValue, kInfoFill).bytes()); }

    // The record after a successful open: kind 5, the host's value kept, the
    // name from byte 24, and no other byte written.
    void ExpectInfoNames(const std::string& name) {
        EXPECT_EQ(info_.kind(), kFilterKind);
        EXPECT_EQ(info_.sectionValue(), kSectionValue);
        EXPECT_EQ(info_.typeName(), name);
        EXPECT_EQ(ctx().openInfoValue, kSectionValue);
        const auto& bytes = info_.bytes();
        // "LZH Compress" has 12 characters, so it fills bytes 24 to 35 and its terminating zero is
        // byte 36; the second loop then starts at 24 + 12 + 1 = 37. The first loop guards the gap
        // between the fields and the name.
        for (size_t i = 8; i < 24; ++i) EXPECT_EQ(bytes[i], kInfoFill) << "byte " << i;
        for (size_t i = 24 + name.size() + 1; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], kInfoFill) << "byte " << i;
    }

    // The state that both accepted file types must end in; the positions and the type name differ
    // by case and are checked by the caller.
    void ExpectOpenedState(MemoryStream& stream) {
        EXPECT_EQ(ctx().inputStream, stream.stream());
        EXPECT_EQ(ctx().errorFlag, 0);
        EXPECT_EQ(ctx().endOfInput, 0u);
        // The member table is allocated at its initial capacity but stays empty, because listing
        // is the work of the later section and read calls.
        EXPECT_EQ(ctx().listedCount, 0);
        EXPECT_EQ(ctx().tableCapacity, kInitialTableCapacity);
        EXPECT_EQ(ctx().extractableCount, 0);
        EXPECT_EQ(ctx().headerPosition, 0u);
        EXPECT_EQ(ctx().lh3CodesLeftInBlock, 0);
        EXPECT_TRUE(HoldsEveryBuffer(ctx()));
        EXPECT_TRUE(Unbound(ctx())) << "an open that succeeds unbinds before it returns";
    }

    // Null until SetUp has succeeded, which TearDown relies on.
    FilterContext* context_ = nullptr;
    OpenInfoRecord info_{kSectionValue, kInfoFill};
};

TEST_P(StreamOpen, APlainArchiveOpensAtPositionZero) {
    MemoryStream stream(PlainArchive());
    stream.setPosition(9);  // wherever the host left it
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    // The stream stood at 9, so a 0 can come only from the open's own seek to the start.
    EXPECT_EQ(ctx().listPosition, 0u);
    EXPECT_EQ(ctx().inputPosition, 0u);
    ExpectInfoNames("LZH Compress");
    ExpectOpenedState(stream);
    // An assertion that stops the test, since the lines below index three entries.
    ASSERT_EQ(stream.calls().size(), 3u) << "a seek to the start and two Tells, nothing read";
    EXPECT_EQ(stream.calls()[0].kind, StreamCall::kSeek);
    EXPECT_EQ(stream.calls()[0].origin, 0);
    EXPECT_EQ(stream.calls()[0].offset, 0);
    EXPECT_EQ(stream.calls()[1].kind, StreamCall::kTell);
    EXPECT_EQ(stream.calls()[2].kind, StreamCall::kTell);
}

// The plain archive carries the header shape itself: dashes at 2 and 6, 'l' at 3 and level 0 at
// byte 20. The scan therefore stops at its first place, and only the type name differs from a
// plain open.
TEST_P(StreamOpen, APlainArchiveOpenedAsSelfExtractingIsFoundAtZero) {
    MemoryStream stream(PlainArchive());
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
    EXPECT_EQ(ctx().listPosition, 0u);
    EXPECT_EQ(ctx().inputPosition, 0u);
    ExpectInfoNames("Self-Extracting LZH");
    ExpectOpenedState(stream);
}

TEST_P(StreamOpen, SelfExtractingReadsFromWhereTheStreamStandsThenSeeksToTheHeader) {
    std::vector<uint8_t> bytes = Program(8000);
    // Nothing around the shape forms a whole header. Within the first 4,096 bytes the four
    // matching bytes are enough for the open to accept the place.
    PlaceHeaderShape(bytes, 3000);
    MemoryStream stream(bytes);
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
    EXPECT_EQ(ctx().listPosition, 3000u);
    EXPECT_EQ(ctx().inputPosition, 3000u);
    ExpectInfoNames("Self-Extracting LZH");
    ExpectOpenedState(stream);
    ASSERT_EQ(stream.calls().size(), 4u);
    // No seek comes before the read, unlike the plain open. The read leaves the stream at 4096, so
    // the open has to seek back to 3000 before it asks for the position.
    EXPECT_EQ(stream.calls()[0].kind, StreamCall::kRead);
    EXPECT_EQ(stream.calls()[0].count, 4096u);
    EXPECT_EQ(stream.calls()[0].positionBefore, 0u);
    EXPECT_EQ(stream.calls()[1].kind, StreamCall::kSeek);
    EXPECT_EQ(stream.calls()[1].origin, 0);
    EXPECT_EQ(stream.calls()[1].offset, 3000);
    EXPECT_EQ(stream.calls()[2].kind, StreamCall::kTell);
    EXPECT_EQ(stream.calls()[3].kind, StreamCall::kTell);
}

// The scan over what Read delivered: the first p with p + 20 below the count
// delivered whose bytes p+2, p+3, p+6 and p+20 fit.
struct ScanCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    size_t fileSize;
    // Places for PlaceHeaderShape, in any order; each needs its byte p+20 inside the file.
    std::vector<size_t> shapesAt;
    uint8_t level;
    uint32_t deliverAtMost;  // what the stream lets one Read copy
    int32_t result;
    uint32_t position;       // where the first header was found, for result 0
};

// The rows sit on both sides of each limit. With 4,096 bytes read, 4075 + 20 = 4095 is the last
// index available and 4076 + 20 = 4096 is one too far. With 100 delivered, 50 + 20 = 70 fits and
// 80 + 20 = 100 does not. In a file of 21 bytes, place 0 just fits. Shapes past these limits are
// not rescued by the wider search, which wants a whole sound header. Where several shapes stand,
// the lowest place wins, not the first one listed.
const ScanCase kScanCases[] = {
    {"HeaderAt3000", 8000, {3000}, 0, 4096, LZH_OPEN_OK, 3000},
    {"LevelByteIsTheLastByteRead", 8000, {4075}, 0, 4096, LZH_OPEN_OK, 4075},
    {"LevelByteBeyondTheBytesRead", 8000, {4076}, 0, 4096, LZH_OPEN_NO_HEADER, 0},
    {"HeaderBeyondTheScan", 8000, {5000}, 0, 4096, LZH_OPEN_NO_HEADER, 0},
    {"TwentyBytes", 20, {}, 0, 4096, LZH_OPEN_NO_HEADER, 0},
    {"TwentyOneBytes", 21, {0}, 0, 4096, LZH_OPEN_OK, 0},
    {"LevelTwo", 100, {10}, 2, 4096, LZH_OPEN_OK, 10},
    {"LevelThreeIsNoHeader", 100, {10}, 3, 4096, LZH_OPEN_NO_HEADER, 0},
    {"FirstPlaceThatFitsIsTaken", 8000, {1200, 100, 2500}, 0, 4096, LZH_OPEN_OK, 100},
    {"ShortReadScansOnlyWhatCame", 8000, {50}, 0, 100, LZH_OPEN_OK, 50},
    {"ShortReadEndsTheScan", 8000, {80}, 0, 100, LZH_OPEN_NO_HEADER, 0},
    {"NothingDelivered", 8000, {0}, 0, 0, LZH_OPEN_NO_HEADER, 0},
};

// Pairs each row of kScanCases with each API source. The parameter carries the row's index, so the
// test body and the name generator read the same row, and a new row is picked up through
// std::size.
class ScanByCase : public testing::TestWithParam<std::tuple<ApiSource, size_t>> {
protected:
    void SetUp() override {
        context_ = api().allocProc();
        ASSERT_NE(context_, nullptr);
        context_->listPosition = kUntouchedPosition;
        // Any value but 0 would do: the open sets this field to 0 only once it has got past the
        // scan.
        context_->headerPosition = 7;
    }
    void TearDown() override {
        api().streamClose(nullptr, context_);
        api().freeProc(context_);
    }
    const lzhhost::FilterApi& api() const { return ApiFrom(std::get<0>(GetParam())); }
    const ScanCase& scan() const { return kScanCases[std::get<1>(GetParam())]; }
    FilterContext* context_ = nullptr;
};

TEST_P(ScanByCase, FindsTheFirstHeaderShapeInTheBytesDelivered) {
    const ScanCase& c = scan();
    std::vector<uint8_t> bytes = Program(c.fileSize);
    // PlaceHeaderShape would write byte 20, one past the end of this file, so the method string is
    // placed by hand. The case shows that a shape without its level byte is not accepted.
    if (c.fileSize == 20) {  // everything but the level byte, which the file lacks
        const char method[] = "-lh5-";
        std::memcpy(bytes.data() + 2, method, 5);
    }
    for (size_t p : c.shapesAt) PlaceHeaderShape(bytes, p, c.level);
    MemoryStream stream(bytes);
    const uint32_t limit = c.deliverAtMost;
    // The limit applies to every read of the stream, not only the first, so a row with 0 delivers
    // nothing at all.
    stream.readLimit = [limit](size_t, uint32_t) { return limit; };
    OpenInfoRecord info(kSectionValue, kInfoFill);
    const int32_t result = api().streamOpen(stream.stream(), LZH_FILE_TYPE_SELF_EXTRACTING, "setup.exe", info.data(), context_);
    ASSERT_EQ(result, c.result);
    FilterContext& ctx = *context_;
    EXPECT_TRUE(HoldsEveryBuffer(ctx)) << "results 0 and 9 keep the buffers until the close";
    if (c.result == LZH_OPEN_OK) {
        EXPECT_EQ(ctx.listPosition, c.position);
        EXPECT_EQ(ctx.inputPosition, c.position);
        EXPECT_EQ(info.typeName(), "Self-Extracting LZH");
        EXPECT_EQ(ctx.headerPosition, 0u);
        EXPECT_TRUE(Unbound(ctx));
    } else {
        EXPECT_EQ(ctx.listPosition, kUntouchedPosition);
        EXPECT_EQ(info.bytes(), OpenInfoRecord(kSectionValue, kInfoFill).bytes()) << "the record stays untouched";
        EXPECT_EQ(ctx.headerPosition, 7u) << "the open stopped at the scan";
        EXPECT_EQ(ctx.ioBuffer, ctx.ioBufferAllocation) << "after 9 the buffers stay bound";
        // The open asks for its position only after a header is found, which fits listPosition
        // keeping its preset value.
        EXPECT_EQ(stream.countOf(StreamCall::kTell), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanByCase,
                         testing::Combine(testing::Values(ApiSource::kLinked, ApiSource::kLoaded),
                                          testing::Range<size_t>(0, std::size(kScanCases))),
                         [](const testing::TestParamInfo<std::tuple<ApiSource, size_t>>& param) {
                             // The source's name in front keeps the two runs of one row apart, as
                             // GoogleTest needs unique names.
                             return lzhtest::ApiSourceName(std::get<0>(param.param)) +
                                    kScanCases[std::get<1>(param.param)].name;
                         });

// A Read that reports more bytes than were asked is a failed read: the
// delivered count is taken as 0, so the header in those bytes is not used.
TEST_P(StreamOpen, AReadReportingMoreThanAskedIsAFailedRead) {
    // The first read copies 4,096 of the 8,000 bytes, so the reports are 4097, 8192 and
    // 0xFFFFFFFF. The last is the largest 32-bit count and is reached without wrapping round to a
    // small number that would look valid.
    for (uint32_t excess : {1u, 4096u, 0xFFFFFFFFu - 4096u}) {
        std::vector<uint8_t> bytes = Program(8000);
        PlaceHeaderShape(bytes, 0);
        MemoryStream stream(bytes);
        stream.readReport = [excess](size_t, uint32_t copied) { return copied + excess; };
        EXPECT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_NO_HEADER) << "excess " << excess;
        EXPECT_EQ(ctx().listPosition, kUntouchedPosition);
        ExpectInfoUntouched();
        // Gives the buffers back between rounds. A close leaves listPosition alone, so the next
        // round still finds the preset value there.
        api().streamClose(nullptr, context_);
    }
}

TEST_P(StreamOpen, AReadReportingExactlyWhatWasAskedIsSound) {
    std::vector<uint8_t> bytes = Program(8000);
    // The last place that fits a full read: its level byte is index 4095, so a delivered count
    // even one lower would leave it out of the scan. The count equal to the request must therefore
    // be accepted whole.
    PlaceHeaderShape(bytes, 4075);
    MemoryStream stream(bytes);
    stream.readReport = [](size_t, uint32_t) { return 4096u; };
    EXPECT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
    EXPECT_EQ(ctx().listPosition, 4075u);
}

// A failed Tell: the listing starts at the position the open has just sought;
// the input position stays unknown, so the next extraction seeks.
struct TellCase {
    const char* name;
    uint16_t fileType;
    // Indexes of the Tell calls on the stream, counted from 0; an open that succeeds makes two.
    std::set<size_t> failingTells;
    uint32_t listPosition;
    uint32_t inputPosition;
};

const TellCase kTellCases[] = {
    {"PlainBothFail", LZH_FILE_TYPE_PLAIN, {0, 1}, 0, kUnknownPosition},
    {"PlainFirstFails", LZH_FILE_TYPE_PLAIN, {0}, 0, 0},
    {"PlainSecondFails", LZH_FILE_TYPE_PLAIN, {1}, 0, kUnknownPosition},
    {"SelfExtractingBothFail", LZH_FILE_TYPE_SELF_EXTRACTING, {0, 1}, 3000, kUnknownPosition},
    {"SelfExtractingFirstFails", LZH_FILE_TYPE_SELF_EXTRACTING, {0}, 3000, 3000},
    {"SelfExtractingSecondFails", LZH_FILE_TYPE_SELF_EXTRACTING, {1}, 3000, kUnknownPosition},
};

// Holds no state of its own; the test creates and frees its context itself.
class FailedTell : public testing::TestWithParam<std::tuple<ApiSource, size_t>> {};

TEST_P(FailedTell, ListingStartsWhereTheOpenSoughtAndTheInputPositionIsUnknown) {
    const lzhhost::FilterApi& api = ApiFrom(std::get<0>(GetParam()));
    const TellCase& c = kTellCases[std::get<1>(GetParam())];
    std::vector<uint8_t> bytes = c.fileType == LZH_FILE_TYPE_PLAIN ? PlainArchive() : Program(8000);
    // A plain archive needs no shape placed, as its open starts at 0 without a scan.
    if (c.fileType == LZH_FILE_TYPE_SELF_EXTRACTING) PlaceHeaderShape(bytes, 3000);
    MemoryStream stream(bytes);
    const std::set<size_t> failing = c.failingTells;
    stream.tellFails = [failing](size_t index) { return failing.count(index) != 0; };
    FilterContext* context = api.allocProc();
    ASSERT_NE(context, nullptr);
    OpenInfoRecord info(kSectionValue);
    EXPECT_EQ(api.streamOpen(stream.stream(), c.fileType, "a", info.data(), context), LZH_OPEN_OK);
    EXPECT_EQ(context->listPosition, c.listPosition);
    EXPECT_EQ(context->inputPosition, c.inputPosition);
    EXPECT_EQ(info.kind(), kFilterKind) << "a failed Tell does not fail the open";
    api.streamClose(nullptr, context);
    api.freeProc(context);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedTell,
                         testing::Combine(testing::Values(ApiSource::kLinked, ApiSource::kLoaded),
                                          testing::Range<size_t>(0, std::size(kTellCases))),
                         [](const testing::TestParamInfo<std::tuple<ApiSource, size_t>>& param) {
                             return lzhtest::ApiSourceName(std::get<0>(param.param)) +
                                    kTellCases[std::get<1>(param.param)].name;
                         });

TEST_P(StreamOpen, AnotherFileTypeIsRefusedWithNothingAllocatedOrWritten) {
    // The braces give each element the type uint16_t, which the list needs to have a single
    // element type. 0 and 65535 are the ends of the range.
    for (uint16_t fileType : {uint16_t{1815}, uint16_t{1812}, uint16_t{0}, uint16_t{65535}}) {
        MemoryStream stream(PlainArchive());
        // Each open clears these two, so they are set again in every round; otherwise the zeros
        // checked below could be left from the round before.
        ctx().errorFlag = 1;
        ctx().endOfInput = 1;
        EXPECT_EQ(Open(stream, fileType), LZH_OPEN_BAD_TYPE) << "file type " << fileType;
        EXPECT_TRUE(HoldsNoBuffer(ctx()));
        ExpectInfoUntouched();
        EXPECT_TRUE(stream.calls().empty()) << "the stream is not touched";
        // The stream and the two flags are set even when the type is refused, while the positions
        // and headerPosition keep their presets. The order inside the open matters here: these
        // fields come before the type check, the others after it.
        EXPECT_EQ(ctx().inputStream, stream.stream());
        EXPECT_EQ(ctx().errorFlag, 0);
        EXPECT_EQ(ctx().endOfInput, 0u);
        EXPECT_EQ(ctx().listPosition, kUntouchedPosition);
        EXPECT_EQ(ctx().inputPosition, kUntouchedPosition);
        EXPECT_EQ(ctx().headerPosition, 7u);
    }
}

TEST_P(StreamOpen, OpenCloseOpenCloseLeavesNoBufferHeld) {
    // The second round shows that a closed context can be opened again with a full set of buffers.
    for (int round = 0; round < 2; ++round) {
        MemoryStream stream(PlainArchive());
        ASSERT_EQ(Open(stream, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK) << "round " << round;
        EXPECT_TRUE(HoldsEveryBuffer(ctx()));
        api().streamClose(stream.stream(), context_);
        EXPECT_TRUE(HoldsNoBuffer(ctx())) << "round " << round;
    }
}

TEST_P(StreamOpen, OpeningAContextThatStillHoldsBuffersOpensAgain) {
    MemoryStream first(PlainArchive());
    ASSERT_EQ(Open(first, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    // The header stands at 1000 here and at 0 in the first archive, so the position checked below
    // can come only from the second open.
    std::vector<uint8_t> bytes = Program(5000);
    PlaceHeaderShape(bytes, 1000);
    MemoryStream second(bytes);
    ASSERT_EQ(Open(second, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
    EXPECT_EQ(ctx().listPosition, 1000u);
    EXPECT_TRUE(HoldsEveryBuffer(ctx()));
    // The leak check of the sanitizer build and the counting heap show that
    // the first open's buffers were given back.
}

// Compares every byte of the context before and after, so even the preset 7 and 1 values must
// survive. A host may therefore close a context whose open never allocated anything, and may do so
// twice in a row.
TEST_P(StreamOpen, CloseWithoutBuffersChangesNothing) {
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(context_), reinterpret_cast<uint8_t*>(context_ + 1));
    api().streamClose(nullptr, context_);
    std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(context_), reinterpret_cast<uint8_t*>(context_ + 1));
    EXPECT_EQ(after, before);
    api().streamClose(nullptr, context_);
    EXPECT_TRUE(HoldsNoBuffer(ctx()));
}

TEST_P(StreamOpen, CloseSetsTheListingCountsBackToZeroAndLeavesTheBindings) {
    MemoryStream stream(PlainArchive());
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    // Two different values, neither of them 0, so a reset of one count cannot pass for a reset of
    // both.
    ctx().listedCount = 5;
    ctx().extractableCount = 4;
    uint8_t marker = 0;
    // The address of a local variable was never allocated, so a close that freed through the
    // working pointer instead of the owning one would fail at once.
    ctx().ioBuffer = &marker;  // a binding the close must not touch
    api().streamClose(stream.stream(), context_);
    EXPECT_TRUE(HoldsNoBuffer(ctx()));
    EXPECT_EQ(ctx().listedCount, 0);
    EXPECT_EQ(ctx().extractableCount, 0);
    EXPECT_EQ(ctx().ioBuffer, &marker);
    // The marker goes out of scope at the end of the test, before TearDown uses the context again.
    ctx().ioBuffer = nullptr;
}

// An open refused for its file type gives back what an earlier open held:
// the earlier archive's member table serves no request on the new stream.
TEST_P(StreamOpen, AnOpenRefusedForItsFileTypeReleasesTheEarlierArchive) {
    MemoryStream first(PlainArchive());
    ASSERT_EQ(Open(first, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    // The section and read calls fill the member table, so there is an earlier listing that a
    // later request could wrongly be served from.
    ASSERT_EQ(api().streamSection(first.stream(), context_), 0);
    ASSERT_EQ(api().streamRead(first.stream(), context_), 0);
    ASSERT_EQ(ctx().extractableCount, 1);
    MemoryStream second(PlainArchive());
    EXPECT_EQ(Open(second, 1815), LZH_OPEN_BAD_TYPE);
    EXPECT_TRUE(HoldsNoBuffer(ctx()));
    EXPECT_EQ(api().streamRead(second.stream(), context_), 1);
    MemoryStream out;
    // Index 0 was a valid member of the first archive, so the request would succeed if the old
    // table were still there.
    const auto request = lzhhost::ExtractRequestRecord::ByIndex(out.stream(), 0);
    // Starts at a value other than the expected 2, so the check shows that the call wrote the
    // status.
    uint16_t status = 7;
    EXPECT_EQ(api().doSpecial(second.stream(), request.data(), nullptr, nullptr, &status, nullptr, context_), 9);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(second.calls().empty()) << "the stream is not touched";
    EXPECT_TRUE(out.calls().empty());
}

// A result of 9 leaves the buffers allocated, so the host has to close the context after a failed
// open as well as after a good one.
TEST_P(StreamOpen, CloseAfterAFailedScanReleasesTheBuffers) {
    MemoryStream stream(Program(100));
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_NO_HEADER);
    EXPECT_TRUE(HoldsEveryBuffer(ctx()));
    api().streamClose(stream.stream(), context_);
    EXPECT_TRUE(HoldsNoBuffer(ctx()));
}

// Each StreamOpen test runs once for each source, and a test added to the fixture joins both runs
// without a change here.
INSTANTIATE_TEST_SUITE_P(Sources, StreamOpen, testing::Values(ApiSource::kLinked, ApiSource::kLoaded),
                         [](const testing::TestParamInfo<ApiSource>& param) { return lzhtest::ApiSourceName(param.param); });

// Self-extracting programs written by real archivers: the offset of the first
// header that the scan of the first 4,096 bytes finds, as the corpus manifest
// records it; for those it records as 9 (none), the offset lhasa reads from.
const std::map<std::string, uint32_t> kLateFirstHeaders = {
    {"lh2_222/sfx.exe", 22961},
    {"lhmelt_16536/sfx_winsfx32_213.exe", 31744},
    {"lhmelt_16536/sfx_winsfx32m_250.exe", 53248},
    {"lhmelt_16536/sfx_winsfx_213.exe", 14970},
    {"lhmelt_16536/sfx_winsfxm_250.exe", 16746},
};

TEST(StreamOpenCorpus, SelfExtractingProgramsOpenAtTheirFirstHeader) {
    const std::string corpus = LZH_CORPUS_DIR;
    const std::vector<lzhtest::ManifestArchive> archives = lzhtest::ReadManifest(corpus + "/manifest.tsv");
    if (archives.empty()) GTEST_SKIP() << "no corpus at " << corpus;
    const lzhhost::FilterApi& api = ApiFrom(ApiSource::kLoaded);
    int opened = 0;
    for (const lzhtest::ManifestArchive& archive : archives) {
        // The first row of an archive describes the open itself when its method column reads
        // "open"; archives without such a row are passed over.
        const lzhtest::ManifestRow& row = archive.rows.front();
        if (row["method"] != "open") continue;
        const std::string& name = archive.archive;
        const std::vector<uint8_t> bytes = lzhtest::ReadFileBytes(corpus + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        MemoryStream stream(bytes);
        FilterContext* context = api.allocProc();
        OpenInfoRecord info;
        const int32_t result = api.streamOpen(stream.stream(), LZH_FILE_TYPE_SELF_EXTRACTING, name.c_str(),
                                              info.data(), context);
        // In such a row the size column holds the header's offset in decimal, or the result code 9
        // where the first 4,096 bytes hold no header. Those programs now open too, through the
        // wider search, so their offsets come from the table above.
        if (row["size"] == "9") {
            // Beyond the first 4,096 bytes: where lhasa finds the first header.
            EXPECT_EQ(result, LZH_OPEN_OK) << name;
            // Looking up a name that the table lacks throws and fails the test, so a program newly
            // recorded as 9 needs its offset added there.
            EXPECT_EQ(context->listPosition, kLateFirstHeaders.at(name)) << name;
        } else {
            EXPECT_EQ(result, LZH_OPEN_OK) << name;
            EXPECT_EQ(context->listPosition, std::stoul(row["size"])) << name;
        }
        api.streamClose(nullptr, context);
        api.freeProc(context);
        ++opened;
    }
    // Without this the test would pass on a manifest whose rows were all skipped.
    EXPECT_GT(opened, 0) << "the manifest names no self-extracting program";
}

}  // namespace
