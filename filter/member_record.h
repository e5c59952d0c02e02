// The decoded record of a member header, levels 0 to 3: what the context
// holds of the current member, and what the header reader fills.
#pragma once

#include <cstdint>

// The decoded header of the current member. Fields in header order.
struct MemberHeader {
    uint8_t headerSize;       // byte 0
    uint8_t headerSum;        // byte 1, as read (level 2: high byte of the total size)
    char methodString[5];     // bytes 2..6, e.g. "-lh5-"
    uint16_t methodId;        // set by the method lookup of the extraction; 0 after reading
    uint32_t packedSize;      // bytes 7..10
    uint32_t originalSize;    // bytes 11..14
    uint16_t dosTime;         // hours * 2048 + minutes * 32 + seconds / 2
    uint16_t dosDate;         // (year - 1980) * 512 + month * 32 + day
    uint8_t attribute;        // byte 19
    uint8_t level;            // byte 20: 0, 1, 2 or 3
    uint8_t nameLength;       // byte 21 of a level 0 or 1 header; 0 for level 2
    char name[256];           // the member's path, at most 255 characters, zero-terminated
    uint16_t headerCrc;       // the CRC field as read; 0 when the header has none
    char osName[8];           // "MSDOS", "UNIX" or "Unknown"
    uint16_t extendedSize;    // form 25: sum of the extended header sizes; otherwise 0
    uint8_t unixMinorVersion; // form 34
    uint32_t unixTime;        // form 34 or extended header 0x54
    uint16_t unixMode;        // form 34 or extended header 0x50
    uint16_t unixUid;         // form 34 or extended header 0x51
    uint16_t unixGid;         // form 34 or extended header 0x51
    // Bytes from the header's first byte to the point from which the packed
    // size counts: 2 + headerSize for levels 0 and 1 (their packed size counts
    // any extended headers), and for level 2 the larger of the 16-bit total
    // size and 26 plus the extended headers. The next header stands at
    // headerPosition + headerLength + packedSize.
    uint32_t headerLength;
    // What the listing does not use, for hosts that read headers with the
    // same reader (the host kit).
    uint8_t systemId;         // the operating-system byte, where the form has one
    uint8_t stored;           // kStored* bits: the fields the header holds
    uint32_t stampTime;       // levels 2 and 3: the Unix time of bytes 15..18
};

// MemberHeader::stored.
enum : uint8_t {
    kStoredCrc = 1u << 0,
    kStoredSystem = 1u << 1,
    kStoredDosTime = 1u << 2,    // dosDate and dosTime as stored (levels 0 and 1)
    kStoredStampTime = 1u << 3,  // stampTime
    kStoredUnixTime = 1u << 4,   // unixTime: form 34 or extended header 0x54
    kStoredUnixMode = 1u << 5,
    kStoredUnixIds = 1u << 6,
};

// The member's data: its packed size less the extended headers that a form-25
// header's packed size also counts, never below 0.
inline uint32_t MemberDataSize(const MemberHeader& header) {
    return header.packedSize > header.extendedSize ? header.packedSize - header.extendedSize : 0;
}
