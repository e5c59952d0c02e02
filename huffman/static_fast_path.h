// -lh4- .. -lh7-: the codes of a static block that one lookup resolves, for
// the frame's fast loop. When a block's tables are read, every entry of
// codeTable and posTable is resolved once into an entry that holds what the
// careful decoders would make of it: the symbol's meaning together with the
// bits it takes (for a position, with its extra bits). Whatever needs more (a
// code that continues in the tree, a length beyond the table's bits, a new
// block, a corrupt table) is left to DecodeCodeStatic and DecodePosStatic,
// which take the same bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoding/bit_reader.h"
#include "decoding/decode_table_build.h"
#include "filter/filter_context.h"
#include "huffman/static_codes.h"


// A resolved code entry, 16 bits (the table of 4,096 stays small beside the
// window and the block read ahead):
//   bits 0..3    the code's length in bits (at most kStaticCodeTableBits)
//   bit 6        kFastEntrySlow: the code goes on below the table (or the
//                careful decoder takes it)
//   bit 7        kFastEntryMatch: a match code; else a literal
//   bits 8..15   the literal byte, or the match length less 3 (symbol - 256)
// The entry of a code of 13 to 16 bits, which ResolveLongCode makes from the
// tree below a slow entry, is laid out alike, its length in bits 0..4.
// A resolved position entry (StaticPosEntry), four 16-bit fields, each
// read on its own, so that a match takes no shifts to part them:
//   taken     bits 0..4  the bits the position takes: its code (at most
//                        kStaticPosTableBits) and the low bits that follow it
//             bit 6      kFastEntrySlow
//             bit 7      kFastPosByteCodes, on every entry of a block whose
//                        code table gives most literals codes of eight bits
//                        (the fast loop then takes runs of such literals)
//             bit 8      kFastPosFewLiterals, on every entry of a block whose
//                        code table gives literals less than three quarters
//                        of the code space (the fast loop then takes each
//                        code by the same steps, literal or match)
//   shift     64 less the bits taken, modulo 64: the right shift that brings
//             the taken bits to the bottom of the buffer
//   mask      the low bits' mask: 2^(n-1) - 1 for symbol n >= 1, 0 for symbol 0
//   distance  the match's distance (its position + 1) where the low bits are
//             0: 2^(n-1) + 1 for symbol n >= 1, 1 for symbol 0
// Symbol n >= 1 stands for position 2^(n-1) + the n - 1 low bits; symbols
// above 16, of -lhx- alone, are slow.
// In a block marked kFastPosByteCodes, byteLiteral[b] is the literal byte of
// the code of eight bits b (bits 0..7), or kByteLiteralMiss where the
// entries of the codes that start with b are not all that one literal's.
inline constexpr uint32_t kFastCodeLengthMask = 0x0F;
inline constexpr uint32_t kFastCodeValueShift = 8;
inline constexpr uint32_t kFastEntryLengthMask = 0x1F;
inline constexpr uint32_t kFastEntrySlow = 1u << 6;
inline constexpr uint32_t kFastEntryMatch = 1u << 7;
inline constexpr uint32_t kFastPosByteCodes = 1u << 7;
inline constexpr uint32_t kFastPosFewLiterals = 1u << 8;
inline constexpr uint32_t kByteLiteralMiss = 1u << 8;

// A uniform entry (fastEntries.uniform, in a block marked
// kFastPosFewLiterals), 32 bits: a code entry together with the position
// that follows a match's code, for turns that take each code by the same
// steps, literal or match:
//   bits 0..5    the bits taken: the code's, and a match's position code and
//                low bits (at most 12 + 8 + 15)
//   bit 6        kFastEntrySlow: the code entry is slow, or the bits within
//                the table's do not settle the position, or it is position 0
//                (no mask gives its distance of 1); the turn then takes the
//                code entry and its position entry one by one
//   bit 7        kFastEntryMatch
//   bits 8..15   the length less one: a match's less 1, a literal's 0
//   bits 16..31  the mask m of the low bits (the last taken): the distance
//                is m + 2 plus the low bits under the mask. For position
//                symbol n >= 1, m = 2^(n-1) - 1. A literal's m is
//                kUniformLiteralMask plus its byte: the "distance" of the
//                bytes its turn copies before it puts its byte in place.
// uniformNext[i] is 52 less the bits entry i takes (modulo 64): the right
// shift that brings the 12 bits after them to the bottom of the buffer.
inline constexpr uint32_t kUniformMaskShift = 16;
inline constexpr uint32_t kUniformLiteralMask = 1024;  // far enough back not to wait for the turns' last stores
inline constexpr uint32_t kUniformLengthShift = 8;

