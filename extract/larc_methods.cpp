// STUB
#include "extract/larc_methods.h"
void StartLzs(FilterContext&) {}
uint16_t DecodeCodeLzs(FilterContext&) { return 0; }
uint16_t DecodePosLzs(FilterContext&) { return 0; }
void StartLz5(FilterContext&) {}
uint16_t DecodeCodeLz5(FilterContext&) { return 0; }
uint16_t DecodePosLz5(FilterContext&) { return 0; }
