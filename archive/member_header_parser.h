// The reader of LZH member header fields, levels 0 to 3, over any byte
// source. It is the one algorithm that decides what a header holds and where
// it ends: the filter's ReadMemberHeader runs it over the archive's input
// stream, the host kit over a host's stream, so the two cannot disagree.
//
// A source gives the bytes and the working memory, and sees every name field
// and extended header as it is read:
//   uint32_t Read(void* buffer, uint32_t count)   bytes delivered (0..count)
//   void Skip(int32_t offset)                     move by offset from the current position
//   void* Allocate(uint32_t bytes), void* Reallocate(void* block, uint32_t bytes), void Release(void* block)
//   void NameField(const uint8_t* bytes, uint32_t count)        the name field of levels 0 and 1
//   void ExtendedHeader(const uint8_t* block, uint32_t size, uint32_t contentsLength)
//                                                 one extended header: type at block[0], contents
//                                                 from block[1], the next size at its end
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/member_header.h"

// Why a header was or was not read.
enum class HeaderOutcome : uint8_t {
    kRead,              // the source stands at the member's packed data
    kNoBytes,           // not a byte where a header would start
    kEndMarker,         // a zero byte where a header would start
    kCutShort,          // the source ends inside the fixed part
    kNotAHeader,        // bytes 2..6 are no "-l??-"
    kPmarcMethod,       // bytes 2..6 are "-pm?-"
    kUnknownLevel,      // level above 3, or level 3 without 4 in bytes 0..1
    kUnknownForm,       // a level 0/1 size and name length of no form
    kSizeTooLarge,      // a packed or original size (or a level 3 length) of 2^31 or more
    kBadExtended,       // an extended header of size 0 or 1, or sizes beyond 65,535
    kExtendedCutShort,  // the source ends inside the chain of extended headers
    kNoMemory,          // the scratch block could not be had
};

// The end of an archive as ReadMemberHeader reports it (result 2); every
// other outcome but kRead is an invalid header (result 1).
constexpr bool EndsArchive(HeaderOutcome outcome) {
    return outcome == HeaderOutcome::kNoBytes || outcome == HeaderOutcome::kEndMarker ||
           outcome == HeaderOutcome::kCutShort;
}

template <typename S>
concept HeaderSource = requires(S& s, void* block, uint32_t count, int32_t offset, const uint8_t* bytes) {
    { s.Read(block, count) } -> std::same_as<uint32_t>;
    s.Skip(offset);
    { s.Allocate(count) } -> std::same_as<void*>;
    { s.Reallocate(block, count) } -> std::same_as<void*>;
    s.Release(block);
    s.NameField(bytes, count);
    s.ExtendedHeader(bytes, count, count);
};

// The buffer for the fixed part holds at least byte 0's 255 bytes behind
// bytes 0 and 1, and a level 0/1 name of 255 bytes from byte 22 on.
inline constexpr uint32_t kMinHeaderBuffer = 22 + 255 + 14;

