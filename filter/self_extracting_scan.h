// The search for a self-extracting program's archive beyond its first 4,096
// bytes, where only a header that is sound as a whole is taken.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"

// The bytes of the program searched for a sound header.
inline constexpr uint32_t kSoundHeaderScanBytes = 256 * 1024;

// Searches the first kSoundHeaderScanBytes of the input, counted from its
// start, for the first position at which a sound member header begins; true
// with that position. Needs the buffers bound; reads go through the I/O
// buffer and the window, and the input is left anywhere.
bool FindSoundHeader(FilterContext& context, uint32_t& position);
