// The window as the frame writes it, for the frame and for the methods' fast
// loops: each full window written and progress reported, the copy of a match
// that may wrap or fill the window, and the frame's state in locals (FastFrame).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "decoding/bit_reader.h"
#include "decoding/window_copy.h"
#include "filter/filter_context.h"

// How a flush or the decoding loop ended.
enum class Flow { kGoOn, kStop };

// Writes the window's first `count` bytes; a written count that differs from
// `count` is a failure.
bool WriteWindow(FilterContext& c, uint32_t count);

// The window is full: write it whole and report progress. Stops on a failed
// write (no further report) or when the host cancels.
Flow FlushWindow(FilterContext& c, uint32_t& flushed);

// Copies `length` bytes from window index `source` to windowPos, in the order
// of a byte-by-byte copy (a source that overlaps its destination repeats the
// bytes just written), flushing each time the window fills.
Flow CopyMatch(FilterContext& c, uint32_t source, uint32_t length, uint32_t& flushed);

// The member's data stopped: it ran out, or a table proved corrupt.
inline bool DataStopped(const FilterContext& c) { return c.tableCorrupt != 0 || c.dataExhausted != 0; }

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
