// STUB
#include "extract/decoder_frame.h"
const uint16_t kDictionaryBits[kMethodCount] = {0, 12, 13, 13, 12, 13, 15, 16, 11, 0, 12};
void DecodeMember(FilterContext& c) { c.errorFlag = 1; }
void StartMethod(FilterContext&) {}
uint16_t DecodeCode(FilterContext&) { return 0; }
uint16_t DecodePosition(FilterContext&) { return 0; }
