// STUB
#include "filter/filter_context.h"
uint16_t AllocateBuffers(FilterContext&) { return 1; }
void ReleaseBuffers(FilterContext&) {}
void BindBuffers(FilterContext&) {}
void UnbindBuffers(FilterContext&) {}
