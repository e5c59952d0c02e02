// The member header reader: levels 0, 1 and 2, the five level 0/1 forms, the
// chain of extended headers, and the member's name.
#include <cstring>

#include "archive/character_walk.h"
#include "archive/member_header.h"
#include "filter/filter_context.h"
#include "filter/host_calls.h"
#include "platform/process_heap.h"

namespace {

// Common start of every header, by byte:
//   0      8   level 0/1: header size, the bytes after bytes 0 and 1
//              level 2: low byte of the total header size
//   1      8   level 0/1: header checksum; level 2: high byte of the total
//   2..6   5   method string "-l??-"
//   7..10  32  packed size
//   11..14 32  original size
//   15..18 32  level 0/1: MS-DOS time (15..16), date (17..18); level 2: Unix time
//   19     8   attribute
//   20     8   level: 0, 1 or 2
constexpr size_t kSizeAt = 0;
constexpr size_t kSumAt = 1;
constexpr size_t kMethodAt = 2;
constexpr size_t kPackedAt = 7;
constexpr size_t kOriginalAt = 11;
constexpr size_t kTimeAt = 15;
constexpr size_t kDateAt = 17;
constexpr size_t kAttributeAt = 19;
constexpr size_t kLevelAt = 20;
constexpr size_t kCommonStart = 2;  // bytes 0 and 1, read first
constexpr uint8_t kMaxLevel = 2;
constexpr uint32_t kSizeBit31 = 0x80000000u;

// Level 0/1 after the common start (n = name length):
//   21            8   name length n
//   22..21+n      n   name
//   22+n..        the fields of the form d = header size - n:
//     d = 20: none
//     d = 22: CRC (22+n..23+n)
//     d = 23: CRC; operating-system id (24+n)
//     d = 25: CRC; operating-system id; first extended header size (25+n..26+n)
//     d = 34: CRC; 24+n unused; Unix minor version (25+n); Unix time
//             (26+n..29+n); Unix mode (30+n..31+n), uid (32+n..33+n), gid (34+n..35+n)
constexpr size_t kNameLengthAt = 21;
constexpr size_t kNameAt = 22;
enum HeaderForm : int { kFormPlain = 20, kFormCrc = 22, kFormOsId = 23, kFormExtended = 25, kFormUnix = 34 };

// Level 2 after the common start:
//   21..22  16  CRC
//   23      8   operating-system id
//   24..25  16  first extended header size (0 = none)
//   26..        the chain of extended headers
constexpr size_t kLevel2CrcAt = 21;
constexpr size_t kLevel2OsIdAt = 23;
constexpr size_t kLevel2FirstSizeAt = 24;
constexpr uint32_t kLevel2FixedPart = 26;
constexpr size_t kLevel2UnreadTail = 2;  // byte 0 counts bytes 0 and 1 as well

// Extended header of s bytes:
//   0           8      type
//   1..s-3      s-3    contents
//   s-2..s-1    16     size of the next extended header; 0 ends the chain
enum ExtendedType : uint8_t {
    kExtFileName = 0x01,
    kExtDirectoryName = 0x02,
    kExtUnixMode = 0x50,
    kExtUnixGidUid = 0x51,
    kExtUnixTime = 0x54,
};
constexpr uint8_t kDirectorySeparator = 0xFF;
constexpr uint32_t kMinScratchBytes = 5;  // types 0x51 and 0x54 read block bytes 1..4
constexpr uint32_t kMaxExtendedTotal = 65535;
constexpr size_t kMaxNameLength = sizeof(MemberHeader::name) - 1;  // 255

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The extended-header scratch block of one ReadMemberHeader call.
struct Scratch {
    uint8_t* block = nullptr;
    uint32_t bytes = 0;

