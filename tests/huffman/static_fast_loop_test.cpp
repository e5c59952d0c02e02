// Static members whose every code the fast loop resolves: long runs of
// literals and matches of every kind (overlapping, at distance 1, reaching
// exactly one window back, wrapping around the window's end, ending at it,
// cut by the original size) decode through the frame to what a byte-by-byte
// model gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/extract/extract_fixture.h"
#include "tests/extract/larc_encoder.h"
#include "tests/huffman/huffman_test_support.h"
#include "tests/huffman/static_encoder.h"

using lzhtest::EncodeStatic;
using lzhtest::Item;
using lzhtest::OpenContext;

namespace {

struct FastLoopCase {
    uint16_t methodId;
    int posSymbols;
    int posCountBits;
    uint32_t perBlock;
};

class StaticFastLoop : public testing::TestWithParam<FastLoopCase> {};

// Decodes `packed` as a member of `methodId` through the frame and expects
// `expected`, with no error.
void ExpectMember(uint16_t methodId, const std::vector<uint8_t>& packed, const std::vector<uint8_t>& expected) {
    OpenContext open;
    lzhtest::PrepareMember(open, methodId, packed, static_cast<uint32_t>(expected.size()));
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_EQ(open.recorder().abortCodes(), std::vector<uint32_t>{});
    const std::vector<uint8_t> output = lzhtest::Output(open);
    ASSERT_EQ(output.size(), expected.size());
    for (size_t i = 0; i < output.size(); ++i) ASSERT_EQ(output[i], expected[i]) << "byte " << i;
}

TEST_P(StaticFastLoop, DecodesEveryKindOfMatchAsTheModelDoes) {
    const FastLoopCase& param = GetParam();
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    std::mt19937 random(param.methodId);
    std::vector<Item> items;
    size_t produced = 0;
    auto distance = [&]() -> uint32_t {
        switch (random() % 8) {
            case 0: return 1 + random() % 20;         // overlapping, a run at 1
            case 1: return windowSize;                // the byte about to be replaced
            case 2: return windowSize - random() % 32;  // the oldest bytes
            default: return 1 + random() % windowSize;
        }
    };
    while (produced < 6 * windowSize + 1000) {
        if (random() % 3 != 0) {
            items.push_back(lzhtest::Lit(static_cast<uint8_t>(random() % 7 == 0 ? random() : 'a' + random() % 4)));
            ++produced;
            continue;
        }
        const uint32_t length = static_cast<uint32_t>(random() % 5 == 0 ? 3 + random() % 254 : 3 + random() % 14);
        items.push_back(lzhtest::Match(distance(), length));
        produced += length;
    }
    items.push_back(lzhtest::Match(100, 256));
    std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));
    expected.erase(expected.end() - 200, expected.end());  // the last match is cut by the original size

    ExpectMember(param.methodId, EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock), expected);
}

// Blocks whose literals 0..239 have codes of eight bits, as an archiver codes
// data that packs no further: runs of such literals of every length, broken
// by literals and matches of twelve bits and matches of thirteen (the tree),
// across block ends and the window's end.
TEST_P(StaticFastLoop, DecodesRunsOfEightBitLiteralsAsTheModelDoes) {
    const FastLoopCase& param = GetParam();
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    std::mt19937 random(param.methodId + 100);
    std::vector<Item> items;
    size_t produced = 0;
    while (produced < 4 * windowSize + 1000) {
        const uint32_t run = random() % 4 == 0 ? random() % 8 : random() % 200;
        for (uint32_t i = 0; i < run; ++i) items.push_back(lzhtest::Lit(static_cast<uint8_t>(random() % 240)));
        produced += run;
        switch (random() % 4) {
            case 0: items.push_back(lzhtest::Lit(static_cast<uint8_t>(240 + random() % 16))); ++produced; break;
            case 1: {
                const uint32_t length = 229 + random() % 28;  // a code of thirteen bits
                items.push_back(lzhtest::Match(1 + random() % windowSize, length));
                produced += length;
                break;
            }
            default: {
                const uint32_t length = 3 + random() % 20;
                const uint32_t distance = random() % 2 == 0 ? windowSize - random() % 16 : 1 + random() % windowSize;
                items.push_back(lzhtest::Match(distance, length));
                produced += length;
            }
        }
    }
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));

    ExpectMember(param.methodId,
                 EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock, lzhtest::ByteCodedLengths()),
                 expected);
}

// A complete alphabet with codes of 10 to 16 bits beside those of 8 and 9:
// one leaf of the complete code of 503 symbols split again and again, its
// last two codes of 16 bits. The long codes go to literals and to matches,
// short and long.
struct LongCode {
    uint16_t symbol;
    uint8_t length;
};
constexpr LongCode kLongCodes[] = {{'q', 10},       {256 + 200 - 3, 11}, {'Z', 12},        {256 + 4 - 3, 13},
                                   {0xF7, 14},      {256 + 256 - 3, 15}, {'k', 16},        {256 + 17 - 3, 16}};

