/*
 * lzhkit: what an LZH member header holds, for hosts of lzhfilter.
 *
 * The filter's listing carries a member's name, original size, date and time,
 * system and a hidden reference holding the member's header position. The kit
 * reads that header again, with the filter's own reader of header fields, and
 * gives everything else it stores: method, packed size, the CRC-16 of the
 * member's bytes, the header level and system byte, the stored times, the
 * Unix mode, ids and names, the name and folder as raw bytes, a symbolic
 * link's target, and where the header, the data and the next header lie.
 * Where the filter cannot read a header, the kit says why.
 *
 * It also gives the CRC-16 that LZH members carry and the names of the
 * system bytes.
 *
 * This header compiles as C99 and as C++. Link with -llzhkit (pkg-config
 * lzhkit, or CMake's lzhfilter::lzhkit).
 */
#ifndef LZHFILTER_LZHKIT_H
#define LZHFILTER_LZHKIT_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define LZHKIT_EXPORT __attribute__((visibility("default")))
#else
#define LZHKIT_EXPORT
#endif

/* The kit's version: major * 10000 + minor * 100 + patch. A newer minor
 * version only adds names, fields at the end of lzhkit_member and values. */
#define LZHKIT_VERSION_MAJOR 1
#define LZHKIT_VERSION_MINOR 0
#define LZHKIT_VERSION_PATCH 0
#define LZHKIT_VERSION (LZHKIT_VERSION_MAJOR * 10000 + LZHKIT_VERSION_MINOR * 100 + LZHKIT_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The host's stream object, declared in <lzhfilter/host_interface.h>. */
struct HostStream;

/*
 * Outcome of reading one header. LZHKIT_OK: read. LZHKIT_END_OF_STREAM and
 * LZHKIT_END_MARKER end an archive normally; the filter also takes
 * LZHKIT_CUT_SHORT for the archive's end. Every other value is a header the
 * filter refuses (its listing ends with error 9 there).
 */
typedef enum lzhkit_status {
    LZHKIT_OK = 0,
    LZHKIT_END_OF_STREAM = 1,  /* no byte where a header would start */
    LZHKIT_END_MARKER = 2,     /* a zero byte: the archive's end marker */
    LZHKIT_CUT_SHORT = 3,      /* the stream ends inside the header's fixed part */
    LZHKIT_NOT_A_HEADER = 4,   /* bytes 2..6 are no method string "-l??-" */
    LZHKIT_PMARC_METHOD = 5,   /* a -pm?- (PMarc) header, which the filter does not read */
    LZHKIT_UNKNOWN_LEVEL = 6,  /* a level above 3, or a level 3 header whose first word is not 4 */
    LZHKIT_UNKNOWN_FORM = 7,   /* a level 0 or 1 header whose size and name length fit no form */
    LZHKIT_SIZE_TOO_LARGE = 8, /* a packed or original size of 2^31 or more */
    LZHKIT_BAD_EXTENDED = 9,   /* an extended header of size 0 or 1, sizes beyond 65,535, or one cut short */
    LZHKIT_NO_MEMORY = 10,     /* working memory could not be had */
    LZHKIT_STREAM_FAILED = 11, /* the stream failed a Seek to the header or a Read */
    LZHKIT_BAD_ARGUMENT = 12,  /* a null reader, stream or output */
    LZHKIT_EXTENDED_CUT_SHORT = 13 /* the stream ends inside the chain of extended headers */
} lzhkit_status;

