// The fast loop of -lh4- .. -lh7- and -lhx- (static_fast_loop.h).
#include "huffman/static_fast_loop.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "decoding/window_copy.h"
#include "huffman/huffman_tables.h"
#include "huffman/static_codes.h"
#include "huffman/static_fast_path.h"
#include "huffman/static_wide_byte_runs.h"

namespace {

// What the unchecked turns work on, in locals: the bits, the window's ring
// and the limits within which no turn needs a check of its own. Literals go
// while windowPos is below literalLimit (kTurnLiterals literals then neither
// reach the ring's end nor pass the original size); a match goes only if it
// ends at matchEnd at the latest (within the ring less the short copy's
// slack, and within the original size). The turns write on across the ends
// of windows: the frame writes the windows they filled once they return.
//
// A turn takes up to four literals one after another, or a literal and a
// match, or a match, on the bits of one top-up: four codes and the lookup
// after them take at most 60 of its 64 bits, a literal, a match with its
// position and the lookup after them at most 63 (the match's code may be one
// of up to 16 bits that goes on below the table, ResolveLongCode; a literal
// of such a code ends its turn). In a block whose literals have codes of
// eight bits (data that packs no further), a turn may take six such literals
// at once instead (kByteRunCodes), or, where the processor has the vectors,
// a wide run of up to 64 at a time and the literals between such runs, read
// from the block read ahead at the buffer's first bit (TakeWideByteRun); the
// turn then ends its run of turns, which is counted again from the bits
// where the wide run stopped.
constexpr uint32_t kChainLiterals = 4;
static_assert((kChainLiterals + 1) * kStaticCodeTableBits <= 64, "four literals and the next lookup fit a top-up");

// Six codes of eight bits each, looked up side by side in the block's
// byteLiteral: the literal of each of the buffer's next six bytes, if it is
// the code of a literal of eight bits. Where all six are, the six literals
// are what one lookup after another would have given. Six codes and the
// lookup after them take 60 bits of a top-up.
constexpr uint32_t kByteCodeBits = 8;
constexpr uint32_t kByteRunCodes = 6;
static_assert(kByteRunCodes * kByteCodeBits + kStaticCodeTableBits <= 64, "six byte codes and the next lookup fit a top-up");
// The low byte of the entry of a literal whose code has eight bits: its
// length, neither slow nor a match.
constexpr uint32_t kByteLiteralEntry = kByteCodeBits;
constexpr uint32_t kEntryKindAndLength = 0xFF;

// The most literals a turn takes.
constexpr uint32_t kTurnLiterals = kByteRunCodes;
// The most bytes a turn puts out: a literal and the longest match, or
// kTurnLiterals literals.
constexpr uint32_t kTurnOutput = 1 + kStaticShortestMatch + (kStaticCodeSymbolCount - 1 - kStaticFirstMatchCode);
static_assert(kTurnOutput >= kTurnLiterals);

struct StaticTurns {
    FastBits bits;
    uint8_t* window;
    uint32_t ringSize;
    uint32_t windowPos;
    uint32_t literalLimit;  // kTurnLiterals short of the output's end, or of the ring's
    uint32_t matchEnd;
    uint32_t fitLimit;  // at most literalLimit; a turn that starts below it ends below matchEnd
    uint32_t inputLimit;  // turns start below it: the block read ahead has kStaticInputMargin bytes left
    uint32_t codesLeft;
    bool storesAhead;  // the ring is larger than the window: the bytes ahead of the turns are no history
    const StaticFastEntries* entries;  // one pointer: the position entries stand behind the code entries
    const DecoderBuffers* buffers;     // the code table and its tree, for codes longer than the table's bits
};

// The static fast loop's turns each top the buffer up once, from the bytes at
// the read position on, and take no more bits than that top-up holds (the
// static_asserts of DecodeStaticRun): a top-up's bytes must be left in the
// block read ahead. A top-up moves the read position on by whole bytes, at
// most by one less than it reads.
constexpr uint32_t kStaticInputMargin = kTopUpBytes;
constexpr uint32_t kTurnReadBytes = kTopUpBytes - 1;

// How the unchecked turns stopped: with nothing pending, or at a match whose
// code is consumed, with its position still to read (a slow position code)
// or read but the match not copied (it would pass a limit).
struct PendingMatch {
    uint32_t length = 0;  // 0: nothing pending
    bool positionRead = false;
    uint16_t position = 0;  // as a resolved entry gives it: 16 bits at most
};

// The turns' bits in locals, and the read position as a pointer. Of
// `count` only the low six bits are the count of bits: a take subtracts the
// whole entry, whose low six bits are the bits it takes (what the bits above
// subtract stays above), and every use of the count masks it.
struct TurnBits {
    uint64_t buffer;
    uint32_t count;
    const uint8_t* in;
    const uint8_t* inLimit;  // turns start below it