// The distance of a uniform entry that is not slow, from the bits it takes
// (at the bottom of `taken`; those above them are ignored), or from the bits
// at the top of `buffer` (its bits not yet taken).
__attribute__((always_inline)) inline uint32_t UniformDistanceFrom(uint32_t entry, uint64_t taken) {
    const uint32_t mask = entry >> kUniformMaskShift;
    return (static_cast<uint32_t>(taken) & mask) + mask + 2;
}
__attribute__((always_inline)) inline uint32_t UniformDistanceOf(uint32_t entry, uint64_t buffer) {
    return UniformDistanceFrom(entry, buffer >> ((0u - entry) & 63));
}
// The bytes a uniform entry that is not slow puts out.
__attribute__((always_inline)) inline uint32_t UniformLengthOf(uint32_t entry) {
    return ((entry >> kUniformLengthShift) & 0xFF) + 1;
}
// A literal's byte.
__attribute__((always_inline)) inline uint8_t UniformLiteralOf(uint32_t entry) {
    return static_cast<uint8_t>(entry >> kUniformMaskShift);
}

// The longest code the fast loop takes, by ResolveLongCode past the table.
inline constexpr uint32_t kStaticLongestFastCode = 16;

// The entry of symbol `sym` of the alphabet with a code of `length` bits:
// a literal's byte, or a match's length less 3 with the match flag.
constexpr uint16_t CodeEntryOf(uint16_t sym, uint32_t length) {
    static_assert(kStaticFirstMatchCode == 0x100 && kStaticCodeSymbolCount <= 0x200,
                  "symbols from 256 on are matches, their length less 3 in the low byte");
    const uint32_t match = sym >> 8;
    return static_cast<uint16_t>(((sym & 0xFFu) << kFastCodeValueShift) | (match * kFastEntryMatch) | length);
}

// Builds codeTable from codeLengths (as BuildDecodeTable does) and
// fastEntries.code with it.
void BuildStaticCodeTable(FilterContext& context);
// The same with the lengths of codeLengths sorted by their reader.
using StaticCodeLengthsBySize = decode_table_detail::LengthsBySize<kStaticCodeTableBits>;
void BuildStaticCodeTable(FilterContext& context, const StaticCodeLengthsBySize* sorted);
// Resolves codeTable, whatever it holds, into fastEntries.code.
void ResolveStaticCodeEntries(FilterContext& context);
// Resolves posTable into fastEntries.pos, each entry marked with
// kFastPosByteCodes where codeLengths give most literals eight bits (and then
// fills fastEntries.byteLiteral from fastEntries.code), or kFastPosFewLiterals
// where literals take less than three quarters of the code space (and then
// fills fastEntries.uniform); called once the block's position table is read.
void ResolveStaticPosEntries(FilterContext& context);

// out[i] = resolve(table[i]) for each of the `count` entries, resolving once
// for each run of equal entries (a decode table is runs of one symbol).
// Eight entries at a time: a run of a code at least three bits shorter than
// the table's covers whole groups of eight, each found with one compare.
template <typename Entry, typename Resolve>
inline void ResolveByRuns(const uint16_t* table, uint32_t count, Entry* out, Resolve resolve) {
    using Group = uint16_t __attribute__((vector_size(16)));
    constexpr uint32_t kGroup = sizeof(Group) / sizeof(uint16_t);
    uint16_t value = table[0];
    Entry resolved = resolve(value);
    auto one = [&](uint32_t i) {
        if (table[i] != value) {
            value = table[i];
            resolved = resolve(value);
        }
        out[i] = resolved;
    };
    uint32_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        Group group;
        std::memcpy(&group, table + i, sizeof group);
        const Group same = group == value;  // all ones where equal
        uint64_t halves[2];
        std::memcpy(halves, &same, sizeof halves);
        if ((halves[0] & halves[1]) == ~uint64_t{0}) {
            decode_table_detail::FillFixedRun<kGroup>(out + i, resolved);
            continue;
        }
        for (uint32_t k = i; k < i + kGroup; ++k) one(k);
    }
    for (; i < count; ++i) one(i);
}

