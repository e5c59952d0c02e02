// The host core library's policy for overwritten stack frames. The answer is
// the process's setting, shared by every library that asks; it is atomic
// because a host may set it on one thread while a filter asks on another.
#include "platform/brelvin.h"

#include <atomic>

namespace {
std::atomic<int32_t> raiseOnStackOverrun{0};
}

extern "C" int32_t QueryRaiseOnStackOverrun(void) { return raiseOnStackOverrun.load(std::memory_order_relaxed); }

extern "C" void BrelvinSetRaiseOnStackOverrun(int32_t answer) {
    raiseOnStackOverrun.store(answer, std::memory_order_relaxed);
}
