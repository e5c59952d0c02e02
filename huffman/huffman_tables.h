// Huffman decoders of -lh1- to -lh7-: the table builder, static blocks,
// -lh3- blocks and adaptive trees.
#pragma once

#include <cstdint>

struct FilterContext;

// Canonical decode table of `symbolCount` lengths into a first-level table of
// 2^tableBits entries with overflow trees in treeLeft / treeRight. A corrupt
// list is reported with ReportCorruptTable and the build stops.
void BuildDecodeTable(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      FilterContext& context);

// Error 9 through SOAbortWithError, once per member, and tableCorrupt = 1:
// the member's decoding ends at the next check of the frame.
void ReportCorruptTable(FilterContext& context);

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
