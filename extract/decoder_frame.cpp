// The sliding-window decoder frame shared by every compressed method: it sizes
// and presets the window, starts the member's method, copies the literals and
// matches that the method decodes into the window, writes each full window to
// the output and reports progress.
#include "extract/decoder_frame.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "decoding/window_copy.h"
#include "extract/frame_window.h"
#include "extract/larc_methods.h"
#include "extract/progress_report.h"
#include "filter/host_calls.h"
#include "huffman/adaptive_fast_loop.h"
#include "huffman/huffman_tables.h"
#include "huffman/static_fast_loop.h"

namespace {

constexpr uint8_t kWindowFill = 0x20;  // the window starts as spaces

// Decodes codes until the original size is reached, the data stops (ran out
// or a table proved corrupt), or a flush stops. The method's decoders are
// bound in at compile time: a code costs no call through a pointer. A method
// with a fast loop runs it first; each code it leaves takes one careful step.
// A position decoder returns 16 bits, or 32 where the dictionary is larger.
template <uint16_t (*DecodeCodeOf)(FilterContext&), auto DecodePositionOf, uint16_t kMatchLengthBase,
          auto FastRunOf = nullptr>
Flow DecodeCodes(FilterContext& c, uint32_t& flushed) {
    const uint32_t originalSize = c.header.originalSize;
    const uint32_t windowSize = c.windowSize;
    const uint32_t mask = windowSize - 1;
    uint8_t* const window = c.buffers.window;
    while (c.decodedCount < originalSize) {
        // Told by its type: a function's address is no constant where the
        // sanitizer build keeps null checks.
        if constexpr (!std::is_same_v<decltype(FastRunOf), std::nullptr_t>) {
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

static_assert(LengthBase(kMethodLh1) == kAdaptiveMatchSymbolBias && LengthBase(kMethodLh2) == kAdaptiveMatchSymbolBias,
              "the adaptive fast loop takes the length base of -lh1- and -lh2-");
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