namespace header_parser {

// Common start of every header, by byte:
//   0      8   level 0/1: header size, the bytes after bytes 0 and 1
//              level 2: low byte of the total header size; level 3: 4 (with byte 1)
//   1      8   level 0/1: header checksum; level 2: high byte of the total
//   2..6   5   method string "-l??-"
//   7..10  32  packed size
//   11..14 32  original size
//   15..18 32  level 0/1: MS-DOS time (15..16), date (17..18); level 2/3: Unix time
//   19     8   attribute (level 3: reserved)
//   20     8   level: 0, 1, 2 or 3
constexpr size_t kSizeAt = 0;
constexpr size_t kSumAt = 1;
constexpr size_t kMethodAt = 2;
constexpr size_t kPackedAt = 7;
constexpr size_t kOriginalAt = 11;
constexpr size_t kTimeAt = 15;
constexpr size_t kDateAt = 17;
constexpr size_t kAttributeAt = 19;
constexpr size_t kLevelAt = 20;
constexpr uint32_t kCommonStart = 2;  // bytes 0 and 1, read first
constexpr uint32_t kThroughLevel = kLevelAt + 1;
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
//   Longer headers of other sizes (OS-9/68K LHa writes d = 38): CRC;
//   operating-system id; bytes up to the header's end passed over, of which
//   level 1 keeps its last two as the first extended header size.
constexpr size_t kNameLengthAt = 21;
constexpr size_t kNameAt = 22;
enum HeaderForm : int { kFormPlain = 20, kFormCrc = 22, kFormOsId = 23, kFormExtended = 25, kFormUnix = 34 };
constexpr int kLongestLevel0Without = kFormOsId;     // level 0 reads longer sizes from 24 on
constexpr int kLongestLevel1Without = kFormExtended; // level 1 from 26 on

// Level 2 after the common start:
//   21..22  16  CRC
//   23      8   operating-system id
//   24..25  16  first extended header size (0 = none)
//   26..        the chain of extended headers, each ending in a 16-bit next size
// Level 3 after the common start (OS/2 LHA):
//   21..22  16  CRC
//   23      8   operating-system id
//   24..27  32  the whole header's length
//   28..31  32  first extended header size (0 = none)
//   32..        the chain of extended headers, each ending in a 32-bit next size
constexpr size_t kCrcAt = 21;
constexpr size_t kOsIdAt = 23;
constexpr size_t kLevel2FirstSizeAt = 24;
constexpr uint32_t kLevel2FixedPart = 26;
constexpr size_t kLevel3LengthAt = 24;
constexpr size_t kLevel3FirstSizeAt = 28;
constexpr uint32_t kLevel3FixedPart = 32;
constexpr uint16_t kLevel3SizeWord = 4;
// A level 2 header whose byte 0 is at least this has its fixed part in the
// bytes that byte 0 asks for.
constexpr uint8_t kLevel2FixedInByte0 = kLevel2FixedPart - kCommonStart;

// Extended header of s bytes (w = 2 at level 2 and below, 4 at level 3):
//   0           8      type
//   1..s-1-w    s-1-w  contents
//   s-w..s-1    8w     size of the next extended header; 0 ends the chain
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

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The extended-header scratch block of one header.
template <typename Source>
struct Scratch {
    Source& source;
    uint8_t* block = nullptr;
    uint32_t bytes = 0;

    ~Scratch() {
        if (block != nullptr) source.Release(block);
    }
    // At least max(s + 2, 5) bytes; grown only, a smaller header reuses it.
    bool Reserve(uint32_t s) {
        uint32_t needed = s + 2 > kMinScratchBytes ? s + 2 : kMinScratchBytes;
        if (needed <= bytes) return true;
        void* grown = block == nullptr ? source.Allocate(needed) : source.Reallocate(block, needed);
        if (grown == nullptr) return false;
        block = static_cast<uint8_t*>(grown);
        bytes = needed;
        return true;
    }
};

// The two halves of a name as the header gives them: the folder (extended
// headers 0x02, each put in front of those before it, 0xFF as a backslash)
// and the file name (the name field, then every extended header 0x01), each
// kept to the 255 characters the joined name can hold.
struct NameParts {
    char folder[kMaxNameLength];
    size_t folderLength = 0;
    char file[kMaxNameLength];
    size_t fileLength = 0;

