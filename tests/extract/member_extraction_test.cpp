// VwDoSpecial end to end over archives in memory: choosing the member, the
// seek or its shortcut, the method lookup and the outcomes of the request.
#include <gtest/gtest.h>

#include "testkit/linked_api.h"
#include "tests/extract/extract_fixture.h"
#include "tests/extract/larc_encoder.h"
#include "tests/huffman/static_encoder.h"
#include "tests/support/header_builder.h"

using namespace lzhtest;
using lzhhost::MemoryStream;
using lzhhost::StreamCall;

namespace {

// Builds small archives in memory and sends extraction requests for their members through
// VwDoSpecial. Open fills the context's offset table, and Extract sends a request with a new
// output stream and cleared logs, so the counts that follow belong to that request alone. The
// return value and the status cell answer separately. A refused request returns 9, while a member
// that was tried and failed returns 0 with status 1. Position carries over between requests:
// extracting members in archive order avoids a seek, so the order of Extract calls matters.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 13 + i / 255);
    return v;
}

Member Stored(const std::string& name, std::vector<uint8_t> data, const std::string& method = "-lh0-") {
    Member m;
    m.method = method;
    m.name = name;
    // The size is taken before the data is moved out on the next line; afterwards it could read 0.
    m.originalSize = static_cast<uint32_t>(data.size());
    m.data = std::move(data);
    return m;
}

Member Packed(const std::string& name, const std::string& method, std::vector<uint8_t> data, uint32_t size) {
    Member m;
    m.method = method;
    m.level = 1;
    m.name = name;
    m.data = std::move(data);
    // The unpacked size has to be passed in, as it can't be told from packed data.
    m.originalSize = size;
    return m;
}

class Extraction : public ::testing::Test {
protected:
    // An archive of these members, each listed at its header position.
    void Open(const std::vector<Member>& members) {
        open.SetInput(ArchiveBytes(members));
        FilterContext& c = open.ctx();
        uint32_t position = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            // Headers lie back to back, so each position is the sum of the full sizes, header and
            // data, of the members before it.
            c.memberOffsetTable[i] = position;
            position += static_cast<uint32_t>(MemberBytes(members[i]).size());
        }
        c.extractableCount = static_cast<uint16_t>(members.size());
        c.listedCount = c.extractableCount;
    }
    // Extracts by index into a fresh output stream.
    int32_t Extract(uint32_t index, uint8_t flags = 0, uint32_t headerPosition = 0) {
        output = std::make_unique<MemoryStream>();
        RequestRecord request = MakeRequest(output->stream(), flags, index, headerPosition);
        // Calls and reports from earlier requests are dropped, so a seek count of 0 means that
        // this request did not seek.
        open.input().clearCalls();
        progress.reports.clear();
        // A value the tests never expect, so a status cell left unwritten shows up as a failure.
        status = 0xBEEF;
        return VwDoSpecial(input(), request.bytes, &ProgressLog::Proc, &progress, &status, nullptr, &open.ctx());
    }
    HostStream* input() { return open.input().stream(); }
    size_t InputCalls(StreamCall::Kind kind) { return open.input().countOf(kind); }

    OpenContext open;
    ProgressLog progress;
    std::unique_ptr<MemoryStream> output;
    uint16_t status = 0;
};

TEST_F(Extraction, StoredMemberByIndex) {
    std::vector<uint8_t> data = Pattern(24576);
    Open({Stored("a.txt", Pattern(10)), Stored("b.bin", data, "-lz4-")});
    EXPECT_EQ(Extract(1), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output->data(), data);
    // 24,576 bytes are three pieces of 8,192, which gives 33 and 66 on the way from 0 to 100.
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{0, 33, 66, 100}));
    EXPECT_EQ(open.ctx().buffers.window, nullptr) << "bindings cleared on return";
    EXPECT_EQ(open.ctx().ioBuffer, nullptr);
}

TEST_F(Extraction, NullRequestAbortsWith461) {
    Open({Stored("a", Pattern(5))});
    status = 7;
    EXPECT_EQ(VwDoSpecial(input(), nullptr, &ProgressLog::Proc, &progress, &status, nullptr, &open.ctx()), 9);
    // The status cell keeps the 7 set above: without a request the abort code is the answer, and
    // neither status nor input is touched.
    EXPECT_EQ(status, 7);
    EXPECT_EQ(open.recorder().abortCodes(), std::vector<uint32_t>{461});
    EXPECT_TRUE(open.input().calls().empty());
}

