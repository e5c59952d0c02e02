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
    open.ctx().packedLeft = static_cast<uint32_t>(bytes.size());
    PrimeBits(open.ctx());
}

}  // namespace lzhtest