std::vector<uint8_t> LongCodeLengths() {
    std::vector<uint8_t> lengths(510, 0);
    for (const LongCode& code : kLongCodes) lengths[code.symbol] = code.length;
    const std::vector<uint8_t> rest = lzhtest::CompleteCodeLengths(503);  // 9 of 8 bits, 494 of 9
    size_t next = 0;
    for (uint8_t& length : lengths)
        if (length == 0) length = rest[next++];
    return lengths;
}

// Codes of 13 to 16 bits, which go on in the tree below the table's twelve,
// wherever a turn meets them: first in a turn, after a literal, one after
// another, as literals and as matches, across block ends and the window's.
TEST_P(StaticFastLoop, DecodesCodesOfUpToSixteenBitsAsTheModelDoes) {
    const FastLoopCase& param = GetParam();
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    std::mt19937 random(param.methodId + 200);
    std::vector<Item> items;
    size_t produced = 0;
    auto distance = [&]() -> uint32_t {
        return random() % 4 == 0 ? 1 + random() % 8 : 1 + random() % windowSize;
    };
    while (produced < 4 * windowSize + 1000) {
        const uint32_t pick = random() % 16;
        if (pick < std::size(kLongCodes)) {
            const LongCode& code = kLongCodes[pick];
            if (code.symbol < 256) {
                items.push_back(lzhtest::Lit(static_cast<uint8_t>(code.symbol)));
                ++produced;
            } else {
                items.push_back(lzhtest::Match(distance(), code.symbol - 253u));
                produced += code.symbol - 253u;
            }
        } else if (pick < 13) {
            items.push_back(lzhtest::Lit(static_cast<uint8_t>('a' + random() % 8)));
            ++produced;
        } else {
            const uint32_t length = 5 + random() % 10;
            items.push_back(lzhtest::Match(distance(), length));
            produced += length;
        }
    }
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));

    ExpectMember(param.methodId,
                 EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock, LongCodeLengths()), expected);
}

// A member of five windows and a part, which the fast loop decodes on across
// the windows' ends: each window is written whole, in order, with a report
// each; a cancel at a report leaves exactly the windows written up to it,
// though the loop had decoded further.
TEST_P(StaticFastLoop, WritesEachWindowWholeInOrderAndStopsAtTheCancellingReport) {
    const FastLoopCase& param = GetParam();
    if (param.methodId == kMethodLhx) GTEST_SKIP() << "five windows of -lhx- are 2.5 MiB";
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    std::mt19937 random(param.methodId + 300);
    std::vector<Item> items;
    size_t produced = 0;
    const size_t size = 5 * windowSize + 123;
    while (produced < size) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(3 + random() % 30, size - produced));
        if (length < 3 || random() % 2 == 0) {
            items.push_back(lzhtest::Lit(static_cast<uint8_t>('a' + random() % 16)));
            ++produced;
        } else {
            items.push_back(lzhtest::Match(1 + random() % windowSize, length));
            produced += length;
        }
    }
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));
    const std::vector<uint8_t> packed = EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock);
    struct Run {
        std::vector<uint32_t> writes;
        std::vector<uint32_t> reports;
        std::vector<uint8_t> output;
        uint16_t errorFlag;
    };
    auto decode = [&](size_t cancelAt) {
        OpenContext open;
        lzhtest::PrepareMember(open, param.methodId, packed, static_cast<uint32_t>(expected.size()));
        lzhtest::ProgressLog progress;
        progress.answer = [cancelAt](size_t call) { return call + 1 == cancelAt ? 1 : 0; };
        progress.Install(open.ctx());
        DecodeMember(open.ctx());
        Run run{{}, progress.reports, lzhtest::Output(open), open.ctx().errorFlag};
        for (const auto& call : open.output().calls())
            if (call.kind == lzhhost::StreamCall::kWrite) run.writes.push_back(call.count);
        return run;
    };

    const Run whole = decode(0);
    EXPECT_EQ(whole.errorFlag, 0);
    EXPECT_EQ(whole.writes, (std::vector<uint32_t>{windowSize, windowSize, windowSize, windowSize, windowSize, 123}));
    EXPECT_EQ(whole.reports.size(), 6u);
    EXPECT_TRUE(std::is_sorted(whole.reports.begin(), whole.reports.end()));
    EXPECT_EQ(whole.reports.back(), 100u);
    EXPECT_TRUE(whole.output == expected);
    for (size_t cancelAt : {1, 2, 5}) {
        const Run cancelled = decode(cancelAt);
        EXPECT_EQ(cancelled.errorFlag, 1) << cancelAt;
        EXPECT_EQ(cancelled.writes, std::vector<uint32_t>(cancelAt, windowSize)) << cancelAt;
        EXPECT_EQ(cancelled.reports, std::vector<uint32_t>(whole.reports.begin(), whole.reports.begin() + cancelAt));
        EXPECT_TRUE(std::equal(cancelled.output.begin(), cancelled.output.end(), expected.begin()) &&
                    cancelled.output.size() == cancelAt * windowSize)
            << cancelAt;
    }
}

