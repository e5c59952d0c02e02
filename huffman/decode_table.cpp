// STUB
#include "huffman/huffman_tables.h"
void BuildDecodeTable(int16_t, const uint8_t*, int16_t, uint16_t*, FilterContext&) {}
void ReportCorruptTable(FilterContext&) {}
