// The window's writes and the copies that may fill it (frame_window.h).
#include "extract/frame_window.h"

#include <cstring>

#include "extract/progress_report.h"
#include "filter/host_calls.h"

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