    // FastBits::RefillBelow64: 56..63 bits counted.
    __attribute__((always_inline)) void TopUp() {
        uint64_t word;
        std::memcpy(&word, in, 8);
        buffer |= __builtin_bswap64(word) >> (count & 63);
        in += kTurnReadBytes - ((count >> 3) & 7u);
        count |= 56;
    }
    // TopUp for a count that holds the count of bits alone (0..63): one step
    // fewer before the next top-up's read.
    __attribute__((always_inline)) void TopUpCounted() {
        uint64_t word;
        std::memcpy(&word, in, 8);
        buffer |= __builtin_bswap64(word) >> count;
        in += (63 - count) >> 3;
        count |= 56;
    }
    // Consumes the bits of an entry that is not slow (its low six bits), or
    // a count of bits below 64.
    __attribute__((always_inline)) void Take(uint32_t entry) {
        buffer <<= (entry & 63);
        count -= entry;
    }
    // The next code's entry.
    __attribute__((always_inline)) uint32_t Peek(const StaticFastEntries& entries) const {
        return entries.code[buffer >> (64 - kStaticCodeTableBits)];
    }
    // Starts again at bit `bit` (0..7, from the top) of byte `at`: the
    // bits of seven bytes, those before the bit left out.
    __attribute__((always_inline)) void StartAt(const uint8_t* at, uint32_t bit) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        buffer = (__builtin_bswap64(word) & ~uint64_t{0xFF}) << bit;
        in = at + 7;
        count = 56 - bit;
    }
    // The top-ups left before inLimit, at most kTurnReadBytes each.
    __attribute__((always_inline)) uint32_t TopUpsLeft() const {
        const auto bytesLeft = static_cast<uint32_t>(in < inLimit ? inLimit - in : 0);
        return (bytesLeft + kTurnReadBytes - 1) / kTurnReadBytes;
    }
};

// The turns' bits taken from `turns`, with room left for a top-up.
__attribute__((always_inline)) inline TurnBits StartTurns(StaticTurns& turns) {
    turns.bits.LeaveRoomForRefill();
    const uint8_t* const data = turns.bits.data;
    return {turns.bits.buffer, static_cast<uint32_t>(turns.bits.count), data + turns.bits.pos, data + turns.inputLimit};
}

// The turns' locals back in `turns` once they stop.
__attribute__((always_inline)) inline void EndTurns(StaticTurns& turns, const TurnBits& bits, uint32_t windowPos,
                                                    uint32_t codesLeft) {
    turns.bits.buffer = bits.buffer;
    turns.bits.count = static_cast<int32_t>(bits.count & 63);
    turns.bits.pos = static_cast<uint32_t>(bits.in - turns.bits.data);
    turns.windowPos = windowPos;
    turns.codesLeft = codesLeft;
}

// The taken bits of entry `index` of a position table, loaded straight
// from the table's base and the index. Left to itself, GCC first works out
// the entry's address, which the loads of its other fields share: one step
// more in the chain of lookups, which runs from one code to the next.
__attribute__((always_inline)) inline uint32_t TakenAt(const StaticPosEntry* table, uint64_t index) {
    static_assert(sizeof(StaticPosEntry) == 8 && offsetof(StaticPosEntry, taken) == 0);
#if defined(__x86_64__)
    uint32_t taken;
    __asm__("movzwl (%[table],%[index],8), %k[taken]"
            : [taken] "=r"(taken)
            : [table] "r"(table), [index] "r"(index),
              "m"(*reinterpret_cast<const StaticPosEntry(*)[kPosTableCount]>(table)));
    return taken;
#else
    return table[index].taken;
#endif
}

