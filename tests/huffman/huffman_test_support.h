// Helpers shared by the Huffman decoder tests: a context reading a bit string
// as a member's packed data.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/decoder_frame.h"
#include "tests/support/context_fixture.h"

namespace lzhtest {

// Makes `bits` the member's packed data and primes the BitReader.
inline void StartReading(OpenContext& open, const BitString& bits) {
    std::vector<uint8_t> bytes = bits.Bytes();
    open.SetInput(bytes);
    StartPackedData(static_cast<uint32_t>(bytes.size()), open.ctx());
    PrimeBits(open.ctx());
}

}  // namespace lzhtest

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "huffman/huffman_tables.h"

namespace lzhtest {

// A length field of a static block's length lists: 3 bits, or 111 then one 1
// per length above 7 and a 0.
inline BitString& PutLengthField(BitString& bits, int length) {
    if (length < 7) return bits.Put(static_cast<uint32_t>(length), 3);
    bits.Put("111");
    for (int i = 7; i < length; ++i) bits.Put("1");
    return bits.Put("0");
}

// The code lengths of a complete code of `leaves` symbols (at most 16 bits
// each), in a random order: the code space is split at random leaves until
// there are `leaves` of them.
inline std::vector<uint8_t> RandomCompleteCodeLengths(size_t leaves, std::mt19937& random) {
    std::vector<uint8_t> depths{0};
    while (depths.size() < leaves) {
        const size_t at = random() % depths.size();
        if (depths[at] >= 16) continue;
        ++depths[at];
        depths.push_back(depths[at]);
    }
    std::shuffle(depths.begin(), depths.end(), random);
    return depths;
}

// A file of tests/huffman/data, found beside this header.
inline std::vector<uint8_t> ReadHuffmanFixture(const std::string& name) {
    std::string dir = __FILE__;
    dir = dir.substr(0, dir.find_last_of('/') + 1) + "data/";
    std::ifstream file(dir + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Decodes `packed` as the data of a member of `originalSize` bytes the way
// the decoder frame does: window of spaces, the method's start, then codes
// and positions copied into the window until the original size, stopping at
// either flag. Returns the bytes produced.
inline std::vector<uint8_t> DecodeLikeTheFrame(OpenContext& open, uint16_t methodId, const std::vector<uint8_t>& packed,
                                               uint32_t originalSize) {
    FilterContext& c = open.ctx();
    open.SetInput(packed);
    StartPackedData(static_cast<uint32_t>(packed.size()), c);
    c.dictBits = DictionaryBits(methodId);
    c.windowSize = 1u << c.dictBits;
    std::vector<uint8_t> window(c.windowSize, 0x20);
    const bool lh3 = methodId == kMethodLh3;
    if (lh3) {
        StartLh3(c);
    } else {
        StartStatic(c);
    }
    std::vector<uint8_t> out;
    uint32_t windowPos = 0;
    while (out.size() < originalSize) {
        const uint16_t code = lh3 ? DecodeCodeLh3(c) : DecodeCodeStatic(c);
        if (c.tableCorrupt != 0 || c.dataExhausted != 0) break;
        if (code <= 255) {
            window[windowPos] = static_cast<uint8_t>(code);
            windowPos = (windowPos + 1) % c.windowSize;
            out.push_back(static_cast<uint8_t>(code));
            continue;
        }
        const uint16_t position = lh3 ? DecodePosSixBit(c) : DecodePosStatic(c);
        if (c.tableCorrupt != 0 || c.dataExhausted != 0) break;
        uint32_t source = (windowPos + c.windowSize - position - 1u) % c.windowSize;
        for (uint32_t i = 0; i < code - 253u && out.size() < originalSize; ++i) {
            window[windowPos] = window[source];
            out.push_back(window[source]);
            windowPos = (windowPos + 1) % c.windowSize;
            source = (source + 1) % c.windowSize;
        }
    }
    return out;
}

}  // namespace lzhtest