/* lzhkit_member.flags: which of the fields the header stores. */
enum {
    LZHKIT_HAS_CRC = 1u << 0,       /* crc (levels 0 and 1 of form 20 have none) */
    LZHKIT_HAS_SYSTEM = 1u << 1,    /* system */
    LZHKIT_HAS_DOS_TIME = 1u << 2,  /* dos_date and dos_time are stored (levels 0 and 1) */
    LZHKIT_HAS_UNIX_TIME = 1u << 3, /* unix_time: levels 2 and 3, form 34, extended header 0x54 */
    LZHKIT_HAS_UNIX_MODE = 1u << 4, /* unix_mode: form 34 or extended header 0x50 */
    LZHKIT_HAS_UNIX_IDS = 1u << 5,  /* uid and gid: form 34 or extended header 0x51 */
    LZHKIT_HAS_USER = 1u << 6,      /* user: extended header 0x53 */
    LZHKIT_HAS_GROUP = 1u << 7,     /* group: extended header 0x52 */
    LZHKIT_IS_DIRECTORY = 1u << 8,  /* a -lhd- entry that is no link, or a name ending in a separator */
    LZHKIT_IS_SYMLINK = 1u << 9     /* a -lhd- entry named "link|target" */
};

/* lzhkit_member.header_check: the header's own checksum. */
enum {
    LZHKIT_CHECK_NONE = 0, /* none stored (level 2 or 3 without extended header 0x00) */
    LZHKIT_CHECK_OK = 1,   /* levels 0, 1: the byte sum; levels 2, 3: the CRC-16 of 0x00 */
    LZHKIT_CHECK_BAD = 2   /* stored and wrong; the filter reads the header all the same */
};

/* Unix file types in unix_mode (bits 12..15). */
enum {
    LZHKIT_UNIX_TYPE_MASK = 0170000,
    LZHKIT_UNIX_TYPE_FILE = 0100000,
    LZHKIT_UNIX_TYPE_DIRECTORY = 0040000,
    LZHKIT_UNIX_TYPE_SYMLINK = 0120000
};

/* System bytes that LZH archivers write (byte 24 + n of levels 0 and 1, byte
 * 23 of levels 2 and 3). */
enum {
    LZHKIT_SYSTEM_GENERIC = 0x00,
    LZHKIT_SYSTEM_MSDOS = 'M',
    LZHKIT_SYSTEM_OS2 = '2',
    LZHKIT_SYSTEM_OS9 = '9',
    LZHKIT_SYSTEM_OS9_68K = 'K',
    LZHKIT_SYSTEM_OS386 = '3',
    LZHKIT_SYSTEM_HUMAN68K = 'H',
    LZHKIT_SYSTEM_CPM = 'C',
    LZHKIT_SYSTEM_FLEX = 'F',
    LZHKIT_SYSTEM_RUNSER = 'R',
    LZHKIT_SYSTEM_TOWNSOS = 'T',
    LZHKIT_SYSTEM_XOSK = 'X',
    LZHKIT_SYSTEM_AMIGA = 'A',
    LZHKIT_SYSTEM_ATARI = 'a',
    LZHKIT_SYSTEM_MACINTOSH = 'm',
    LZHKIT_SYSTEM_JAVA = 'J',
    LZHKIT_SYSTEM_WINDOWS_95 = 'w',
    LZHKIT_SYSTEM_WINDOWS_NT = 'W',
    LZHKIT_SYSTEM_UNIX = 'U'
};

/* Separator bytes inside names and folders. */
enum { LZHKIT_FOLDER_SEPARATOR = 0xFF, LZHKIT_LINK_SEPARATOR = '|' };

/*
 * One member header. Byte strings are raw, as stored (not zero-terminated,
 * no separator or case changed); they stay valid until the reader reads the
 * next header or is freed. A field the header does not store is 0 and its
 * flag is clear.
 */
