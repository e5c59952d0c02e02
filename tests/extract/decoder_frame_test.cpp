// The decoder frame, driven through -lzs- (2,048-byte window) and -lz5-
// (4,096-byte window): sizes, flushes, progress, cancellation, match copies,
// and the ends of short or truncated data.
#include <gtest/gtest.h>

#include "extract/decoder_frame.h"
#include "tests/extract/extract_fixture.h"
#include "tests/extract/larc_encoder.h"

using namespace lzhtest;
using lzhhost::StreamCall;

namespace {

// Runs encoded members through DecodeMember and compares the output, write sizes, progress reports
// and error flag with predicted values. A test builds a list of items, the method's encoder turns
// it into packed data, and Model replays the same items over the method's starting window to give
// the expected bytes. PrepareMember must come before DecodeMember, and header changes belong
// between the two, because PrepareMember resets the header. The parameter struct carries what
// differs between the two methods, so the same test bodies run with both window sizes.
struct Method {
    const char* name;
    uint16_t id;
    uint32_t windowSize;
    std::vector<uint8_t> (*encode)(const std::vector<Item>&);
    // Returns the window as it stands before the first output byte; a match that reaches back past
    // the start of the output copies from it.
    std::vector<uint8_t> (*window)();
    uint32_t maxLength;
};
// GoogleTest finds this by argument-dependent lookup when it prints the parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

std::vector<uint8_t> LzsWindow() { return SpaceWindow(2048); }
// The last value is the longest match. The 4-bit length field tops out at 15; -lzs- adds 2 to it
// (17) and -lz5- adds 3 (18).
const Method kLzs{"lzs", kMethodLzs, 2048, &EncodeLzs, &LzsWindow, 17};
const Method kLz5{"lz5", kMethodLz5, 4096, &EncodeLz5, &Lz5Window, 18};

// Items producing `size` bytes: a run of distinct literals, then matches of
// varied lengths and distances over them.
std::vector<Item> Varied(uint32_t size, uint32_t maxLength) {
    std::vector<Item> items;
    uint32_t produced = 0;
    // The fixed seed makes the items the same on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    while (produced < size) {
        seed = seed * 1103515245u + 12345u;
        uint32_t r = seed >> 16;
        // The first 300 bytes are literals, which gives the later matches varied output to copy.
        if (produced < 300 || r % 3 == 0) {
            items.push_back(Lit(static_cast<uint8_t>(r)));
            ++produced;
        } else {
            // Lengths run from 3 to maxLength: with 17, r % 15 adds 0 to 14. The second bound
            // keeps the total from passing `size`.
            uint32_t length = std::min(3 + r % (maxLength - 2), size - produced);
            // With one or two bytes left no match fits, since -lz5- stores length - 3, so a
            // literal fills the gap.
            if (length < 3) {
                items.push_back(Lit(static_cast<uint8_t>(r)));
                ++produced;
                continue;
            }
            // The distance stays within what has been produced, so the starting window is not
            // touched, and at 2,000 or less it fits the 2,048-byte window too.
            items.push_back(Match(1 + (r >> 4) % std::min<uint32_t>(produced, 2000), length));
            produced += length;
        }
    }
    return items;
}

// Each test runs once per method on a fresh fixture, so the streams and progress log start empty.
class FrameTest : public ::testing::TestWithParam<Method> {
protected:
    // Decodes the items as a member of `originalSize` bytes (default: all they make).
    void Decode(const std::vector<Item>& items, int64_t originalSize = -1, std::vector<uint8_t> trailing = {}) {
        const Method& m = GetParam();
        data = m.encode(items);
        expected = Model(items, m.window());
        // A given size changes the header only: `expected` still holds all the items make, and a
        // test that stops early must compare with a prefix of it.
        uint32_t size = originalSize < 0 ? static_cast<uint32_t>(expected.size()) : static_cast<uint32_t>(originalSize);
        PrepareMember(open, m.id, data, size, std::move(trailing));
        progress.Install(open.ctx());
        DecodeMember(open.ctx());
    }
    std::vector<uint32_t> WriteCounts() {
        std::vector<uint32_t> counts;
        for (const auto& call : open.output().calls())
            if (call.kind == StreamCall::kWrite) counts.push_back(call.count);
        return counts;
    }

