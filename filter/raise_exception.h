// Raising a non-continuable exception to the host: the code travels with no
// parameters, as the C++ type LzhNonContinuableException of the public header,
// which a host catches by type. Execution never continues after the raise.
#pragma once

#include <cstdint>

[[noreturn]] void RaiseNonContinuableException(uint32_t code);
