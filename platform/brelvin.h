// Stand-in for the host core library: its one function the filter uses, and
// a setter through which a host or a test chooses the answer.
#pragma once

#include <cstdint>

#define BRELVIN_EXPORT __attribute__((visibility("default")))

extern "C" {
// Nonzero: an overwritten stack frame is raised as a non-continuable exception.
// Zero (the answer until a host sets another): the standard report ends the process.
BRELVIN_EXPORT int32_t QueryRaiseOnStackOverrun(void);
// For hosts and tests: sets the answer of QueryRaiseOnStackOverrun.
BRELVIN_EXPORT void BrelvinSetRaiseOnStackOverrun(int32_t answer);
}
