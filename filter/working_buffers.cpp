// The working buffers of an open archive: allocated at open, released at
// close, bound for the duration of each listing, extraction or open call.
#include <cstring>
#include <type_traits>

#include "filter/filter_context.h"
#include "platform/process_heap.h"

namespace {

// Decoder buffers in allocation order, with their sizes in bytes.
template <typename Visit>
void ForEachDecoderBuffer(DecoderBuffers& b, Visit visit) {
    // Tables passed as a count times 2 take two bytes an entry; the window, codeLengths and
    // posLengths take one. Allocation and release both walk this list, so a buffer left out of it
    // would be neither allocated nor freed.
    visit(b.window, kRingBufferSize);
    visit(b.nodeChild, kAdaptiveNodeCount * 2);
    visit(b.nodeParent, kAdaptiveNodeCount * 2);
    visit(b.nodeBlock, kAdaptiveNodeCount * 2);
    visit(b.blockLeader, kAdaptiveNodeCount * 2);
    visit(b.blockPool, kAdaptiveNodeCount * 2);
    visit(b.symbolLeaf, kSymbolLeafCount * 2);
    visit(b.nodeFreq, kAdaptiveNodeCount * 2);
    visit(b.treeLeft, kTreeNodeCount * 2);
    visit(b.treeRight, kTreeNodeCount * 2);
    visit(b.codeLengths, kCodeLengthCount);
    visit(b.codeTable, kCodeTableCount * 2);
    visit(b.posLengths, kPosLengthCount);
    visit(b.posTable, kPosTableCount * 2);
}

// Takes the pointer by reference and nulls it, so a second release of the same field does nothing.
template <typename T>
void Release(T*& block) {
    if (block != nullptr) HeapRelease(block);
    block = nullptr;
}

void ReleaseDecoderBuffers(FilterContext& context) {
    ForEachDecoderBuffer(context.decoderAllocations, [](auto*& block, uint32_t) { Release(block); });
}

}  // namespace

// Buffers are allocated zeroed, so no table is read before it was written;
// MemberOffsetTable entries that no member has filled hold kUnknownPosition.
uint16_t AllocateBuffers(FilterContext& context) {
    context.tableCapacity = kInitialTableCapacity;
    context.extractableCount = 0;
    context.listedCount = 0;
    context.spacesKept = 0;

    // Not zeroed, unlike the other blocks here, because the memset below fills it once both
    // allocations have succeeded.
    context.memberOffsetTable = static_cast<uint32_t*>(HeapAllocate(kInitialTableCapacity * sizeof(uint32_t)));
    context.ioBufferAllocation = static_cast<uint8_t*>(HeapAllocateZeroed(kIoBufferSize));
    if (context.memberOffsetTable == nullptr || context.ioBufferAllocation == nullptr) {
        Release(context.memberOffsetTable);
        Release(context.ioBufferAllocation);
        return 1;
    }
    // Four 0xFF bytes make each 32-bit entry 0xFFFFFFFF.
    std::memset(context.memberOffsetTable, 0xFF, kInitialTableCapacity * sizeof(uint32_t));

    // The walk goes on after a failure, so each pointer ends as a new block or null. Stopping
    // early would leave later pointers unassigned when ReleaseDecoderBuffers runs.
    bool failed = false;
    ForEachDecoderBuffer(context.decoderAllocations, [&failed](auto*& block, uint32_t bytes) {
        using Element = std::remove_reference_t<decltype(*block)>;
        block = static_cast<Element*>(HeapAllocateZeroed(bytes));
        if (block == nullptr) failed = true;
    });
    if (failed) {
        ReleaseDecoderBuffers(context);
        Release(context.ioBufferAllocation);
        Release(context.memberOffsetTable);
        return 1;
    }
    return 0;
}

void ReleaseBuffers(FilterContext& context) {
    Release(context.memberOffsetTable);
    Release(context.ioBufferAllocation);
    ReleaseDecoderBuffers(context);
    Release(context.largeWindow);
}

// Allocated at the first call that needs it, then reused until ReleaseBuffers. After a failure the
// pointer stays null, so a later call tries again.
bool HoldLargeWindow(FilterContext& context) {
    if (context.largeWindow == nullptr) context.largeWindow = static_cast<uint8_t*>(HeapAllocate(kLargeWindowSize));
    return context.largeWindow != nullptr;
}

// Copies pointers only; ownership stays with the allocation fields, so this must follow a
// successful AllocateBuffers.
void BindBuffers(FilterContext& context) {
    context.ioBuffer = context.ioBufferAllocation;
    context.buffers = context.decoderAllocations;
}

// Frees nothing: the allocation fields still hold the blocks for the next BindBuffers.
void UnbindBuffers(FilterContext& context) {
    context.ioBuffer = nullptr;
    context.buffers = DecoderBuffers{};
}
