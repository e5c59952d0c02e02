// The archive section, "Archive Section", and the listing of its members: one
// record per member through the host's output routines, and the header
// position of each in MemberOffsetTable.
#include "archive/archive_listing.h"

#include <cstring>

#include "archive/character_walk.h"
#include "archive/member_header.h"
#include "filter/filter_context.h"
#include "filter/host_calls.h"
#include "platform/process_heap.h"

namespace {

constexpr uint32_t kSectionType = 5;
constexpr char kSectionName[] = "Archive Section";
constexpr uint32_t kTagStartDate = 0x54;
constexpr uint32_t kJulianDay1980 = 0x254BD0;  // 2,444,240: 1980-01-01
constexpr uint32_t kTagFieldFlags = 0x4F;
constexpr uint32_t kFieldFlagsValue = 2;
constexpr uint32_t kEndOfText = 13;
constexpr uint32_t kBreakMember = 5;
constexpr uint32_t kBreakEnd = 2;
// Sent for a member whose date and time are both 0: 1996-09-02 07:00:02.
constexpr uint32_t kDefaultDosDateTime = 0x21223801;
constexpr uint64_t kLastPosition = 0xFFFFFFFFu;

struct FieldDefinition {
    uint32_t width, titleId, kind;
    uint32_t format[3];
};

// name, size, date and time, operating system, reference (hidden)
constexpr FieldDefinition kFields[] = {
    {25, 0x10113, 5, {0, 0x4000000, 0x1000C}},
    {10, 0x10114, 5, {0, 0x10000008, 0x20001}},
    {18, 0x10115, 5, {0x94688, 0x142B4100, 0x10001}},
    {10, 0x1011F, 5, {0x90000, 0, 0x2000C}},
    {0, 0, 5, {0, 0, 0x10013}},
};

// MemberReference, the hidden field of a record:
//   0..3    32  16, the record's own length
//   4..7    32  0
//   8..11   32  the member's header position
//   12..15  32  0
struct MemberReference {
    uint32_t length;
    uint32_t zero1;
    uint32_t headerPosition;
    uint32_t zero2;
};
static_assert(sizeof(MemberReference) == 16);

uint32_t DosDateTime(const MemberHeader& header) {
    uint32_t value = (static_cast<uint32_t>(header.dosDate) << 16) | header.dosTime;
    return value != 0 ? value : kDefaultDosDateTime;
}

}  // namespace

void EmitText(const char* text, uint32_t length, FilterContext& context) {
    if (text == nullptr || length > kMaxTextLength) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint16_t characters[kMaxTextLength];
    uint32_t count = 0;
    for (size_t i = 0; i < length;) {
        size_t width = CharacterBytes(bytes, i, length);
        characters[count++] = width == 1 ? bytes[i] : static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
        i += width;
    }
    HostBeginText(context);
    for (uint32_t i = 0; i < count; ++i) HostEmitChar(context, characters[i]);
    HostEmitSpecial(context, kEndOfText);
}

bool ReserveTableEntry(FilterContext& context, uint32_t index) {
    while (index >= context.tableCapacity) {
        uint32_t capacity = context.tableCapacity;
        if (capacity >= kMaxTableCapacity) return false;
        uint32_t grown = capacity == 0 ? kInitialTableCapacity : capacity * 2;
        if (grown > kMaxTableCapacity) grown = kMaxTableCapacity;
        void* block = HeapReallocate(context.memberOffsetTable, grown * sizeof(uint32_t));
        if (block == nullptr) return false;
        context.memberOffsetTable = static_cast<uint32_t*>(block);
        std::memset(context.memberOffsetTable + capacity, 0xFF, (grown - capacity) * sizeof(uint32_t));
        context.tableCapacity = static_cast<uint16_t>(grown);
    }
    return true;
}

extern "C" {

int32_t VwStreamSection(HostStream* /*stream*/, FilterContext* context) {
    FilterContext& c = *context;
    HostSetSectionType(c, kSectionType, 0, 0);
    HostSetSectionName(c, kSectionName);
    HostSetSectionValue(c, c.openInfoValue);
    HostSetTaggedValue(c, kTagStartDate, kJulianDay1980, 0, 0);
    HostBeginFieldDefs(c);
    for (const FieldDefinition& field : kFields) {
        HostDefineField(c, field.width, field.titleId, field.kind);
        HostSetFieldFormat(c, field.format[0], field.format[1], field.format[2]);
        HostSetTaggedValue(c, kTagFieldFlags, kFieldFlagsValue, 0, 0);
    }
    HostEndFieldDefs(c);
    return 0;
}

// Walks the headers from listPosition on. The position of each next header is
// computed and sought, never read to; it is kept as computed even where Tell
// fails, so every recorded position is a true header position.
int32_t VwStreamRead(HostStream* stream, FilterContext* context) {
    FilterContext& c = *context;
    if (!HoldsBuffers(c)) return 1;
    c.inputStream = stream;
    c.errorFlag = 0;
    BindBuffers(c);

    uint32_t position = c.listPosition;
    InputSeek(c, 0, static_cast<int32_t>(position));
    MemberHeader& header = c.header;
    for (;;) {
        c.headerPosition = position;
        uint16_t r = ReadMemberHeader(header, c);
        if (r == kArchiveEnd) {
            UnbindBuffers(c);
            HostEmitBreak(c, kBreakEnd, 0);
            return 0;
        }
        if (r == kHeaderInvalid) {
            UnbindBuffers(c);
            HostAbortWithError(c, LZH_ERROR_INVALID_DATA);
            return 1;
        }

        // In 64 bits: a next position beyond 32 bits is no position, and a
        // wrapped one could lead back to an earlier header for ever.
        uint64_t next = uint64_t{c.headerPosition} + header.headerLength + header.packedSize;
        if (next > kLastPosition) {
            c.errorFlag = 1;
            UnbindBuffers(c);
            HostAbortWithError(c, LZH_ERROR_INVALID_DATA);
            return 1;
        }
        position = static_cast<uint32_t>(next);
        InputSeek(c, 0, static_cast<int32_t>(position));
        InputTell(c);

        if (IsDirectoryName(header.name)) continue;

        // The table holds the entry before any of the record is sent, so the
        // host never holds a record without an index.
        if (!ReserveTableEntry(c, c.listedCount)) {
            c.errorFlag = 1;
            UnbindBuffers(c);
            HostAbortWithError(c, LZH_ERROR_NO_MEMORY);
            return 1;
        }

        EmitText(header.name, static_cast<uint32_t>(std::strlen(header.name)), c);
        HostEmitFieldData(c, &header.originalSize);
        const uint32_t dosDateTime = DosDateTime(header);
        HostEmitFieldData(c, &dosDateTime);
        EmitText(header.osName, static_cast<uint32_t>(std::strlen(header.osName)), c);

        c.listPosition = position;
        c.memberOffsetTable[c.listedCount] = c.headerPosition;
        c.listedCount = static_cast<uint16_t>(c.listedCount + 1);
        c.extractableCount = c.listedCount;

        const MemberReference reference{sizeof(MemberReference), 0, c.headerPosition, 0};
        HostEmitFieldData(c, &reference);
        int32_t stop = HostEmitBreak(c, kBreakMember, 0);
        if ((stop & 0xFFFF) != 0) {
            UnbindBuffers(c);
            return 0;
        }
    }
}

}  // extern "C"
