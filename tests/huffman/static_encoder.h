// A static-block encoder for tests: items (literals and matches) as blocks
// of -lh4- .. -lh7- or -lhx- with complete codes of two lengths each, as an
// archiver would accept them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/extract/larc_encoder.h"
#include "tests/huffman/huffman_test_support.h"

namespace lzhtest {

// A complete code over n symbols, 2^(b-1) < n <= 2^b: the first 2^b - n
// symbols take b - 1 bits, the others b bits (archivers refuse codes that
// leave code values unused).
inline std::vector<uint8_t> CompleteCodeLengths(int n) {
    int b = 1;
    while ((1 << b) < n) ++b;
    std::vector<uint8_t> lengths(static_cast<size_t>(n), static_cast<uint8_t>(b));
    for (int s = 0; s < (1 << b) - n; ++s) lengths[static_cast<size_t>(s)] = static_cast<uint8_t>(b - 1);
    return lengths;
}

// The canonical code values of a length list: shorter codes first, the
// symbols of one length in increasing order, the first code all zeros.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    std::vector<uint32_t> codes(lengths.size());
    uint32_t code = 0;
    for (uint8_t length = 1; length <= 16; ++length, code <<= 1)
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == length) codes[s] = code++;
    return codes;
}

// A complete code alphabet as an archiver gives data that packs no further:
// the literals 0..239 in 8 bits, the other 16 literals and 226 match codes in
// 12 bits, the 28 longest matches in 13.
inline std::vector<uint8_t> ByteCodedLengths() {
    std::vector<uint8_t> lengths(510, 12);
    std::fill_n(lengths.begin(), 240, uint8_t{8});
    std::fill(lengths.end() - 28, lengths.end(), uint8_t{13});
    return lengths;
}

// The three complete codes of every block: the length code over 19 symbols
// (4 and 5 bits), the code alphabet (by default 8 and 9 bits), the position
// code over posSymbols symbols.
struct StaticCodes {
    std::vector<uint8_t> lengthLengths = CompleteCodeLengths(19);
    std::vector<uint32_t> lengthCodes = CanonicalCodes(lengthLengths);
    std::vector<uint8_t> codeLengths;
    std::vector<uint32_t> codeCodes;
    std::vector<uint8_t> posLengths;
    std::vector<uint32_t> posCodes;

    explicit StaticCodes(int posSymbols, std::vector<uint8_t> alphabetLengths = CompleteCodeLengths(510),
                         std::vector<uint8_t> positionLengths = {})
        : codeLengths(std::move(alphabetLengths)),
          codeCodes(CanonicalCodes(codeLengths)),
          posLengths(positionLengths.empty() ? CompleteCodeLengths(posSymbols) : std::move(positionLengths)),
          posCodes(CanonicalCodes(posLengths)) {}

    void PutCode(BitString& bits, uint32_t symbol) const { bits.Put(codeCodes[symbol], codeLengths[symbol]); }
    void PutPosition(BitString& bits, uint32_t symbol) const { bits.Put(posCodes[symbol], posLengths[symbol]); }
};

// One block header of `codeCount` codes with the codes of `codes`.
inline void PutBlockHeader(BitString& bits, uint32_t codeCount, const StaticCodes& codes, int posCountBits) {
    bits.Put(codeCount & 0xFFFF, 16);
    bits.Put(19, 5);
    for (size_t s = 0; s < 19; ++s) {
        PutLengthField(bits, codes.lengthLengths[s]);
        if (s == 2) bits.Put(0, 2);
    }
    bits.Put(510, 9);
    for (uint8_t length : codes.codeLengths) {
        const uint32_t symbol = length + 2u;  // length symbols 3..18 stand for lengths 1..16
        bits.Put(codes.lengthCodes[symbol], codes.lengthLengths[symbol]);
    }
    bits.Put(static_cast<uint32_t>(codes.posLengths.size()), posCountBits);
    for (uint8_t length : codes.posLengths) PutLengthField(bits, length);
}

// The items as static blocks of at most `perBlock` codes, each block with the
// code alphabet's lengths `alphabetLengths` and the position code's
// `positionLengths` (by default a complete code over posSymbols symbols).
inline std::vector<uint8_t> EncodeStatic(const std::vector<Item>& items, int posSymbols, int posCountBits,
                                         uint32_t perBlock,
                                         std::vector<uint8_t> alphabetLengths = CompleteCodeLengths(510),
                                         std::vector<uint8_t> positionLengths = {}) {
    const StaticCodes codes(posSymbols, std::move(alphabetLengths), std::move(positionLengths));
    BitString bits;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i % perBlock == 0)
            PutBlockHeader(bits, static_cast<uint32_t>(std::min<size_t>(perBlock, items.size() - i)), codes, posCountBits);
        const Item& item = items[i];
        if (item.literal) {
            codes.PutCode(bits, item.byte);
            continue;
        }
        codes.PutCode(bits, 253 + item.length);
        const uint32_t position = item.distance - 1;
        uint32_t sym = 0;
        while ((position >> sym) != 0) ++sym;  // position 2^(sym-1) .. 2^sym - 1; 0 for 0
        codes.PutPosition(bits, sym);
        if (sym > 1) bits.Put(position - (1u << (sym - 1)), static_cast<int>(sym - 1));
    }
    return bits.Bytes();
}

}  // namespace lzhtest
