#include "filter/raise_exception.h"

#include "lzhfilter/host_interface.h"

// The exception's type information stays local to the library (no dynamic
// symbol for it); a host's catch matches it by the type's mangled name.
void RaiseNonContinuableException(uint32_t code) { throw LzhNonContinuableException{code, 0}; }
