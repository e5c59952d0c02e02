// The filter's member header reader: the header parser over the archive's
// input stream, under the tracked position rule, with the process heap.
#include "archive/member_header_parser.h"
#include "filter/filter_context.h"
#include "filter/host_calls.h"
#include "platform/process_heap.h"

namespace {

// The input stream of a context as the parser's source. Read and Seek go to
// context.inputStream (Read with the delivered cell preset to 0, Seek with
// origin 1); the filter takes no look at the names or extended headers.
struct FilterInput {
    FilterContext& context;

    uint32_t Read(void* buffer, uint32_t count) { return InputRead(context, buffer, count); }
    void Skip(int32_t offset) { InputSeek(context, 1, offset); }
    void* Allocate(uint32_t bytes) { return HeapAllocate(bytes); }
    void* Reallocate(void* block, uint32_t bytes) { return HeapReallocate(block, bytes); }
    void Release(void* block) { HeapRelease(block); }
    void NameField(const uint8_t* /*bytes*/, uint32_t /*count*/) {}
    void ExtendedHeader(const uint8_t* /*block*/, uint32_t /*size*/, uint32_t /*contentsLength*/) {}
};
static_assert(HeaderSource<FilterInput>);
static_assert(kIoBufferSize >= kMinHeaderBuffer, "the I/O buffer holds a header's fixed part");

}  // namespace

uint16_t ReadMemberHeader(MemberHeader& record, FilterContext& context) {
    FilterInput input{context};
    const HeaderOutcome outcome = ParseMemberHeader(record, input, context.ioBuffer, kIoBufferSize);
    if (outcome == HeaderOutcome::kRead) return kHeaderRead;
    if (EndsArchive(outcome)) return kArchiveEnd;
    context.errorFlag = 1;
    return kHeaderInvalid;
}
