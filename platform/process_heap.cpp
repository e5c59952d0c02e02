/*
 * Forwards each heap call straight to the C library, so a failed allocation comes back as null.
 */
#include "platform/process_heap.h"

#include <cstdlib>

void* HeapAllocate(size_t bytes) { return std::malloc(bytes); }
void* HeapAllocateZeroed(size_t bytes) { return std::calloc(1, bytes); }
void* HeapReallocate(void* block, size_t bytes) { return std::realloc(block, bytes); }
void HeapRelease(void* block) { std::free(block); }