    ~Scratch() { Release(); }
    void Release() {
        if (block != nullptr) HeapRelease(block);
        block = nullptr;
        bytes = 0;
    }
    // At least max(s + 2, 5) bytes; grown only, a smaller header reuses it.
    bool Reserve(uint32_t s) {
        uint32_t needed = s + 2 > kMinScratchBytes ? s + 2 : kMinScratchBytes;
        if (needed <= bytes) return true;
        void* grown = block == nullptr ? HeapAllocate(needed) : HeapReallocate(block, needed);
        if (grown == nullptr) return false;
        block = static_cast<uint8_t*>(grown);
        bytes = needed;
        return true;
    }
};

void AppendName(MemberHeader& record, const uint8_t* text, size_t length) {
    size_t have = std::strlen(record.name);
    for (size_t i = 0; i < length && text[i] != 0 && have < kMaxNameLength; ++i) record.name[have++] = static_cast<char>(text[i]);
    record.name[have] = 0;
}

// A directory name goes in front of the name, each 0xFF turned into a
// backslash; it carries its own separators.
void PrependDirectory(MemberHeader& record, const uint8_t* text, size_t length) {
    char joined[sizeof(MemberHeader::name)] = {};
    size_t have = 0;
    for (size_t i = 0; i < length && text[i] != 0 && have < kMaxNameLength; ++i)
        joined[have++] = text[i] == kDirectorySeparator ? '\\' : static_cast<char>(text[i]);
    for (size_t i = 0; record.name[i] != 0 && have < kMaxNameLength; ++i) joined[have++] = record.name[i];
    joined[have] = 0;
    std::memcpy(record.name, joined, sizeof(joined));
}

// Reads the chain of extended headers from the stream's position, the first
// of `first` bytes. record.extendedSize holds first and ends as the sum of
// every size in the chain. False: the header is invalid.
bool ReadExtendedHeaders(MemberHeader& record, FilterContext& context, uint16_t first, Scratch& scratch) {
    uint32_t s = first;
    for (;;) {
        if (!scratch.Reserve(s)) return false;
        std::memset(scratch.block, 0, scratch.bytes);
        // A short read leaves the stream inside this header, where the data
        // or the next header would then be taken from: the header is invalid.
        if (InputRead(context, scratch.block, s) != s) return false;

        const uint8_t* b = scratch.block;
        const uint8_t* contents = b + 1;
        size_t contentsLength = s > 3 ? s - 3 : 0;
        switch (b[0]) {
            case kExtFileName: AppendName(record, contents, contentsLength); break;
            case kExtDirectoryName: PrependDirectory(record, contents, contentsLength); break;
            case kExtUnixMode: record.unixMode = Le16(b + 1); break;
            case kExtUnixGidUid:
                record.unixGid = Le16(b + 1);
                record.unixUid = Le16(b + 3);
                break;
            case kExtUnixTime: record.unixTime = Le32(b + 1); break;
            default: break;
        }

        if (s < 2) return false;
        uint32_t next = Le16(b + s - 2);
        if (next > kMaxExtendedTotal - record.extendedSize) return false;
        record.extendedSize = static_cast<uint16_t>(record.extendedSize + next);
        if (next == 0) return true;
        s = next;
    }
}

// The fields of a level 0/1 form; false for a form not in the table.
bool ReadForm(MemberHeader& record, const uint8_t* buf, uint16_t& first) {
    const size_t n = record.nameLength;
    std::memcpy(record.name, buf + kNameAt, n);
    record.name[n] = 0;
    const uint8_t* rest = buf + kNameAt + n;
    int d = static_cast<int>(record.headerSize) - static_cast<int>(record.nameLength);
    first = 0;
    switch (d) {
        case kFormPlain: std::strcpy(record.osName, "Unknown"); return true;
        case kFormCrc:
            record.headerCrc = Le16(rest);
            std::strcpy(record.osName, "Unknown");
            return true;
        case kFormOsId:
            record.headerCrc = Le16(rest);
            SetOsName(record, rest[2]);
            return true;
        case kFormExtended:
            record.headerCrc = Le16(rest);
            SetOsName(record, rest[2]);
            first = Le16(rest + 3);
            return true;
        case kFormUnix:
            record.headerCrc = Le16(rest);
            std::strcpy(record.osName, "UNIX");
            record.unixMinorVersion = rest[3];
            record.unixTime = Le32(rest + 4);
            record.unixMode = Le16(rest + 8);
            record.unixUid = Le16(rest + 10);
            record.unixGid = Le16(rest + 12);
            return true;
        default: return false;
    }
}

uint16_t Invalid(FilterContext& context) {
    context.errorFlag = 1;
    return kHeaderInvalid;
}

}  // namespace