    OpenContext open;
    ProgressLog progress;
    std::vector<uint8_t> data, expected;
};

TEST_P(FrameTest, OriginalSizeZeroWritesNothingAndReportsOnlyHundred) {
    // The data holds two literals, but the header's size of 0 ends the member before either is
    // written.
    Decode({Lit('a'), Lit('b')}, 0);
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_TRUE(Output(open).empty());
    EXPECT_EQ(open.output().countOf(StreamCall::kWrite), 0u);
    EXPECT_EQ(progress.reports, std::vector<uint32_t>{100});
    EXPECT_LE(open.input().position(), open.ctx().header.packedSize) << "never beyond the member's data";
}

TEST_P(FrameTest, ExactMultipleOfTheWindowFlushesWholeWindowsOnly) {
    const uint32_t w = GetParam().windowSize;
    Decode(Varied(2 * w, GetParam().maxLength));
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), expected);
    EXPECT_EQ(WriteCounts(), (std::vector<uint32_t>{w, w}));
    // The flushes report 50 and 100, and the closing report adds a second 100. No empty write
    // follows the last full window.
    EXPECT_EQ(progress.reports, (std::vector<uint32_t>{50, 100, 100}));
}

TEST_P(FrameTest, ReportsProgressAfterEachFlushThenWritesTheRest) {
    const uint32_t w = GetParam().windowSize;
    // For the 2,048-byte window the rest is 877 bytes and the size 4,973, so the flushes report 41
    // and 82 (rounded down) before the closing 100.
    const uint32_t size = 2 * w + w * 3 / 7;
    Decode(Varied(size, GetParam().maxLength));
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), expected);
    EXPECT_EQ(WriteCounts(), (std::vector<uint32_t>{w, w, size - 2 * w}));
    EXPECT_EQ(progress.reports,
              (std::vector<uint32_t>{uint32_t(uint64_t(w) * 100 / size), uint32_t(uint64_t(2 * w) * 100 / size), 100}));
    EXPECT_EQ(open.input().position(), data.size()) << "the input stands at the end of the member's data";
}

TEST_P(FrameTest, CancelAtTheFirstFlushWritesOneWindowAndNoClosingReport) {
    const uint32_t w = GetParam().windowSize;
    // Bit 0 is set along with a high bit, so the answer cancels. The first flush is at w of 3w
    // bytes, hence the single report of 33.
    progress.answer = [](size_t) { return 0x10000 | 1; };
    Decode(Varied(3 * w, GetParam().maxLength));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(Output(open), std::vector<uint8_t>(expected.begin(), expected.begin() + w));
    EXPECT_EQ(progress.reports, std::vector<uint32_t>{33});
}

TEST_P(FrameTest, AnAnswerWithOnlyHighBitsDoesNotCancel) {
    const uint32_t w = GetParam().windowSize;
    // The low 16 bits are zero here, so the answer counts as "continue" although the 32-bit value
    // is not zero.
    progress.answer = [](size_t) { return 0x7FFF0000; };
    Decode(Varied(w + 1, GetParam().maxLength));
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), expected);
}

TEST_P(FrameTest, OverlappingMatchRepeatsTheBytesJustWritten) {
    // Distance 1 repeats one byte and distance 2 a pair. Both matches are longer than their
    // distance, so the copy must go byte by byte and read what it has just written.
    Decode({Lit('x'), Match(1, 5), Lit('y'), Lit('z'), Match(2, 7)});
    EXPECT_EQ(Output(open), Bytes("xxxxxxyzyzyzyzy"));
    EXPECT_EQ(open.ctx().errorFlag, 0);
}

TEST_P(FrameTest, MatchSourceWrapsAroundTheEndOfTheWindow) {
    const uint32_t w = GetParam().windowSize;
    std::vector<Item> items;
    for (uint32_t i = 0; i < w + 5; ++i) items.push_back(Lit(static_cast<uint8_t>(i * 7 + i / 256)));
    items.push_back(Match(8, 6));  // from window index w - 3 over the end to index 2
    items.push_back(Lit('!'));
    Decode(items);
    EXPECT_EQ(open.ctx().errorFlag, 0);
    // An ASSERT, because the loop below indexes the output up to w + 10 and needs its length to be
    // right.
    ASSERT_EQ(Output(open), expected);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Output(open)[w + 5 + i], Output(open)[w - 3 + i]);
}

