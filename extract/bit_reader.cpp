// STUB
#include "extract/decoder_frame.h"
void PrimeBits(FilterContext&) {}
void ConsumeBits(uint8_t, FilterContext&) {}
uint16_t ReadBits(uint8_t, FilterContext&) { return 0; }