TEST_F(Extraction, ContextWithoutBuffersIsRefusedUntouched) {
    // Fresh from VwAllocProc and never opened, so it has no buffers. It belongs to the test, which
    // frees it at the end.
    FilterContext* bare = VwAllocProc();
    ASSERT_NE(bare, nullptr);
    MemoryStream out;
    RequestRecord request = MakeRequest(out.stream(), 0, 0, 0);
    EXPECT_EQ(VwDoSpecial(input(), request.bytes, &ProgressLog::Proc, &progress, &status, nullptr, bare), 9);
    EXPECT_EQ(status, 2);
    // The refusal must come before the request changes the context, so the error flag and input
    // stream keep their first values.
    EXPECT_EQ(bare->errorFlag, 0);
    EXPECT_EQ(bare->inputStream, nullptr);
    EXPECT_TRUE(open.input().calls().empty());
    VwFreeProc(bare);
}

// The missing request is answered first: a context without buffers hears 461 too.
TEST_F(Extraction, NullRequestOnAContextWithoutBuffersAbortsWith461) {
    FilterContext* bare = VwAllocProc();
    ASSERT_NE(bare, nullptr);
    lzhhost::RoutineRecorder recorder;
    // The fixture's recorder serves its own context; this one needs a recorder installed to catch
    // the abort code.
    recorder.Install(LinkedApi(), bare);
    uint16_t cell = 7;
    EXPECT_EQ(VwDoSpecial(input(), nullptr, &ProgressLog::Proc, &progress, &cell, nullptr, bare), 9);
    EXPECT_EQ(cell, 7) << "the status cell is not written";
    EXPECT_EQ(recorder.abortCodes(), std::vector<uint32_t>{461});
    EXPECT_TRUE(open.input().calls().empty());
    EXPECT_TRUE(progress.reports.empty());
    VwFreeProc(bare);
}

// A read that reports more than it was asked for ends member 0 as the end of
// the input; member 1, reached in order without a seek, starts afresh.
TEST_F(Extraction, AMemberAfterAReadThatOverReportedStartsWithTheInputNotAtItsEnd) {
    Open({Stored("a", Pattern(20000)), Stored("b", Pattern(9000))});
    // Member 0's last read (its final 3,616 bytes) reports one byte more.
    open.input().readReport = [](size_t, uint32_t copied) { return copied == 3616 ? copied + 1 : copied; };
    EXPECT_EQ(Extract(0), 0);
    // 20,000 bytes are read as 8,192 + 8,192 + 3,616, and the last read claims 3,617. All the
    // bytes arrived, yet the member counts as failed.
    EXPECT_EQ(status, 1);
    open.input().readReport = nullptr;
    // The end-of-input state left by member 0 must be cleared for this member, or its 9,000 bytes
    // would not be read.
    EXPECT_EQ(Extract(1), 0);
    EXPECT_EQ(InputCalls(StreamCall::kSeek), 0u) << "reached in order";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output->data(), Pattern(9000));
}

TEST_F(Extraction, IndexEqualToTheCountIsRefused) {
    Open({Stored("a", Pattern(5)), Stored("b", Pattern(6))});
    // Two members make 0 and 1 the valid indices, so 2 is the first one refused.
    EXPECT_EQ(Extract(2), 9);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(open.input().calls().empty()) << "no read, no seek";
    EXPECT_TRUE(output->calls().empty());
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(Extraction, IndexNamingAnUnfilledEntryIsRefused) {
    Open({Stored("a", Pattern(5)), Stored("b", Pattern(6))});
    // The index is below the count, so only the table entry itself can show that the member has no
    // known position.
    open.ctx().memberOffsetTable[1] = kUnknownPosition;
    EXPECT_EQ(Extract(1), 9);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(open.input().calls().empty());
}

TEST_F(Extraction, ByHeaderPositionIgnoresIndexAndTable) {
    std::vector<Member> members = {Stored("a", Pattern(5)), Stored("b", Bytes("second"))};
    Open(members);
    open.ctx().extractableCount = 0;
    open.ctx().memberOffsetTable[0] = kUnknownPosition;
    uint32_t second = static_cast<uint32_t>(MemberBytes(members[0]).size());
    // Flag bit 0 selects the header position. Index 9999, a count of 0 and an unfilled entry would
    // each refuse a request by index.
    EXPECT_EQ(Extract(9999, 1, second), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output->data(), Bytes("second"));
}

TEST_F(Extraction, UnknownMethodFailsTwiceWithNothingWritten) {
    Open({Stored("a", Pattern(50), "-lh9-")});
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The request itself is accepted, so the call returns 0 and the failure appears in the
        // status alone.
        EXPECT_EQ(Extract(0), 0);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(output->calls().empty());
        EXPECT_TRUE(progress.reports.empty());
        EXPECT_EQ(InputCalls(StreamCall::kSeek), 1u) << "the position moved past the header: it seeks again";
    }
}

TEST_F(Extraction, EmptyMemberTwiceInARow) {
    Open({Stored("empty", {}), Stored("x", Pattern(3))});
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Extract(0), 0);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(output->data().empty());
        // An empty member still gets the closing report, and repeating the request gives the same
        // result.
        EXPECT_EQ(progress.reports, std::vector<uint32_t>{100});
    }
}

