// The sliding-window decoder frame shared by every compressed method: it sizes
// and presets the window, starts the member's method, copies the literals and
// matches that the method decodes into the window, writes each full window to
// the output and reports progress.
#include "extract/decoder_frame.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

#include "decoding/window_copy.h"
#include "extract/frame_window.h"
#include "extract/progress_report.h"
#include "filter/host_calls.h"

namespace {

// Decodes codes until the original size is reached, the data stops (ran out
// or a table proved corrupt), or a flush stops. The method's decoders are
// bound in at compile time: a code costs no call through a pointer. A method
// with a fast loop runs it first; each code it leaves takes one careful step.
// kRingsRoundBuffer: the method's history runs round the whole buffer; in
// the -lhx- window the spaces before the member are put in only when a match
// reaches them.
template <DecodeCodeFn DecodeCodeOf, DecodePositionFn DecodePositionOf, uint16_t kMatchLengthBase, bool kHasFastRun,
          FastRunFn FastRunOf, bool kRingsRoundBuffer>
Flow DecodeCodes(FilterContext& c, uint32_t& flushed) {
    const uint32_t originalSize = c.header.originalSize;
    const uint32_t windowSize = c.windowSize;
    const uint32_t ringSize = c.ringSize;
    const uint32_t mask = ringSize - 1;
    uint8_t* const window = c.buffers.window;
    while (c.decodedCount < originalSize) {
        // Told by the entry's flag: a function's address is no constant
        // where the sanitizer build keeps null checks.
        if constexpr (kHasFastRun) {
            if (FastRunOf(c, flushed) == Flow::kStop) return Flow::kStop;
            if (DataStopped(c)) return Flow::kGoOn;
            if (c.decodedCount >= originalSize) break;
        }
        uint16_t code = DecodeCodeOf(c);
        if (DataStopped(c)) return Flow::kGoOn;
        if (code <= 0xFF) {
            window[c.windowPos++] = static_cast<uint8_t>(code);
            ++c.decodedCount;
            if ((c.windowPos & (windowSize - 1)) == 0 && FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
            continue;
        }
        uint32_t length = static_cast<uint32_t>(code - kMatchLengthBase);
        const uint32_t position = DecodePositionOf(c);
        if (DataStopped(c)) return Flow::kGoOn;
        if constexpr (kRingsRoundBuffer) {
            if (ReachesUnfilledHistory(c, position, c.decodedCount)) FillHistory(c, c.windowPos);
        }
        uint32_t source = (c.windowPos - position - 1u) & mask;
        // A final match never carries the output past the original size.
        length = std::min(length, originalSize - c.decodedCount);
        c.decodedCount += length;
        if (FitsShortCopyInWindow(windowSize, ringSize, c.windowPos, source, length)) {
            CopyShortMatch(window, c.windowPos, source, length);
            c.windowPos += length;
        } else if (CopyMatch(c, source, length, flushed) == Flow::kStop) {
            return Flow::kStop;
        }
    }
    return Flow::kGoOn;
}

static_assert(LengthBase(kMethodLh1) == kAdaptiveMatchSymbolBias && LengthBase(kMethodLh2) == kAdaptiveMatchSymbolBias,
              "the adaptive fast loop takes the length base of -lh1- and -lh2-");

using DecodeLoopFn = Flow (*)(FilterContext&, uint32_t&);

// A method's loop, bound to the decoders and the length base of its
// MethodTable entry. Entries with the same decoders share one instance (the
// static methods one loop, -lh1- and -lh3- their position decoder).
template <uint16_t kId>
constexpr DecodeLoopFn LoopOf() {
    constexpr MethodEntry entry = MethodTable[kId];
    if constexpr (entry.stored) {
        return nullptr;
    } else {
        return &DecodeCodes<entry.code, entry.position, entry.lengthBase, entry.hasFastRun, entry.fastRun,
                            entry.ringsRoundBuffer>;
    }
}

template <uint16_t... kIds>
constexpr std::array<DecodeLoopFn, kMethodCount> LoopsOf(std::integer_sequence<uint16_t, kIds...>) {
    return {LoopOf<kIds>()...};
}

// Each MethodId's loop, in MethodTable order; null for the stored methods.
constexpr std::array<DecodeLoopFn, kMethodCount> kDecodeLoops =
    LoopsOf(std::make_integer_sequence<uint16_t, kMethodCount>{});

// The dispatch by MethodId through the method table, once per member: the
// one call through a pointer a member costs.
Flow DecodeWithMethod(FilterContext& c, uint32_t& flushed) {
    const uint16_t id = c.header.methodId;
    if (id >= kMethodCount || kDecodeLoops[id] == nullptr) return Flow::kGoOn;
    return kDecodeLoops[id](c, flushed);
}

}  // namespace

namespace {

void DecodeInWindow(FilterContext& c) {
    StartPackedData(MemberDataSize(c.header), c);
    // Before the member's first byte the history is spaces: the window's
    // size of them, at the ring's end, where a match reaches back from the
    // ring's start. In the window buffer's ring they are there from the
    // start, most often left by the members before, so that no turn of the
    // fast loop need test whether a match reaches them. In the -lhx- window
    // they are put in only if a match reaches them (FillHistory). The other
    // methods' presets and positions count on the whole window from the
    // start.
    const bool ringsRound = kMethodFacts[c.header.methodId].ringsRoundBuffer;
    const bool ringOfBuffer = ringsRound && c.ringSize == kRingBufferSize;
    const uint32_t spacesFrom = ringOfBuffer ? PutSpacesBeforeMember(c) : 0;
    c.historyUnfilled = ringsRound && !ringOfBuffer ? 1 : 0;
    if (!ringsRound) std::memset(c.buffers.window, kHistoryFill, c.windowSize);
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
    if (ringOfBuffer) KeepSpaces(c, spacesFrom);
    // A corrupt table or tree stopped the member: error 9, before what was
    // decoded is written.
    if (c.tableCorrupt != 0) HostAbortWithError(c, LZH_ERROR_INVALID_DATA);

    // What was decoded is written, also when the data stopped short: the
    // bytes after the last full window.
    const uint32_t held = c.windowPos & (c.windowSize - 1);
    if (held > 0 && !WriteWindow(c, c.windowPos - held, held)) return;
    if (DataStopped(c)) c.errorFlag = 1;
    ReportDone(c);
}

}  // namespace

// A window larger than the window buffer (-lhx-) is bound for the member
// alone; a context that cannot get it fails the member before reading its data.
void DecodeMember(FilterContext& c) {
    c.dictBits = DictionaryBits(c.header.methodId);
    c.windowSize = 1u << c.dictBits;
    c.ringSize = c.windowSize;
    if (c.windowSize <= kWindowBufferSize) {
        // A method whose matches name distances alone keeps its history
        // round the whole buffer: its fast loop then writes on across the
        // ends of windows, which are written once it returns.
        if (kMethodFacts[c.header.methodId].ringsRoundBuffer) c.ringSize = kRingBufferSize;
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
    void (*const start)(FilterContext&) = kMethodFacts[c.header.methodId].start;
    if (start != nullptr) start(c);
}
