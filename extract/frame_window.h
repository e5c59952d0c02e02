// The window as the frame writes it, for the frame and for the methods' fast
// loops: each full window written and progress reported, the copy of a match
// that may wrap or fill the window, and the frame's state in locals (FastFrame).
//
// The history runs round a ring of ringSize bytes, windowSize or a multiple
// of it (the static methods take the whole window buffer), and the output
// goes in windows of windowSize bytes: a window is full, and written, where
// windowPos reaches a multiple of windowSize; at ringSize it starts again at
// 0. With a ring of the window's size that is the window written whole each
// time it fills.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "decoding/bit_reader.h"
#include "decoding/window_copy.h"
#include "filter/filter_context.h"

// How a flush or the decoding loop ended.
enum class Flow { kGoOn, kStop };

// Writes `count` bytes of the ring from index `start`; a written count that
// differs from `count` is a failure.
bool WriteWindow(FilterContext& c, uint32_t start, uint32_t count);

// The full window that starts at ring index `start`: write it and report
// progress. Stops on a failed write (no further report) or when the host
// cancels.
Flow WriteFullWindow(FilterContext& c, uint32_t start, uint32_t& flushed);

// A window is full (windowPos has reached the end of one): write it, as
// WriteFullWindow, and at the ring's end start again at 0.
Flow FlushWindow(FilterContext& c, uint32_t& flushed);

// What stands before a member's first byte: spaces.
inline constexpr uint8_t kHistoryFill = 0x20;

// The spaces that stand before a member's first byte, for a method whose
// history runs round the whole buffer: put in only when a match first
// reaches back before the member's start, over the ring's bytes not yet
// written that such a match may read (its last windowSize bytes, from
// `windowPos` on). Until then no byte that could be read is missing.
void FillHistory(FilterContext& c, uint32_t windowPos);

// The spaces before a member's first byte where its history runs round a
// ring of kRingBufferSize: the ring's last windowSize bytes. Where members
// before left spaces there (spacesKept), only the rest are put in. Returns
// where the spaces start, for KeepSpaces.
uint32_t PutSpacesBeforeMember(FilterContext& c);

// Once a member is decoded, the ring's last bytes that still hold spaces
// (from spacesFrom on, less any it wrote) are kept for the next member.
// Until then spacesKept is 0: a member that stops short may have written
// anywhere in the ring.
void KeepSpaces(FilterContext& c, uint32_t spacesFrom);

// A match of distance position + 1 at decodedCount reaches back before the
// member's first byte, and the spaces there are still to be put in.
inline bool ReachesUnfilledHistory(const FilterContext& c, uint32_t position, uint32_t decodedCount) {
    return c.historyUnfilled != 0 && position >= decodedCount;
}

// The bytes from windowPos to the end of its window, where a flush is due.
inline uint32_t RoomInWindow(uint32_t windowSize, uint32_t windowPos) {
    return windowSize - (windowPos & (windowSize - 1));
}

// Copies `length` bytes from ring index `source` to windowPos, in the order
// of a byte-by-byte copy (a source that overlaps its destination repeats the
// bytes just written), flushing each time a window fills.
Flow CopyMatch(FilterContext& c, uint32_t source, uint32_t length, uint32_t& flushed);

// Whether a match from ring index `source` to windowPos takes the short copy:
// its destination clear of its window's end, its source of the ring's.
inline bool FitsShortCopyInWindow(uint32_t windowSize, uint32_t ringSize, uint32_t windowPos, uint32_t source,
                                  uint32_t length) {
    return length + kShortCopySlack <= RoomInWindow(windowSize, windowPos) &&
           FitsShortCopy(ringSize, windowPos, source, length);
}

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
    const uint32_t ringSize;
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
          ringSize(context.ringSize),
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
        assert(windowPos < ringSize && decodedCount < originalSize);
        window[windowPos++] = byte;
        ++decodedCount;
        if ((windowPos & (windowSize - 1)) != 0) return Flow::kGoOn;
        Store();
        if (FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
        Load();
        return Flow::kGoOn;
    }

    __attribute__((always_inline)) Flow Match(uint32_t length, uint32_t position) {
        if (ReachesUnfilledHistory(c, position, decodedCount)) FillHistory(c, windowPos);
        const uint32_t source = (windowPos - position - 1u) & (ringSize - 1);
        length = std::min(length, originalSize - decodedCount);
        decodedCount += length;
        if (FitsShortCopyInWindow(windowSize, ringSize, windowPos, source, length)) {
            CopyShortMatch(window, windowPos, source, length);
            windowPos += length;
            return Flow::kGoOn;
        }
        Store();
        if (CopyMatch(c, source, length, flushed) == Flow::kStop) return Flow::kStop;
        Load();
        return Flow::kGoOn;
    }

    // The windows that a fast loop's run filled from ring index `start` (the
    // start of the window it began in) on: written in their order, their
    // progress reported, before anything else reads or writes.
    Flow WriteFilledWindows(uint32_t start) {
        if (windowPos - start < windowSize) return Flow::kGoOn;
        Store();
        for (; windowPos - start >= windowSize; start += windowSize) {
            if (WriteFullWindow(c, start, flushed) == Flow::kStop) return Flow::kStop;
        }
        Load();
        return Flow::kGoOn;
    }
};

