// Wide byte runs: from any bit, the literals of a block coded as data that
// packs no further come out as one lookup after another gives them, up to
// the first match or slow code and at most the count asked for; nothing is
// stored past them and nothing read past the bytes given.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "huffman/static_fast_path.h"
#include "huffman/static_wide_byte_runs.h"
#include "tests/huffman/static_encoder.h"
#include "tests/support/context_fixture.h"

using lzhtest::OpenContext;

namespace {

// A block's entries for ByteCodedLengths: literals 0..239 in 8 bits,
// 240..255 and most matches in 12, the longest matches in 13 (slow).
class WideByteRuns : public testing::Test {
protected:
    void SetUp() override {
        if (!WideByteRunsServe()) GTEST_SKIP() << "this processor takes no wide byte runs";
        FilterContext& c = open_.ctx();
        c.blockPosCodeCount = 14;
        std::fill_n(c.buffers.posLengths, 14, uint8_t{4});
        std::fill_n(c.buffers.posTable, kPosTableCount, uint16_t{3});
        std::copy(lengths_.begin(), lengths_.end(), c.buffers.codeLengths);
        c.tableCorrupt = 0;
        BuildStaticCodeTable(c);
        ResolveStaticPosEntries(c);
        ASSERT_NE(c.fastEntries.wideRunSpan, kNoWideRuns);
    }
    const StaticFastEntries& entries() { return open_.ctx().fastEntries; }

    OpenContext open_;
    std::vector<uint8_t> lengths_ = lzhtest::ByteCodedLengths();
    std::vector<uint32_t> codes_ = lzhtest::CanonicalCodes(lengths_);
};

// What one lookup after another gives from `bit` on: literals up to the
// first match or slow code, at most `most`.
struct Taken {
    std::vector<uint8_t> literals;
    uint32_t bits = 0;
};
Taken LookUpOneByOne(const std::vector<uint8_t>& data, uint32_t bit, uint32_t most, const StaticFastEntries& e) {
    Taken taken;
    uint32_t at = bit;
    while (taken.literals.size() < most) {
        uint32_t index = 0;
        for (uint32_t i = 0; i < 12; ++i) {
            const uint32_t b = at + i;
            index = index << 1 | (b / 8 < data.size() ? (data[b / 8] >> (7 - b % 8)) & 1u : 0u);
        }
        const uint32_t entry = e.code[index];
        if ((entry & (kFastEntrySlow | kFastEntryMatch)) != 0) break;
        taken.literals.push_back(LiteralOf(entry));
        at += entry & kFastCodeLengthMask;
    }
    taken.bits = at - bit;
    return taken;
}

// Runs of eight-bit literals of every length up to 150, each ended by a
// twelve-bit literal, a twelve-bit match or a thirteen-bit one, from every
// first bit, asked for every count around the steps' 64; and cut short of
// its end by the bytes given (a vector of exactly those, for the address
// sanitizer to see a read past them).
TEST_F(WideByteRuns, TakeTheLiteralsOneLookupAfterAnotherGives) {
    std::mt19937 random(7);
    constexpr uint32_t kMosts[] = {1, 2, 7, 63, 64, 65, 128, 129, 300, 100000};
    for (int round = 0; round < 600; ++round) {
        const uint32_t bit = round % 8;
        lzhtest::BitString bits;
        bits.Put(0, static_cast<int>(bit));
        for (int run = 0; run < 40; ++run) {
            const uint32_t literals = random() % 5 == 0 ? random() % 150 : random() % 40;
            for (uint32_t i = 0; i < literals; ++i) {
                const uint32_t sym = random() % 240;
                bits.Put(codes_[sym], lengths_[sym]);
            }
            const uint32_t sym = random() % 3 == 0 ? 240 + random() % 16 : random() % 2 == 0 ? 256 + random() % 226 : 482 + random() % 28;
            bits.Put(codes_[sym], lengths_[sym]);
        }
        std::vector<uint8_t> data = bits.Bytes();
        data.resize(data.size() + kWideRunReadAhead, 0);
        if (round % 3 == 0) data.resize(static_cast<size_t>(random() % data.size()));
        const uint32_t most = kMosts[random() % std::size(kMosts)];

        const Taken expected = LookUpOneByOne(data, bit, most, entries());
        std::vector<uint8_t> out(expected.literals.size() + kWideByteRunCodes + 1, 0xA5);
        const WideRun run =
            TakeWideByteRun(data.data(), bit, static_cast<uint32_t>(data.size()), out.data(), most, entries());

        SCOPED_TRACE(testing::Message() << "round " << round << ", most " << most << ", " << data.size() << " bytes");
        ASSERT_LE(run.codes, expected.literals.size());
        // Only the bytes left can stop a run short: a step needs
        // kWideRunReadAhead of them.
        const uint32_t end = bit + expected.bits;
        if (end / 8 + kWideRunReadAhead <= data.size()) {
            ASSERT_EQ(run.codes, expected.literals.size());
            ASSERT_EQ(run.bits, expected.bits);
        }
        const Taken prefix = LookUpOneByOne(data, bit, run.codes, entries());
        ASSERT_EQ(run.bits, prefix.bits);
        for (uint32_t i = 0; i < run.codes; ++i) ASSERT_EQ(out[i], expected.literals[i]) << "literal " << i;
        for (size_t i = run.codes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "stored past the run at " << i;
    }
}

// The range of literal codes: where a miss stands between the first and the
// last, the block has no wide runs; all 256 codes may be literals.
TEST(WideByteRunTable, OneRangeOfLiteralCodesOrNone) {
    if (!WideByteRunsServe()) GTEST_SKIP() << "this processor takes no wide byte runs";
    StaticFastEntries entries{};
    auto fill = [&](uint32_t first, uint32_t last, int hole) {
        for (uint32_t b = 0; b < kByteCodeCount; ++b)
            entries.byteLiteral[b] = b >= first && b <= last && static_cast<int>(b) != hole
                                         ? static_cast<uint16_t>(255 - b)
                                         : static_cast<uint16_t>(kByteLiteralMiss);
        FillWideByteRunTable(entries);
    };
    fill(3, 200, -1);
    EXPECT_EQ(entries.wideRunFirst, 3);
    EXPECT_EQ(entries.wideRunSpan, 197);
    EXPECT_EQ(entries.wideRunLiteral[3], 252);
    EXPECT_EQ(entries.wideRunLiteral[200], 55);
    fill(0, 255, -1);
    EXPECT_EQ(entries.wideRunFirst, 0);
    EXPECT_EQ(entries.wideRunSpan, 255);
    fill(3, 200, 100);
    EXPECT_EQ(entries.wideRunSpan, kNoWideRuns);
    fill(300, 0, -1);  // no literal of eight bits
    EXPECT_EQ(entries.wideRunSpan, kNoWideRuns);
}

}  // namespace
