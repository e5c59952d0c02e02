// Members packed by other archivers' -lh1- and -lh2- encoders, decoded
// byte-exact: fixtures written with jlha (tests/huffman/data, made by
// MakeAdaptiveFixtures.java), through a loop that counts codes as the frame
// takes them and through the frame itself; literals packed with the filter's
// own tree, through the frame; and the -lh1- archives of the corpus.
#include <gtest/gtest.h>

#include "host/crc16.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "extract/decoder_frame.h"
#include "huffman/adaptive_tree.h"
#include "huffman/huffman_tables.h"
#include "tests/extract/extract_fixture.h"
#include "tests/extract/larc_encoder.h"
#include "tests/support/conformance_manifest.h"

using lzhtest::OpenContext;

namespace {

const std::filesystem::path kDataDir = std::filesystem::path(__FILE__).parent_path() / "data";

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// CRC-16 of LZH headers: polynomial 0xA001 reflected, initial value 0.

struct Counts {
    uint32_t codes = 0;
    uint32_t positions = 0;
};

// The frame's loop without its window: codes, positions and byte-by-byte
// match copies straight into a vector, counting what was decoded.
std::vector<uint8_t> DecodeCounting(OpenContext& open, uint16_t method, uint32_t originalSize, Counts& counts) {
    FilterContext& c = open.ctx();
    c.dictBits = DictionaryBits(method);
    c.windowSize = 1u << c.dictBits;
    if (method == kMethodLh1) {
        StartLh1(c);
    } else {
        StartLh2(c);
    }
    std::vector<uint8_t> out;
    c.decodedCount = 0;
    while (c.decodedCount < originalSize && c.dataExhausted == 0) {
        const uint16_t code = DecodeCodeAdaptive(c);
        ++counts.codes;
        if (code <= 0xFF) {
            out.push_back(static_cast<uint8_t>(code));
            ++c.decodedCount;
            continue;
        }
        const uint32_t length = code - 253u;
        const size_t back = size_t{method == kMethodLh1 ? DecodePosSixBit(c) : DecodePosAdaptive(c)} + 1;
        ++counts.positions;
        for (uint32_t i = 0; i < length; ++i) out.push_back(back <= out.size() ? out[out.size() - back] : uint8_t{' '});
        c.decodedCount += length;
    }
    return out;
}

struct Fixture {
    const char* packed;
    const char* original;
    uint16_t method;
    uint32_t minCodes;  // the data holds at least this many codes
};

// 32,455 and 32,483 codes: the first halving of the -lh1- and -lh2- code trees.
const Fixture kFixtures[] = {
    {"mixed.lh1", "mixed.bin", kMethodLh1, 7000},
    {"mixed.lh2", "mixed.bin", kMethodLh2, 6000},
    {"halving.lh2", "halving.bin", kMethodLh2, 32483},
};

class JlhaMember : public testing::TestWithParam<Fixture> {};

TEST_P(JlhaMember, DecodesCodeByCodeToTheOriginal) {
    const Fixture& f = GetParam();
    const std::vector<uint8_t> packed = ReadFile(kDataDir / f.packed);
    const std::vector<uint8_t> original = ReadFile(kDataDir / f.original);
    ASSERT_FALSE(packed.empty());
    ASSERT_FALSE(original.empty());
    OpenContext open;
    lzhtest::PrepareMember(open, f.method, packed, static_cast<uint32_t>(original.size()));
    Counts counts;
    std::vector<uint8_t> out = DecodeCounting(open, f.method, static_cast<uint32_t>(original.size()), counts);
    EXPECT_EQ(open.ctx().dataExhausted, 0);
    EXPECT_GE(counts.codes, f.minCodes);
    EXPECT_GT(counts.positions, 100u);
    ASSERT_EQ(out.size(), original.size());
    EXPECT_TRUE(out == original);
}

TEST_P(JlhaMember, ExtractsThroughTheDecoderFrame) {
    const Fixture& f = GetParam();
    const std::vector<uint8_t> packed = ReadFile(kDataDir / f.packed);
    const std::vector<uint8_t> original = ReadFile(kDataDir / f.original);
    OpenContext open;
    lzhtest::PrepareMember(open, f.method, packed, static_cast<uint32_t>(original.size()));
    lzhtest::ProgressLog progress;
    progress.Install(open.ctx());
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), 100u);
    EXPECT_TRUE(lzhtest::Output(open) == original);
}

