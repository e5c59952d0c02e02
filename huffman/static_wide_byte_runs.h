// -lh4- .. -lh7-: runs of literals whose codes have eight bits, taken up to
// 64 at a time in 64-byte vectors, on processors that have them (AVX-512
// with VBMI, and GFNI). In a block that gives most literals eight bits (data
// that packs no further), such literals come in runs of dozens; each code is
// the eight bits at its place in the data, so a run's codes are the data's
// bytes shifted by the run's first bit, and its literals those bytes looked
// up in a table of the block's eight-bit codes.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"

// The codes one wide step takes at most, and the data bytes it reads from
// its first code's byte on.
inline constexpr uint32_t kWideByteRunCodes = 64;
inline constexpr uint32_t kWideByteRunReadBytes = kWideByteRunCodes + 1;

// Whether this processor takes wide byte runs.
bool WideByteRunsServe();

// Fills the wide runs' table of a block from entries.byteLiteral: the
// literal of each eight-bit code, and the codes that are literals as one
// range. Where they are not one range (an over-full list, whose later codes
// take entries among an eight-bit code's), wideRunSpan is kNoWideRuns.
// Only where WideByteRunsServe().
void FillWideByteRunTable(StaticFastEntries& entries);
inline constexpr uint16_t kNoWideRuns = 0xFFFF;

// What a wide run took: codes, and the bits of the data they took.
struct WideRun {
    uint32_t codes;
    uint32_t bits;
};

// The literals from bit `bit` (0..7, from the top) of data[0] on: wide
// steps over the codes of eight-bit literals, and between them any other
// literal whose code the block's code entries resolve, up to the first
// match or slow code, at most `most` codes, their literals stored to
// out[0 .. codes - 1] and nothing beyond. Reads data[0 .. readable - 1]
// alone: a step goes only while kWideRunReadAhead bytes are left from the
// byte of its first code. Only where WideByteRunsServe() and the block's
// wideRunSpan is not kNoWideRuns.
inline constexpr uint32_t kWideRunReadAhead = kWideByteRunReadBytes + 8;
WideRun TakeWideByteRun(const uint8_t* data, uint32_t bit, uint32_t readable, uint8_t* out, uint32_t most,
                        const StaticFastEntries& entries);
