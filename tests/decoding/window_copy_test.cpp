#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoding/window_copy.h"

namespace {

// A window of distinct bytes, so that a byte taken from the wrong place shows.
std::vector<uint8_t> PatternedWindow(uint32_t size) {
    std::vector<uint8_t> window(size);
    for (uint32_t i = 0; i < size; ++i) window[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return window;
}

// The copy every match must equal: one byte after another, each one possibly
// a byte the same match has just written.
void CopyByteByByte(std::vector<uint8_t>& window, uint32_t destination, uint32_t source, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) window[destination + i] = window[source + i];
}

}  // namespace

// Every distance from an overlapping run of one byte to a source far behind
// or ahead, at the lengths where the chunked copy changes its steps: the
// window afterwards, the bytes behind the match included, is the byte-by-byte
// copy's.
TEST(CopyShortMatch, GivesTheBytesOfAByteByByteCopy) {
    constexpr uint32_t kWindowSize = 1024;
    constexpr uint32_t kDestination = 400;
    const uint32_t lengths[] = {3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 100, 255, 256};
    for (uint32_t length : lengths) {
        for (uint32_t distance = 1; distance <= 40; ++distance) {
            for (const bool ahead : {false, true}) {
                if (ahead && distance < length) continue;  // an overlapping source ahead is no match
                const uint32_t source = ahead ? kDestination + distance : kDestination - distance;
                ASSERT_TRUE(FitsShortCopy(kWindowSize, kDestination, source, length));
                std::vector<uint8_t> expected = PatternedWindow(kWindowSize);
                std::vector<uint8_t> copied = expected;
                CopyByteByByte(expected, kDestination, source, length);
                CopyShortMatch(copied.data(), kDestination, source, length);
                ASSERT_EQ(copied, expected) << "length " << length << ", source " << source;
            }
        }
    }
}

// A source that runs over the window's end continues at its start.
TEST(CopyWrappingMatch, ContinuesTheSourceAtTheWindowsStart) {
    constexpr uint32_t kWindowSize = 64;
    std::vector<uint8_t> window = PatternedWindow(kWindowSize);
    const std::vector<uint8_t> before = window;
    CopyWrappingMatch(window.data(), kWindowSize - 1, 20, 60, 10);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(window[20 + i], before[(60 + i) % kWindowSize]) << i;
    EXPECT_EQ(window[30], before[30]);
}
