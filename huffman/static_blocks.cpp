// STUB
#include "huffman/huffman_tables.h"
void StartStatic(FilterContext&) {}
uint16_t DecodeCodeStatic(FilterContext&) { return 0; }
uint16_t DecodePosStatic(FilterContext&) { return 0; }
void ReadPosLengths(uint16_t, uint8_t, int16_t, FilterContext&) {}
void ReadCodeLengths(FilterContext&) {}
