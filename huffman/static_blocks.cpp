// -lh4- .. -lh7- and -lhx-: static Huffman blocks. Each block carries three
// canonical codes as length lists, then a counted number of codes. -lhx- is
// the -lh7- coding with a 2^19-byte dictionary: 20 position symbols.
//
// Block layout, MSB first:
//   16 bits   codesLeftInBlock (0 means 65,536)
//   length code     ReadPosLengths(19, 5, 3)
//   code lengths    ReadCodeLengths
//   position code   ReadPosLengths(blockPosCodeCount, posCountBits, -1)
//   codes     each match code followed by its position code and extra bits
//
// Alphabets: huffman/static_codes.h.
#include <algorithm>

#include "decoding/bit_reader.h"
#include "decoding/tree_walk.h"
#include "huffman/huffman_tables.h"
#include "huffman/static_codes.h"
#include "huffman/static_fast_path.h"

namespace {

constexpr int16_t kNoSkip = -1;

// Length-code symbols.
constexpr uint16_t kOneZeroLength = 0;
constexpr uint16_t kShortZeroRun = 1;  // 4 bits + 3 zero lengths
constexpr uint16_t kLongZeroRun = 2;   // 9 bits + 20 zero lengths
constexpr uint8_t kShortRunBits = 4;
constexpr uint32_t kShortRunBase = 3;
constexpr uint8_t kLongRunBits = 9;
constexpr uint32_t kLongRunBase = 20;
constexpr uint16_t kLengthSymbolBias = 2;
constexpr uint16_t kMaxLengthSymbol = kStaticLengthSymbolCount - 1;  // a length of 16
// The longest code a table is built for.
constexpr uint32_t kLongestCode = kMaxLengthSymbol - kLengthSymbolBias;

// The length code and the position code have at most 20 symbols (-lhx-):
// their lengths sorted in rows of 32.
using PosLengthsBySize = decode_table_detail::LengthsBySize<kStaticPosTableBits, 32>;

// A length field: 3 bits; 7 grows by one per following 1 bit, up to 13 of
// them, closed by a 0 bit.
constexpr uint16_t kLengthFieldEscape = 7;
constexpr uint16_t kFirstExtensionBit = 1u << 12;

}  // namespace

void StartStatic(FilterContext& context) {
    if (context.dictBits > 13) {
        context.blockPosCodeCount = context.dictBits + 1;
        context.posCountBits = 5;
    } else {
        context.blockPosCodeCount = 14;
        context.posCountBits = 4;
    }
    context.tableCorrupt = 0;
    PrimeBits(context);
    context.codesLeftInBlock = 0;
}

// posLengths of `count` symbols and posTable, for the length code and the
// position code.
//   countBits  n, the number of lengths sent; 0: countBits more, the one
//              symbol of the code
//   n length fields; after the one at skipIndex - 1, 2 bits z: z zero lengths
void ReadPosLengths(uint16_t count, uint8_t countBits, int16_t skipIndex, FilterContext& context) {
    uint8_t* const posLengths = context.buffers.posLengths;
    const uint32_t sent = ReadBits(countBits, context);
    if (sent == 0) {
        const uint16_t only = ReadBits(countBits, context);
        if (only >= count) {
            MarkTableCorrupt(context);
            return;
        }
        std::fill_n(posLengths, std::min<uint32_t>(count, kPosLengthCount), uint8_t{0});
        std::fill_n(context.buffers.posTable, kPosTableCount, only);
        return;
    }
    // The lengths sorted as they are read, for the table build; where one is
    // beyond 16 (a corrupt list), the build takes them unsorted and finds it.
    PosLengthsBySize sorted;
    bool allSorted = count <= PosLengthsBySize::kMostSorted;
    uint32_t i = 0;
    while (i < sent) {
        uint16_t length = static_cast<uint16_t>(LookAhead(context) >> 13);
        if (length == kLengthFieldEscape) {
            for (uint16_t mask = kFirstExtensionBit; mask != 0 && (LookAhead(context) & mask) != 0; mask >>= 1) ++length;
        }
        ConsumeBits(static_cast<uint8_t>(length < kLengthFieldEscape ? 3 : length - 3), context);
        if (i < kPosLengthCount) posLengths[i] = static_cast<uint8_t>(length);
        if (i < count && length != 0) {
            if (length <= kLongestCode) {
                sorted.Add(static_cast<uint16_t>(i), length);
            } else {
                allSorted = false;
            }
        }
        ++i;
        if (static_cast<int32_t>(i) == skipIndex) {
            const uint16_t zeros = ReadBits(2, context);
            for (uint16_t z = 0; z < zeros; ++z, ++i) {
                if (i < kPosLengthCount) posLengths[i] = 0;
            }
        }
    }
    for (; i < count && i < kPosLengthCount; ++i) posLengths[i] = 0;
    decode_table_detail::NoEntrySink none;
    BuildDecodeTableWith(static_cast<int16_t>(count), posLengths, kStaticPosTableBits, context.buffers.posTable, context,
                         none, allSorted ? &sorted : nullptr);
}