// The bits one turn of the fast loop takes at most after a literal: a code
// (ResolveLongCode's at most), a position code within its table's bits and
// its low bits.
inline constexpr int32_t kStaticTurnBits = kStaticLongestFastCode + kStaticPosTableBits + 15;

// The next code's entry; the caller consumes its length unless it is slow.
__attribute__((always_inline)) inline uint32_t PeekCodeEntry(const StaticFastEntries& entries, const FastBits& bits) {
    return entries.code[bits.buffer >> (64 - kStaticCodeTableBits)];
}

// The literal byte, or the match length, of a code entry that is not slow.
__attribute__((always_inline)) inline uint8_t LiteralOf(uint32_t entry) {
    return static_cast<uint8_t>(entry >> kFastCodeValueShift);
}
__attribute__((always_inline)) inline uint32_t MatchLengthOf(uint32_t entry) {
    return (entry >> kFastCodeValueShift) + kStaticShortestMatch;
}

// Consumes the code of a resolved entry that is not slow. Its length stands
// in the low six bits (bits 4 and 5 clear), the part a shift takes.
__attribute__((always_inline)) inline void TakeCodeEntry(FastBits& bits, uint32_t entry) {
    bits.buffer <<= (entry & 63);
    bits.count -= static_cast<int32_t>(entry & kFastCodeLengthMask);
}

// The position entry for the bits at the top of `buffer`.
__attribute__((always_inline)) inline const StaticPosEntry& PeekPosEntry(const StaticFastEntries& entries,
                                                                         uint64_t buffer) {
    return entries.pos[buffer >> (64 - kStaticPosTableBits)];
}

// The distance (position + 1) of a position entry that is not slow, from the
// bits at the top of `buffer` (its code and low bits not yet consumed): the
// low bits under the mask, on top of the distance where they are 0. A
// position that takes no bit (a lone symbol) has a mask of 0.
__attribute__((always_inline)) inline uint32_t DistanceOf(const StaticPosEntry& entry, uint64_t buffer) {
    const auto low = static_cast<uint32_t>(buffer >> (entry.shift & 63)) & entry.mask;
    return low + entry.distance;
}

// The position that follows a match code when its entry resolves it, with
// the code and its low bits consumed; false, with nothing consumed, when the
// careful decoder must take it.
__attribute__((always_inline)) inline bool TryDecodePosStatic(const StaticFastEntries& entries, FastBits& bits,
                                                              uint16_t& position) {
    const StaticPosEntry& entry = PeekPosEntry(entries, bits.buffer);
    if ((entry.taken & kFastEntrySlow) != 0) return false;
    position = static_cast<uint16_t>(DistanceOf(entry, bits.buffer) - 1u);
    bits.buffer <<= (entry.taken & 63);
    bits.count -= static_cast<int32_t>(entry.taken & kFastEntryLengthMask);
    return true;
}

// The entry of the code at the top of `buffer` whose table entry is slow: a
// code of 13 to 16 bits that goes on in the tree below its first twelve, the
// walk taking the bits after them as DecodeCodeStatic's does, and the code's
// length that of codeLengths. kFastEntrySlow where DecodeCodeStatic must take
// it: a walk that breaks or goes past 16 bits, or a symbol whose length is
// not 13 to 16.
inline uint32_t ResolveLongCode(const DecoderBuffers& buffers, uint64_t buffer) {
    uint16_t sym = buffers.codeTable[buffer >> (64 - kStaticCodeTableBits)];
    uint64_t below = buffer << kStaticCodeTableBits;  // the walk's next bit at the top
    for (uint32_t step = 0; sym >= kStaticCodeSymbolCount; ++step, below <<= 1) {
        if (step == kStaticLongestFastCode - kStaticCodeTableBits || sym >= kTreeNodeCount) return kFastEntrySlow;
        sym = (below >> 63) != 0 ? buffers.treeRight[sym] : buffers.treeLeft[sym];
    }
    const uint32_t length = buffers.codeLengths[sym];
    if (length <= static_cast<uint32_t>(kStaticCodeTableBits) || length > kStaticLongestFastCode)
        return kFastEntrySlow;
    return CodeEntryOf(sym, length);
}
