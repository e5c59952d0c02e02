// The resolved entries of a static block (layout in static_fast_path.h):
// each entry says what DecodeCodeStatic or DecodePosStatic would make of the
// same table entry, so the fast loop and the careful decoders agree entry by
// entry, whatever the tables hold.
#include "huffman/static_fast_path.h"

#include <bit>
#include <cstring>

#include "decoding/decode_table_build.h"
#include "huffman/static_wide_byte_runs.h"

namespace {

constexpr uint16_t kLargestFastPosSymbol = 16;  // its distance where the low bits are 0, 2^15 + 1, fits 16 bits

uint16_t ResolveCodeEntry(uint16_t sym, const uint8_t* codeLengths) {
    if (sym >= kStaticCodeSymbolCount) return kFastEntrySlow;  // a node: the code goes on in the tree
    const uint32_t length = codeLengths[sym];
    if (length > static_cast<uint32_t>(kStaticCodeTableBits)) return kFastEntrySlow;
    return CodeEntryOf(sym, length);
}

StaticPosEntry ResolvePosEntry(uint16_t sym, uint16_t posSymbols, const uint8_t* posLengths) {
    constexpr StaticPosEntry kSlow{kFastEntrySlow, 0, 0, 0};
    if (sym >= posSymbols) return kSlow;
    const uint32_t length = posLengths[sym];
    if (length > static_cast<uint32_t>(kStaticPosTableBits) || sym > kLargestFastPosSymbol) return kSlow;
    const uint32_t lowBits = sym == 0 ? 0u : sym - 1u;  // symbol 0: position 0, no low bits
    const uint32_t taken = length + lowBits;
    const uint32_t base = sym == 0 ? 0u : 1u << lowBits;
    return StaticPosEntry{static_cast<uint16_t>(taken), static_cast<uint16_t>((64u - taken) & 63u),
                          static_cast<uint16_t>((1u << lowBits) - 1u), static_cast<uint16_t>(base + 1u)};
}

// Whether at least three quarters of the code space goes to literals of
// eight bits: 192 or more of them. Such a block (a file that packs no
// further) has runs of them, which the fast loop takes six or (wide runs)
// up to 64 at a time; in other blocks a try would seldom find six.
constexpr uint32_t kLeastByteCodedLiterals = 192;
constexpr uint8_t kByteCodeLength = 8;

// Sixteen lengths at a time: each lane counts the eights at its place (at
// most 16 of them), then the lanes are added up.
bool MostLiteralsInEightBits(const uint8_t* codeLengths) {
    using Lanes = uint8_t __attribute__((vector_size(16)));
    constexpr uint32_t kLanes = sizeof(Lanes);
    static_assert((kStaticLastLiteral + 1) % kLanes == 0, "the literals' lengths come in whole groups");
    Lanes perLane = {};
    for (uint32_t sym = 0; sym <= kStaticLastLiteral; sym += kLanes) {
        Lanes group;
        std::memcpy(&group, codeLengths + sym, kLanes);
        // A lane that compares equal is all ones: subtracting counts it.
        perLane -= reinterpret_cast<Lanes>(group == kByteCodeLength);
    }
    uint64_t halves[2];
    std::memcpy(halves, &perLane, kLanes);
    const uint64_t bytes = halves[0] + halves[1];  // each byte at most 32
    // In 16-bit lanes: all 256 literals may have eight bits.
    const uint64_t pairs = (bytes & 0x00FF00FF00FF00FFu) + ((bytes >> 8) & 0x00FF00FF00FF00FFu);
    const auto eightBits = static_cast<uint32_t>((pairs * 0x0001000100010001u) >> 48);
    return eightBits >= kLeastByteCodedLiterals;
}

// byteLiteral from the code entries: code b of eight bits has the entries
// 16b .. 16b + 15, which must all be that literal's of eight bits (in an
// over-full list the entries of a later, longer code may stand among them).
void FillByteLiterals(StaticFastEntries& entries) {
    using Group = uint16_t __attribute__((vector_size(16)));
    constexpr uint32_t kEntriesPerByte = kCodeTableCount / kByteCodeCount;
    constexpr uint32_t kGroup = sizeof(Group) / sizeof(uint16_t);
    static_assert(kEntriesPerByte == 2 * kGroup, "two groups are the entries of one byte");
    for (uint32_t b = 0; b < kByteCodeCount; ++b) {
        const uint16_t* const codes = entries.code + b * kEntriesPerByte;
        const uint16_t first = codes[0];
        Group low;
        Group high;
        std::memcpy(&low, codes, sizeof low);
        std::memcpy(&high, codes + kGroup, sizeof high);
        const Group same = (low == first) & (high == first);  // all ones where both equal
        uint64_t halves[2];
        std::memcpy(halves, &same, sizeof halves);
        const bool whole = (halves[0] & halves[1]) == ~uint64_t{0};
        const bool byteLiteral = (first & 0xFFu) == CodeEntryOf(0, kByteCodeLength);
        entries.byteLiteral[b] = whole && byteLiteral ? static_cast<uint16_t>(first >> kFastCodeValueShift)
                                                      : static_cast<uint16_t>(kByteLiteralMiss);
    }
}

// Whether literals take less than three quarters of the code space (the sum
// of 2^-length over their codes): a block of about as many matches as
// literals, where which comes next is hard to foresee. Blocks of most
// literals in eight bits take three quarters or more.
constexpr uint32_t kCodeSpace = 1u << kStaticLongestFastCode;
constexpr uint32_t kFewLiteralsSpace = kCodeSpace / 4 * 3;
static_assert(kLeastByteCodedLiterals << (kStaticLongestFastCode - kByteCodeLength) >= kFewLiteralsSpace,
              "a block of most literals in eight bits is not one of few literals");

bool FewLiterals(const uint8_t* codeLengths) {
    uint32_t space = 0;
    for (uint32_t sym = 0; sym <= kStaticLastLiteral; ++sym) {
        const uint32_t length = codeLengths[sym];
        // A length of 0 is no code; one above 16 (a corrupt table) counts as none.
        if (length - 1u < kStaticLongestFastCode) space += kCodeSpace >> length;
    }
    return space < kFewLiteralsSpace;
}

// The uniform entry of a code entry that is a literal's or slow (static_fast_path.h).
uint32_t UniformOfCode(uint32_t code) {
    if ((code & kFastEntrySlow) != 0) return kFastEntrySlow;
    return (code & kFastCodeLengthMask) | (kUniformLiteralMask + LiteralOf(code)) << kUniformMaskShift;
}
// uniformNext of a code entry that is a literal's or slow, or of the bits a
// uniform entry takes.
uint8_t NextShiftOf(uint32_t taken) { return static_cast<uint8_t>((64 - kStaticCodeTableBits - (taken & 63)) & 63); }

// The entries of the block's code table as BuildDecodeTable writes it: each
// run of entries of one symbol is resolved once, into its code entries and,
// for a literal or a node, its uniform entries. A match's run of a sound
// table is noted, for its uniform entries to be filled once the position
// table is read; where a match's run is written otherwise (an over-full
// list, whose later runs may overwrite earlier ones), no run is noted as
// known and the uniform entries are filled from the code entries.
static_assert(kCodeTableMatchCodes == kStaticCodeSymbolCount - kStaticFirstMatchCode);
struct ResolvingSink {
    StaticFastEntries& entries;
    const uint8_t* codeLengths;

