#include "platform/brelvin.h"

// STUB
extern "C" int32_t QueryRaiseOnStackOverrun(void) { return 0; }
extern "C" void BrelvinSetRaiseOnStackOverrun(int32_t) {}
