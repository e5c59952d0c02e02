/*
 * lzhfilter: the C interface between a host and the LZH archive filter.
 *
 * A host loads liblzhfilter.so, fetches its entry points (by name or through
 * VwGetRtns), and drives every call. All input and output pass through the
 * host's stream objects, output routines and progress callback declared here.
 *
 * This header compiles as C99 and as C++. Only the exception type at the end
 * is C++, and only when compiled as C++.
 */
#ifndef LZHFILTER_HOST_INTERFACE_H
#define LZHFILTER_HOST_INTERFACE_H

#include <stdint.h>

/* The version of this interface and of the library it comes with:
 * major * 10000 + minor * 100 + patch. A newer minor version only adds. */
#define LZHFILTER_VERSION_MAJOR 1
#define LZHFILTER_VERSION_MINOR 0
#define LZHFILTER_VERSION_PATCH 0
#define LZHFILTER_VERSION \
    (LZHFILTER_VERSION_MAJOR * 10000 + LZHFILTER_VERSION_MINOR * 100 + LZHFILTER_VERSION_PATCH)

#if defined(__GNUC__)
#define LZH_EXPORT __attribute__((visibility("default")))
#else
#define LZH_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The filter's per-archive state; hosts hold it only by address. */
typedef struct FilterContext FilterContext;

/*
 * A host stream object. It begins with five pointer-sized slots; slot 0 is
 * not used by the filter. A host's own stream type puts this struct first and
 * carries its own fields after it.
 *
 * Seek: origin 0 takes the 32 bits as an unsigned position (convert with
 * (uint32_t)offset), origin 1 as a signed distance from the current position.
 * Tell: 0 means success with the position stored; anything else is failure.
 */
typedef struct HostStream HostStream;
struct HostStream {
    void* reserved;
    int32_t (*Read)(HostStream* stream, void* buffer, uint32_t count, uint32_t* delivered);
    int32_t (*Write)(HostStream* stream, const void* buffer, uint32_t count, uint32_t* written);
    int32_t (*Seek)(HostStream* stream, uint16_t origin, int32_t offset);
    int32_t (*Tell)(HostStream* stream, uint32_t* position);
};

/* Output routines are installed as this type and called through the
 * signature of their id (below); every routine receives the two user values
 * of VwSetUser as its last two arguments. */
typedef void (*SoRoutine)(void);

enum {
    SO_EMIT_CHAR = 1,
    SO_EMIT_SPECIAL = 2,
    SO_EMIT_BREAK = 5,
    SO_EMIT_FIELD_DATA = 9,
    SO_BEGIN_FIELD_DEFS = 13,
    SO_END_FIELD_DEFS = 17,
    SO_SET_SECTION_TYPE = 18,
    SO_SET_SECTION_NAME = 19,
    SO_ABORT_WITH_ERROR = 20,
    SO_SET_SECTION_VALUE = 90,
    SO_SET_TAGGED_VALUE = 99,
    SO_DEFINE_FIELD = 100,
    SO_SET_FIELD_FORMAT = 101,
    SO_BEGIN_TEXT = 103,
    SO_ROUTINE_COUNT = 150
};

typedef void (*SOEmitCharFn)(uint32_t character, void* user1, void* user2);
typedef void (*SOEmitSpecialFn)(uint32_t special, void* user1, void* user2);
typedef int32_t (*SOEmitBreakFn)(uint32_t kind, uint32_t zero, void* user1, void* user2);
typedef void (*SOEmitFieldDataFn)(const void* value, void* user1, void* user2);
typedef void (*SOBeginFieldDefsFn)(void* user1, void* user2);
typedef void (*SOEndFieldDefsFn)(void* user1, void* user2);
typedef void (*SOSetSectionTypeFn)(uint32_t type, uint32_t a, uint32_t b, void* user1, void* user2);
typedef void (*SOSetSectionNameFn)(const char* name, void* user1, void* user2);
typedef void (*SOAbortWithErrorFn)(uint32_t code, void* user1, void* user2);
typedef void (*SOSetSectionValueFn)(uint32_t value, void* user1, void* user2);
typedef void (*SOSetTaggedValueFn)(uint32_t tag, uint32_t value, uint32_t a, uint32_t b, void* user1,
                                   void* user2);
