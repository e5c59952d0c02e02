// STUB
#include "extract/decoder_frame.h"
extern "C" int32_t VwDoSpecial(HostStream*, const void*, ProgressProc, void*, uint16_t*, void*, FilterContext*) { return 9; }
uint16_t ExtractMember(FilterContext&) { return 1; }
uint16_t ReadChunk(uint16_t, FilterContext&) { return 0; }
bool LookUpMethod(const char*, uint16_t&) { return false; }
