// STUB
#include "huffman/huffman_tables.h"
void StartLh1(FilterContext&) {}
void StartLh2(FilterContext&) {}
uint16_t DecodeCodeAdaptive(FilterContext&) { return 0; }
uint16_t DecodePosAdaptive(FilterContext&) { return 0; }