typedef void (*SODefineFieldFn)(uint32_t width, uint32_t titleId, uint32_t kind, void* user1, void* user2);
typedef void (*SOSetFieldFormatFn)(uint32_t a, uint32_t b, uint32_t c, void* user1, void* user2);
typedef void (*SOBeginTextFn)(void* user1, void* user2);

/* Progress of an extraction, 0..100. A result whose low 16 bits are not all
 * zero asks the filter to cancel (ignored for the closing 100). */
typedef int32_t (*ProgressProc)(void* user, uint32_t percentage);
enum { LZH_PROGRESS_GO_ON = 0, LZH_PROGRESS_CANCEL = 1, LZH_PROGRESS_DONE = 100 };

/* Error codes passed to SOAbortWithError. */
enum { LZH_ERROR_INVALID_DATA = 9, LZH_ERROR_NO_MEMORY = 461 };
/* The same codes by what they abort: 9 invalid archive data (a header the
 * filter cannot read, a corrupt Huffman table); 461 a failed growth of the
 * member table, or a missing extraction request. */
enum { LZH_ABORT_INVALID_DATA = 9, LZH_ABORT_NO_MEMORY = 461, LZH_ABORT_NO_REQUEST = 461 };

/* Kinds of SOEmitBreak(kind, 0): the end of the archive, and the end of one
 * member's record. The break routine's answer to a member break: 0 goes on,
 * a value whose low 16 bits are not all zero stops the listing there. */
enum { LZH_BREAK_END = 2, LZH_BREAK_MEMBER = 5 };
enum { LZH_BREAK_GO_ON = 0, LZH_BREAK_STOP = 1 };

/* SOEmitSpecial's one value: the end of a text field. */
enum { LZH_SPECIAL_END_OF_TEXT = 13 };

/* Results of VwStreamRead. */
enum { LZH_READ_OK = 0, LZH_READ_ERROR = 1 };

/* Results of VwDoSpecial, and its 16-bit status: after LZH_SPECIAL_RAN the
 * status is LZH_STATUS_OK or LZH_STATUS_FAILED (damaged, cut short, a short
 * write, or cancelled); after LZH_SPECIAL_REFUSED it is LZH_STATUS_NO_MEMBER
 * (no such member, or no archive open), or untouched for a NULL request. */
enum { LZH_SPECIAL_RAN = 0, LZH_SPECIAL_REFUSED = 9 };
enum { LZH_STATUS_OK = 0, LZH_STATUS_FAILED = 1, LZH_STATUS_NO_MEMBER = 2 };

/* Results of VwGetInfo. */
enum { LZH_INFO_ANSWERED = 1, LZH_INFO_UNKNOWN_ID = 0 };

/* The save block of VwGetData and VwSetData. */
enum { LZH_SAVE_AREA_SIZE = 8 };

/* The hidden reference field of a member's record: 16 bytes, four uint32,
 * the member's header position at byte 8. */
enum { LZH_REFERENCE_SIZE = 16, LZH_REFERENCE_POSITION_OFFSET = 8 };

/* The date and time sent for a member whose MS-DOS date and time are both 0:
 * 1996-09-02 07:00:02. */
#define LZH_DEFAULT_DOS_DATE_TIME 0x21223801u

/* File types. */
enum { LZH_FILE_TYPE_PLAIN = 1813, LZH_FILE_TYPE_SELF_EXTRACTING = 1814 };

/* Results of VwStreamOpen. */
enum { LZH_OPEN_OK = 0, LZH_OPEN_NO_HEADER = 9, LZH_OPEN_NO_MEMORY = 13, LZH_OPEN_BAD_TYPE = 14 };