TEST_F(Extraction, MembersInArchiveOrderNeedNoSeek) {
    std::vector<Item> items;
    for (int i = 0; i < 3000; ++i) items.push_back(i % 5 == 4 ? Match(4, 3) : Lit(uint8_t(i)));
    std::vector<uint8_t> lzs = EncodeLzs(items), lz5 = EncodeLz5(items);
    // The size is the same for both methods, since the starting window affects byte values and not
    // their number: 2,400 literals and 600 matches of 3 make 4,200 bytes.
    uint32_t size = static_cast<uint32_t>(Model(items, SpaceWindow(2048)).size());
    Open({Stored("a", Pattern(9000)), Packed("b", "-lzs-", lzs, size), Packed("c", "-lz5-", lz5, size),
          Stored("d", Pattern(77))});
    EXPECT_EQ(Extract(0), 0);
    // The first request seeks because no earlier extraction has left a known position in the
    // stream.
    EXPECT_EQ(InputCalls(StreamCall::kSeek), 1u);
    for (uint32_t index = 1; index < 4; ++index) {
        EXPECT_EQ(Extract(index), 0) << index;
        EXPECT_EQ(status, 0);
        // This holds only if each decoder leaves the input at the end of its member's data, where
        // the next header starts.
        EXPECT_EQ(InputCalls(StreamCall::kSeek), 0u) << index;
    }
    EXPECT_EQ(output->data(), Pattern(77));
}

TEST_F(Extraction, LArcMembersDecode) {
    std::vector<Item> items;
    // Lengths run from 3 to 17, which both methods can encode. The first match, at i = 6, has
    // distance 7 with six bytes behind it, so its first byte comes from the starting window.
    for (int i = 0; i < 9000; ++i) items.push_back(i % 7 == 6 ? Match(1 + i % 300, 3 + i % 15) : Lit(uint8_t(i * 3)));
    std::vector<uint8_t> lzsOut = Model(items, SpaceWindow(2048)), lz5Out = Model(items, Lz5Window());
    Open({Packed("b", "-lzs-", EncodeLzs(items), uint32_t(lzsOut.size())),
          Packed("c", "-lz5-", EncodeLz5(items), uint32_t(lz5Out.size()))});
    EXPECT_EQ(Extract(0), 0);
    EXPECT_EQ(output->data(), lzsOut);
    EXPECT_EQ(Extract(1), 0);
    EXPECT_EQ(output->data(), lz5Out);
    EXPECT_EQ(progress.reports.back(), 100u);
}