// FastFrame's work with fewer values to hold across a turn, for a loop whose
// turn is long (the adaptive methods' counting): `room` counts down the bytes
// that may be written before the window's end or the member's end, whichever
// comes first, so a literal tests one value; the read limit is the block's
// end less the margin, so the loop's test of the input is one compare. Either
// running out sends a turn to the careful path, which writes a full window
// and counts both again.
//
//   window   0 .. windowPos - 1 | windowPos .. windowPos + room - 1 | ..
//            written              room                                 full or past the member
//   windowPos = out - window; decodedCount = decodedBase + windowPos
struct RoomFrame {
    FilterContext& c;
    uint32_t& flushed;
    uint8_t* const window;
    const uint32_t windowMask;  // ringSize - 1
    FastBits bits;
    uint32_t readLimit;    // turns go on while bits.pos < readLimit
    uint8_t* out;          // window + windowPos
    uint32_t room;         // min(windowSize - windowPos, originalSize - decodedCount)
    uint32_t decodedBase;  // decodedCount - windowPos

    RoomFrame(FilterContext& context, uint32_t& flushedBytes, uint32_t margin)
        : c(context),
          flushed(flushedBytes),
          window(context.buffers.window),
          windowMask(context.ringSize - 1),
          bits(context),
          margin_(margin) {
        Count();
    }

    uint32_t WindowPos() const { return static_cast<uint32_t>(out - window); }
    uint32_t DecodedCount() const { return decodedBase + WindowPos(); }

    void Store() {
        bits.Store(c);
        c.windowPos = WindowPos();
        c.decodedCount = DecodedCount();
    }
    void Load() {
        bits = FastBits(c);
        Count();
    }
    // More codes to go, and the margin's bytes in the block read ahead.
    bool GoesOn() const { return room != 0 && bits.pos < readLimit; }

    __attribute__((always_inline)) Flow Literal(uint8_t byte) {
        assert(room != 0);
        *out++ = byte;
        if (--room != 0) [[likely]] return Flow::kGoOn;
        return RoomRanOut();
    }

    // A match clear of the room's end and the window's slack takes the short
    // copy; any other goes to CopyMatch, cut at the member's end.
    __attribute__((always_inline)) Flow Match(uint32_t length, uint32_t position) {
        const uint32_t windowPos = WindowPos();
        const uint32_t source = (windowPos - position - 1u) & windowMask;
        if (length < room && FitsShortCopy(windowMask + 1, windowPos, source, length)) [[likely]] {
            CopyShortMatch(window, windowPos, source, length);
            out += length;
            room -= length;
            return Flow::kGoOn;
        }
        return LongMatch(source, length);
    }

private:
    uint32_t margin_;

    // The window's state from the context: the room, the read limit and the
    // count's base.
    void Count() {
        out = window + c.windowPos;
        decodedBase = c.decodedCount - c.windowPos;
        room = std::min(RoomInWindow(c.windowSize, c.windowPos), c.header.originalSize - c.decodedCount);
        readLimit = c.readEnd >= margin_ ? c.readEnd - margin_ + 1 : 0;
    }

    // The room ran out at a literal: the window is full (write it) or the
    // member has ended (the loop ends with room 0).
    Flow RoomRanOut() {
        Store();
        if ((c.windowPos & (c.windowSize - 1)) == 0 && FlushWindow(c, flushed) == Flow::kStop) return Flow::kStop;
        Load();
        return Flow::kGoOn;
    }

    Flow LongMatch(uint32_t source, uint32_t length) {
        Store();
        length = std::min(length, c.header.originalSize - c.decodedCount);
        c.decodedCount += length;
        if (CopyMatch(c, source, length, flushed) == Flow::kStop) return Flow::kStop;
        Load();
        return Flow::kGoOn;
    }
};