namespace {

// The length code resolved for ReadHeldCodeLengths, per entry of its 8-bit
// table, 16 bits:
//   bits 0..3    the bits of the entry's code (at most kStaticPosTableBits)
//   bits 8..15   what the code gives: a code length of 1 .. 16, 0 for one
//                zero length, kGivesShortRun or kGivesLongRun for a run of
//                zeros; kGivesSlow where the careful step takes the code (one
//                that goes on in the tree, or one longer than the table's
//                bits, left behind by an earlier block's table): no bits
constexpr uint32_t kEntryBitsMask = 0x0F;
constexpr uint32_t kEntryGivesShift = 8;
constexpr uint32_t kGivesShortRun = 0x81;
constexpr uint32_t kGivesLongRun = 0x82;
constexpr uint32_t kGivesSlow = 0xFF;
constexpr uint16_t kSlowLengthEntry = kGivesSlow << kEntryGivesShift;

void ResolveLengthEntries(const FilterContext& context, uint16_t* entries) {
    static_assert(kStaticPosTableBits <= kEntryBitsMask, "a code of the table's bits fits the entry");
    const uint8_t* const lengthLengths = context.buffers.posLengths;
    ResolveByRuns(context.buffers.posTable, kPosTableCount, entries, [lengthLengths](uint16_t sym) -> uint16_t {
        if (sym >= kStaticLengthSymbolCount) return kSlowLengthEntry;
        const uint32_t bits = lengthLengths[sym];
        if (bits > static_cast<uint32_t>(kStaticPosTableBits)) return kSlowLengthEntry;
        const uint32_t gives = sym > kLongZeroRun    ? sym - kLengthSymbolBias
                               : sym == kLongZeroRun  ? kGivesLongRun
                               : sym == kShortZeroRun ? kGivesShortRun
                                                      : 0u;
        return static_cast<uint16_t>(gives << kEntryGivesShift | bits);
    });
}

// The held lengths are taken in turns of kHeldTurnCodes codes on one top-up
// of the bits held in locals (56 bits at the least): the turn's codes, and a
// zero run's bits after the last of them. A zero run ends its turn, so the
// codes of a turn give at most one length each.
constexpr uint32_t kHeldTurnCodes = 5;
constexpr uint32_t kHeldTurnBits = kHeldTurnCodes * kStaticPosTableBits + kLongRunBits;
constexpr uint32_t kLeastBitsAfterTopUp = 56;

// Lengths from index i on, in whole turns below `end`, while the block read
// ahead holds a turn's bytes and a top-up (so no bit beyond the data is
// consumed and no read is issued); stops before a code the careful step
// takes. The next index.
uint32_t ReadHeldCodeLengths(FilterContext& context, const uint16_t* entries, uint32_t i, uint32_t end,
                             StaticCodeLengthsBySize& sorted) {
    static_assert(kHeldTurnBits <= kLeastBitsAfterTopUp, "a turn's codes and a run's bits fit one top-up");
    constexpr uint32_t kHeldMargin = FastInputMarginFor(kHeldTurnBits);
    static_assert(kHeldMargin <= kFastInputMargin, "a turn and its top-up fit the margin");
    uint8_t* const codeLengths = context.buffers.codeLengths;
    const uint32_t readEnd = context.readEnd;
    FastBits bits(context);
    bits.LeaveRoomForRefill();
    while (i + kHeldTurnCodes <= end && bits.pos + kHeldMargin <= readEnd) {
        bits.RefillBelow64();
#pragma GCC unroll 5
        for (uint32_t code = 0; code < kHeldTurnCodes; ++code) {
            const uint32_t entry = entries[bits.buffer >> (64 - kStaticPosTableBits)];
            bits.Take(entry & kEntryBitsMask);
            const uint32_t gives = entry >> kEntryGivesShift;
            if (gives - 1u < kLongestCode) {
                codeLengths[i] = static_cast<uint8_t>(gives);
                sorted.Add(static_cast<uint16_t>(i), gives);
                ++i;
                continue;
            }
            if (gives == 0) {
                codeLengths[i] = 0;
                ++i;
                continue;
            }
            if (gives == kGivesSlow) {
                bits.Store(context);
                return i;
            }
            const bool shortRun = gives == kGivesShortRun;
            const uint32_t runBits = shortRun ? kShortRunBits : kLongRunBits;
            const auto run = static_cast<uint32_t>(bits.buffer >> (64 - runBits));
            bits.Take(runBits);
            const uint32_t zeros = run + (shortRun ? kShortRunBase : kLongRunBase);
            std::fill_n(codeLengths + i, std::min<uint32_t>(zeros, kStaticCodeSymbolCount - i), uint8_t{0});
            i += zeros;
            break;
        }
    }
    bits.Store(context);
    return i;
}

}  // namespace

