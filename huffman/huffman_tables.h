// Huffman decoders of -lh1- to -lh7-: static blocks, -lh3- blocks and
// adaptive trees (the table build they share is decoding/decode_table.h).
#pragma once

#include <cstdint>

#include "decoding/decode_table.h"

struct FilterContext;

// -lh4- .. -lh7- and -lhx-
void StartStatic(FilterContext& context);
uint16_t DecodeCodeStatic(FilterContext& context);
uint32_t DecodePosStatic(FilterContext& context);  // below 2^19 (-lhx-), 2^16 for the others
void ReadPosLengths(uint16_t count, uint8_t countBits, int16_t skipIndex, FilterContext& context);
void ReadCodeLengths(FilterContext& context);

// -lh3- (DecodePosSixBit serves -lh1- too)
void StartLh3(FilterContext& context);
uint16_t DecodeCodeLh3(FilterContext& context);
uint16_t DecodePosSixBit(FilterContext& context);
void ReadLh3CodeLengths(FilterContext& context);
void ReadLh3PosLengths(FilterContext& context);
void FillReadyMadeLengths(int32_t row, FilterContext& context);

// -lh1- and -lh2-
void StartLh1(FilterContext& context);
void StartLh2(FilterContext& context);
uint16_t DecodeCodeAdaptive(FilterContext& context);
uint16_t DecodePosAdaptive(FilterContext& context);