// Unchecked turns of the static fast loop: each decodes one code (and after a
// literal the codes that the topped-up buffer also holds) by its resolved
// entry and puts its bytes in the window, with nothing to flush, no final
// match to cut and no read to issue. Stops before a code that the careful
// decoder must take (one that ResolveLongCode leaves slow), at the limits,
// or at a match it cannot finish, which it hands back. Aligned to a cache
// line, so that where its loop falls does not move with the code before it
// (that alone made a difference of 1-2 %).
// kByteCodes: the block gives most literals codes of eight bits, and a turn
// that starts with such a literal takes a wide run of them where the
// processor has the vectors, else tries the next five as well where the ring
// is larger than the window (storesAhead).
// kMatchesFit: the turns start below fitLimit, where any match fits below
// matchEnd, and need no test of their own.
// kFromStart: the ring has not come round since the member's first byte
// (windowPos is the count decoded) and the spaces before it are still to be
// put in (the -lhx- window): a match that reaches back before it goes to the
// careful step, which puts them in (FillHistory).
template <bool kByteCodes, bool kMatchesFit, bool kFromStart>
__attribute__((noinline, aligned(64))) PendingMatch RunStaticTurns(StaticTurns& turns) {
    const StaticFastEntries& entries = *turns.entries;
    uint8_t* const window = turns.window;
    const uint32_t ringSize = turns.ringSize;
    const uint32_t ringMask = ringSize - 1;
    PendingMatch pending;
    TurnBits bits = StartTurns(turns);
    uint8_t* out = window + turns.windowPos;
    uint8_t* const literalLimit = window + (kMatchesFit ? turns.fitLimit : turns.literalLimit);
    uint8_t* const matchEnd = window + turns.matchEnd;
    // Where a wide run's literals end at the latest: before the output's end
    // and the ring's, as the turns' do, for the checked turns to reach them.
    uint8_t* const wideRunsEnd = window + turns.literalLimit + kTurnLiterals - 1;
    const bool wideRuns = kByteCodes && entries.wideRunSpan != kNoWideRuns;
    const bool sixAtOnce = kByteCodes && turns.storesAhead;
    // The buffer's bits are those of the eight bytes before `in` once the
    // turns are that far into the block read ahead (before, some may be the
    // last of the block before).
    const uint8_t* const wideRunsFrom = turns.bits.data + 8;
    uint32_t codesLeft = turns.codesLeft;
    // Each turn's first lookup is made before the turn starts, so it does not
    // wait for the top-up. After a match it follows the copy, which the
    // processor runs beside it all the same; made ahead of the copy, the entry
    // was kept on the stack across it, a store and a load more in the chain
    // of lookups. It reads
    // data bits: a top-up leaves all 64 bits of the buffer the data's own, and
    // a turn takes at most kStaticCodeTableBits + kStaticTurnBits of them,
    // which leaves more than twelve.
    uint32_t entry = bits.Peek(entries);
    // A turn takes at most kTurnLiterals codes and its top-up moves the read
    // position on by at most kTurnReadBytes, so a run of turns counted from
    // the codes left and the bytes before inLimit needs no test of either:
    // only the count of turns and the room in the window are tested per turn.
    bool stopped = false;
    while (!stopped && out < literalLimit) {
        uint32_t turnsLeft = std::min(codesLeft / kTurnLiterals, bits.TopUpsLeft());
        if (turnsLeft == 0) break;
        do {
            // What the limits promise this turn: a top-up's bytes in the block,
            // room for its literals in the window.
            assert(bits.in < bits.inLimit && codesLeft >= kTurnLiterals);
            assert(bits.in + kTopUpBytes <= bits.inLimit + kStaticInputMargin);
            assert(out + kTurnLiterals <= window + ringSize);
            bits.TopUp();
            if constexpr (kByteCodes) {
                if ((entry & kEntryKindAndLength) == kByteLiteralEntry) {
                    // Where the processor has the vectors, as many as 64 such
                    // codes at once, from the buffer's first bit in the data
                    // on; the run of turns is then counted again.
                    if (wideRuns && bits.in >= wideRunsFrom && bits.in + kWideByteRunReadBytes <= bits.inLimit) {
                        const uint32_t held = bits.count & 63;
                        const uint32_t back = (held + 7) >> 3;
                        const uint8_t* const at = bits.in - back;
                        const uint32_t bit = back * 8 - held;
                        const auto room = static_cast<uint32_t>(wideRunsEnd - out);
                        const auto readable = static_cast<uint32_t>(bits.inLimit + kStaticInputMargin - at);
                        const WideRun run = TakeWideByteRun(at, bit, readable, out, std::min(codesLeft, room), entries);
                        if (run.codes != 0) {
                            out += run.codes;
                            codesLeft -= run.codes;
                            const uint32_t end = bit + run.bits;
                            bits.StartAt(at + (end >> 3), end & 7);
                            entry = bits.Peek(entries);
                            break;
                        }
                    }
                    // The literals go to the window before they are known to
                    // be six: where they are not, the turn's codes write
                    // over them. The bytes ahead of `out` are history no
                    // match reaches (storesAhead), and the room for
                    // kTurnLiterals is there.
                    if (sixAtOnce) {
                        out[0] = LiteralOf(entry);
                        uint32_t misses = 0;
                        for (uint32_t i = 1; i < kByteRunCodes; ++i) {
                            const uint32_t literal =
                                entries.byteLiteral[(bits.buffer >> (64 - (i + 1) * kByteCodeBits)) & (kByteCodeCount - 1)];
                            misses |= literal;
                            out[i] = static_cast<uint8_t>(literal);
                        }
                        if ((misses & kByteLiteralMiss) == 0) {
                            out += kByteRunCodes;
                            bits.Take(kByteRunCodes * kByteCodeBits);
                            codesLeft -= kByteRunCodes;
                            entry = bits.Peek(entries);
                            continue;
                        }
                    }
                }
            }
            // A literal is an entry that is neither slow nor a match: one test.
            if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                bits.Take(entry);
                --codesLeft;
                *out++ = LiteralOf(entry);
                // A literal leaves bits enough for one more turn without a refill.
                entry = bits.Peek(entries);
                if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                    bits.Take(entry);
                    --codesLeft;
                    *out++ = LiteralOf(entry);
                    entry = bits.Peek(entries);
                    // Two more literals fit the same top-up; a match after two
                    // literals waits for the next turn's.
                    if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                        bits.Take(entry);
                        --codesLeft;
                        *out++ = LiteralOf(entry);
                        entry = bits.Peek(entries);
                        if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                            bits.Take(entry);
                            --codesLeft;
                            *out++ = LiteralOf(entry);
                            entry = bits.Peek(entries);
                        }
                    }
                    continue;
                }
            }
            if ((entry & kFastEntrySlow) != 0) [[unlikely]] {
                // Inline, not called: a call here would cost the turn's
                // values their registers.
                entry = ResolveLongCode(*turns.buffers, bits.buffer);
                if ((entry & kFastEntrySlow) != 0) {
                    stopped = true;
                    break;
                }
                if ((entry & kFastEntryMatch) == 0) {
                    bits.Take(entry);
                    --codesLeft;
                    *out++ = LiteralOf(entry);
                    entry = bits.Peek(entries);
                    continue;
                }
            }
            bits.Take(entry);
            --codesLeft;
            const uint32_t length = MatchLengthOf(entry);
            const uint64_t posIndex = bits.buffer >> (64 - kStaticPosTableBits);
            const uint32_t posTaken = TakenAt(entries.pos, posIndex);
            const StaticPosEntry& posEntry = entries.pos[posIndex];
            if ((posTaken & kFastEntrySlow) != 0) {
                pending.length = length;
                stopped = true;
                break;
            }
            const uint32_t distance = DistanceOf(posEntry, bits.buffer);
            bits.Take(posTaken);
            assert(!kMatchesFit || out + length <= matchEnd);
            if (!kMatchesFit && out + length > matchEnd) {
                pending = {length, true, static_cast<uint16_t>(distance - 1u)};
                stopped = true;
                break;
            }
            const auto destination = static_cast<uint32_t>(out - window);
            if constexpr (kFromStart) {
                if (distance > destination) {
                    pending = {length, true, static_cast<uint16_t>(distance - 1u)};
                    stopped = true;
                    break;
                }
            }
            assert(destination + length + kShortCopySlack <= ringSize);
            // The source by the ring's mask, not by a test of the distance
            // against the destination: a source wraps round to the ring's
            // end too often for a branch to foresee (measured slower with a
            // ring of the 8 KiB window of -lh5-).
            const uint32_t source = (destination - distance) & ringMask;
            if (source + length + kShortCopySlack <= ringSize) {
                CopyShortMatch(out, window + source, length);
            } else {
                CopyWrappingMatch(window, ringMask, destination, source, length);
            }
            out += length;
            entry = bits.Peek(entries);
        } while (--turnsLeft != 0 && out < literalLimit);
    }
    EndTurns(turns, bits, static_cast<uint32_t>(out - window), codesLeft);
    return pending;
}

