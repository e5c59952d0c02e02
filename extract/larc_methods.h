// The LArc methods -lzs- and -lz5-: plain LZ77 items with absolute ring positions.
#pragma once

#include <cstdint>

struct FilterContext;

void StartLzs(FilterContext& context);
uint16_t DecodeCodeLzs(FilterContext& context);
uint16_t DecodePosLzs(FilterContext& context);

void StartLz5(FilterContext& context);
uint16_t DecodeCodeLz5(FilterContext& context);
uint16_t DecodePosLz5(FilterContext& context);
