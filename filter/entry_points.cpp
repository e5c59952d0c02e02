// The library's boundary: the entry-point table, the information queries, the
// filter context's life, the save block and the small hand-over entries.
#include <cstring>

#include "filter/filter_context.h"
#include "platform/process_heap.h"

namespace {

// File-type records: file type, kind, type name (33 bytes, zero-filled).
struct FileTypeRecord {
    uint16_t fileType;
    uint8_t kind;
    char typeName[33];
};
// VwGetInfo depends on this order: id 7 hands out the file type of entry 0, then that of entry 1.
constexpr FileTypeRecord kFileTypeRecords[2] = {
    {LZH_FILE_TYPE_PLAIN, kFilterKind, "LZH Compress"},
    {LZH_FILE_TYPE_SELF_EXTRACTING, kFilterKind, "Self-Extracting LZH"},
};

constexpr char kBuildDate[12] = "Jul 18 2025";
constexpr char kBuildTime[9] = "17:57:05";

// A host passing a lower version keeps its own contents in the slots concerned: version 19 gets
// slot 18 filled, while slots 19 to 33 stay untouched.
constexpr uint16_t kVersionDoSpecial = 19;
constexpr uint16_t kVersionSlots19To22 = 23;
constexpr uint16_t kVersionSlots23To33 = 30;

void* Slot(auto entry) { return reinterpret_cast<void*>(entry); }

void Put16(void* buffer, size_t offset, uint16_t value) { std::memcpy(static_cast<char*>(buffer) + offset, &value, 2); }
void Put32(void* buffer, uint32_t value) { std::memcpy(buffer, &value, 4); }

}  // namespace

extern "C" {

// The table needs room for 36 entries whatever the version, because slots 34 and 35 are cleared
// before the version is looked at.
void VwGetRtns(void** table, uint16_t version) {
    table[34] = nullptr;
    table[35] = nullptr;
    if (version == 0) return;
    table[15] = nullptr;
    table[0] = Slot(&VwStreamOpen);
    table[1] = Slot(&VwStreamSection);
    table[2] = Slot(&VwStreamRead);
    table[3] = Slot(&VwStreamSeek);
    table[4] = Slot(&VwStreamTell);
    table[5] = Slot(&VwGetInfo);
    table[6] = Slot(&VwGetData);
    table[7] = Slot(&VwSetData);
    table[8] = Slot(&VwLocalUp);
    table[9] = Slot(&VwLocalDown);
    table[10] = Slot(&VwAllocProc);
    table[11] = Slot(&VwFreeProc);
    table[12] = Slot(&VwSetUser);
    table[13] = Slot(&VwSetSoRtn);
    table[14] = Slot(&VwStreamClose);
    table[17] = Slot(&SODummy);
    table[16] = nullptr;
    if (version >= kVersionDoSpecial) table[18] = Slot(&VwDoSpecial);
    if (version >= kVersionSlots19To22)
        for (int i = 19; i <= 22; ++i) table[i] = nullptr;
    if (version >= kVersionSlots23To33)
        for (int i = 23; i <= 33; ++i) table[i] = nullptr;
}

// Returns 1 for a known id, and 0 with the buffer untouched otherwise. The room needed depends on
// the id: four bytes for ids 7, 12 and 13, twelve for id 8, nine for id 9 (both strings with their
// closing zero), two for the others.
int32_t VwGetInfo(void* buffer, uint16_t id) {
    switch (id) {
        case 1: Put16(buffer, 0, 8); break;
        case 2: Put16(buffer, 0, 1000); break;
        case 3: Put16(buffer, 0, 248); break;
        case 4: Put16(buffer, 0, 400); break;
        case 5: Put16(buffer, 0, 440); break;
        case 6: Put16(buffer, 0, 2); break;
        case 7:
            Put16(buffer, 0, kFileTypeRecords[0].fileType);
            Put16(buffer, 2, kFileTypeRecords[1].fileType);
            break;
        case 8: std::memcpy(buffer, kBuildDate, sizeof kBuildDate); break;
        case 9: std::memcpy(buffer, kBuildTime, sizeof kBuildTime); break;
        case 10: Put16(buffer, 0, 0); break;
        case 11: Put16(buffer, 0, 0); break;
        case 12: Put32(buffer, 0x12345678u); break;
        case 13: Put32(buffer, 0); break;
        default: return 0;
    }
    return 1;
}

// Zero-filling leaves the pointers null, so HoldsBuffers is false and no routine is installed
// until VwLocalUp or VwSetSoRtn runs.
FilterContext* VwAllocProc(void) {
    auto* context = static_cast<FilterContext*>(HeapAllocate(sizeof(FilterContext)));
    if (context == nullptr) return nullptr;
    std::memset(static_cast<void*>(context), 0, sizeof(FilterContext));
    context->self = context;
    return context;
}

// The context must not be null, since self is read from it. Only the record goes here;
// ReleaseBuffers needs the record to find the working buffers, so it has to run earlier.
void VwFreeProc(FilterContext* context) {
    FilterContext* self = context->self;
    if (self != nullptr) HeapRelease(self);
}

void VwGetData(void* saveArea, FilterContext* context) { std::memcpy(saveArea, context, kSaveBlockSize); }

// Overwrites just listPosition, listedCount and lh3CodesLeftInBlock (4 + 2 + 2 bytes); streams,
// buffers and routines stay as they are.
void VwSetData(const void* saveArea, FilterContext* context) {
    std::memcpy(static_cast<void*>(context), saveArea, kSaveBlockSize);
}

void VwLocalUp(void* handle, void** out, FilterContext* context) {
    *out = handle;
    // Resets ids 1 to 150, so a routine installed earlier is lost: VwSetSoRtn has to come after
    // this call.
    for (int id = 1; id <= SO_ROUTINE_COUNT; ++id) context->soRoutines[id] = &SODummy;
}

void VwLocalDown(void* handle, void** out) { *out = handle; }

void VwSetUser(void* first, void* second, FilterContext* context) {
    context->user1 = first;
    context->user2 = second;
}

void VwSetSoRtn(int16_t id, SoRoutine routine, FilterContext* context) {
    if (id < 1 || id > SO_ROUTINE_COUNT) return;
    context->soRoutines[id] = routine != nullptr ? routine : &SODummy;
}

// Entries with several names are one function exported under each name.
int32_t VwStreamSeek(void) { return 0; }
// An alias needs its target defined in the same source file under its unmangled name, which extern
// "C" provides.
int32_t VwStreamTell(void) __attribute__((alias("VwStreamSeek")));

// The address doubles as a mark: HostEmitBreak compares against it to tell that no real break
// routine is installed.
void SODummy(void) {}
void VwGetSectionDataFunc(void) __attribute__((alias("SODummy")));
void VwSetSectionDataFunc(void) __attribute__((alias("SODummy")));
void VwStreamReadRecord(void) __attribute__((alias("SODummy")));

}  // extern "C"