// In a block of few literals (kFastPosFewLiterals) a literal and a match come
// about as often, and a branch on which comes next is mispredicted on about
// every third code. There each turn takes one code by the same steps,
// literal or match, by its uniform entry (static_fast_path.h): one lookup
// gives a match's code and position together, with all the bits they take,
// the mask of the position's low bits and the length, and a literal's code
// with a source kUniformLiteralMask or more back and a length of one; the
// literal is copied from there as a match of one byte, and its own byte then
// put in place. So a turn waits on one lookup, not on a code's and then its
// position's. What tells them apart is no branch: a literal's byte goes to
// out[0] where a match's goes to out[32], behind the first 32 bytes of its
// copy (past its end, or where the rest of its copy overwrites it). Where the
// uniform entry is slow, the turn takes the code entry and then its position
// entry, a literal's from kLiteralPosEntries (chosen by a conditional move).
constexpr uint32_t kUniformCopyBytes = 32;
static_assert(kUniformLiteralMask >= kUniformCopyBytes);
static_assert(kUniformCopyBytes + 1 <= kCopyOverrun, "a uniform turn writes within a copy's overrun of its end");
constexpr uint32_t kUniformTurnOutput = kStaticShortestMatch + (kStaticCodeSymbolCount - 1 - kStaticFirstMatchCode);
static_assert(kUniformTurnOutput <= kTurnOutput, "a uniform turn ends where a turn of RunStaticTurns may");

