// The per-archive state of the filter, and the working buffers it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzhfilter/host_interface.h"
#include "filter/member_record.h"

// Sizes of the working buffers, allocated at open in this order.
inline constexpr uint32_t kInitialTableCapacity = 64;  // MemberOffsetTable entries
inline constexpr uint32_t kMaxTableCapacity = 65535;
inline constexpr uint32_t kIoBufferSize = 8192;
inline constexpr uint32_t kWindowBufferSize = 65536;  // the largest window the window buffer holds
// The window buffer's bytes: twice its largest window, so that the history of
// -lh4- .. -lh7- runs round a ring larger than any of their windows (what a
// copy writes past a match's end is then no history a match can reach).
inline constexpr uint32_t kRingBufferSize = 2 * kWindowBufferSize;
inline constexpr uint32_t kLargeWindowSize = 1u << 19;  // -lhx-, from its first member until close
inline constexpr uint32_t kAdaptiveNodeCount = 884;    // nodeChild .. blockPool, nodeFreq
inline constexpr uint32_t kSymbolLeafCount = 442;
inline constexpr uint32_t kTreeNodeCount = 1019;       // treeLeft, treeRight
inline constexpr uint32_t kCodeLengthCount = 510;
inline constexpr uint32_t kCodeTableCount = 4096;
inline constexpr uint32_t kPosLengthCount = 128;
inline constexpr uint32_t kPosTableCount = 256;
inline constexpr uint32_t kUnknownPosition = 0xFFFFFFFFu;
inline constexpr uint32_t kFilterKind = 5;

// The 14 decoder buffers, by table order.
struct DecoderBuffers {
    uint8_t* window;        // SlidingWindow, kRingBufferSize: 131,072 bytes
    int16_t* nodeChild;     // 884
    uint16_t* nodeParent;   // 884
    uint16_t* nodeBlock;    // 884
    uint16_t* blockLeader;  // 884
    uint16_t* blockPool;    // 884
    uint16_t* symbolLeaf;   // 442
    uint16_t* nodeFreq;     // 884
    uint16_t* treeLeft;     // 1,019
    uint16_t* treeRight;    // 1,019
    uint8_t* codeLengths;   // 510
    uint16_t* codeTable;    // 4,096
    uint8_t* posLengths;    // 128
    uint16_t* posTable;     // 256
};

// A position entry of a static block, resolved (layout in
// static_fast_path.h).
struct StaticPosEntry {
    uint16_t taken;
    uint16_t shift;
    uint16_t mask;
    uint16_t distance;
};

// A static block's codeTable and posTable resolved entry by entry, the
// position entries right behind the code entries, and in a block whose
// literals mostly have codes of eight bits the literal of each such code,
// and the same as bytes with the range of the codes that are literals, for
// the wide byte runs (huffman/static_wide_byte_runs.h); in a block of few
// literals each code entry with the position that follows it (uniform), and
// the shift to the code after it (uniformNext).
inline constexpr uint32_t kByteCodeCount = 256;
inline constexpr uint32_t kCodeTableMatchCodes = 254;  // the symbols of -lh4- .. -lh7- from 256 on
struct StaticFastEntries {
    uint16_t code[kCodeTableCount];
    StaticPosEntry pos[kPosTableCount];
    uint16_t byteLiteral[kByteCodeCount];
    uint8_t wideRunLiteral[kByteCodeCount];
    uint16_t wideRunFirst;  // the first eight-bit code of a literal
    uint16_t wideRunSpan;   // the last less the first, or kNoWideRuns
    uint32_t uniform[kCodeTableCount];
    uint8_t uniformNext[kCodeTableCount];
    // The runs of the match codes the code table's build placed, where they
    // are known to be whole (their uniform entries wait for the positions).
    uint16_t matchRunFirst[kCodeTableMatchCodes];
    uint8_t matchRunLength[kCodeTableMatchCodes];  // the code's bits
    uint16_t matchRuns;
    bool matchRunsKnown;
};

struct FilterContext {
    // save block (8 bytes), copied whole by VwGetData / VwSetData
    uint32_t listPosition;
    uint16_t listedCount;
    uint16_t lh3CodesLeftInBlock;

