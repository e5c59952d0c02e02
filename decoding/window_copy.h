// Copies of a match within the sliding window that need no flush: the short
// copy of a match clear of the window's end, and the copy whose source wraps
// round it. Both give the bytes of a byte-by-byte copy.
#pragma once

#include <cstdint>
#include <cstring>

// A match that neither wraps around the window nor comes within
// kShortCopySlack bytes of its end, in the order of a byte-by-byte copy.
// Where the source lies ahead of the destination or at least eight bytes
// behind it, eight bytes go at a time, the first sixteen whatever the length:
// the copy may run past the match, so the bytes behind it (history that later
// matches may still reach) are put back afterwards.
inline constexpr uint32_t kShortCopySlack = 16;

// The most bytes past a match's end that a copy of the decoders may write:
// the 32-byte copy of the static fast loop's uniform turns, and a literal's
// byte stored behind it. Within a member, no byte of the window at or beyond
// its count decoded plus these is written.
inline constexpr uint32_t kCopyOverrun = 33;

// Hides a copy loop's index from the compiler, so that the loop stays one
// chunk a turn: vectorised, it would first test how far the source lies
// behind the destination (the byte loop's source is always too close for a
// vector), and the decoding loops that inline the copy would keep the
// destination and the source on the stack for that test on every match.
__attribute__((always_inline)) inline void KeepScalar(uint32_t& index) { __asm__("" : "+r"(index)); }

// The same copy by its two ends in the window, `to` and `from`.
inline void CopyShortMatch(uint8_t* to, const uint8_t* from, uint32_t length) {
    auto copyEight = [&](uint32_t i) {
        uint64_t chunk;
        std::memcpy(&chunk, from + i, 8);
        std::memcpy(to + i, &chunk, 8);
    };
    // One unsigned test: a source ahead of the destination wraps to a
    // difference of at least 2^32 less the ring's size.
    const auto behindBy = static_cast<uint32_t>(to - from);
    if (behindBy >= 8) {
        uint8_t behind[kShortCopySlack];
        std::memcpy(behind, to + length, kShortCopySlack);
        copyEight(0);
        copyEight(8);
        for (uint32_t i = 16; i < length; i += 8) {
            copyEight(i);
            KeepScalar(i);
        }
        std::memcpy(to + length, behind, kShortCopySlack);
        return;
    }
    if (behindBy == 1) {
        std::memset(to, *from, length);
        return;
    }
    for (uint32_t i = 0; i < length; ++i) {
        to[i] = from[i];
        KeepScalar(i);
    }
}

inline void CopyShortMatch(uint8_t* window, uint32_t destination, uint32_t source, uint32_t length) {
    CopyShortMatch(window + destination, window + source, length);
}

// What CopyShortMatch assumes of a match.
inline bool FitsShortCopy(uint32_t windowSize, uint32_t destination, uint32_t source, uint32_t length) {
    return destination + length + kShortCopySlack <= windowSize && source + length + kShortCopySlack <= windowSize;
}

// A match whose source runs over the window's end (its destination does not),
// byte by byte.
__attribute__((noinline)) inline void CopyWrappingMatch(uint8_t* window, uint32_t mask, uint32_t destination,
                                                        uint32_t source, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) window[destination + i] = window[(source + i) & mask];
}