typedef struct lzhkit_member {
    /* where it lies */
    uint32_t header_position; /* the header's first byte: the listing's reference */
    uint32_t header_length;   /* bytes from there to where the packed size counts */
    uint32_t data_position;   /* the packed data's first byte */
    uint32_t data_size;       /* bytes of packed data (a level 1 packed size less its extended headers) */
    uint64_t next_position;   /* the next header: header_position + header_length + packed_size */

    /* what it holds */
    char method[6];           /* the method string, zero-terminated, e.g. "-lh5-" */
    uint8_t level;            /* 0, 1, 2 or 3 */
    uint8_t system;           /* the system byte (LZHKIT_HAS_SYSTEM) */
    uint8_t attribute;        /* byte 19: MS-DOS attributes (levels 0 and 1) */
    uint8_t header_check;     /* LZHKIT_CHECK_* */
    uint32_t flags;           /* LZHKIT_HAS_*, LZHKIT_IS_* */
    uint32_t packed_size;     /* bytes 7..10 as stored */
    uint32_t original_size;   /* bytes 11..14 */
    uint16_t crc;             /* CRC-16 of the member's original bytes (LZHKIT_HAS_CRC) */
    uint16_t dos_date;        /* MS-DOS date and time: stored ones, or for levels 2 and 3 */
    uint16_t dos_time;        /*   unix_time converted as the filter lists it (no time zone) */
    uint16_t unix_mode;
    uint32_t unix_time;       /* seconds since 1970-01-01 00:00:00 UTC */
    uint16_t uid;
    uint16_t gid;

    /* A link's path "link|target" (LHa for UNIX) is split at its '|', which
     * may stand in the folder: name and folder then hold the link's own
     * path, link_target the rest, with '/' for every 0xFF. */
    const uint8_t* name;      /* the file name: the name field, then every extended header 0x01
                                 (each up to its first zero byte) */
    size_t name_length;
    const uint8_t* folder;    /* extended headers 0x02, the last one first (separators 0xFF as
                                 stored), else empty; a level 0 or 1 name field keeps its own
                                 folders in name */
    size_t folder_length;
    const uint8_t* link_target; /* a link's target (LZHKIT_IS_SYMLINK), else empty */
    size_t link_target_length;
    const uint8_t* user;      /* extended header 0x53 */
    size_t user_length;
    const uint8_t* group;     /* extended header 0x52 */
    size_t group_length;

    /* as the filter lists it: the joined, normalised name (backslashes, an
     * MS-DOS name in lower case, at most 255 bytes) and "MSDOS", "UNIX" or
     * "Unknown"; both zero-terminated */
    const char* listed_name;
    const char* listed_system;
} lzhkit_member;

/* A reader: the working memory of lzhkit_read_member. One per thread. */
typedef struct lzhkit_reader lzhkit_reader;

LZHKIT_EXPORT lzhkit_reader* lzhkit_reader_new(void); /* NULL when memory cannot be had */
LZHKIT_EXPORT void lzhkit_reader_free(lzhkit_reader* reader);

/*
 * Reads the header at header_position of the archive: Seek (origin 0) there,
 * then the same reads as the filter's (a level 2 or 3 header with extended
 * header 0x00 is read once more for its CRC). Afterwards the stream is put back
 * where its Tell said it stood before (a stream without Tell is left where
 * the reading ended). On LZHKIT_OK, *member points at the reader's record;
 * on any other status *member is NULL.
 */
LZHKIT_EXPORT lzhkit_status lzhkit_read_member(lzhkit_reader* reader, struct HostStream* archive,
                                               uint32_t header_position, const lzhkit_member** member);

/* English words for a status, e.g. "a level-3 or unknown header level". */
LZHKIT_EXPORT const char* lzhkit_status_text(lzhkit_status status);

/* The system's name for a system byte, e.g. "MS-DOS", "OS-9/68K", "Unix";
 * "unknown" for a byte no archiver is known to write. */
LZHKIT_EXPORT const char* lzhkit_system_name(uint8_t system);

/* The CRC-16 of LZH members (polynomial 0xA001, i.e. 0x8005 reflected,
 * initial value 0, no final inversion), continued from crc over size bytes.
 * Start with 0; the CRC of "123456789" is 0xBB3D. */
LZHKIT_EXPORT uint16_t lzhkit_crc16(uint16_t crc, const void* data, size_t size);

/* LZHKIT_VERSION of the library that is loaded. */
LZHKIT_EXPORT uint32_t lzhkit_version(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LZHFILTER_LZHKIT_H */
