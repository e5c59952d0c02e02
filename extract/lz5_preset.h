// The window contents with which every -lz5- member starts, by window index
// (ring position = index - 18, modulo 4,096), as LArc and the MS-DOS LHAs
// start it:
//   0 .. 17        18 zero bytes
//   18 .. 3,345    each byte value v = 0..255 thirteen times, at 18 + 13v .. 30 + 13v
//   3,346 .. 3,601 the byte values 0, 1, ..., 255
//   3,602 .. 3,857 the byte values 255, 254, ..., 0
//   3,858 .. 3,985 128 zero bytes
//   3,986 .. 4,095 110 spaces
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kLz5WindowSize = 4096;

inline constexpr std::array<uint8_t, kLz5WindowSize> kLz5Preset = [] {
    constexpr uint8_t kSpace = 0x20;
    constexpr uint32_t kRunLength = 13;
    std::array<uint8_t, kLz5WindowSize> window{};
    uint32_t i = 18;  // indices 0 .. 17 stay zero
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t k = 0; k < kRunLength; ++k) window[i++] = static_cast<uint8_t>(v);
    for (uint32_t v = 0; v < 256; ++v) window[i++] = static_cast<uint8_t>(v);
    for (uint32_t v = 256; v-- > 0;) window[i++] = static_cast<uint8_t>(v);
    for (uint32_t k = 0; k < 128; ++k) window[i++] = 0;
    while (i < kLz5WindowSize) window[i++] = kSpace;
    return window;
}();
static_assert(kLz5Preset[0] == 0 && kLz5Preset[17] == 0);
static_assert(kLz5Preset[18] == 0 && kLz5Preset[3345] == 255 && kLz5Preset[3346] == 0);
static_assert(kLz5Preset[3857] == 0 && kLz5Preset[3858] == 0 && kLz5Preset[3986] == 0x20);