TEST_P(FrameTest, MatchDestinationRunsOverTheEndOfTheWindow) {
    const uint32_t w = GetParam().windowSize;
    std::vector<Item> items;
    for (uint32_t i = 0; i < w - 4; ++i) items.push_back(Lit(static_cast<uint8_t>(i ^ (i >> 8))));
    // Starts at window index w - 4, so 4 bytes fill the window and 8 land at its start. The full
    // window has to be flushed in the middle of the match, before those 8 overwrite it.
    items.push_back(Match(100, 12));
    // The write position is now index 8 and the source index 9. Each old byte must be read just
    // before the next step overwrites it.
    items.push_back(Match(w - 1, 17));  // a source just ahead of the write position
    Decode(items);
    EXPECT_EQ(Output(open), expected);
    EXPECT_EQ(open.ctx().errorFlag, 0);
}

TEST_P(FrameTest, LongVariedMemberMatchesTheModel) {
    // 50,000 bytes are 24 windows of 2,048 or 12 of 4,096, plus 848 bytes, so ring positions wrap
    // many times.
    Decode(Varied(50000, GetParam().maxLength));
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), expected);
}

TEST_P(FrameTest, FinalMatchPastTheOriginalSizeIsCutAtIt) {
    // The items make 12 bytes. The match starts at byte 2 and may add only 5 of its 10.
    Decode({Lit('a'), Lit('b'), Match(2, 10)}, 7);
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), Bytes("abababa"));
    EXPECT_EQ(open.ctx().decodedCount, 7u);
}

TEST_P(FrameTest, TruncatedMemberFailsAndWritesWhatWasDecodedBeforeIt) {
    const uint32_t w = GetParam().windowSize;
    std::vector<Item> items = Varied(3 * w, GetParam().maxLength);
    const Method& m = GetParam();
    std::vector<uint8_t> full = m.encode(items);
    // The packed size matches the cut data, so the member ends by its own header while the stream
    // goes on with the next member's bytes.
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(full.size() * 2 / 3));
    std::vector<uint8_t> model = Model(items, m.window());
    std::vector<uint8_t> nextMember = Repeat(0xAA, 64);
    PrepareMember(open, m.id, cut, static_cast<uint32_t>(model.size()), nextMember);
    progress.Install(open.ctx());
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    std::vector<uint8_t> out = Output(open);
    ASSERT_LT(out.size(), model.size());
    // At least one window was flushed before the data ran out, so the prefix check below has
    // something to compare.
    ASSERT_GE(out.size(), w);
    EXPECT_EQ(out, std::vector<uint8_t>(model.begin(), model.begin() + static_cast<long>(out.size())));
    EXPECT_EQ(open.input().position(), cut.size()) << "no byte of the next member is read";
}

TEST_P(FrameTest, InputEndingEarlyFails) {
    const Method& m = GetParam();
    std::vector<Item> items = Varied(900, GetParam().maxLength);
    std::vector<uint8_t> full = m.encode(items);
    std::vector<uint8_t> model = Model(items, m.window());
    // The first 300 items are literals at 9 bits each in both encodings, so these 100 bytes hold
    // 88 of the 900 output bytes.
    PrepareMember(open, m.id, std::vector<uint8_t>(full.begin(), full.begin() + 100), uint32_t(model.size()));
    open.ctx().header.packedSize = static_cast<uint32_t>(full.size());  // the header claims all of it
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_LT(Output(open).size(), model.size());
}

TEST_P(FrameTest, LevelOneMemberWhoseDataIsShortFails) {
    // The packed size counts 9 bytes of extended headers: the data is 9 bytes
    // shorter than the packed size, and what follows is the next member.
    const Method& m = GetParam();
    std::vector<Item> items = Varied(1200, GetParam().maxLength);
    std::vector<uint8_t> full = m.encode(items);
    std::vector<uint8_t> model = Model(items, m.window());
    std::vector<uint8_t> own(full.begin(), full.end() - 9);
    // The trailing bytes are the very 9 that were cut off. A decoder that read on into them would
    // decode the member without an error, and the test would catch it.
    PrepareMember(open, m.id, own, uint32_t(model.size()), std::vector<uint8_t>(full.end() - 9, full.end()));
    open.ctx().header.packedSize = static_cast<uint32_t>(full.size());
    open.ctx().header.extendedSize = 9;
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_LE(Output(open).size(), model.size());
    EXPECT_EQ(open.input().position(), own.size());
}

