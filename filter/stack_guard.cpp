#include "filter/stack_guard.h"

#include <unistd.h>

#include <cstdlib>

#include "lzhfilter/host_interface.h"
#include "filter/raise_exception.h"
#include "platform/brelvin.h"

namespace {

constexpr char kStackSmashingReport[] = "*** stack smashing detected ***: terminated\n";

// The standard report: one line on standard error, then the process ends.
[[noreturn]] void ReportAndAbort() {
    ssize_t ignored = write(STDERR_FILENO, kStackSmashingReport, sizeof kStackSmashingReport - 1);
    (void)ignored;
    std::abort();
}

}  // namespace

// These functions run on a frame that is known to be damaged; they carry no
// guard of their own, so reaching them cannot trip a second check.
__attribute__((used, noinline, no_stack_protector)) void HandleStackOverrun() {
    if (QueryRaiseOnStackOverrun() != 0) RaiseNonContinuableException(LZH_STACK_OVERRUN_CODE);
    ReportAndAbort();
}

// Kept through link-time optimisation: the calls to it are made by code that
// the compiler emits after that step has run.
extern "C" __attribute__((visibility("hidden"), used, noreturn, no_stack_protector)) void __stack_chk_fail(void) {
    HandleStackOverrun();
}