/*
 * Open-info record (host-owned, at least 44 bytes), by byte offset:
 *   0..3   written: 5, the filter's kind
 *   4..7   read before 0..3 are written: handed to SOSetSectionValue
 *   24..   written: zero-terminated type name (at most 20 bytes)
 *
 * Extraction request (host-owned, at least 44 bytes), by byte offset:
 *   0      pointer: the output HostStream
 *   20     8 bits: flags; bit 0 set = by header position, clear = by index
 *   24     uint32: listing index
 *   40     uint32: header position
 */
enum {
    LZH_OPEN_INFO_SIZE = 44,
    LZH_OPEN_INFO_KIND_OFFSET = 0,
    LZH_OPEN_INFO_VALUE_OFFSET = 4,
    LZH_OPEN_INFO_TYPE_NAME_OFFSET = 24,
    LZH_REQUEST_OUTPUT_OFFSET = 0,
    LZH_REQUEST_FLAGS_OFFSET = 20,
    LZH_REQUEST_INDEX_OFFSET = 24,
    LZH_REQUEST_POSITION_OFFSET = 40,
    LZH_REQUEST_SIZE = 44
};
/* Flags of the extraction request (byte 20). */
enum { LZH_REQUEST_BY_INDEX = 0, LZH_REQUEST_BY_POSITION = 1 };

/* The entry-point table of VwGetRtns: its size and the version that fills
 * every slot the filter knows. */
enum { LZH_ENTRY_TABLE_SLOTS = 36, LZH_ENTRY_TABLE_VERSION = 30 };

/* Entry points. The entry-point table of VwGetRtns has at least 36 slots. */
LZH_EXPORT void VwGetRtns(void** table, uint16_t version);
LZH_EXPORT int32_t VwGetInfo(void* buffer, uint16_t id);
LZH_EXPORT FilterContext* VwAllocProc(void);
LZH_EXPORT void VwFreeProc(FilterContext* context);
LZH_EXPORT void VwGetData(void* saveArea, FilterContext* context);
LZH_EXPORT void VwSetData(const void* saveArea, FilterContext* context);
LZH_EXPORT void VwLocalUp(void* handle, void** out, FilterContext* context);
LZH_EXPORT void VwLocalDown(void* handle, void** out);
LZH_EXPORT void VwSetUser(void* first, void* second, FilterContext* context);
LZH_EXPORT void VwSetSoRtn(int16_t id, SoRoutine routine, FilterContext* context);
LZH_EXPORT int32_t VwStreamOpen(HostStream* stream, uint16_t fileType, const char* fileName, void* openInfo,
                                FilterContext* context);
LZH_EXPORT void VwStreamClose(HostStream* stream, FilterContext* context);
LZH_EXPORT int32_t VwStreamSection(HostStream* stream, FilterContext* context);
LZH_EXPORT int32_t VwStreamRead(HostStream* stream, FilterContext* context);
LZH_EXPORT int32_t VwDoSpecial(HostStream* input, const void* request, ProgressProc progress, void* progressUser,
                               uint16_t* status, void* reserved, FilterContext* context);
/* VwStreamTell is a further name of VwStreamSeek; both return 0. */
LZH_EXPORT int32_t VwStreamSeek(void);
LZH_EXPORT int32_t VwStreamTell(void);
/* SODummy does nothing; VwGetSectionDataFunc, VwSetSectionDataFunc and
 * VwStreamReadRecord are further names of it. */
LZH_EXPORT void SODummy(void);
LZH_EXPORT void VwGetSectionDataFunc(void);
LZH_EXPORT void VwSetSectionDataFunc(void);
LZH_EXPORT void VwStreamReadRecord(void);

#ifdef __cplusplus
} /* extern "C" */

/* Raised by the library when its stack protection finds an overwritten stack
 * frame and the host core library asks for a raise: a non-continuable
 * exception with code 0xC0000409 and no parameters. */
struct LzhNonContinuableException {
    uint32_t code;
    uint32_t parameterCount;
};
enum : uint32_t { LZH_STACK_OVERRUN_CODE = 0xC0000409u };
#endif

#endif /* LZHFILTER_HOST_INTERFACE_H */