// A member after one that left its bytes all over the window: a match that
// reaches back before the member's first byte reads spaces, in the fast
// loop's turns as in the careful steps (a block's first code, the turns at
// the window's end), however far back it reaches.
TEST_P(StaticFastLoop, MatchesBeforeTheMembersStartReadSpacesWhateverTheMemberBeforeLeft) {
    const FastLoopCase& param = GetParam();
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    const uint32_t ringBytes = std::max<uint32_t>(windowSize, kRingBufferSize);
    std::vector<Item> before{lzhtest::Lit('X')};
    for (size_t produced = 1; produced < ringBytes + 1000; produced += 256) before.push_back(lzhtest::Match(1, 256));
    const std::vector<uint8_t> left = lzhtest::Model(before, lzhtest::SpaceWindow(windowSize));

    std::mt19937 random(param.methodId + 400);
    std::vector<Item> items;
    size_t produced = 0;
    while (produced < 2 * windowSize + 100) {
        const uint32_t pick = random() % 3;
        const uint32_t length = 3 + random() % 40;
        if (pick == 0 && produced + 1 < windowSize) {
            // From 1 to windowSize - produced bytes before the member's start.
            const auto distance = static_cast<uint32_t>(produced + 1 + random() % (windowSize - produced));
            items.push_back(lzhtest::Match(distance, length));
            produced += length;
        } else if (pick == 1 && produced > 0) {
            items.push_back(lzhtest::Match(1 + static_cast<uint32_t>(random() % std::min<size_t>(produced, windowSize)),
                                           length));
            produced += length;
        } else {
            items.push_back(lzhtest::Lit(static_cast<uint8_t>('a' + random() % 8)));
            ++produced;
        }
    }
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));

    OpenContext open;
    lzhtest::PrepareMember(open, param.methodId, EncodeStatic(before, param.posSymbols, param.posCountBits, param.perBlock),
                           static_cast<uint32_t>(left.size()));
    DecodeMember(open.ctx());
    ASSERT_EQ(open.ctx().errorFlag, 0);
    ASSERT_TRUE(lzhtest::Output(open) == left);
    lzhtest::PrepareMember(open, param.methodId, EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock),
                           static_cast<uint32_t>(expected.size()));
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    const std::vector<uint8_t> output = lzhtest::Output(open);
    ASSERT_EQ(output.size(), left.size() + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(output[left.size() + i], expected[i]) << "byte " << i;
}

// The spaces before a member stay in the ring from the members before it
// where these wrote nothing among them, and are put in again where they
// did: after a member of -lh4- (spaces for its window only), after one that
// ends 5 bytes short of them, and after one cancelled at its first report,
// having written round the whole ring. Each time a match that reaches back before the member's first
// byte reads spaces, from the farthest one back on.
TEST_P(StaticFastLoop, SpacesBeforeTheMemberHoldWhateverTheMembersBeforeWrote) {
    const FastLoopCase& param = GetParam();
    if (param.methodId == kMethodLhx) GTEST_SKIP() << "the -lhx- window is not the window buffer's ring";
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    // A member of `size` bytes of 'X': a literal, then matches of 256 bytes
    // at distance 1 (the last one cut by the original size).
    auto runOfX = [](size_t size) {
        std::vector<Item> items{lzhtest::Lit('X')};
        for (size_t produced = 1; produced < size; produced += 256) items.push_back(lzhtest::Match(1, 256));
        return items;
    };
    std::vector<Item> items;
    for (uint32_t distance = windowSize; items.size() < 200; distance -= 1 + distance / 50)
        items.push_back(distance > 40 ? lzhtest::Match(distance, 40) : lzhtest::Lit('a'));
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));
    const std::vector<uint8_t> packed = EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock);

    struct Before {
        FastLoopCase method;
        size_t size;
        size_t cancelAt;  // the report that cancels, from 1 on; 0: none
    };
    const Before cases[] = {
        {{kMethodLh4, 14, 4, 65535}, 1000, 0},
        {param, kRingBufferSize - windowSize - 5, 0},
        {param, 3 * size_t{kRingBufferSize}, 1},
    };
    OpenContext open;
    lzhtest::ProgressLog progress;
    progress.Install(open.ctx());
    size_t written = 0;
    for (const Before& before : cases) {
        const std::vector<Item> run = runOfX(before.size);
        lzhtest::PrepareMember(open, before.method.methodId,
                               EncodeStatic(run, before.method.posSymbols, before.method.posCountBits,
                                            before.method.perBlock),
                               static_cast<uint32_t>(before.size));
        progress.reports.clear();
        progress.answer = [&](size_t call) { return call + 1 == before.cancelAt ? 1 : 0; };
        DecodeMember(open.ctx());
        ASSERT_EQ(open.ctx().errorFlag, before.cancelAt == 0 ? 0 : 1) << before.size;
        written = lzhtest::Output(open).size();

        progress.answer = nullptr;
        lzhtest::PrepareMember(open, param.methodId, packed, static_cast<uint32_t>(expected.size()));
        DecodeMember(open.ctx());
        EXPECT_EQ(open.ctx().errorFlag, 0);
        const std::vector<uint8_t> output = lzhtest::Output(open);
        ASSERT_EQ(output.size(), written + expected.size()) << before.size;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.begin() + static_cast<ptrdiff_t>(written)))
            << "after a member of " << before.size << " bytes";
    }
}

