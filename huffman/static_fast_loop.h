// The fast loop of -lh4- .. -lh7- and -lhx-, beside the careful decoders of
// static_blocks.cpp: codes resolved in one lookup of the block's resolved
// entries (static_fast_path.h), straight into the window.
#pragma once

#include <cstdint>

#include "extract/frame_window.h"

struct FilterContext;

// The fast loop of -lh4- .. -lh7-: runs while the block has codes left, the
// block read ahead holds kStaticInputMargin more bytes and each code resolves in
// one lookup of its resolved entries, and returns at the first code that needs
// more, which the careful step of DecodeCodes then takes. It does what that
// step does, on a FastFrame: unchecked turns wherever they fit, checked ones
// (which flush and cut the final match) for what the unchecked ones leave at
// the window's end and the member's; a position code longer than its table's
// bits is read by DecodePosStatic on the context. Each turn starts with the
// buffer topped up to more bits than one code and its position take.
Flow DecodeStaticRun(FilterContext& c, uint32_t& flushed);
