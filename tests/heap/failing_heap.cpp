// The four functions of platform/process_heap.h over malloc, with the
// bookkeeping of failing_heap.h. Tests run on one thread.
#include "tests/heap/failing_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/process_heap.h"

namespace failing_heap {

namespace {

struct Block {
    size_t serial;  // the allocation that made it, counted since Reset; 0 = before
    size_t bytes;
};

struct Heap {
    std::map<void*, Block> held;
    size_t attempts = 0;
    size_t failAt = 0;
    size_t reallocFailsAbove = SIZE_MAX;
    std::vector<size_t> sizes;
    std::vector<size_t> releases;
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

}  // namespace

// Counts an attempt; true when this one is the planned failure.
bool Attempt(size_t bytes) {
    Heap& heap = TheHeap();
    ++heap.attempts;
    heap.sizes.push_back(bytes);
    return heap.attempts == heap.failAt;
}

void* Hold(void* block, size_t bytes) {
    if (block != nullptr) TheHeap().held[block] = Block{TheHeap().attempts, bytes};
    return block;
}

// Forgets the block and records its release; the bytes it had.
size_t Drop(void* block) {
    Heap& heap = TheHeap();
    auto it = heap.held.find(block);
    if (it == heap.held.end()) std::abort();  // not a block of this heap: a double release
    const Block dropped = it->second;
    heap.held.erase(it);
    heap.releases.push_back(dropped.serial);
    return dropped.bytes;
}

void Reset() {
    Heap& heap = TheHeap();
    for (auto& entry : heap.held) entry.second.serial = 0;
    heap.attempts = 0;
    heap.failAt = 0;
    heap.reallocFailsAbove = SIZE_MAX;
    heap.sizes.clear();
    heap.releases.clear();
}

void FailAllocation(size_t n) { TheHeap().failAt = n == 0 ? 0 : TheHeap().attempts + n; }
void FailReallocationsAbove(size_t bytes) { TheHeap().reallocFailsAbove = bytes; }
bool ReallocationFails(size_t bytes) { return bytes > TheHeap().reallocFailsAbove; }
size_t Attempts() { return TheHeap().attempts; }
size_t Outstanding() { return TheHeap().held.size(); }
std::vector<size_t> AttemptedSizes() { return TheHeap().sizes; }
std::vector<size_t> ReleaseOrder() { return TheHeap().releases; }

}  // namespace failing_heap

using failing_heap::kJunk;

void* HeapAllocate(size_t bytes) {
    if (failing_heap::Attempt(bytes)) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) std::memset(block, kJunk, bytes);
    return failing_heap::Hold(block, bytes);
}

void* HeapAllocateZeroed(size_t bytes) {
    if (failing_heap::Attempt(bytes)) return nullptr;
    return failing_heap::Hold(std::calloc(1, bytes), bytes);
}

// Always a fresh block: the new bytes are junk and the old address is given
// up, as a moving reallocation does. On failure the old block stays held.
void* HeapReallocate(void* block, size_t bytes) {
    if (failing_heap::Attempt(bytes) || failing_heap::ReallocationFails(bytes)) return nullptr;
    void* moved = std::malloc(bytes);
    if (moved == nullptr) return nullptr;
    std::memset(moved, kJunk, bytes);
    if (block != nullptr) {
        const size_t old = failing_heap::Drop(block);
        std::memcpy(moved, block, std::min(old, bytes));
        std::free(block);
    }
    return failing_heap::Hold(moved, bytes);
}

void HeapRelease(void* block) {
    if (block == nullptr) return;
    failing_heap::Drop(block);
    std::free(block);
}
