// The sliding-window decoder frame shared by every compressed method: it sizes
// and presets the window, starts the member's method, copies the literals and
// matches that the method decodes into the window, writes each full window to
// the output and reports progress.
#include "extract/decoder_frame.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "decoding/window_copy.h"
#include "extract/larc_methods.h"
#include "extract/progress_report.h"
#include "filter/host_calls.h"
#include "huffman/adaptive_counting.h"
#include "huffman/adaptive_fast_path.h"
#include "huffman/adaptive_tree.h"
#include "huffman/huffman_tables.h"
#include "huffman/static_fast_path.h"

namespace {

constexpr uint8_t kWindowFill = 0x20;  // the window starts as spaces

// How a flush or the decoding loop ended.
enum class Flow { kGoOn, kStop };

// Writes the window's first `count` bytes; a written count that differs from
// `count` is a failure.
bool WriteWindow(FilterContext& c, uint32_t count) {
    InputTell(c);
    if (OutputWrite(c, c.buffers.window, count) != count) {
        c.errorFlag = 1;
        return false;
    }
    return true;
}

// The window is full: write it whole and report progress. Stops on a failed
// write (no further report) or when the host cancels.
Flow FlushWindow(FilterContext& c, uint32_t& flushed) {
    if (!WriteWindow(c, c.windowSize)) return Flow::kStop;
    flushed += c.windowSize;
    c.windowPos = 0;
    if (ReportProgress(c, ProgressPercentage(flushed, c.header.originalSize))) {
        c.errorFlag = 1;
        return Flow::kStop;
    }
    return Flow::kGoOn;
}

bool DataStopped(const FilterContext& c) { return c.tableCorrupt != 0 || c.dataExhausted != 0; }

// Copies `length` bytes from window index `source` to windowPos, in the order
// of a byte-by-byte copy (a source that overlaps its destination repeats the
// bytes just written), flushing each time the window fills.
Flow CopyMatch(FilterContext& c, uint32_t source, uint32_t length, uint32_t& flushed) {
    uint8_t* window = c.buffers.window;
    const uint32_t mask = c.windowSize - 1;
    while (length > 0) {
        uint32_t run = std::min({length, c.windowSize - c.windowPos, c.windowSize - source});
        if (source < c.windowPos && c.windowPos - source < run) {
            for (uint32_t i = 0; i < run; ++i) window[c.windowPos + i] = window[source + i];
        } else {
            std::memmove(window + c.windowPos, window + source, run);
        }
        c.windowPos += run;
        source = (source + run) & mask;
        length -= run;
        if (c.windowPos == c.windowSize && FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
    }
    return Flow::kGoOn;
}

// The frame's and the bit reader's state in locals, for the fast loops: the
// state goes back to the context (Store) before every call out that reads
// bits or the frame, and comes back (Load) after it.
struct FastFrame {
    FilterContext& c;
    uint32_t& flushed;
    const uint32_t originalSize;
    const uint32_t windowSize;
    uint8_t* const window;
    FastBits bits;
    uint32_t readEnd;
    uint32_t windowPos;
    uint32_t decodedCount;

    FastFrame(FilterContext& context, uint32_t& flushedBytes)
        : c(context),
          flushed(flushedBytes),
          originalSize(context.header.originalSize),
          windowSize(context.windowSize),
          window(context.buffers.window),
          bits(context),
          readEnd(context.readEnd),
          windowPos(context.windowPos),
          decodedCount(context.decodedCount) {}

    void Store() {
        bits.Store(c);
        c.windowPos = windowPos;
        c.decodedCount = decodedCount;
    }
    void Load() {
        bits = FastBits(c);
        readEnd = c.readEnd;
        windowPos = c.windowPos;
        decodedCount = c.decodedCount;
    }
    // More codes to go, and `margin` more bytes in the block read ahead.
    bool GoesOn(uint32_t margin = kFastInputMargin) const {
        return decodedCount < originalSize && bits.pos + margin <= readEnd;
    }

    __attribute__((always_inline)) Flow Literal(uint8_t byte) {
        assert(windowPos < windowSize && decodedCount < originalSize);
        window[windowPos++] = byte;
        ++decodedCount;
        if (windowPos != windowSize) return Flow::kGoOn;
        Store();
        if (FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
        Load();
        return Flow::kGoOn;
    }

    __attribute__((always_inline)) Flow Match(uint32_t length, uint32_t position) {
        const uint32_t source = (windowPos - position - 1u) & (windowSize - 1);
        length = std::min(length, originalSize - decodedCount);
        decodedCount += length;
        if (FitsShortCopy(windowSize, windowPos, source, length)) {
            CopyShortMatch(window, windowPos, source, length);
            windowPos += length;
            return Flow::kGoOn;
        }
        Store();
        if (CopyMatch(c, source, length, flushed) == Flow::kStop) return Flow::kStop;
        Load();
        return Flow::kGoOn;
    }
};

// What the unchecked turns work on, in locals: the bits, the window and the
// limits within which no turn needs a check of its own. Literals go while
// windowPos is below literalLimit (kTurnLiterals literals then neither fill
// the window nor pass the original size); a match goes only if it ends at
// matchEnd at the latest (within the window less the short copy's slack, and
// within the original size).
//
// A turn takes up to four literals, or a literal and a match, or a match, on
// the bits of one top-up: four codes and the lookup after them take at most
// 60 of its 64 bits, a literal, a match with its position and the lookup
// after them at most 59.
constexpr uint32_t kTurnLiterals = 4;
static_assert((kTurnLiterals + 1) * kStaticCodeTableBits <= 64, "four literals and the next lookup fit a top-up");

struct StaticTurns {
    FastBits bits;
    uint8_t* window;
    uint32_t windowSize;
    uint32_t windowPos;
    uint32_t literalLimit;
    uint32_t matchEnd;
    uint32_t inputLimit;  // turns start below it: the block read ahead has kStaticInputMargin bytes left
    uint32_t codesLeft;
    const StaticFastEntries* entries;  // one pointer: the position entries stand behind the code entries
};

// The static fast loop's turns each top the buffer up once, from the bytes at
// the read position on, and take no more bits than that top-up holds (the
// static_asserts of DecodeStaticRun): a top-up's bytes must be left in the
// block read ahead.
constexpr uint32_t kStaticInputMargin = kTopUpBytes;

// How the unchecked turns stopped: with nothing pending, or at a match whose
// code is consumed, with its position still to read (a slow position code)
// or read but the match not copied (it would pass a limit).
struct PendingMatch {
    uint32_t length = 0;  // 0: nothing pending
    bool positionRead = false;
    uint16_t position = 0;  // as a resolved entry gives it: 16 bits at most
};

// Unchecked turns of the static fast loop: each decodes one code (and after a
// literal the codes that the topped-up buffer also holds) by its resolved
// entry and puts its bytes in the window, with nothing to flush, no final
// match to cut and no read to issue. Stops before a slow code, at the limits,
// or at a match it cannot finish, which it hands back. Aligned to a cache
// line, so that where its loop falls does not move with the code before it
// (that alone made a difference of 1-2 %).
__attribute__((noinline, aligned(64))) PendingMatch RunStaticTurns(StaticTurns& turns) {
    const StaticFastEntries& entries = *turns.entries;
    uint8_t* const window = turns.window;
    const uint32_t windowSize = turns.windowSize;
    const uint32_t windowMask = windowSize - 1;
    PendingMatch pending;
    // The bits in locals, the read position and the window as pointers. Of
    // `count` only the low six bits are the count of bits: a take subtracts
    // the whole entry, whose low six bits are the bits it takes (what the
    // bits above subtract stays above), and every use of the count masks it.
    turns.bits.LeaveRoomForRefill();
    uint64_t buffer = turns.bits.buffer;
    uint32_t count = static_cast<uint32_t>(turns.bits.count);
    const uint8_t* const data = turns.bits.data;
    const uint8_t* in = data + turns.bits.pos;
    const uint8_t* const inLimit = data + turns.inputLimit;
    uint8_t* out = window + turns.windowPos;
    uint8_t* const literalLimit = window + turns.literalLimit;
    uint8_t* const matchEnd = window + turns.matchEnd;
    uint32_t codesLeft = turns.codesLeft;
    auto take = [&](uint32_t entry) {
        buffer <<= (entry & 63);
        count -= entry;
    };
    auto peek = [&]() -> uint32_t { return entries.code[buffer >> (64 - kStaticCodeTableBits)]; };
    // Each turn's first lookup is made before the turn starts, so it waits
    // neither for the top-up nor for the copy of the match before. It reads
    // data bits: a top-up leaves all 64 bits of the buffer the data's own, and
    // a turn takes at most kStaticCodeTableBits + kStaticTurnBits of them,
    // which leaves more than twelve.
    uint32_t entry = peek();
    // A turn takes at most kTurnLiterals codes, so with that many left it
    // needs no count of its own.
    while (out < literalLimit && in < inLimit && codesLeft >= kTurnLiterals) {
        // What the limits promise this turn: a top-up's bytes in the block,
        // room for its literals in the window.
        assert(in + kTopUpBytes <= data + turns.inputLimit + kStaticInputMargin);
        assert(out + kTurnLiterals <= window + windowSize);
        // FastBits::RefillBelow64 on the locals: 56..63 bits counted.
        uint64_t word;
        std::memcpy(&word, in, 8);
        buffer |= __builtin_bswap64(word) >> (count & 63);
        in += 7u - ((count >> 3) & 7u);
        count |= 56;
        // A literal is an entry that is neither slow nor a match: one test.
        if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
            take(entry);
            --codesLeft;
            *out++ = LiteralOf(entry);
            // A literal leaves bits enough for one more turn without a refill.
            entry = peek();
            if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                take(entry);
                --codesLeft;
                *out++ = LiteralOf(entry);
                entry = peek();
                // Two more literals fit the same top-up; a match after two
                // literals waits for the next turn's.
                if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                    take(entry);
                    --codesLeft;
                    *out++ = LiteralOf(entry);
                    entry = peek();
                    if ((entry & (kFastEntrySlow | kFastEntryMatch)) == 0) {
                        take(entry);
                        --codesLeft;
                        *out++ = LiteralOf(entry);
                        entry = peek();
                    }
                }
                continue;
            }
        }
        if ((entry & kFastEntrySlow) != 0) break;
        take(entry);
        --codesLeft;
        const uint32_t length = MatchLengthOf(entry);
        const uint32_t posEntry = PeekPosEntry(entries, buffer);
        if ((posEntry & kFastEntrySlow) != 0) {
            pending.length = length;
            break;
        }
        const uint16_t position = PositionOf(posEntry, buffer);
        take(posEntry);
        if (out + length > matchEnd) {
            pending = {length, true, position};
            break;
        }
        entry = peek();
        const auto destination = static_cast<uint32_t>(out - window);
        const uint32_t source = (destination - position - 1u) & windowMask;
        assert(destination + length + kShortCopySlack <= windowSize);
        if (source + length + kShortCopySlack <= windowSize) {
            CopyShortMatch(window, destination, source, length);
        } else {
            CopyWrappingMatch(window, windowMask, destination, source, length);
        }
        out += length;
    }
    turns.bits.buffer = buffer;
    turns.bits.count = static_cast<int32_t>(count & 63);
    turns.bits.pos = static_cast<uint32_t>(in - data);
    turns.windowPos = static_cast<uint32_t>(out - window);
    turns.codesLeft = codesLeft;
    return pending;
}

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
        if (f.windowPos + kTurnLiterals < f.windowSize && outputLeft > kTurnLiterals) {
            const uint32_t outputEnd = f.windowPos + outputLeft;
            StaticTurns turns{f.bits,
                              f.window,
                              f.windowSize,
                              f.windowPos,
                              std::min(f.windowSize - kTurnLiterals, outputEnd - kTurnLiterals),
                              std::min(f.windowSize - kShortCopySlack, outputEnd),
                              f.readEnd - kStaticInputMargin,
                              codesLeft,
                              &entries};
            pending = RunStaticTurns(turns);
            f.bits = turns.bits;
            f.decodedCount += turns.windowPos - f.windowPos;
            f.windowPos = turns.windowPos;
            codesLeft = static_cast<uint16_t>(turns.codesLeft);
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

// The fast loop of -lh1- and -lh2-: runs while the block read ahead holds
// kFastInputMargin more bytes, and does what the careful step of DecodeCodes
// does on a FastFrame: the walk and the -lh1- position on its bits, the
// counting by UpdateCodeOn on the trees' arrays held across codes (which
// touches only the trees); an -lh2- position is read by DecodePosAdaptive on
// the context, which counts it on the context's trees.
constexpr uint16_t kAdaptiveLengthBase = LengthBase(kMethodLh1);
static_assert(LengthBase(kMethodLh2) == kAdaptiveLengthBase);

template <bool kSixBitPositions>
Flow DecodeAdaptiveRun(FilterContext& c, uint32_t& flushed) {
    if (c.tableCorrupt != 0 || c.bitCount < kBitsKeptAhead) return Flow::kGoOn;
    const int16_t* const nodeChild = c.buffers.nodeChild;
    const uint16_t* const posTable = c.buffers.posTable;
    const uint8_t* const posLengths = c.buffers.posLengths;
    const uint16_t posSymbols = static_cast<uint16_t>(c.posCodeCount);
    const uint32_t escapeSymbol = c.escapeSymbol;
    FastFrame f(c, flushed);
    TreeArrays tree(c);
    while (f.GoesOn()) {
        const WalkedLeaf walked = WalkCodeTree(nodeChild, f.bits);
        uint16_t code = LeafSymbol(walked.value);
        // The counting starts at the leaf the walk ended on, without asking
        // symbolLeaf, so its first loads need not wait for the walk's last.
        UpdateCodeOn(tree, code, walked.node, c);
        if (code <= 0xFF) {
            if (f.Literal(static_cast<uint8_t>(code)) == Flow::kStop) {
                tree.Store(c);
                return Flow::kStop;
            }
            continue;
        }
        if (code == escapeSymbol) code = static_cast<uint16_t>(code + f.bits.Read(kAdaptiveEscapeBits));
        uint16_t position;
        if (!kSixBitPositions || !TryDecodePosSixBit(posTable, posLengths, posSymbols, f.bits, position)) {
            f.Store();
            tree.Store(c);
            position = kSixBitPositions ? DecodePosSixBit(c) : DecodePosAdaptive(c);
            if (DataStopped(c)) return Flow::kGoOn;
            f.Load();
            tree.blocksInUse = c.blocksInUse;
        }
        if (f.Match(static_cast<uint32_t>(code - kAdaptiveLengthBase), position) == Flow::kStop) {
            tree.Store(c);
            return Flow::kStop;
        }
    }
    tree.Store(c);
    f.Store();
    return Flow::kGoOn;
}

// Decodes codes until the original size is reached, the data stops (ran out
// or a table proved corrupt), or a flush stops. The method's decoders are
// bound in at compile time: a code costs no call through a pointer. A method
// with a fast loop runs it first; each code it leaves takes one careful step.
// A position decoder returns 16 bits, or 32 where the dictionary is larger.
template <uint16_t (*DecodeCodeOf)(FilterContext&), auto DecodePositionOf, uint16_t kMatchLengthBase,
          Flow (*FastRunOf)(FilterContext&, uint32_t&) = nullptr>
Flow DecodeCodes(FilterContext& c, uint32_t& flushed) {
    const uint32_t originalSize = c.header.originalSize;
    const uint32_t windowSize = c.windowSize;
    const uint32_t mask = windowSize - 1;
    uint8_t* const window = c.buffers.window;
    while (c.decodedCount < originalSize) {
        if constexpr (FastRunOf != nullptr) {
            if (FastRunOf(c, flushed) == Flow::kStop) return Flow::kStop;
            if (DataStopped(c)) return Flow::kGoOn;
            if (c.decodedCount >= originalSize) break;
        }
        uint16_t code = DecodeCodeOf(c);
        if (DataStopped(c)) return Flow::kGoOn;
        if (code <= 0xFF) {
            window[c.windowPos++] = static_cast<uint8_t>(code);
            ++c.decodedCount;
            if (c.windowPos == windowSize && FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
            continue;
        }
        uint32_t length = static_cast<uint32_t>(code - kMatchLengthBase);
        const uint32_t position = DecodePositionOf(c);
        if (DataStopped(c)) return Flow::kGoOn;
        uint32_t source = (c.windowPos - position - 1u) & mask;
        // A final match never carries the output past the original size.
        length = std::min(length, originalSize - c.decodedCount);
        c.decodedCount += length;
        if (FitsShortCopy(windowSize, c.windowPos, source, length)) {
            CopyShortMatch(window, c.windowPos, source, length);
            c.windowPos += length;
        } else if (CopyMatch(c, source, length, flushed) == Flow::kStop) {
            return Flow::kStop;
        }
    }
    return Flow::kGoOn;
}

static_assert(LengthBase(kMethodLh4) == LengthBase(kMethodLh5) && LengthBase(kMethodLh6) == LengthBase(kMethodLh5) &&
                  LengthBase(kMethodLh7) == LengthBase(kMethodLh5) && LengthBase(kMethodLhx) == LengthBase(kMethodLh5),
              "the static methods share one loop");

// The dispatch by MethodId, once per member, to the loop bound to the
// method's code and position decoders and its MethodTable length base (a
// switch: each loop is its own instance, with nothing called through a
// pointer per code).
Flow DecodeWithMethod(FilterContext& c, uint32_t& flushed) {
    switch (c.header.methodId) {
        case kMethodLh1:
            return DecodeCodes<DecodeCodeAdaptive, DecodePosSixBit, LengthBase(kMethodLh1), DecodeAdaptiveRun<true>>(
                c, flushed);
        case kMethodLh2:
            return DecodeCodes<DecodeCodeAdaptive, DecodePosAdaptive, LengthBase(kMethodLh2), DecodeAdaptiveRun<false>>(
                c, flushed);
        case kMethodLh3: return DecodeCodes<DecodeCodeLh3, DecodePosSixBit, LengthBase(kMethodLh3)>(c, flushed);
        case kMethodLh4:
        case kMethodLh5:
        case kMethodLh6:
        case kMethodLh7:
        case kMethodLhx:
            return DecodeCodes<DecodeCodeStatic, DecodePosStatic, LengthBase(kMethodLh5), DecodeStaticRun>(c, flushed);
        case kMethodLzs: return DecodeCodes<DecodeCodeLzs, DecodePosLzs, LengthBase(kMethodLzs)>(c, flushed);
        case kMethodLz5: return DecodeCodes<DecodeCodeLz5, DecodePosLz5, LengthBase(kMethodLz5)>(c, flushed);
        default: return Flow::kGoOn;
    }
}

}  // namespace

namespace {

void DecodeInWindow(FilterContext& c) {
    StartPackedData(MemberDataSize(c.header), c);
    std::memset(c.buffers.window, kWindowFill, c.windowSize);
    // Nothing of the previous member carries over; -lz5- does not prime the
    // BitReader, so the frame clears the data flags itself. A table build
    // leaves the entries it does not write as they were, so the decode tables
    // start as at open: a member decodes the same however earlier extractions
    // ended.
    c.tableCorrupt = 0;
    ClearDecodeTables(c);
    StartMethod(c);

    c.decodedCount = 0;
    c.windowPos = 0;
    uint32_t flushed = 0;  // bytes written in full windows
    if (DecodeWithMethod(c, flushed) == Flow::kStop) return;
    // A corrupt table or tree stopped the member: error 9, before what was
    // decoded is written.
    if (c.tableCorrupt != 0) HostAbortWithError(c, LZH_ERROR_INVALID_DATA);

    // What was decoded is written, also when the data stopped short.
    if (c.windowPos > 0 && !WriteWindow(c, c.windowPos)) return;
    if (DataStopped(c)) c.errorFlag = 1;
    ReportDone(c);
}

}  // namespace

// A window larger than the window buffer (-lhx-) is bound for the member
// alone; a context that cannot get it fails the member before reading its data.
void DecodeMember(FilterContext& c) {
    c.dictBits = DictionaryBits(c.header.methodId);
    c.windowSize = 1u << c.dictBits;
    if (c.windowSize <= kWindowBufferSize) {
        DecodeInWindow(c);
        return;
    }
    if (!HoldLargeWindow(c)) {
        c.errorFlag = 1;
        return;
    }
    uint8_t* const windowBinding = c.buffers.window;
    c.buffers.window = c.largeWindow;
    DecodeInWindow(c);
    c.buffers.window = windowBinding;
}

void ClearDecodeTables(FilterContext& c) {
    const DecoderBuffers& b = c.buffers;
    std::memset(b.codeTable, 0, kCodeTableCount * sizeof *b.codeTable);
    std::memset(b.posTable, 0, kPosTableCount * sizeof *b.posTable);
    std::memset(b.treeLeft, 0, kTreeNodeCount * sizeof *b.treeLeft);
    std::memset(b.treeRight, 0, kTreeNodeCount * sizeof *b.treeRight);
}

void StartMethod(FilterContext& c) {
    if (c.header.methodId >= kMethodCount) return;
    void (*const start)(FilterContext&) = MethodTable[c.header.methodId].start;
    if (start != nullptr) start(c);
}