// A header whose original size ends the member well before its data does:
// the fast loop, with the data's codes still ahead, meets the member's end
// itself, at a literal or within a match, which is cut there.
TEST_P(JlhaMember, StopsAtAnOriginalSizeShortOfTheData) {
    const Fixture& f = GetParam();
    const std::vector<uint8_t> packed = ReadFile(kDataDir / f.packed);
    const std::vector<uint8_t> original = ReadFile(kDataDir / f.original);
    ASSERT_GT(original.size(), 4000u);
    for (uint32_t size = 3000; size < 3100; ++size) {
        SCOPED_TRACE(size);
        OpenContext open;
        lzhtest::PrepareMember(open, f.method, packed, size);
        DecodeMember(open.ctx());
        EXPECT_EQ(open.ctx().errorFlag, 0);
        EXPECT_EQ(open.ctx().decodedCount, size);
        ASSERT_TRUE(lzhtest::Output(open) == std::vector<uint8_t>(original.begin(), original.begin() + size));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JlhaMember, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& param) {
                             std::string name = param.param.packed;
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

// Literals whose counts shift: in each phase of 20,000 bytes four bytes
// take 70 % and any byte the rest, so the codes near the root change hands
// and the tree is halved several times. Packed here with the filter's own
// tree (each byte's code read from its leaf up, then the byte counted), the
// member decodes to them through the frame, whose fast loop walks the tree's
// first levels from a table it builds again after a halving or a trade there.
class AdaptiveShiftingLiterals : public testing::TestWithParam<uint16_t> {};

TEST_P(AdaptiveShiftingLiterals, ExtractThroughTheDecoderFrame) {
    const uint16_t method = GetParam();
    std::mt19937 random(method);
    std::vector<uint8_t> bytes(160000);
    uint8_t hot[4] = {};
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 20000 == 0) {
            for (uint8_t& h : hot) h = static_cast<uint8_t>(random());
        }
        bytes[i] = random() % 10 < 7 ? hot[random() % 4] : static_cast<uint8_t>(random());
    }
    OpenContext packer;
    lzhtest::PrepareMember(packer, method, {0, 0, 0, 0}, 0);
    FilterContext& p = packer.ctx();
    p.dictBits = DictionaryBits(method);
    if (method == kMethodLh1) {
        StartLh1(p);
    } else {
        StartLh2(p);
    }
    lzhtest::BitString bits;
    uint32_t halvings = 0;
    for (const uint8_t byte : bytes) {
        std::string code;
        for (int32_t n = p.buffers.symbolLeaf[byte]; n != kCodeRoot; n = p.buffers.nodeParent[n]) {
            code.insert(code.begin(), p.buffers.nodeChild[p.buffers.nodeParent[n]] == n ? '0' : '1');
        }
        bits.Put(code);
        halvings += p.buffers.nodeFreq[kCodeRoot] == kRebuildFrequency;
        UpdateCode(byte, p);
    }
    ASSERT_GE(halvings, 4u);
    bits.Put(0, 32);
    OpenContext open;
    lzhtest::PrepareMember(open, method, bits.Bytes(), static_cast<uint32_t>(bytes.size()));
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    EXPECT_TRUE(lzhtest::Output(open) == bytes);
}

INSTANTIATE_TEST_SUITE_P(Methods, AdaptiveShiftingLiterals,
                         testing::Values(uint16_t{kMethodLh1}, uint16_t{kMethodLh2}),
                         [](const testing::TestParamInfo<uint16_t>& param) {
                             return param.param == kMethodLh1 ? std::string("lh1") : std::string("lh2");
                         });

// The code of `symbol` in an adaptive tree rooted at `root`: its leaf's path
// read from the leaf up.
std::string AdaptiveCode(const FilterContext& c, uint16_t symbol, int32_t root) {
    std::string code;
    for (int32_t n = c.buffers.symbolLeaf[symbol]; n != root; n = c.buffers.nodeParent[n]) {
        code.insert(code.begin(), c.buffers.nodeChild[c.buffers.nodeParent[n]] == n ? '0' : '1');
    }
    return code;
}

