// The process heap of the archive tests, in place of the filter's own: a
// test can make reallocations above a size fail, to reach the listing's
// failed growth of MemberOffsetTable.
#include "tests/archive/failing_heap.h"

#include <cstdlib>

#include "platform/process_heap.h"

namespace lzhtest {
size_t reallocFailsAbove = SIZE_MAX;
}

void* HeapAllocate(size_t bytes) { return std::malloc(bytes); }
void* HeapAllocateZeroed(size_t bytes) { return std::calloc(1, bytes); }
void* HeapReallocate(void* block, size_t bytes) {
    return bytes > lzhtest::reallocFailsAbove ? nullptr : std::realloc(block, bytes);
}
void HeapRelease(void* block) { std::free(block); }