// The position entries of a literal in uniform turns whose entry is slow:
// nothing taken, the source kUniformLiteralMask back.
constexpr auto kLiteralPosEntries = [] {
    std::array<StaticPosEntry, kPosTableCount> table{};
    for (StaticPosEntry& e : table) e = {0, 0, 0, static_cast<uint16_t>(kUniformLiteralMask)};
    return table;
}();

// The position table a uniform turn looks the code's position up in: the
// block's for a match, kLiteralPosEntries for a literal. Chosen by a
// conditional move (GCC would branch), which is done by the time the
// position's index is: it waits on the code's entry alone.
__attribute__((always_inline)) inline const StaticPosEntry* PosTableFor(uint32_t entry, const StaticPosEntry* matches) {
#if defined(__x86_64__)
    const StaticPosEntry* table = matches;
    __asm__("testl %[match], %k[entry]\n\tcmovzq %[literals], %[table]"
            : [table] "+r"(table)
            : [entry] "r"(entry), [match] "i"(kFastEntryMatch), [literals] "r"(kLiteralPosEntries.data())
            : "cc");
    return table;
#else
    return (entry & kFastEntryMatch) != 0 ? matches : kLiteralPosEntries.data();
#endif
}

// A uniform entry takes at most a code of the table's bits, a position code
// of its table's and 15 low bits; with the next turn's lookup, that is within
// a top-up's bits, as the slow steps' kStaticTurnBits are (DecodeStaticRun).
static_assert(kStaticCodeTableBits + kStaticPosTableBits + 15 + kStaticCodeTableBits <= 56,
              "a uniform entry and the next lookup fit a top-up");

