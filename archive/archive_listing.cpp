// STUB
#include "filter/filter_context.h"
extern "C" {
int32_t VwStreamSection(HostStream*, FilterContext*) { return 0; }
int32_t VwStreamRead(HostStream*, FilterContext*) { return 1; }
}