TEST_P(FrameTest, LevelOneMemberWithExtendedHeadersCountedDecodes) {
    const Method& m = GetParam();
    std::vector<Item> items = Varied(1200, GetParam().maxLength);
    std::vector<uint8_t> own = m.encode(items);
    PrepareMember(open, m.id, own, uint32_t(Model(items, m.window()).size()), Repeat(0x55, 16));
    // Packed size less extended size gives exactly the member's data, so decoding succeeds without
    // touching the 0x55 bytes.
    open.ctx().header.packedSize = static_cast<uint32_t>(own.size() + 7);
    open.ctx().header.extendedSize = 7;
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), Model(items, m.window()));
}

TEST_P(FrameTest, ShortWriteAtAFlushFailsAndStops) {
    const uint32_t w = GetParam().windowSize;
    open.output().writeReport = [](size_t, uint32_t count) { return count - 1; };
    Decode(Varied(3 * w, GetParam().maxLength));
    EXPECT_EQ(open.ctx().errorFlag, 1);
    EXPECT_EQ(open.output().countOf(StreamCall::kWrite), 1u);
    // The write's result is checked before progress is reported, so the failed flush leaves no
    // report.
    EXPECT_TRUE(progress.reports.empty());
}

TEST_P(FrameTest, OverReportedFinalWriteFails) {
    open.output().writeReport = [](size_t, uint32_t count) { return count + 1; };
    // Three bytes never fill a window, so the one write is the final one; a count above the
    // request fails just as a short one does.
    Decode({Lit('a'), Lit('b'), Lit('c')});
    EXPECT_EQ(open.ctx().errorFlag, 1);
}

TEST_P(FrameTest, NoProgressProcMakesNoReportsAndNeverCancels) {
    const Method& m = GetParam();
    // Two full windows give two flushes, the points where the procedure would be called.
    std::vector<Item> items = Varied(2 * m.windowSize + 10, GetParam().maxLength);
    PrepareMember(open, m.id, m.encode(items), uint32_t(Model(items, m.window()).size()));
    open.ctx().progressProc = nullptr;
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(Output(open), Model(items, m.window()));
}

TEST_P(FrameTest, NothingCarriesOverToTheNextMember) {
    Decode(Varied(3000, GetParam().maxLength), 1500);  // stops mid-data: flag bytes and bits left over
    ASSERT_EQ(open.ctx().errorFlag, 0);
    const Method& m = GetParam();
    std::vector<Item> items = {Match(3, 3), Lit('q')};  // copies from the preset window
    // The output stream is not reset here, so the new member's 4 bytes follow the first member's
    // output and are compared as its tail.
    PrepareMember(open, m.id, m.encode(items), 4);
    DecodeMember(open.ctx());
    std::vector<uint8_t> out = Output(open);
    std::vector<uint8_t> tail(out.end() - 4, out.end());
    EXPECT_EQ(tail, Model(items, m.window()));
    EXPECT_EQ(open.ctx().errorFlag, 0);
}

// Becomes the suffix of the test name, as in LArc/FrameTest.LongVariedMemberMatchesTheModel/lzs.
// GoogleTest allows only letters, digits and underscores there.
std::string MethodName(const ::testing::TestParamInfo<Method>& method) { return method.param.name; }
INSTANTIATE_TEST_SUITE_P(LArc, FrameTest, ::testing::Values(kLzs, kLz5), MethodName);

TEST(Frame, DictionaryBitsGiveEachMethodsWindow) {
    // Indexed by method id. The values are powers of two: 11 means 2,048 bytes, 12 means 4,096 and
    // 19 means 524,288.
    const uint16_t expected[kMethodCount] = {0, 12, 13, 13, 12, 13, 15, 16, 11, 0, 12, 19};
    for (uint16_t id = 0; id < kMethodCount; ++id) EXPECT_EQ(DictionaryBits(id), expected[id]) << id;
}

}  // namespace