// codeLengths and codeTable.
//   9 bits    n, the number of lengths sent; 0: 9 bits more, the one code
//   n lengths in the length code (zero runs count each zero; stores stop at 510)
void ReadCodeLengths(FilterContext& context) {
    uint8_t* const codeLengths = context.buffers.codeLengths;
    const uint16_t sent = ReadBits(kStaticCodeCountBits, context);
    if (sent == 0) {
        const uint16_t only = ReadBits(kStaticCodeCountBits, context);
        if (only >= kStaticCodeSymbolCount) {
            MarkTableCorrupt(context);
            return;
        }
        std::fill_n(codeLengths, kStaticCodeSymbolCount, uint8_t{0});
        std::fill_n(context.buffers.codeTable, kCodeTableCount, only);
        ResolveStaticCodeEntries(context);
        return;
    }
    uint16_t lengthEntries[kPosTableCount];
    ResolveLengthEntries(context, lengthEntries);
    // The lengths 1 .. 16 sorted by length as they are read, for the table build.
    StaticCodeLengthsBySize sorted;
    uint32_t i = 0;
    const uint32_t end = std::min<uint32_t>(sent, kStaticCodeSymbolCount);
    while (i < end) {
        // As many lengths as the bits held in locals allow, then one careful step.
        i = ReadHeldCodeLengths(context, lengthEntries, i, end, sorted);
        if (i >= end) break;
        uint16_t sym = context.buffers.posTable[LookAhead(context) >> (16 - kStaticPosTableBits)];
        if (sym >= kStaticLengthSymbolCount && !WalkTree(sym, kStaticLengthSymbolCount, 0x80, context)) {
            MarkTableCorrupt(context);
            return;
        }
        ConsumeBits(context.buffers.posLengths[sym], context);
        if (sym <= kLongZeroRun) {
            uint32_t zeros = sym == kOneZeroLength ? 1u
                             : sym == kShortZeroRun ? ReadBits(kShortRunBits, context) + kShortRunBase
                                                    : ReadBits(kLongRunBits, context) + kLongRunBase;
            for (; zeros > 0; --zeros, ++i) {
                if (i < static_cast<uint32_t>(kStaticCodeSymbolCount)) codeLengths[i] = 0;
            }
        } else {
            codeLengths[i] = static_cast<uint8_t>(sym - kLengthSymbolBias);
            sorted.Add(static_cast<uint16_t>(i), sym - kLengthSymbolBias);
            ++i;
        }
    }
    for (; i < static_cast<uint32_t>(kStaticCodeSymbolCount); ++i) codeLengths[i] = 0;
    BuildStaticCodeTable(context, &sorted);
}

uint16_t DecodeCodeStatic(FilterContext& context) {
    if (context.tableCorrupt != 0) return 0;
    if (context.codesLeftInBlock == 0) {
        context.codesLeftInBlock = ReadBits(16, context);
        ReadPosLengths(kStaticLengthSymbolCount, kStaticLengthCountBits, kStaticLengthSkipIndex, context);
        if (context.tableCorrupt != 0) return 0;
        ReadCodeLengths(context);
        if (context.tableCorrupt != 0) return 0;
        ReadPosLengths(static_cast<uint16_t>(context.blockPosCodeCount), static_cast<uint8_t>(context.posCountBits),
                       kNoSkip, context);
        if (context.tableCorrupt != 0) return 0;
        ResolveStaticPosEntries(context);
    }
    --context.codesLeftInBlock;

    uint16_t sym = 0;
    if (!DecodeTableSymbol(context.buffers.codeTable, context.buffers.codeLengths, kStaticCodeSymbolCount,
                           kStaticCodeTableBits, context, sym))
        return 0;
    return sym;
}

uint32_t DecodePosStatic(FilterContext& context) {
    if (context.tableCorrupt != 0) return 0;
    const uint16_t symbols = static_cast<uint16_t>(context.blockPosCodeCount);
    uint16_t sym = 0;
    if (!DecodeTableSymbol(context.buffers.posTable, context.buffers.posLengths, symbols, kStaticPosTableBits, context,
                           sym))
        return 0;
    if (sym == 0) return 0;
    // Up to 18 low bits (-lhx-); ReadBits takes at most 16 at a time.
    const uint8_t extraBits = static_cast<uint8_t>(sym - 1);
    const uint8_t highBits = extraBits > 16 ? static_cast<uint8_t>(extraBits - 16) : 0;
    const uint32_t high = ReadBits(highBits, context);
    const uint32_t low = ReadBits(static_cast<uint8_t>(extraBits - highBits), context);
    return (1u << extraBits) + (high << (extraBits - highBits)) + low;
}