__attribute__((noinline, aligned(64))) PendingMatch RunUniformTurns(StaticTurns& turns) {
    constexpr uint32_t kRing = kRingBufferSize;
    constexpr uint32_t kRingMask = kRing - 1;
    assert(turns.ringSize == kRing);
    const StaticFastEntries& entries = *turns.entries;
    uint8_t* const window = turns.window;
    PendingMatch pending;
    TurnBits bits = StartTurns(turns);
    uint32_t destination = turns.windowPos;
    const uint32_t fitLimit = turns.fitLimit;
    uint32_t codesLeft = turns.codesLeft;
    // What one turn waits on is the next code's index: the shift that brings
    // the bits after the turn's to the bottom of the buffer, from the byte
    // table uniformNext, then the shift and a mask (the turn's entry, a
    // cycle slower to load, comes beside it). The byte table by a pointer of
    // its own: a load from a register and an index alone (no displacement, no
    // scale) is a cycle quicker. The count of bits is kept exact (TopUpCounted).
    const uint8_t* uniformNext = entries.uniformNext;
    __asm__("" : "+r"(uniformNext));
    uint64_t index = bits.buffer >> (64 - kStaticCodeTableBits);
    uint32_t entry = entries.uniform[index];
    uint32_t nextShift = uniformNext[index];
    bits.count &= 63;
    while (destination < fitLimit) {
        // Turns for the codes left, the top-ups left in the block read
        // ahead, and the room below fitLimit at a turn's most output.
        const uint32_t room = fitLimit - destination;
        const uint32_t turnsInRun = std::min({codesLeft, bits.TopUpsLeft(), (room - 1) / kUniformTurnOutput + 1});
        if (turnsInRun == 0) break;
        uint32_t turnsLeft = turnsInRun;
        do {
            bits.TopUpCounted();
            uint32_t distance;
            uint32_t lengthLess1;
            uint32_t literal;  // its low byte
            if ((entry & kFastEntrySlow) != 0) [[unlikely]] {
                // The code entry, then its position entry.
                entry = bits.Peek(entries);
                if ((entry & kFastEntrySlow) != 0) {
                    entry = ResolveLongCode(*turns.buffers, bits.buffer);
                    if ((entry & kFastEntrySlow) != 0) goto slowCode;
                }
                bits.Take(entry);
                const uint64_t posIndex = bits.buffer >> (64 - kStaticPosTableBits);
                const StaticPosEntry* const posTable = PosTableFor(entry, entries.pos);
                const uint32_t posTaken = TakenAt(posTable, posIndex);
                const StaticPosEntry& posEntry = posTable[posIndex];
                if ((posTaken & kFastEntrySlow) != 0) [[unlikely]] goto slowPosition;
                distance = DistanceOf(posEntry, bits.buffer);
                bits.Take(posTaken);
                bits.count &= 63;
                index = bits.buffer >> (64 - kStaticCodeTableBits);
                literal = LiteralOf(entry);
                lengthLess1 = (entry & kFastEntryMatch) != 0 ? MatchLengthOf(entry) - 1 : 0;
            } else {
                // The bits after the turn's at the bottom; below them, the
                // turn's last, the position's low bits.
                const uint64_t after = bits.buffer >> nextShift;
                index = after & (kCodeTableCount - 1);
                distance = UniformDistanceFrom(entry, after >> kStaticCodeTableBits);
                bits.buffer <<= entry & 63;
                bits.count += nextShift - (64 - kStaticCodeTableBits);  // less the bits taken, sooner known
                lengthLess1 = (entry >> kUniformLengthShift) & 0xFF;
                literal = entry >> kUniformMaskShift;
            }
            {
                const uint32_t source = (destination - distance) & kRingMask;
                // The copy reads at most max(32, length rounded up to 16)
                // bytes from its source.
                if (distance < kShortCopySlack || source + lengthLess1 + 1 + kUniformCopyBytes > kRing) [[unlikely]] {
                    if ((entry & kFastEntryMatch) == 0) {
                        window[destination] = static_cast<uint8_t>(literal);
                    } else if (source + lengthLess1 + 1 + kShortCopySlack <= kRing) {
                        CopyShortMatch(window + destination, window + source, lengthLess1 + 1);
                    } else {
                        CopyWrappingMatch(window, kRingMask, destination, source, lengthLess1 + 1);
                    }
                } else {
                    uint8_t chunk[16];
                    std::memcpy(chunk, window + source, 16);
                    std::memcpy(window + destination, chunk, 16);
                    std::memcpy(chunk, window + source + 16, 16);
                    std::memcpy(window + destination + 16, chunk, 16);
                    // out[0] for a literal, out[32] for a match.
                    static_assert(kFastEntryMatch >> 2 == kUniformCopyBytes);
                    const size_t behind = (entry & kFastEntryMatch) >> 2;
                    window[destination + behind] = static_cast<uint8_t>(literal);
                    for (uint32_t i = kUniformCopyBytes; i <= lengthLess1; i += 16) {
                        std::memcpy(chunk, window + source + i, 16);
                        std::memcpy(window + destination + i, chunk, 16);
                        KeepScalar(i);
                    }
                }
            }
            destination += lengthLess1 + 1;
            entry = entries.uniform[index];
            nextShift = uniformNext[index];
        } while (--turnsLeft != 0);
        codesLeft -= turnsInRun;
        continue;
    slowPosition:
        // The match's code is taken, its position is not.
        pending.length = MatchLengthOf(entry);
        codesLeft -= turnsInRun - turnsLeft + 1;
        break;
    slowCode:
        codesLeft -= turnsInRun - turnsLeft;
        break;
    }
    EndTurns(turns, bits, destination, codesLeft);
    return pending;
}