// -lh2- matches and literals packed with the filter's own trees (the position
// tree grown as the decoder grows it), more than 32,768 positions, so the
// position tree is halved: through the frame, whose fast loop reads and
// counts positions itself between a leaf gained and a halving.
TEST(AdaptiveLh2Matches, ExtractThroughTheDecoderFrame) {
    const uint32_t windowSize = 1u << DictionaryBits(kMethodLh2);
    std::mt19937 random(2);
    OpenContext packer;
    lzhtest::PrepareMember(packer, kMethodLh2, {0, 0, 0, 0}, 0);
    FilterContext& p = packer.ctx();
    p.dictBits = DictionaryBits(kMethodLh2);
    StartLh2(p);
    p.decodedCount = 0;
    lzhtest::BitString bits;
    std::vector<lzhtest::Item> items;
    uint32_t leaves = 1, halvings = 0;
    while (items.size() < 60000) {
        if (random() % 3 == 0) {
            const auto byte = static_cast<uint8_t>('a' + random() % 8);
            bits.Put(AdaptiveCode(p, byte, kCodeRoot));
            UpdateCode(byte, p);
            items.push_back(lzhtest::Lit(byte));
            ++p.decodedCount;
            continue;
        }
        const uint32_t length = random() % 4 == 0 ? 32 + random() % 256 : 3 + random() % 29;
        const uint16_t code = static_cast<uint16_t>(std::min<uint32_t>(length + kAdaptiveMatchSymbolBias, 285));
        bits.Put(AdaptiveCode(p, code, kCodeRoot));
        UpdateCode(code, p);
        if (code == 285) bits.Put(length - 32, 8);
        while (p.decodedCount > p.nextPosLeafAt) {  // as DecodePosAdaptive grows the tree
            AddPosLeaf(static_cast<uint16_t>(p.nextPosLeafAt / kPosLeafSpacing), p);
            ++leaves;
            p.nextPosLeafAt += kPosLeafSpacing;
            if (p.nextPosLeafAt >= p.posLimit) p.nextPosLeafAt = kNoMorePosLeaves;
        }
        const auto symbol = static_cast<uint16_t>(random() % leaves);
        const uint32_t low = random() % 64;
        bits.Put(AdaptiveCode(p, static_cast<uint16_t>(kPosLeafBase + symbol), kPosRoot));
        halvings += p.posTotal == kRebuildFrequency;
        UpdatePos(symbol, p);
        bits.Put(low, kSixBitPosLowBits);
        items.push_back(lzhtest::Match(symbol * 64u + low + 1, length));
        p.decodedCount += length;
    }
    ASSERT_GE(halvings, 1u);
    bits.Put(0, 32);
    const std::vector<uint8_t> expected = lzhtest::Model(items, lzhtest::SpaceWindow(windowSize));
    OpenContext open;
    lzhtest::PrepareMember(open, kMethodLh2, bits.Bytes(), static_cast<uint32_t>(expected.size()));
    DecodeMember(open.ctx());
    EXPECT_EQ(open.ctx().errorFlag, 0);
    const std::vector<uint8_t> output = lzhtest::Output(open);
    ASSERT_EQ(output.size(), expected.size());
    for (size_t i = 0; i < output.size(); ++i) ASSERT_EQ(output[i], expected[i]) << "byte " << i;
}

// The first member of each plain -lh1- archive of the corpus whose header the
// filter reads, extracted to the manifest's size and CRC-16.
TEST(CorpusLh1, FirstMembersExtractToTheirCrc) {
    const std::filesystem::path corpus = LZH_CORPUS_DIR;
    if (!std::filesystem::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
    int extracted = 0;
    for (const lzhtest::ManifestArchive& archive : lzhtest::ReadManifest((corpus / "manifest.tsv").string())) {
        for (const lzhtest::ManifestRow& f : archive.rows) {
            if (f["method"] != "-lh1-" || f["filetype"] != "1813" || f["index"] != "0") continue;
            const std::string& form = f["form"];
            if (f["level"] != "2" && form != "20" && form != "22" && form != "23" && form != "25" && form != "34") {
                continue;
            }
            SCOPED_TRACE(archive.archive);
            OpenContext open(ReadFile(corpus / archive.archive));
            FilterContext& c = open.ctx();
            lzhtest::ProgressLog progress;
            progress.Install(c);
            c.errorFlag = 0;
            c.chunkSize = 8192;
            EXPECT_EQ(ExtractMember(c), 0);
            const std::vector<uint8_t> out = lzhtest::Output(open);
            EXPECT_EQ(out.size(), std::stoul(f["size"]));
            EXPECT_EQ(lzhhost::Crc16(out), std::stoul(f["crc"], nullptr, 16));
            ++extracted;
        }
    }
    EXPECT_GE(extracted, 10);
}

}  // namespace