    void AppendFile(const uint8_t* text, size_t length) {
        for (size_t i = 0; i < length && text[i] != 0 && fileLength < kMaxNameLength; ++i)
            file[fileLength++] = static_cast<char>(text[i]);
    }
    void PrependFolder(const uint8_t* text, size_t length) {
        char joined[kMaxNameLength];
        size_t have = 0;
        for (size_t i = 0; i < length && text[i] != 0 && have < kMaxNameLength; ++i)
            joined[have++] = text[i] == kDirectorySeparator ? '\\' : static_cast<char>(text[i]);
        for (size_t i = 0; i < folderLength && have < kMaxNameLength; ++i) joined[have++] = folder[i];
        std::memcpy(folder, joined, have);
        folderLength = have;
    }
    // Folder and file name, with a backslash between them where the folder
    // does not end in a separator of its own (Amiga LhA writes folders
    // without one); at most 255 characters.
    void Join(char (&name)[sizeof(MemberHeader::name)]) const {
        size_t have = 0;
        for (size_t i = 0; i < folderLength; ++i) name[have++] = folder[i];
        if (folderLength > 0 && fileLength > 0 && !EndsInSeparator() && have < kMaxNameLength) name[have++] = '\\';
        for (size_t i = 0; i < fileLength && have < kMaxNameLength; ++i) name[have++] = file[i];
        name[have] = 0;
    }
    // The folder's last byte is a separator: 0xFF (held as a backslash), a
    // backslash or a slash. Byte by byte, as folders of UTF-8 names end in a
    // 0xFF behind bytes that the listing's walk would join with it.
    bool EndsInSeparator() const {
        return folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/');
    }
};

// Reads the chain of extended headers from the source's position, the first
// of `first` bytes, each ending in a next size of `width` bytes. total holds
// first and ends as the sum of every size in the chain.
template <typename Source>
HeaderOutcome ReadExtendedHeaders(MemberHeader& record, Source& source, uint32_t first, uint32_t width,
                                  Scratch<Source>& scratch, NameParts& parts, uint32_t& total) {
    // A block too small to hold its next size is taken in after its bytes
    // have been read; at level 3 it must hold its type as well.
    const uint32_t smallest = width == 2 ? 2 : width + 1;
    uint32_t s = first;
    total = first;
    if (first > kMaxExtendedTotal) return HeaderOutcome::kBadExtended;
    for (;;) {
        if (!scratch.Reserve(s)) return HeaderOutcome::kNoMemory;
        std::memset(scratch.block, 0, scratch.bytes);
        // A short read leaves the source inside this header, where the data
        // or the next header would then be taken from: the header is invalid.
        if (source.Read(scratch.block, s) != s) return HeaderOutcome::kExtendedCutShort;

        const uint8_t* b = scratch.block;
        const uint8_t* contents = b + 1;
        const uint32_t contentsLength = s > width + 1 ? s - width - 1 : 0;
        switch (b[0]) {
            case kExtFileName: parts.AppendFile(contents, contentsLength); break;
            case kExtDirectoryName: parts.PrependFolder(contents, contentsLength); break;
            case kExtUnixMode:
                record.unixMode = Le16(b + 1);
                record.stored |= kStoredUnixMode;
                break;
            case kExtUnixGidUid:
                record.unixGid = Le16(b + 1);
                record.unixUid = Le16(b + 3);
                record.stored |= kStoredUnixIds;
                break;
            case kExtUnixTime:
                record.unixTime = Le32(b + 1);
                record.stored |= kStoredUnixTime;
                break;
            default: break;
        }
        if (s < smallest) return HeaderOutcome::kBadExtended;
        source.ExtendedHeader(b, s, contentsLength);

        uint32_t next = width == 2 ? Le16(b + s - 2) : Le32(b + s - 4);
        if (next > kMaxExtendedTotal - total) return HeaderOutcome::kBadExtended;
        total += next;
        if (next == 0) return HeaderOutcome::kRead;
        s = next;
    }
}

// The fields of a level 0/1 form; false for a size of no form.
inline bool ReadForm(MemberHeader& record, const uint8_t* buf, uint32_t& first) {
    const uint8_t* rest = buf + kNameAt + record.nameLength;
    const int d = static_cast<int>(record.headerSize) - static_cast<int>(record.nameLength);
    first = 0;
    switch (d) {
        case kFormPlain: std::strcpy(record.osName, "Unknown"); return true;
        case kFormCrc:
            record.headerCrc = Le16(rest);
            record.stored |= kStoredCrc;
            std::strcpy(record.osName, "Unknown");
            return true;
        case kFormOsId:
            record.headerCrc = Le16(rest);
            record.systemId = rest[2];
            record.stored |= kStoredCrc | kStoredSystem;
            SetOsName(record, rest[2]);
            return true;
        case kFormExtended:
            record.headerCrc = Le16(rest);
            record.systemId = rest[2];
            record.stored |= kStoredCrc | kStoredSystem;
            SetOsName(record, rest[2]);
            first = Le16(rest + 3);
            return true;
        case kFormUnix:
            record.headerCrc = Le16(rest);
            record.stored |= kStoredCrc | kStoredUnixTime | kStoredUnixMode | kStoredUnixIds;
            std::strcpy(record.osName, "UNIX");
            record.unixMinorVersion = rest[3];
            record.unixTime = Le32(rest + 4);
            record.unixMode = Le16(rest + 8);
            record.unixUid = Le16(rest + 10);
            record.unixGid = Le16(rest + 12);
            return true;
        default: break;
    }
    // A longer header: CRC and system byte, then bytes passed over to the
    // header's end; level 1 keeps its last two bytes as the first size.
    const int longest = record.level == 0 ? kLongestLevel0Without : kLongestLevel1Without;
    if (d <= longest) return false;
    record.headerCrc = Le16(rest);
    record.systemId = rest[2];
    record.stored |= kStoredCrc | kStoredSystem;
    SetOsName(record, rest[2]);
    if (record.level == 1) first = Le16(buf + kCommonStart + record.headerSize - 2);
    return true;
}

}  // namespace header_parser