// RunStaticTurns for the block's literals and the member's start.
template <bool kMatchesFit>
PendingMatch RunTurns(StaticTurns& turns, bool byteCodes, bool fromStart) {
    if (fromStart) {
        return byteCodes ? RunStaticTurns<true, kMatchesFit, true>(turns)
                         : RunStaticTurns<false, kMatchesFit, true>(turns);
    }
    return byteCodes ? RunStaticTurns<true, kMatchesFit, false>(turns) : RunStaticTurns<false, kMatchesFit, false>(turns);
}

}  // namespace

// The fast loop of -lh4- .. -lh7-: runs while the block has codes left, the
// block read ahead holds kStaticInputMargin more bytes and each code resolves in
// one lookup of its resolved entries, and returns at the first code that needs
// more, which the careful step of DecodeCodes then takes. It does what that
// step does, on a FastFrame: unchecked turns wherever they fit, checked ones
// (which flush and cut the final match) for what the unchecked ones leave at
// the window's end and the member's; a position code longer than its table's
// bits is read by DecodePosStatic on the context. Each turn starts with the
// buffer topped up to more bits than one code and its position take.
Flow DecodeStaticRun(FilterContext& c, uint32_t& flushed) {
    static_assert(kStaticCodeTableBits + kStaticTurnBits <= 56, "a literal and a turn fit the topped-up buffer");
    static_assert(64 - (kStaticCodeTableBits + kStaticTurnBits) >= kStaticCodeTableBits,
                  "the next turn's lookup reads bits of the last top-up");
    if (c.tableCorrupt != 0 || c.bitCount < kBitsKeptAhead) return Flow::kGoOn;
    const StaticFastEntries& entries = c.fastEntries;
    FastFrame f(c, flushed);
    uint16_t codesLeft = c.codesLeftInBlock;
    while (codesLeft != 0 && f.GoesOn(kStaticInputMargin)) {
        PendingMatch pending;
        const uint32_t outputLeft = f.originalSize - f.decodedCount;
        if (f.windowPos + kTurnLiterals < f.ringSize && outputLeft > kTurnLiterals) {
            // Where the output ends, or at most the ring's end.
            const uint32_t outputEnd = f.windowPos + std::min(outputLeft, f.ringSize - f.windowPos);
            const uint32_t literalLimit = std::min(f.ringSize - kTurnLiterals, outputEnd - kTurnLiterals);
            const uint32_t matchEnd = std::min(f.ringSize - kShortCopySlack, outputEnd);
            const uint32_t windowStart = f.windowPos & ~(f.windowSize - 1);
            StaticTurns turns{f.bits,
                              f.window,
                              f.ringSize,
                              f.windowPos,
                              literalLimit,
                              matchEnd,
                              matchEnd > kTurnOutput ? std::min(literalLimit, matchEnd - kTurnOutput) : 0u,
                              f.readEnd - kStaticInputMargin,
                              codesLeft,
                              f.ringSize > f.windowSize,
                              &entries,
                              &c.buffers};
            // Turns whose matches all fit, then those that test each match
            // (near the window's end and the member's).
            const uint32_t blockKind = entries.pos[0].taken;
            // Byte runs where they store no literal ahead of the turns (wide
            // runs) or where the ring keeps no history there.
            const bool byteCodes = (blockKind & kFastPosByteCodes) != 0 &&
                                   (turns.storesAhead || entries.wideRunSpan != kNoWideRuns);
            // Within the member's first window a match may reach back before
            // its first byte, to spaces still to be put in.
            const bool fromStart = c.historyUnfilled != 0 && f.decodedCount < f.windowSize;
            // Uniform turns where the ring keeps no reachable history behind
            // a copy (it is larger than the window).
            if ((blockKind & kFastPosFewLiterals) != 0 && f.ringSize > f.windowSize && !fromStart)
                pending = RunUniformTurns(turns);
            else
                pending = RunTurns<true>(turns, byteCodes, fromStart);
            if (pending.length == 0 && turns.windowPos >= turns.fitLimit)
                pending = RunTurns<false>(turns, byteCodes, fromStart);
            f.bits = turns.bits;
            f.decodedCount += turns.windowPos - f.windowPos;
            f.windowPos = turns.windowPos;
            codesLeft = static_cast<uint16_t>(turns.codesLeft);
            // The windows the turns filled, written before anything else
            // reads or writes.
            if (f.WriteFilledWindows(windowStart) == Flow::kStop) {
                c.codesLeftInBlock = codesLeft;
                return Flow::kStop;
            }
            if (pending.length == 0 && (codesLeft == 0 || !f.GoesOn(kStaticInputMargin))) break;
        }
        if (pending.length == 0) {
            // A checked turn.
            f.bits.LeaveRoomForRefill();
            f.bits.RefillBelow64();
            const uint32_t entry = PeekCodeEntry(entries, f.bits);
            if ((entry & kFastEntrySlow) != 0) break;
            TakeCodeEntry(f.bits, entry);
            --codesLeft;
            if ((entry & kFastEntryMatch) == 0) {
                if (f.Literal(LiteralOf(entry)) == Flow::kStop) {
                    c.codesLeftInBlock = codesLeft;
                    return Flow::kStop;
                }
                continue;
            }
            pending.length = MatchLengthOf(entry);
            pending.positionRead = TryDecodePosStatic(entries, f.bits, pending.position);
        }
        // The match a turn ended with: its position from the careful decoder
        // where its code is slow, then the checked copy.
        uint32_t position = pending.position;
        if (!pending.positionRead) {
            f.Store();
            c.codesLeftInBlock = codesLeft;
            position = DecodePosStatic(c);
            if (DataStopped(c)) return Flow::kGoOn;
            f.Load();
        }
        if (f.Match(pending.length, position) == Flow::kStop) {
            c.codesLeftInBlock = codesLeft;
            return Flow::kStop;
        }
    }
    f.Store();
    c.codesLeftInBlock = codesLeft;
    return Flow::kGoOn;
}
