// Stand-in for the host core library: its one function the filter uses.
#pragma once

#include <cstdint>

#define BRELVIN_EXPORT __attribute__((visibility("default")))

extern "C" {
// Nonzero: an overwritten stack frame is raised as a non-continuable exception.
BRELVIN_EXPORT int32_t QueryRaiseOnStackOverrun(void);
// For hosts and tests: sets the answer of QueryRaiseOnStackOverrun.
BRELVIN_EXPORT void BrelvinSetRaiseOnStackOverrun(int32_t answer);
}