// Reads one header from the source's position into record, using buffer
// (bufferBytes of at least kMinHeaderBuffer, cleared whole) for its fixed
// part. On kRead the source stands at the member's packed data.
template <HeaderSource Source>
HeaderOutcome ParseMemberHeader(MemberHeader& record, Source& source, uint8_t* buf, uint32_t bufferBytes) {
    using namespace header_parser;
    std::memset(&record, 0, sizeof(record));
    std::memset(buf, 0, bufferBytes);

    const uint32_t start = source.Read(buf, kCommonStart);
    if (start == 0) return HeaderOutcome::kNoBytes;
    const uint8_t size = buf[kSizeAt];
    if (size == 0) return HeaderOutcome::kEndMarker;
    if (start != kCommonStart) return HeaderOutcome::kCutShort;

    // The rest of the fixed part: byte 0 more bytes. Level 2 and 3 headers
    // count their length elsewhere, so their byte 0 may ask for less than
    // their fixed part (a level 2 total of 274 is the bytes 0x12 0x01, and
    // a level 3 header holds 4 there): what is missing is read behind it.
    const uint32_t delivered = source.Read(buf + kCommonStart, size);
    const bool allArrived = delivered == size;
    uint32_t known = kCommonStart + delivered;
    if (allArrived) {
        if (known < kThroughLevel || (buf[kLevelAt] == 2 && known < kLevel2FixedPart))
            known += source.Read(buf + known, kLevel2FixedPart - known);
        if (buf[kLevelAt] == 3 && Le16(buf) == kLevel3SizeWord && known < kLevel3FixedPart)
            known += source.Read(buf + known, kLevel3FixedPart - known);
    }
    // Bytes a read wrote beyond what it reported read as 0.
    const uint32_t touched = kCommonStart + size > kLevel3FixedPart ? kCommonStart + size : kLevel3FixedPart;
    if (touched > known) std::memset(buf + known, 0, touched - known);

    // A level 2 header is complete once its own bytes have arrived (byte 0
    // counts bytes 0 and 1, so the read asks for two more): its last member
    // may be followed by the end byte alone.
    const uint8_t levelByte = buf[kLevelAt];
    bool complete = allArrived;
    if (levelByte == 2)
        complete = size >= kLevel2FixedInByte0 ? known >= size : known >= kLevel2FixedPart;
    else if (levelByte == 3 && Le16(buf) == kLevel3SizeWord)
        complete = known >= kLevel3FixedPart;
    if (!complete) return HeaderOutcome::kCutShort;

    if (buf[2] != '-' || buf[6] != '-') return HeaderOutcome::kNotAHeader;
    if (buf[3] != 'l') return buf[3] == 'p' && buf[4] == 'm' ? HeaderOutcome::kPmarcMethod : HeaderOutcome::kNotAHeader;
    if (levelByte > 3 || (levelByte == 3 && Le16(buf) != kLevel3SizeWord)) return HeaderOutcome::kUnknownLevel;

    record.headerSize = size;
    record.headerSum = buf[kSumAt];
    std::memcpy(record.methodString, buf + kMethodAt, sizeof(record.methodString));
    record.packedSize = Le32(buf + kPackedAt);
    record.originalSize = Le32(buf + kOriginalAt);
    record.dosTime = Le16(buf + kTimeAt);
    record.dosDate = Le16(buf + kDateAt);
    record.attribute = buf[kAttributeAt];
    record.level = levelByte;
    if ((record.packedSize & kSizeBit31) != 0 || (record.originalSize & kSizeBit31) != 0)
        return HeaderOutcome::kSizeTooLarge;

    NameParts parts;
    uint32_t first = 0;
    uint32_t fixedPart = 0;
    uint32_t lengthField = 0;
    if (record.level >= 2) {
        record.stampTime = Le32(buf + kTimeAt);
        DosFromUnixTime(record.stampTime, record.dosDate, record.dosTime);
        record.headerCrc = Le16(buf + kCrcAt);
        record.systemId = buf[kOsIdAt];
        record.stored |= kStoredCrc | kStoredSystem | kStoredStampTime;
        SetOsName(record, buf[kOsIdAt]);
        if (record.level == 2) {
            fixedPart = kLevel2FixedPart;
            lengthField = Le16(buf + kSizeAt);
            first = Le16(buf + kLevel2FirstSizeAt);
        } else {
            fixedPart = kLevel3FixedPart;
            lengthField = Le32(buf + kLevel3LengthAt);
            first = Le32(buf + kLevel3FirstSizeAt);
            if ((lengthField & kSizeBit31) != 0) return HeaderOutcome::kSizeTooLarge;
        }
        // Back (or on) to the end of the fixed part, counted from the bytes
        // that arrived.
        source.Skip(static_cast<int32_t>(fixedPart) - static_cast<int32_t>(known));
    } else {
        record.stored |= kStoredDosTime;
        record.nameLength = buf[kNameLengthAt];
        source.NameField(buf + kNameAt, record.nameLength);
        parts.AppendFile(buf + kNameAt, record.nameLength);
        if (!ReadForm(record, buf, first)) return HeaderOutcome::kUnknownForm;
    }

    uint32_t extended = 0;
    if (first != 0) {
        Scratch<Source> scratch{source};
        HeaderOutcome chain =
            ReadExtendedHeaders(record, source, first, record.level == 3 ? 4 : 2, scratch, parts, extended);
        if (chain != HeaderOutcome::kRead) return chain;
    }

    if (record.level >= 2) {
        // The member's data begins at the larger of the stored length and
        // the fixed part with its extended headers: writers that pad the
        // header count the pad in the length, others count two bytes too few.
        const uint32_t read = fixedPart + extended;
        record.headerLength = lengthField > read ? lengthField : read;
        if (lengthField > read) source.Skip(static_cast<int32_t>(lengthField - read));
    } else {
        record.extendedSize = static_cast<uint16_t>(extended);
        record.headerLength = kCommonStart + record.headerSize;
    }

    parts.Join(record.name);
    NormaliseName(record);
    return HeaderOutcome::kRead;
}
