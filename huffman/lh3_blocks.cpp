// -lh3-: static Huffman blocks with 286 code symbols, code lengths in fixed
// fields, and a position code sent with the block or taken ready-made; and the
// position decoder that -lh1- shares (a coded upper part, then 6 plain bits).
//
// Block layout, MSB first:
//   16 bits   lh3CodesLeftInBlock (0 means 65,536)
//   286 code lengths: 1 bit present; if 1, 4 bits length - 1
//             (lengths 1, 1, 1 for symbols 0..2: 9 bits, the one code of the block)
//   1 bit     1: 128 position lengths of 4 bits follow
//             (1, 1, 1 for symbols 0..2: 7 bits, the one position symbol)
//             0: the ready-made lengths of row 1
//   codes     symbol 285 followed by 8 bits x means 285 + x;
//             a match code followed by its position: symbol, then 6 low bits
#include <algorithm>

#include "decoding/bit_reader.h"
#include "decoding/tree_walk.h"
#include "huffman/huffman_tables.h"
#include "huffman/lh3_codes.h"

namespace {

constexpr int kOneSymbolMarkerLength = 1;  // lengths 1, 1, 1 for symbols 0..2

// Position code lengths used without sending them: the length of symbol 0,
// then the ascending symbol numbers at each of which the length grows by one
// (a number listed twice: by two); zeros fill the rest of a row.
constexpr int kReadyMadeRowLength = 16;
constexpr int32_t kReadyMadePosLengths[2][kReadyMadeRowLength] = {
    {3, 1, 4, 12, 24, 48},           // -lh1-, 64 symbols, at most 8 bits
    {2, 1, 1, 3, 6, 13, 31, 78},     // -lh3-, 128 symbols, at most 9 bits
};

bool StartsOneSymbolForm(const uint8_t* lengths) {
    return lengths[0] == kOneSymbolMarkerLength && lengths[1] == kOneSymbolMarkerLength &&
           lengths[2] == kOneSymbolMarkerLength;
}

}  // namespace

void StartLh3(FilterContext& context) {
    context.posCodeCount = kLh3PosSymbolCount;
    context.tableCorrupt = 0;
    PrimeBits(context);
    context.lh3CodesLeftInBlock = 0;
}

void ReadLh3CodeLengths(FilterContext& context) {
    uint8_t* const codeLengths = context.buffers.codeLengths;
    for (int i = 0; i < kLh3CodeSymbolCount; ++i) {
        const bool present = ReadBits(1, context) != 0;
        codeLengths[i] = present ? static_cast<uint8_t>(ReadBits(4, context) + 1) : 0;
        if (i == 2 && StartsOneSymbolForm(codeLengths)) {
            const uint16_t only = ReadBits(9, context);
            if (only >= kLh3CodeSymbolCount) {
                MarkTableCorrupt(context);
                return;
            }
            std::fill_n(codeLengths, kLh3CodeSymbolCount, uint8_t{0});
            std::fill_n(context.buffers.codeTable, kCodeTableCount, only);
            return;
        }
    }
    BuildDecodeTable(kLh3CodeSymbolCount, codeLengths, kLh3CodeTableBits, context.buffers.codeTable, context);
}

void ReadLh3PosLengths(FilterContext& context) {
    uint8_t* const posLengths = context.buffers.posLengths;
    for (int i = 0; i < kLh3PosSymbolCount; ++i) {
        posLengths[i] = static_cast<uint8_t>(ReadBits(4, context));
        if (i == 2 && StartsOneSymbolForm(posLengths)) {
            const uint16_t only = ReadBits(7, context);
            if (only >= context.posCodeCount) {
                MarkTableCorrupt(context);
                return;
            }
            std::fill_n(posLengths, kLh3PosSymbolCount, uint8_t{0});
            std::fill_n(context.buffers.posTable, kPosTableCount, only);
            return;
        }
    }
}

void FillReadyMadeLengths(int32_t row, FilterContext& context) {
    const int32_t* const values = kReadyMadePosLengths[row];
    const int symbols = std::min<int>(context.posCodeCount, kPosLengthCount);
    int32_t length = values[0];
    int k = 1;
    for (int i = 0; i < symbols; ++i) {
        while (k < kReadyMadeRowLength && values[k] == i) {
            ++k;
            ++length;
        }
        context.buffers.posLengths[i] = static_cast<uint8_t>(length);
    }
}

uint16_t DecodeCodeLh3(FilterContext& context) {
    if (context.tableCorrupt != 0) return 0;
    if (context.lh3CodesLeftInBlock == 0) {
        context.lh3CodesLeftInBlock = ReadBits(16, context);
        ReadLh3CodeLengths(context);
        if (context.tableCorrupt != 0) return 0;
        if (ReadBits(1, context) != 0) {
            ReadLh3PosLengths(context);
            if (context.tableCorrupt != 0) return 0;
        } else {
            FillReadyMadeLengths(1, context);
        }
        // After the one-symbol form every length is 0 and this build leaves
        // posTable as that form filled it.
        BuildDecodeTable(kLh3PosSymbolCount, context.buffers.posLengths, kSixBitPosTableBits, context.buffers.posTable,
                         context);
        if (context.tableCorrupt != 0) return 0;
    }
    --context.lh3CodesLeftInBlock;

    uint16_t sym = 0;
    if (!DecodeTableSymbol(context.buffers.codeTable, context.buffers.codeLengths, kLh3CodeSymbolCount,
                           kLh3CodeTableBits, context, sym))
        return 0;
    if (sym == kLh3LengthEscapeSymbol) {
        return static_cast<uint16_t>(kLh3LengthEscapeSymbol + ReadBits(kLh3LengthEscapeBits, context));
    }
    return sym;
}

uint16_t DecodePosSixBit(FilterContext& context) {
    if (context.tableCorrupt != 0) return 0;
    const uint16_t symbols = static_cast<uint16_t>(context.posCodeCount);
    uint16_t sym = 0;
    if (!DecodeTableSymbol(context.buffers.posTable, context.buffers.posLengths, symbols, kSixBitPosTableBits, context,
                           sym))
        return 0;
    return static_cast<uint16_t>((sym << kSixBitPosLowBits) + ReadBits(kSixBitPosLowBits, context));
}