    // progress of the current extraction
    ProgressProc progressProc;
    void* progressUser;

    // outcome of the current listing or extraction: 0 or 1
    uint16_t errorFlag;

    // buffers and listing
    uint8_t* ioBufferAllocation;
    uint32_t* memberOffsetTable;
    uint16_t tableCapacity;
    uint16_t extractableCount;

    // input tracking: the input stream's position as last learned by Tell on
    // positionStream; kUnknownPosition whenever the stream moved since
    uint32_t inputPosition;
    HostStream* positionStream;

    // current member
    MemberHeader header;
    uint32_t headerPosition;

    // streams
    uint8_t* ioBuffer;  // binding of the I/O buffer
    uint16_t chunkSize;
    HostStream* outputStream;
    uint32_t openInfoValue;
    HostStream* inputStream;
    uint32_t endOfInput;

    // decoder state: window
    uint16_t dictBits;
    uint32_t windowSize;
    uint32_t windowPos;     // 0 .. ringSize - 1
    uint32_t ringSize;      // the bytes the history runs round: windowSize, or more (a multiple of it)
    uint32_t decodedCount;
    uint16_t historyUnfilled;  // the spaces before the member's first byte are still to be put in (FillHistory)
    uint32_t spacesKept;       // the window buffer's last bytes known to hold spaces, left by the members before
    // decoder state: BitReader (see decoding/bit_reader.h)
    uint64_t bitBuffer;      // the next bits of packed data, the next one in bit 63
    int32_t bitCount;        // bits of bitBuffer that are the member's data; zeros follow
    uint32_t packedLeft;     // bytes of the member's data not yet read from the input
    uint32_t readPos;        // the data read ahead: I/O buffer bytes readPos .. readEnd - 1
    uint32_t readEnd;
    uint16_t dataExhausted;  // set when a decoder consumed bits or bytes beyond the member's data
    uint16_t tableCorrupt;   // set when a Huffman table or tree walk proved corrupt
    // decoder state: LArc
    uint32_t matchPos;
    uint32_t lz5Flags;
    uint32_t lz5FlagsLeft;

    // Huffman scalars: static blocks and -lh3-
    uint16_t codesLeftInBlock;
    int32_t blockPosCodeCount;
    int32_t posCountBits;
    int16_t posCodeCount;
    // Huffman scalars: adaptive trees
    uint32_t symbolCount;
    uint16_t maxMatch;
    uint32_t escapeSymbol;
    int32_t blocksInUse;
    int32_t lastPosNode;
    uint16_t posTotal;
    uint32_t nextPosLeafAt;
    uint32_t posLimit;
    // the static block's codeTable and posTable, each entry resolved with the
    // bits it takes (see huffman/static_fast_path.h)
    StaticFastEntries fastEntries;

    // working buffers: the 14 allocations, then their 14 bindings
    DecoderBuffers decoderAllocations;
    DecoderBuffers buffers;
    // the -lhx- window, allocated at the first -lhx- member extracted and
    // held until close; while such a member decodes, buffers.window is bound to it
    uint8_t* largeWindow;

    // host output routines by id 1..150 (index 0 unused)
    SoRoutine soRoutines[SO_ROUTINE_COUNT + 1];

    // the host's user values
    void* user1;
    void* user2;

    // the record's own address
    FilterContext* self;
};

static_assert(offsetof(FilterContext, listPosition) == 0);
static_assert(offsetof(FilterContext, lh3CodesLeftInBlock) == 6);
inline constexpr size_t kSaveBlockSize = 8;

// Working buffers (open and close).
uint16_t AllocateBuffers(FilterContext& context);  // 0 ok, 1 failed (nothing held)
void ReleaseBuffers(FilterContext& context);       // every buffer held, addresses cleared
void BindBuffers(FilterContext& context);
void UnbindBuffers(FilterContext& context);
// The -lhx- window, allocated once per open archive; false when the heap has
// no room for it.
bool HoldLargeWindow(FilterContext& context);
inline bool HoldsBuffers(const FilterContext& context) {
    return context.ioBufferAllocation != nullptr && context.memberOffsetTable != nullptr &&
           context.decoderAllocations.window != nullptr;
}