void SetOsName(MemberHeader& record, uint8_t id) {
    const char* name = id == 'M' ? "MSDOS" : id == 'U' ? "UNIX" : "Unknown";
    std::strcpy(record.osName, name);
}

void NormaliseName(MemberHeader& record) {
    auto* bytes = reinterpret_cast<uint8_t*>(record.name);
    const size_t length = std::strlen(record.name);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] == '/') bytes[i] = '\\';
    if (std::strcmp(record.osName, "MSDOS") != 0) return;
    for (size_t i = 0; i < length;) {
        size_t width = CharacterBytes(bytes, i, length);
        if (width == 1 && bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<uint8_t>(bytes[i] - 'A' + 'a');
        i += width;
    }
}

bool IsDirectoryName(const char* name) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    const size_t length = std::strlen(name);
    size_t last = 0, width = 0;
    for (size_t i = 0; i < length; i += width) {
        width = CharacterBytes(bytes, i, length);
        last = i;
    }
    return length > 0 && width == 1 && bytes[last] == '\\';
}

uint16_t ReadMemberHeader(MemberHeader& record, FilterContext& context) {
    std::memset(&record, 0, sizeof(record));
    uint8_t* buf = context.ioBuffer;
    std::memset(buf, 0, kIoBufferSize);

    if (InputRead(context, buf, kCommonStart) != kCommonStart) return kArchiveEnd;
    const uint8_t size = buf[kSizeAt];
    if (size == 0) return kArchiveEnd;

    // The rest of the fixed part: byte 0 more bytes. A level 2 header's own
    // bytes end two before that (byte 0 counts bytes 0 and 1), so a level 2
    // header is complete once those have arrived: its last member may be
    // followed by the end byte alone.
    uint32_t delivered = InputRead(context, buf + kCommonStart, size);
    if (delivered != size) {
        std::memset(buf + kCommonStart + delivered, 0, size - delivered);
        bool level2Complete = buf[kLevelAt] == 2 && delivered + kLevel2UnreadTail >= size;
        if (!level2Complete) return kArchiveEnd;
    }

    if (buf[2] != '-' || buf[3] != 'l' || buf[6] != '-' || buf[kLevelAt] > kMaxLevel) return Invalid(context);

    record.headerSize = size;
    record.headerSum = buf[kSumAt];
    std::memcpy(record.methodString, buf + kMethodAt, sizeof(record.methodString));
    record.packedSize = Le32(buf + kPackedAt);
    record.originalSize = Le32(buf + kOriginalAt);
    record.dosTime = Le16(buf + kTimeAt);
    record.dosDate = Le16(buf + kDateAt);
    record.attribute = buf[kAttributeAt];
    record.level = buf[kLevelAt];
    if ((record.packedSize & kSizeBit31) != 0 || (record.originalSize & kSizeBit31) != 0) return Invalid(context);

    uint16_t first = 0;
    if (record.level == 2) {
        DosFromUnixTime(Le32(buf + kTimeAt), record.dosDate, record.dosTime);
        record.headerCrc = Le16(buf + kLevel2CrcAt);
        SetOsName(record, buf[kLevel2OsIdAt]);
        first = Le16(buf + kLevel2FirstSizeAt);
        // Back (or on) to byte 26, counted from the bytes that arrived.
        InputSeek(context, 1, static_cast<int32_t>(kLevel2FixedPart - kCommonStart) - static_cast<int32_t>(delivered));
    } else {
        record.nameLength = buf[kNameLengthAt];
        if (!ReadForm(record, buf, first)) return Invalid(context);
    }

    Scratch scratch;
    record.extendedSize = first;
    if (first != 0 && !ReadExtendedHeaders(record, context, first, scratch)) return Invalid(context);
    scratch.Release();

    if (record.level == 2) {
        // The member's data begins at the larger of the 16-bit total and the
        // fixed part with its extended headers: writers that pad the header
        // count the pad in the total, others count two bytes too few there.
        uint32_t total = Le16(buf + kSizeAt);
        uint32_t read = kLevel2FixedPart + record.extendedSize;
        record.headerLength = total > read ? total : read;
        if (total > read) InputSeek(context, 1, static_cast<int32_t>(total - read));
        record.extendedSize = 0;
    } else {
        record.headerLength = kCommonStart + record.headerSize;
    }

    NormaliseName(record);
    return kHeaderRead;
}
