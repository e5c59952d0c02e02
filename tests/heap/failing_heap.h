// A process heap for tests: it counts every allocation and release, fills
// uninitialised blocks with junk, and fails the allocation a test names, or
// every reallocation above a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace failing_heap {

inline constexpr uint8_t kJunk = 0xA5;  // the bytes of a block the heap was not asked to clear

// Forgets the counts and any planned failure; blocks already held stay held.
void Reset();
// The nth allocation from now (1-based; reallocations count) returns null;
// 0 plans none.
void FailAllocation(size_t n);

// Reallocations of more bytes than this fail; SIZE_MAX (the default, and
// after Reset) lets all pass.
void FailReallocationsAbove(size_t bytes);

// FailReallocationsAbove for a scope.
struct ReallocLimit {
    explicit ReallocLimit(size_t bytes) { FailReallocationsAbove(bytes); }
    ~ReallocLimit() { FailReallocationsAbove(SIZE_MAX); }
    ReallocLimit(const ReallocLimit&) = delete;
    ReallocLimit& operator=(const ReallocLimit&) = delete;
};

size_t Attempts();     // allocations and reallocations tried since Reset
size_t Outstanding();  // blocks held now
// Sizes of the allocations tried since Reset, in order.
std::vector<size_t> AttemptedSizes();
// For each release since Reset, in order: the serial number (1-based since
// Reset) of the allocation that made the block; 0 for a block made before.
std::vector<size_t> ReleaseOrder();

}  // namespace failing_heap