// A position code whose symbols 0..11 take 1 to 12 bits and the others a
// complete code below the last of them: the positions from 128 on have codes
// longer than the position table's eight bits.
std::vector<uint8_t> LongPositionLengths(int posSymbols) {
    constexpr int kChain = 12;
    std::vector<uint8_t> lengths;
    for (int s = 1; s <= kChain; ++s) lengths.push_back(static_cast<uint8_t>(s));
    for (uint8_t length : lzhtest::CompleteCodeLengths(posSymbols - kChain))
        lengths.push_back(static_cast<uint8_t>(kChain + length));
    return lengths;
}

// Blocks of few literals (the alphabet's default lengths give literals half
// the code space), where -lh4- .. -lh7- take each code in the same steps,
// literal or match, over two rounds of the ring: matches that overlap their
// copy or run past 16 bytes, sources that wrap round the ring's end (forced
// at the start of each round after the first), literals only where the
// source a literal borrows would wrap (from 700 to 1,030 in each round after
// the first), and position codes longer than the table's bits (positions
// from 128 on), which end the turns.
TEST_P(StaticFastLoop, DecodesBlocksOfFewLiteralsAsTheModelDoes) {
    const FastLoopCase& param = GetParam();
    const uint32_t windowSize = 1u << DictionaryBits(param.methodId);
    const uint32_t ringBytes = std::max<uint32_t>(windowSize, kRingBufferSize);
    std::mt19937 random(param.methodId + 500);
    std::vector<Item> items;
    size_t produced = 0;
    while (produced < 2 * ringBytes + 1000) {
        const size_t inRing = produced % ringBytes;
        if (produced >= ringBytes && inRing < 64) {
            // A source a few bytes before the ring's end.
            const auto distance = static_cast<uint32_t>(inRing + 1 + random() % 8);
            const uint32_t length = 3 + random() % 30;
            items.push_back(lzhtest::Match(distance, length));
            produced += length;
            continue;
        }
        if (produced >= ringBytes && inRing >= 700 && inRing < 1030) {
            items.push_back(lzhtest::Lit(static_cast<uint8_t>(random())));
            ++produced;
            continue;
        }
        if (random() % 3 == 0) {
            items.push_back(lzhtest::Lit(static_cast<uint8_t>('a' + random() % 8)));
            ++produced;
            continue;
        }
        uint32_t distance = 0;
        switch (random() % 5) {
            case 0: distance = 1 + random() % 15; break;  // overlapping the copy
            case 1:
            case 2: distance = 16 + random() % 112; break;  // a position code within the table
            case 3: distance = windowSize - random() % 32; break;
            default: distance = 1 + random() % windowSize;
        }
        const uint32_t length = random() % 4 == 0 ? 17 + random() % 240 : 3 + random() % 14;
        items.push_back(lzhtest::Match(distance, length));
        produced += length;
    }
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));

    ExpectMember(param.methodId,
                 EncodeStatic(items, param.posSymbols, param.posCountBits, param.perBlock,
                              lzhtest::CompleteCodeLengths(510), LongPositionLengths(param.posSymbols)),
                 expected);
}

INSTANTIATE_TEST_SUITE_P(Methods, StaticFastLoop,
                         testing::Values(FastLoopCase{kMethodLh4, 14, 4, 65535}, FastLoopCase{kMethodLh5, 14, 4, 1000},
                                         FastLoopCase{kMethodLh6, 16, 5, 65535}, FastLoopCase{kMethodLh7, 17, 5, 777},
                                         FastLoopCase{kMethodLhx, 20, 5, 5000}),
                         [](const testing::TestParamInfo<FastLoopCase>& method) {
                             return method.param.methodId == kMethodLhx ? std::string("lhx")
                                                                        : "lh" + std::to_string(method.param.methodId);
                         });

}  // namespace
