// A static block's code length list, read through length codes of every
// shape: short codes the reader takes several to a refill, codes that go on
// in the tree, zero runs at any place, lists that end anywhere and data that
// crosses the end of a block read ahead; by its reader alone and as the
// decoder reads a whole block.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "extract/method_table.h"
#include "huffman/huffman_tables.h"
#include "huffman/static_codes.h"
#include "tests/huffman/huffman_test_support.h"
#include "tests/huffman/static_encoder.h"

using lzhtest::BitString;
using lzhtest::OpenContext;
using lzhtest::PutLengthField;

namespace {

// One item of a list in the length code: a code length of 1 .. 16 (symbol
// length + 2), one zero (symbol 0), 3 .. 18 zeros (symbol 1, 4 bits) or
// 20 .. 531 zeros (symbol 2, 9 bits).
struct ListItem {
    uint8_t length;
    uint32_t zeros;
};

ListItem RandomItem(std::mt19937& random) {
    switch (random() % 8) {
        case 0: return {0, 1};
        case 1: return {0, static_cast<uint32_t>(3 + random() % 16)};
        case 2: return {0, static_cast<uint32_t>(20 + random() % 512)};
        default: return {static_cast<uint8_t>(1 + random() % 16), 0};
    }
}

void PutItem(BitString& bits, const ListItem& item, const std::vector<uint8_t>& lengthLengths,
             const std::vector<uint32_t>& lengthCodes) {
    auto putSymbol = [&](uint32_t sym) { bits.Put(lengthCodes[sym], lengthLengths[sym]); };
    if (item.length != 0) {
        putSymbol(item.length + 2u);
    } else if (item.zeros == 1) {
        putSymbol(0);
    } else if (item.zeros < 20) {
        putSymbol(1);
        bits.Put(item.zeros - 3, 4);
    } else {
        putSymbol(2);
        bits.Put(item.zeros - 20, 9);
    }
}

// Starts a -lh5- member on `bytes` and passes over the first `leadBytes`.
void StartLh5After(OpenContext& open, const std::vector<uint8_t>& bytes, uint32_t leadBytes) {
    FilterContext& c = open.ctx();
    c.dictBits = DictionaryBits(kMethodLh5);
    open.SetInput(bytes);
    StartPackedData(static_cast<uint32_t>(bytes.size()), c);
    StartStatic(c);
    for (uint32_t b = 0; b < leadBytes; ++b) ReadBits(8, c);
}

TEST(CodeLengthList, ComesOutAsSentWithTheBitsAfterItInPlace) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 400; ++round) {
        // The length code: 4 and 5 bits, or a random complete code, whose
        // longest codes go on past the 8 bits of its table.
        const std::vector<uint8_t> lengthLengths = round % 3 == 0 ? lzhtest::CompleteCodeLengths(19)
                                                                  : lzhtest::RandomCompleteCodeLengths(19, random);
        const std::vector<uint32_t> lengthCodes = lzhtest::CanonicalCodes(lengthLengths);

        // Items until `sent` lengths are given; the last one may run past it.
        const uint32_t sent = 1 + random() % 511;
        std::vector<ListItem> items;
        std::vector<uint8_t> expected;
        while (expected.size() < std::min<uint32_t>(sent, kStaticCodeSymbolCount)) {
            items.push_back(RandomItem(random));
            if (items.back().length != 0) {
                expected.push_back(items.back().length);
            } else {
                expected.insert(expected.end(), items.back().zeros, 0);
            }
        }
        expected.resize(kStaticCodeSymbolCount, 0);

        // A block of one code: half of them start close to the end of the
        // first block read ahead, behind bits read before them. Its position
        // code has one symbol and no bits.
        BitString bits;
        const uint32_t leadBytes = round % 2 == 0 ? 0 : kIoBufferSize - 400 + random() % 400;
        for (uint32_t b = 0; b < leadBytes; ++b) bits.Put(random() & 0xFF, 8);
        bits.Put(1, 16);
        bits.Put(19, 5);
        for (int s = 0; s < 19; ++s) {
            PutLengthField(bits, lengthLengths[static_cast<size_t>(s)]);
            if (s == 2) bits.Put(0, 2);
        }
        bits.Put(sent, 9);
        for (const ListItem& item : items) PutItem(bits, item, lengthLengths, lengthCodes);
        const uint16_t onlyPosition = static_cast<uint16_t>(random() % 14);
        bits.Put(0, 4).Put(onlyPosition, 4);
        const uint32_t trailingBytes = 4 + random() % 40;  // a code and 16 bits after it
        for (uint32_t b = 0; b < trailingBytes; ++b) bits.Put(random() & 0xFF, 8);
        const std::vector<uint8_t> bytes = bits.Bytes();

        // The block's readers one by one.
        OpenContext one;
        StartLh5After(one, bytes, leadBytes);
        FilterContext& c = one.ctx();
        EXPECT_EQ(ReadBits(16, c), 1);
        ReadPosLengths(19, 5, 3, c);
        ASSERT_EQ(c.tableCorrupt, 0) << "round " << round;
        std::fill_n(c.buffers.codeLengths, kStaticCodeSymbolCount, uint8_t{7});
        ReadCodeLengths(c);
        for (uint32_t s = 0; s < kStaticCodeSymbolCount; ++s) {
            ASSERT_EQ(c.buffers.codeLengths[s], expected[s]) << "round " << round << ", length " << s;
        }
        ReadPosLengths(14, 4, -1, c);
        ASSERT_EQ(c.buffers.posTable[0], onlyPosition) << "round " << round;
        const int corrupt = c.tableCorrupt;
        c.codesLeftInBlock = 1;
        const uint16_t code = DecodeCodeStatic(c);
        const uint16_t after = ReadBits(16, c);
        EXPECT_EQ(c.dataExhausted, 0) << "round " << round;

        // The whole block as the decoder reads it.
        OpenContext whole;
        StartLh5After(whole, bytes, leadBytes);
        FilterContext& w = whole.ctx();
        std::fill_n(w.buffers.codeLengths, kStaticCodeSymbolCount, uint8_t{7});
        EXPECT_EQ(DecodeCodeStatic(w), code) << "round " << round;
        EXPECT_EQ(w.tableCorrupt, corrupt) << "round " << round;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), w.buffers.codeLengths)) << "round " << round;
        EXPECT_EQ(ReadBits(16, w), after) << "round " << round;
        EXPECT_EQ(w.dataExhausted, 0) << "round " << round;
    }
}

}  // namespace
