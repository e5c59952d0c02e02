// The filter over a heap that counts and fails on request: a context that
// cannot be allocated, an open whose buffers cannot all be allocated, and the
// allocations and releases of open and close.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "filter/filter_context.h"
#include "host/memory_stream.h"
#include "host/request_builders.h"
#include "tests/heap/failing_heap.h"

using lzhhost::MemoryStream;
using lzhhost::OpenInfoRecord;

namespace {

constexpr size_t kBufferCount = 16;
// The working buffers in allocation order: MemberOffsetTable, the I/O buffer,
// then the 14 decoder buffers (the window buffer twice the largest window it
// holds).
constexpr size_t kBufferSizes[kBufferCount] = {256,  8192, 131072, 1768, 1768, 1768, 1768, 1768,
                                               884,  1768, 2038,  2038, 510,  8192, 128,  512};
constexpr uint32_t kUntouched = 0x0BADF00D;

std::vector<uint8_t> SelfExtracting() {
    std::vector<uint8_t> bytes(6000, 0x90);
    std::memcpy(bytes.data() + 1500 + 2, "-lh5-", 5);
    bytes[1500 + 20] = 1;
    return bytes;
}

// A plain archive of two -lhx- members "a" and "b", each of the three bytes
// "AAA" in one block of the one-symbol forms (16 bits count 3; length code
// 0 then 0; code alphabet 0 then 65; position code 0 then 0), with level-0
// headers of 25 bytes: members at 0 and 32, then the end byte.
constexpr uint32_t kSecondLhxMember = 32;
std::vector<uint8_t> LhxArchive() {
    const std::vector<uint8_t> data = {0x00, 0x03, 0x00, 0x00, 0x04, 0x10, 0x00};
    std::vector<uint8_t> bytes;
    for (uint8_t name : {'a', 'b'}) {
        const std::vector<uint8_t> header = {23, 0, '-', 'l', 'h', 'x', '-', 7, 0, 0,    0, 3, 0,    0, 0,
                                             0,  0, 0x21, 0x5B, 0x20, 0, 1, name, 0, 0};
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    bytes.push_back(0);
    return bytes;
}

// A program of 40,000 bytes whose archive starts at 30,000: one stored member
// "a" of "hello" with a level-2 header (26 fixed bytes, then the name in
// extended header 0x01 of 4 bytes), then the end byte.
constexpr uint32_t kLateArchiveAt = 30000;
std::vector<uint8_t> LateSelfExtracting() {
    std::vector<uint8_t> bytes(40000, 0x90);
    const std::vector<uint8_t> archive = {
        30, 0, '-', 'l', 'h', '0', '-',  // total size, method
        5, 0, 0, 0, 5, 0, 0, 0,         // packed and original size
        0, 0, 0, 0, 0x20, 2,            // Unix time, attribute, level
        0, 0, 'U', 4, 0,                // CRC, system, first extended header size
        1, 'a', 0, 0,                   // extended header 0x01, next size 0
        'h', 'e', 'l', 'l', 'o', 0};
    std::memcpy(bytes.data() + kLateArchiveAt, archive.data(), archive.size());
    return bytes;
}

// The serials from..to in order.
std::vector<size_t> Serials(size_t from, size_t to) {
    std::vector<size_t> serials(to - from + 1);
    std::iota(serials.begin(), serials.end(), from);
    return serials;
}

class OutOfMemory : public testing::Test {
protected:
    void SetUp() override {
        failing_heap::Reset();
        context_ = VwAllocProc();
        ASSERT_NE(context_, nullptr);
        failing_heap::Reset();
    }
    void TearDown() override {
        failing_heap::FailAllocation(0);
        VwStreamClose(nullptr, context_);
        VwFreeProc(context_);
        EXPECT_EQ(failing_heap::Outstanding(), 0u) << "a block stayed held";
    }
    int32_t Open(MemoryStream& stream, uint16_t fileType) {
        return VwStreamOpen(stream.stream(), fileType, "a", info_.data(), context_);
    }
    FilterContext* context_ = nullptr;
    OpenInfoRecord info_{0x1234, 0xEE};
};

TEST(ContextAllocation, VwAllocProcGivesNullWhenTheHeapHasNoRoom) {
    failing_heap::Reset();
    failing_heap::FailAllocation(1);
    EXPECT_EQ(VwAllocProc(), nullptr);
    EXPECT_EQ(failing_heap::Outstanding(), 0u);
    failing_heap::FailAllocation(0);
}

TEST(ContextAllocation, AContextFromAnUnclearedBlockIsZeroApartFromItsSelfField) {
    failing_heap::Reset();
    FilterContext* context = VwAllocProc();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(failing_heap::Outstanding(), 1u);
    EXPECT_EQ(context->self, context);
    const auto* bytes = reinterpret_cast<const uint8_t*>(context);
    for (size_t i = 0; i < offsetof(FilterContext, self); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    VwFreeProc(context);
    EXPECT_EQ(failing_heap::Outstanding(), 0u);
}

TEST(ContextAllocation, VwFreeProcReleasesTheBlockItsSelfFieldNames) {
    failing_heap::Reset();
    FilterContext* context = VwAllocProc();
    ASSERT_NE(context, nullptr);
    context->self = nullptr;
    VwFreeProc(context);
    EXPECT_EQ(failing_heap::Outstanding(), 1u) << "a null self field releases nothing";
    context->self = context;
    VwFreeProc(context);
    EXPECT_EQ(failing_heap::Outstanding(), 0u);
}

TEST_F(OutOfMemory, AnOpenAllocatesTheSixteenBuffersInTableOrderAndTheCloseReleasesThem) {
    MemoryStream stream(SelfExtracting());
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    EXPECT_EQ(failing_heap::AttemptedSizes(), std::vector<size_t>(std::begin(kBufferSizes), std::end(kBufferSizes)));
    EXPECT_EQ(std::accumulate(std::begin(kBufferSizes), std::end(kBufferSizes), size_t{0}), 164430u);
    EXPECT_EQ(failing_heap::Outstanding(), 1 + kBufferCount);
    VwStreamClose(stream.stream(), context_);
    EXPECT_EQ(failing_heap::ReleaseOrder(), Serials(1, kBufferCount))
        << "MemberOffsetTable, the I/O buffer, then the decoder buffers in table order";
    EXPECT_EQ(failing_heap::Outstanding(), 1u);
}

TEST_F(OutOfMemory, OpenCloseOpenCloseAllocatesAndReleasesTwice) {
    for (int round = 1; round <= 2; ++round) {
        MemoryStream stream(SelfExtracting());
        ASSERT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
        EXPECT_EQ(failing_heap::Outstanding(), 1 + kBufferCount) << "round " << round;
        VwStreamClose(stream.stream(), context_);
        EXPECT_EQ(failing_heap::Outstanding(), 1u) << "round " << round;
    }
    EXPECT_EQ(failing_heap::Attempts(), 2 * kBufferCount);
    EXPECT_EQ(failing_heap::ReleaseOrder().size(), 2 * kBufferCount);
}

TEST_F(OutOfMemory, OpeningAContextThatHoldsBuffersReleasesThemFirst) {
    MemoryStream first(SelfExtracting());
    ASSERT_EQ(Open(first, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    MemoryStream second(SelfExtracting());
    ASSERT_EQ(Open(second, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
    EXPECT_EQ(failing_heap::Outstanding(), 1 + kBufferCount);
    EXPECT_EQ(failing_heap::ReleaseOrder(), Serials(1, kBufferCount)) << "the first open's buffers, before the second's";
}

TEST_F(OutOfMemory, AnOpenAfterAFailedScanReleasesTheHeldBuffersFirst) {
    MemoryStream program(std::vector<uint8_t>(100, 0x90));
    ASSERT_EQ(Open(program, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_NO_HEADER);
    EXPECT_EQ(failing_heap::Outstanding(), 1 + kBufferCount) << "result 9 keeps the buffers";
    MemoryStream archive(SelfExtracting());
    ASSERT_EQ(Open(archive, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    EXPECT_EQ(failing_heap::Outstanding(), 1 + kBufferCount);
}

// Buffers come from the heap zeroed (the heap fills uncleared blocks with
// junk), and MemberOffsetTable's entries all read as unknown positions.
TEST_F(OutOfMemory, WorkingBuffersStartZeroedAndTheTableUnknown) {
    MemoryStream stream(SelfExtracting());
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    const FilterContext& c = *context_;
    for (uint32_t i = 0; i < kInitialTableCapacity; ++i)
        ASSERT_EQ(c.memberOffsetTable[i], kUnknownPosition) << "entry " << i;
    for (uint32_t i = 0; i < kIoBufferSize; ++i) ASSERT_EQ(c.ioBufferAllocation[i], 0) << "I/O byte " << i;
    const DecoderBuffers& d = c.decoderAllocations;
    const std::pair<const void*, size_t> decoders[] = {
        {d.window, 65536},      {d.nodeChild, 1768},  {d.nodeParent, 1768}, {d.nodeBlock, 1768}, {d.blockLeader, 1768},
        {d.blockPool, 1768},    {d.symbolLeaf, 884},  {d.nodeFreq, 1768},   {d.treeLeft, 2038},  {d.treeRight, 2038},
        {d.codeLengths, 510},   {d.codeTable, 8192},  {d.posLengths, 128},  {d.posTable, 512},
    };
    for (size_t b = 0; b < std::size(decoders); ++b) {
        const auto* bytes = static_cast<const uint8_t*>(decoders[b].first);
        for (size_t i = 0; i < decoders[b].second; ++i) ASSERT_EQ(bytes[i], 0) << "decoder buffer " << b << " byte " << i;
    }
}

TEST_F(OutOfMemory, VwFreeProcLeavesUnclosedBuffersAllocated) {
    MemoryStream stream(SelfExtracting());
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    FilterContext copy;
    std::memcpy(static_cast<void*>(&copy), context_, sizeof copy);
    VwFreeProc(context_);
    EXPECT_EQ(failing_heap::Outstanding(), kBufferCount);
    ReleaseBuffers(copy);
    context_ = VwAllocProc();  // for TearDown
    ASSERT_NE(context_, nullptr);
}

// The search beyond the first 4,096 bytes reads through the open's buffers:
// it allocates nothing, not even for the extended headers it reads.
TEST_F(OutOfMemory, AnOpenThatSearchesBeyondTheFirstBytesAllocatesTheSixteenBuffersAlone) {
    MemoryStream stream(LateSelfExtracting());
    ASSERT_EQ(Open(stream, LZH_FILE_TYPE_SELF_EXTRACTING), LZH_OPEN_OK);
    EXPECT_EQ(context_->listPosition, kLateArchiveAt);
    EXPECT_EQ(failing_heap::AttemptedSizes(), std::vector<size_t>(std::begin(kBufferSizes), std::end(kBufferSizes)));
}

// Extracts the member whose header stands at `position` into `out`; the status.
uint16_t ExtractAt(MemoryStream& archive, uint32_t position, MemoryStream& out, FilterContext* context) {
    const auto request = lzhhost::ExtractRequestRecord::ByPosition(out.stream(), position);
    uint16_t status = 0xBEEF;
    EXPECT_EQ(VwDoSpecial(archive.stream(), request.data(), nullptr, nullptr, &status, nullptr, context), 0);
    return status;
}

const std::vector<uint8_t> kAAA = {'A', 'A', 'A'};

// The -lhx- window of 2^19 bytes: not at the open, once at the first -lhx-
// member extracted, then held until the close.
TEST_F(OutOfMemory, TheLhxWindowComesWithTheFirstLhxMemberAndStaysUntilTheClose) {
    MemoryStream archive(LhxArchive());
    ASSERT_EQ(Open(archive, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    EXPECT_EQ(failing_heap::Attempts(), kBufferCount) << "the open allocates the sixteen buffers alone";
    MemoryStream first, second;
    EXPECT_EQ(ExtractAt(archive, 0, first, context_), 0);
    EXPECT_EQ(first.data(), kAAA);
    EXPECT_EQ(failing_heap::AttemptedSizes().size(), kBufferCount + 1);
    EXPECT_EQ(failing_heap::AttemptedSizes().back(), size_t{1} << 19);
    EXPECT_EQ(ExtractAt(archive, kSecondLhxMember, second, context_), 0);
    EXPECT_EQ(second.data(), kAAA);
    EXPECT_EQ(failing_heap::Attempts(), kBufferCount + 1) << "the second -lhx- member allocates nothing";
    EXPECT_EQ(failing_heap::Outstanding(), 1 + kBufferCount + 1);
    VwStreamClose(archive.stream(), context_);
    EXPECT_EQ(failing_heap::Outstanding(), 1u);
}

TEST_F(OutOfMemory, AnLhxMemberWithoutRoomForItsWindowFailsAndTheNextOneTriesAgain) {
    MemoryStream archive(LhxArchive());
    ASSERT_EQ(Open(archive, LZH_FILE_TYPE_PLAIN), LZH_OPEN_OK);
    MemoryStream first, second;
    failing_heap::FailAllocation(1);
    EXPECT_EQ(ExtractAt(archive, 0, first, context_), 1);
    EXPECT_TRUE(first.data().empty());
    EXPECT_EQ(context_->largeWindow, nullptr);
    failing_heap::FailAllocation(0);
    EXPECT_EQ(ExtractAt(archive, kSecondLhxMember, second, context_), 0);
    EXPECT_EQ(second.data(), kAAA);
}

// The open with allocation n of the 16 failing, for each n.
class FailingBuffer : public testing::TestWithParam<std::tuple<uint16_t, size_t>> {
protected:
    void SetUp() override {
        failing_heap::Reset();
        context_ = VwAllocProc();
        ASSERT_NE(context_, nullptr);
        context_->listPosition = kUntouched;
        context_->inputPosition = kUntouched;
        failing_heap::Reset();
    }
    void TearDown() override {
        failing_heap::FailAllocation(0);
        VwStreamClose(nullptr, context_);
        VwFreeProc(context_);
        EXPECT_EQ(failing_heap::Outstanding(), 0u);
    }
    FilterContext* context_ = nullptr;
};

TEST_P(FailingBuffer, GivesThirteenWithNoBufferHeld) {
    const auto [fileType, failing] = GetParam();
    MemoryStream stream(SelfExtracting());
    OpenInfoRecord info(0x1234, 0xEE);
    failing_heap::FailAllocation(failing);
    EXPECT_EQ(VwStreamOpen(stream.stream(), fileType, "a", info.data(), context_), LZH_OPEN_NO_MEMORY);
    EXPECT_EQ(failing_heap::Outstanding(), 1u) << "only the context is held";
    const FilterContext& c = *context_;
    EXPECT_EQ(c.memberOffsetTable, nullptr);
    EXPECT_EQ(c.ioBufferAllocation, nullptr);
    const DecoderBuffers none{};
    EXPECT_EQ(std::memcmp(&c.decoderAllocations, &none, sizeof none), 0) << "every address cleared";
    EXPECT_EQ(info.bytes(), OpenInfoRecord(0x1234, 0xEE).bytes()) << "the open-info record stays untouched";

    // Buffers 1 and 2 are tried together; the 14 decoder buffers are all
    // tried even after one failed. Releases: the decoder buffers held, then
    // the I/O buffer, then MemberOffsetTable.
    std::vector<size_t> released;
    if (failing <= 2) {
        EXPECT_EQ(failing_heap::Attempts(), 2u);
        if (failing == 1) released = {2};
        else released = {1};
    } else {
        EXPECT_EQ(failing_heap::Attempts(), kBufferCount);
        for (size_t serial = 3; serial <= kBufferCount; ++serial)
            if (serial != failing) released.push_back(serial);
        released.push_back(2);
        released.push_back(1);
    }
    EXPECT_EQ(failing_heap::ReleaseOrder(), released);

    if (fileType == LZH_FILE_TYPE_PLAIN) {
        EXPECT_EQ(c.listPosition, 0u) << "a plain archive's positions are taken before the buffers";
        EXPECT_EQ(c.inputPosition, 0u);
    } else {
        EXPECT_EQ(c.listPosition, kUntouched);
        EXPECT_TRUE(stream.calls().empty()) << "nothing is read without buffers";
    }
}

INSTANTIATE_TEST_SUITE_P(EachAllocation, FailingBuffer,
                         testing::Combine(testing::Values(uint16_t{LZH_FILE_TYPE_PLAIN},
                                                          uint16_t{LZH_FILE_TYPE_SELF_EXTRACTING}),
                                          testing::Range<size_t>(1, kBufferCount + 1)),
                         [](const testing::TestParamInfo<std::tuple<uint16_t, size_t>>& param) {
                             return std::string(std::get<0>(param.param) == LZH_FILE_TYPE_PLAIN ? "Plain" : "SelfExtracting") +
                                    "Buffer" + std::to_string(std::get<1>(param.param));
                         });

}  // namespace
