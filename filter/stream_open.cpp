// STUB
#include "filter/filter_context.h"
extern "C" {
int32_t VwStreamOpen(HostStream*, uint16_t, const char*, void*, FilterContext*) { return 14; }
void VwStreamClose(HostStream*, FilterContext*) {}
}
