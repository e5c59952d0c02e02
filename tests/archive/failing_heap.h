// A process heap whose reallocations fail above a size that a test sets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lzhtest {

// Reallocations of more bytes than this fail; SIZE_MAX (the default) lets all pass.
extern size_t reallocFailsAbove;

struct ReallocLimit {
    explicit ReallocLimit(size_t bytes) { reallocFailsAbove = bytes; }
    ~ReallocLimit() { reallocFailsAbove = SIZE_MAX; }
    ReallocLimit(const ReallocLimit&) = delete;
    ReallocLimit& operator=(const ReallocLimit&) = delete;
};

}  // namespace lzhtest
