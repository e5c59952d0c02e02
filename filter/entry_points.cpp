// STUB
#include "filter/filter_context.h"
extern "C" {
void VwGetRtns(void**, uint16_t) {}
int32_t VwGetInfo(void*, uint16_t) { return 0; }
FilterContext* VwAllocProc(void) { return nullptr; }
void VwFreeProc(FilterContext*) {}
void VwGetData(void*, FilterContext*) {}
void VwSetData(const void*, FilterContext*) {}
void VwLocalUp(void*, void**, FilterContext*) {}
void VwLocalDown(void*, void**) {}
void VwSetUser(void*, void*, FilterContext*) {}
void VwSetSoRtn(int16_t, SoRoutine, FilterContext*) {}
int32_t VwStreamSeek(void) { return 0; }
int32_t VwStreamTell(void) { return 0; }
void SODummy(void) {}
void VwGetSectionDataFunc(void) {}
void VwSetSectionDataFunc(void) {}
void VwStreamReadRecord(void) {}
}