    void Fill(uint32_t first, uint32_t last, uint16_t symbol) {
        const uint16_t code = ResolveCodeEntry(symbol, codeLengths);
        decode_table_detail::FillRun(entries.code, first, last, code);
        if ((code & kFastEntryMatch) != 0) {
            entries.matchRunsKnown = false;
            return;
        }
        decode_table_detail::FillRun(entries.uniform, first, last, UniformOfCode(code));
        decode_table_detail::FillRun(entries.uniformNext, first, last, NextShiftOf(code));
    }
    // A run of kRun entries is a code of kStaticCodeTableBits - log2(kRun)
    // bits, and the build places only symbols of the alphabet: the entry
    // needs neither the length list nor a test.
    template <uint32_t kRun>
    void FillFixed(uint32_t first, uint16_t symbol) {
        constexpr uint32_t kLength = static_cast<uint32_t>(kStaticCodeTableBits) - std::countr_zero(kRun);
        const uint16_t code = CodeEntryOf(symbol, kLength);
        decode_table_detail::FillFixedRun<kRun>(entries.code + first, code);
        if ((code & kFastEntryMatch) != 0) {
            entries.matchRunFirst[entries.matchRuns] = static_cast<uint16_t>(first);
            entries.matchRunLength[entries.matchRuns] = static_cast<uint8_t>(kLength);
            ++entries.matchRuns;
            return;
        }
        decode_table_detail::FillFixedRun<kRun>(entries.uniform + first, UniformOfCode(code));
        decode_table_detail::FillFixedRun<kRun>(entries.uniformNext + first, NextShiftOf(code));
    }
    void Node(uint32_t index) {
        entries.code[index] = kFastEntrySlow;
        entries.uniform[index] = kFastEntrySlow;
    }
};

// The uniform entries of a block of few literals (layout in
// static_fast_path.h): each code entry with what follows it within the code
// table's bits. A literal's takes its code and gives a source
// kUniformLiteralMask or more back. A match's takes its position as well,
// where the position entries that the bits after the code may look up are
// all one (whatever bits come after the table's); else it is slow, and the
// turn looks the position up as its own step.
//
// Where the bits after a code of c bits are j (12 - c of them, r), the
// position entries that they may look up are those whose index starts with
// j: following.part holds what they give, one level per r, level r one part
// per j, the part of level r + 1 where its two halves agree.
constexpr uint32_t kPosTableBits = kStaticPosTableBits;
struct FollowingPositions {
    // The bits the position takes and the mask of its low bits, to add to
    // a match's code entry, or kFastEntrySlow; level r from (1 << r) - 1 on.
    uint32_t part[(2u << kPosTableBits) - 1];
    // The bits each part takes, for uniformNext.
    uint8_t taken[(2u << kPosTableBits) - 1];

