// The process heap as the filter uses it. Tests link a failing variant in
// its place to reach the filter's out-of-memory paths.
#pragma once

#include <cstddef>

void* HeapAllocate(size_t bytes);        // uninitialised
void* HeapAllocateZeroed(size_t bytes);  // cleared to zero
void* HeapReallocate(void* block, size_t bytes);
void HeapRelease(void* block);
