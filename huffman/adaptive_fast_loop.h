// The fast loop of -lh1- and -lh2-, beside the careful decoders of
// adaptive_tree.cpp: the walk and the counting on the trees' arrays held in
// locals across codes, straight into the window.
#pragma once

#include <cstdint>

#include "extract/frame_window.h"

struct FilterContext;

// The fast loop of -lh1- and -lh2-: runs while the block read ahead holds
// kFastInputMargin more bytes, and does what the careful step of DecodeCodes
// does on a RoomFrame: the walk (the code tree's first levels from a table
// built at the start and again after a trade in them or a halving), the
// position on its bits, the counting by UpdateCodeOn and of the -lh2-
// position on the trees' arrays held across codes (which touches only the
// trees); an -lh2- position before which the position tree gains a leaf or
// is halved is read by DecodePosAdaptive on the context.
// A match's length is its code less kAdaptiveMatchSymbolBias.
template <bool kSixBitPositions>
Flow DecodeAdaptiveRun(FilterContext& c, uint32_t& flushed);