    explicit FollowingPositions(const StaticPosEntry* pos) {
        uint32_t* const whole = part + (1u << kPosTableBits) - 1;
        for (uint32_t k = 0; k < kPosTableCount; ++k) {
            const StaticPosEntry& e = pos[k];
            // Position 0: no mask gives its distance of 1.
            const bool slow = (e.taken & kFastEntrySlow) != 0 || e.distance == 1;
            whole[k] = slow ? kFastEntrySlow
                            : (e.taken & kFastEntryLengthMask) | uint32_t{e.mask} << kUniformMaskShift;
        }
        for (uint32_t r = kPosTableBits; r-- > 0;) {
            uint32_t* const level = part + (1u << r) - 1;
            const uint32_t* const below = part + (2u << r) - 1;
            for (uint32_t j = 0; j < (1u << r); ++j) {
                level[j] = below[2 * j] == below[2 * j + 1] ? below[2 * j] : kFastEntrySlow;
            }
        }
        for (uint32_t k = 0; k < (2u << kPosTableBits) - 1; ++k) taken[k] = static_cast<uint8_t>(part[k] & 63);
    }
    // The part for the r bits j after a code (r up to the table's bits: the
    // position table's first bits).
    uint32_t For(uint32_t r, uint32_t j) const {
        return r <= kPosTableBits ? part[(1u << r) - 1 + j] : part[(1u << kPosTableBits) - 1 + (j >> (r - kPosTableBits))];
    }
};

// A match's code entry with its length less one in place of its length less
// three (kStaticShortestMatch), to add its position's part to.
uint32_t UniformMatchCode(uint32_t code) { return code + ((kStaticShortestMatch - 1) << kUniformLengthShift); }

// The uniform entry of code entry `code`, with the bits j that follow its
// code within the table's (r of them).
uint32_t UniformEntry(uint32_t code, uint32_t r, uint32_t j, const FollowingPositions& following) {
    if ((code & (kFastEntrySlow | kFastEntryMatch)) != kFastEntryMatch) return UniformOfCode(code);
    // A slow part keeps its flag in the sum.
    return UniformMatchCode(code) + following.For(r, j);
}

// Whether the n entries from `codes` on are all `code`.
bool OneRun(const uint16_t* codes, uint32_t n, uint16_t code) {
    using Group = uint16_t __attribute__((vector_size(16)));
    constexpr uint32_t kGroup = sizeof(Group) / sizeof(uint16_t);
    if (n < kGroup) {
        for (uint32_t i = 0; i < n; ++i) {
            if (codes[i] != code) return false;
        }
        return true;
    }
    Group differ = {};
    for (uint32_t i = 0; i < n; i += kGroup) {
        Group group;
        std::memcpy(&group, codes + i, sizeof group);
        differ |= group ^ code;
    }
    uint64_t halves[2];
    std::memcpy(halves, &differ, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// The uniform entries of a match's run from entry `first` on, its code of
// 12 - r bits (the run 2^r entries): the code entry with the part of the
// bits after it, uniformNext from the bits both take.
void FillMatchRun(StaticFastEntries& entries, uint32_t first, uint32_t r, const FollowingPositions& following) {
    const uint32_t code = entries.code[first];
    const uint32_t match = UniformMatchCode(code);
    const uint8_t codeNext = NextShiftOf(code);
    const uint32_t n = 1u << r;
    uint32_t* const uniform = entries.uniform + first;
    uint8_t* const next = entries.uniformNext + first;
    if (r > kPosTableBits) {
        // Each position entry's part for 2^(r - 8) entries in a row.
        const uint32_t* const part = following.part + (1u << kPosTableBits) - 1;
        const uint8_t* const taken = following.taken + (1u << kPosTableBits) - 1;
        const uint32_t repeat = n >> kPosTableBits;
        for (uint32_t k = 0; k < kPosTableCount; ++k) {
            const uint32_t value = match + part[k];
            const uint8_t shift = NextShiftOf((code & kFastCodeLengthMask) + taken[k]);
            for (uint32_t t = 0; t < repeat; ++t) {
                uniform[k * repeat + t] = value;
                next[k * repeat + t] = shift;
            }
        }
        return;
    }
    const uint32_t* const part = following.part + n - 1;
    const uint8_t* const taken = following.taken + n - 1;
    using Group = uint32_t __attribute__((vector_size(16)));
    constexpr uint32_t kGroup = sizeof(Group) / sizeof(uint32_t);
    uint32_t j = 0;
    for (; j + kGroup <= n; j += kGroup) {
        Group group;
        std::memcpy(&group, part + j, sizeof group);
        group += match;
        std::memcpy(uniform + j, &group, sizeof group);
    }
    for (; j < n; ++j) uniform[j] = match + part[j];
    using Bytes = uint8_t __attribute__((vector_size(16)));
    constexpr uint32_t kBytes = sizeof(Bytes);
    j = 0;
    for (; j + kBytes <= n; j += kBytes) {
        Bytes group;
        std::memcpy(&group, taken + j, sizeof group);
        group = (codeNext - group) & 63;
        std::memcpy(next + j, &group, sizeof group);
    }
    for (; j < n; ++j) next[j] = NextShiftOf((code & kFastCodeLengthMask) + taken[j]);
}

// The noted runs of matches where they are known (the rest was filled with
// the code table); else run by run where the code table's entries make runs
// (a code of c bits fills 2^(12 - c) entries from a multiple of that count),
// entry by entry where they do not (an over-full or incomplete list).
void FillUniformEntries(StaticFastEntries& entries) {
    const FollowingPositions following(entries.pos);
    if (entries.matchRunsKnown) {
        for (uint32_t m = 0; m < entries.matchRuns; ++m) {
            FillMatchRun(entries, entries.matchRunFirst[m],
                         static_cast<uint32_t>(kStaticCodeTableBits) - entries.matchRunLength[m], following);
        }
        return;
    }
    uint32_t* const uniform = entries.uniform;
    uint32_t i = 0;
    while (i < kCodeTableCount) {
        const uint16_t code = entries.code[i];
        const uint32_t r = static_cast<uint32_t>(kStaticCodeTableBits) - (code & kFastCodeLengthMask);
        const uint32_t n = 1u << r;
        if ((code & kFastEntrySlow) != 0 || (i & (n - 1)) != 0 || !OneRun(entries.code + i, n, code)) {
            uniform[i] = UniformEntry(code, r, i & (n - 1), following);
            entries.uniformNext[i] = NextShiftOf(uniform[i]);
            ++i;
            continue;
        }
        if ((code & kFastEntryMatch) == 0) {
            decode_table_detail::FillRun(uniform, i, i + n, UniformOfCode(code));
            decode_table_detail::FillRun(entries.uniformNext, i, i + n, NextShiftOf(code));
        } else {
            FillMatchRun(entries, i, r, following);
        }
        i += n;
    }
}

}  // namespace

void BuildStaticCodeTable(FilterContext& context) { BuildStaticCodeTable(context, nullptr); }

void BuildStaticCodeTable(FilterContext& context, const StaticCodeLengthsBySize* sorted) {
    context.fastEntries.matchRuns = 0;
    context.fastEntries.matchRunsKnown = true;
    ResolvingSink sink{context.fastEntries, context.buffers.codeLengths};
    const bool everyEntryWritten =
        BuildDecodeTableWith(kStaticCodeSymbolCount, context.buffers.codeLengths, kStaticCodeTableBits,
                             context.buffers.codeTable, context, sink, sorted);
    // Entries an earlier block left in the table are resolved from the table.
    if (!everyEntryWritten && context.tableCorrupt == 0) ResolveStaticCodeEntries(context);
}

void ResolveStaticCodeEntries(FilterContext& context) {
    context.fastEntries.matchRunsKnown = false;
    const uint8_t* const codeLengths = context.buffers.codeLengths;
    ResolveByRuns(context.buffers.codeTable, kCodeTableCount, context.fastEntries.code,
                  [codeLengths](uint16_t sym) { return ResolveCodeEntry(sym, codeLengths); });
}

void ResolveStaticPosEntries(FilterContext& context) {
    const uint16_t posSymbols = static_cast<uint16_t>(context.blockPosCodeCount);
    const uint8_t* const posLengths = context.buffers.posLengths;
    const uint8_t* const codeLengths = context.buffers.codeLengths;
    const uint32_t blockKind = (MostLiteralsInEightBits(codeLengths) ? kFastPosByteCodes : 0u) |
                               (FewLiterals(codeLengths) ? kFastPosFewLiterals : 0u);
    ResolveByRuns(context.buffers.posTable, kPosTableCount, context.fastEntries.pos,
                  [posSymbols, posLengths, blockKind](uint16_t sym) {
                      StaticPosEntry entry = ResolvePosEntry(sym, posSymbols, posLengths);
                      entry.taken = static_cast<uint16_t>(entry.taken | blockKind);
                      return entry;
                  });
    if ((blockKind & kFastPosFewLiterals) != 0) FillUniformEntries(context.fastEntries);
    if ((blockKind & kFastPosByteCodes) != 0) {
        FillByteLiterals(context.fastEntries);
        if (WideByteRunsServe()) {
            FillWideByteRunTable(context.fastEntries);
        } else {
            context.fastEntries.wideRunSpan = kNoWideRuns;
        }
    }
}
