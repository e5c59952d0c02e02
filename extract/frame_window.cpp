// The window's writes and the copies that may fill it (frame_window.h).
#include "extract/frame_window.h"

#include <algorithm>
#include <cstring>

#include "decoding/window_copy.h"
#include "extract/progress_report.h"
#include "filter/host_calls.h"

// Writes `count` bytes of the ring from index `start`; a written count that
// differs from `count` is a failure.
bool WriteWindow(FilterContext& c, uint32_t start, uint32_t count) {
    InputTell(c);
    if (OutputWrite(c, c.buffers.window + start, count) != count) {
        c.errorFlag = 1;
        return false;
    }
    return true;
}

// The full window that starts at ring index `start`: write it and report
// progress. Stops on a failed write (no further report) or when the host
// cancels.
Flow WriteFullWindow(FilterContext& c, uint32_t start, uint32_t& flushed) {
    if (!WriteWindow(c, start, c.windowSize)) return Flow::kStop;
    flushed += c.windowSize;
    if (ReportProgress(c, ProgressPercentage(flushed, c.header.originalSize))) {
        c.errorFlag = 1;
        return Flow::kStop;
    }
    return Flow::kGoOn;
}

// A window is full (windowPos has reached the end of one): write it, as
// WriteFullWindow, and at the ring's end start again at 0.
Flow FlushWindow(FilterContext& c, uint32_t& flushed) {
    const Flow flow = WriteFullWindow(c, c.windowPos - c.windowSize, flushed);
    if (c.windowPos == c.ringSize) c.windowPos = 0;
    return flow;
}

void FillHistory(FilterContext& c, uint32_t windowPos) {
    const uint32_t from = std::max(windowPos, c.ringSize - c.windowSize);
    std::memset(c.buffers.window + from, kHistoryFill, c.ringSize - from);
    c.historyUnfilled = 0;
}

uint32_t PutSpacesBeforeMember(FilterContext& c) {
    const uint32_t from = kRingBufferSize - c.windowSize;
    const uint32_t keptFrom = kRingBufferSize - c.spacesKept;
    if (keptFrom > from) std::memset(c.buffers.window + from, kHistoryFill, keptFrom - from);
    c.spacesKept = 0;
    return std::min(from, keptFrom);
}

void KeepSpaces(FilterContext& c, uint32_t spacesFrom) {
    // The ring has not come round: the member wrote below decodedCount plus
    // a copy's overrun.
    if (c.decodedCount >= kRingBufferSize - kCopyOverrun) return;
    c.spacesKept = kRingBufferSize - std::max(spacesFrom, c.decodedCount + kCopyOverrun);
}

// Copies `length` bytes from ring index `source` to windowPos, in the order
// of a byte-by-byte copy (a source that overlaps its destination repeats the
// bytes just written), flushing each time a window fills.
Flow CopyMatch(FilterContext& c, uint32_t source, uint32_t length, uint32_t& flushed) {
    uint8_t* window = c.buffers.window;
    const uint32_t mask = c.ringSize - 1;
    while (length > 0) {
        uint32_t run = std::min({length, RoomInWindow(c.windowSize, c.windowPos), c.ringSize - source});
        if (source < c.windowPos && c.windowPos - source < run) {
            for (uint32_t i = 0; i < run; ++i) window[c.windowPos + i] = window[source + i];
        } else {
            std::memmove(window + c.windowPos, window + source, run);
        }
        c.windowPos += run;
        source = (source + run) & mask;
        length -= run;
        if ((c.windowPos & (c.windowSize - 1)) == 0 && FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
    }
    return Flow::kGoOn;
}