// -lhx- (UNLHA32): the -lh7- coding over a dictionary of 2^19 bytes, its
// window allocated at the first -lhx- member and held until the close.
TEST_F(Extraction, LhxMembersDecodeInAWindowHeldUntilTheClose) {
    std::vector<Item> items;
    for (uint32_t i = 0; i < 600000; ++i) items.push_back(Lit(uint8_t(i * 7 + i / 1000)));
    // The distances cover the full window, one byte less, both sides of 65,536, and the byte just
    // before. The 600,000 literals come first, so even the longest distance lands on real output.
    for (uint32_t distance : {524288u, 524287u, 300000u, 65537u, 65536u, 1u, 524288u})
        for (int k = 0; k < 40; ++k) items.push_back(Match(distance, 3 + k % 250));
    const std::vector<uint8_t> expected = Model(items, SpaceWindow(1u << 19));
    const uint32_t size = uint32_t(expected.size());
    Open({Packed("a", "-lhx-", EncodeStatic(items, 20, 5, 4000), size), Stored("b", Pattern(10)),
          Packed("c", "-lhx-", EncodeStatic(items, 20, 5, 65535), size)});
    EXPECT_EQ(open.ctx().largeWindow, nullptr) << "the open allocates no -lhx- window";
    EXPECT_EQ(Extract(0), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(output->data() == expected);
    uint8_t* const window = open.ctx().largeWindow;
    EXPECT_NE(window, nullptr);
    // The binding in `buffers` ends with the request, but the allocation behind it stays in
    // largeWindow.
    EXPECT_EQ(open.ctx().buffers.window, nullptr) << "bindings cleared on return";
    // A stored member between the two -lhx- members checks that other methods leave the large
    // window in place.
    EXPECT_EQ(Extract(1), 0);
    EXPECT_EQ(output->data(), Pattern(10));
    EXPECT_EQ(Extract(2), 0);
    EXPECT_TRUE(output->data() == expected);
    EXPECT_EQ(open.ctx().largeWindow, window) << "one window for every -lhx- member";
    // The close releases the window, and the pointer must be null afterwards so that it can't be
    // used again.
    VwStreamClose(nullptr, &open.ctx());
    EXPECT_EQ(open.ctx().largeWindow, nullptr);
}

TEST_F(Extraction, ADifferentStreamObjectIsSought) {
    std::vector<Member> members = {Stored("a", Pattern(100)), Stored("b", Bytes("bee"))};
    Open(members);
    EXPECT_EQ(Extract(0), 0);
    // The same bytes through another stream object, standing elsewhere.
    MemoryStream other(ArchiveBytes(members));
    output = std::make_unique<MemoryStream>();
    RequestRecord request = MakeRequest(output->stream(), 0, 1, 0);
    EXPECT_EQ(VwDoSpecial(other.stream(), request.bytes, nullptr, nullptr, &status, nullptr, &open.ctx()), 0);
    EXPECT_EQ(status, 0);
    // Member 1 would be next in order on the first stream, but the remembered position belongs to
    // that object. The new stream stands at 0, so the shortcut must not apply.
    EXPECT_EQ(other.countOf(StreamCall::kSeek), 1u);
    EXPECT_EQ(output->data(), Bytes("bee"));
}

TEST_F(Extraction, FailedTellMakesTheNextRequestSeek) {
    Open({Stored("a", Pattern(100)), Stored("b", Bytes("bee"))});
    // Tell supplies the position used for the no-seek shortcut. When it fails the position is
    // unknown, and the next request has to seek even though it is in order.
    open.input().tellFails = [](size_t) { return true; };
    EXPECT_EQ(Extract(0), 0);
    EXPECT_EQ(status, 0) << "a failed Tell is no failure";
    EXPECT_EQ(Extract(1), 0);
    EXPECT_EQ(InputCalls(StreamCall::kSeek), 1u);
    EXPECT_EQ(output->data(), Bytes("bee"));
}

TEST_F(Extraction, NullOutputStreamFailsWithoutReading) {
    Open({Stored("a", Pattern(100))});
    RequestRecord request = MakeRequest(nullptr, 0, 0, 0);
    EXPECT_EQ(VwDoSpecial(input(), request.bytes, &ProgressLog::Proc, &progress, &status, nullptr, &open.ctx()), 0);
    // The missing output is noticed before any packed data is read, and it counts as a failed
    // extraction, not as a refused request.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(InputCalls(StreamCall::kRead), 0u);
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(Extraction, NullStatusAndNullProgressProcAreAccepted) {
    Open({Stored("a", Pattern(20000))});
    MemoryStream out;
    RequestRecord request = MakeRequest(out.stream(), 0, 0, 0);
    EXPECT_EQ(VwDoSpecial(input(), request.bytes, nullptr, nullptr, nullptr, nullptr, &open.ctx()), 0);
    // With no status cell to look at, the context's error flag shows the outcome.
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(out.data(), Pattern(20000));
}

TEST_F(Extraction, StoredMemberLongerThanItsDataCopiesOnlyItsOwnBytes) {
    Member shortOne = Stored("a", Pattern(300));
    // The header promises 1,000 bytes but the member has 300. Copying the promised size would run
    // into member b's header and data.
    shortOne.originalSize = 1000;
    Open({shortOne, Stored("b", Pattern(900))});
    EXPECT_EQ(Extract(0), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output->data(), Pattern(300));
}

TEST_F(Extraction, TruncatedMemberOfEachMethodFails) {
    std::vector<Item> items;
    // Lengths from 3 to 16 fit both LArc methods.
    for (int i = 0; i < 5000; ++i) items.push_back(i % 4 == 3 ? Match(2 + i % 50, 3 + i % 14) : Lit(uint8_t(i)));
    struct Case {
        const char* method;
        std::vector<uint8_t> data;
        uint32_t size;
    };
    const std::vector<Case> cases = {
        {"-lh0-", Pattern(20000), 20000},
        {"-lzs-", EncodeLzs(items), uint32_t(Model(items, SpaceWindow(2048)).size())},
        {"-lz5-", EncodeLz5(items), uint32_t(Model(items, Lz5Window()).size())},
    };
    for (const Case& k : cases) {
        Member m = Packed("t", k.method, k.data, k.size);
        std::vector<uint8_t> whole = MemberBytes(m);
        // The archive ends inside the member's data.
        std::vector<uint8_t> archive(whole.begin(), whole.end() - static_cast<long>(k.data.size() / 2));
        // Set up by hand instead of through Open, which lays out whole members and can't produce
        // an archive that stops inside one.
        open.SetInput(archive);
        open.ctx().memberOffsetTable[0] = 0;
        open.ctx().extractableCount = 1;
        EXPECT_EQ(Extract(0), 0) << k.method;
        EXPECT_EQ(status, 1) << k.method;
        // How much gets out before the data ends depends on the method, so only the upper bound is
        // checked.
        EXPECT_LE(output->data().size(), k.size) << k.method;
    }
}

}  // namespace
