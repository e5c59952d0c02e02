// STUB
#include "huffman/huffman_tables.h"
void StartLh3(FilterContext&) {}
uint16_t DecodeCodeLh3(FilterContext&) { return 0; }
uint16_t DecodePosSixBit(FilterContext&) { return 0; }
void ReadLh3CodeLengths(FilterContext&) {}
void ReadLh3PosLengths(FilterContext&) {}
void FillReadyMadeLengths(int32_t, FilterContext&) {}
