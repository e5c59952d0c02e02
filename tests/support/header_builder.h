// Builders of LZH member headers of every level and form, and of whole
// archives (headers, packed data, the end byte), for the tests.
//
// The bytes every level shares:
//   0        levels 0, 1: header size less 2; level 2: bytes 0..1 the total size
//   1        levels 0, 1: checksum, the sum of the bytes after byte 1 modulo 256
//   2..6     method, e.g. "-lh0-"
//   7..10    packed size          11..14  original size
//   15..18   levels 0, 1: MS-DOS time, then date; level 2: Unix time
//   19       attribute            20      level
// Levels 0 and 1 go on with the name's length and the name, then the form's
// fields (22: the CRC-16; 23: and the system; 25: and the first extended
// header's size; 34: a Unix extension); level 2 with the CRC-16, the system
// and the first extended header's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lzhtest {

// One extended header: its type and contents; the builder adds the size of
// the next one behind the contents.
struct ExtendedHeader {
    uint8_t type = 0;
    std::vector<uint8_t> contents;
};
ExtendedHeader FileNameExt(const std::string& name);
ExtendedHeader DirectoryExt(const std::string& path);  // '/' is written as 0xFF
ExtendedHeader ExtOf(uint8_t type, std::vector<uint8_t> contents);

struct Member {
    std::string method = "-lh0-";
    uint8_t level = 0;
    int form = 22;               // levels 0 and 1: header size - name length: 20, 22, 23, 25 or 34
    std::string name;            // levels 0 and 1: the name field
    std::vector<uint8_t> data;   // the packed data
    uint32_t originalSize = 0;
    uint32_t time = 0;           // levels 0 and 1: MS-DOS time | date << 16; level 2: Unix time
    uint8_t attribute = 0x20;
    uint16_t crc = 0x1234;
    uint8_t osId = 'M';          // forms 23, 25 and level 2
    std::vector<ExtendedHeader> extended;  // form 25 and level 2
    // form 34
    uint8_t unixMinorVersion = 0;
    uint32_t unixTime = 0;
    uint16_t unixMode = 0, unixUid = 0, unixGid = 0;

    // Overrides for malformed or unusual headers.
    std::optional<uint32_t> packedSize;      // default: data (+ extended headers for form 25)
    std::optional<uint8_t> headerSize;       // byte 0
    std::optional<uint16_t> level2Total;     // bytes 0..1 of a level 2 header
    uint32_t level2Pad = 0;                  // zero bytes after the extended headers, counted in the total
    std::optional<std::vector<uint8_t>> rawExtended;  // the chain's bytes as given
    std::optional<uint16_t> firstExtendedSize;        // with rawExtended
};

// Sizes of the chain of extended headers as the builder writes them.
uint32_t ExtendedBytes(const Member& member);
// The header alone (extended headers included).
std::vector<uint8_t> HeaderBytes(const Member& member);
// Header followed by the packed data.
std::vector<uint8_t> MemberBytes(const Member& member);
// Every member, then the end byte 0 unless endByte is false.
std::vector<uint8_t> ArchiveBytes(const std::vector<Member>& members, bool endByte = true);

// MS-DOS time value of the builder: date in the upper 16 bits.
constexpr uint32_t DosStamp(int year, int month, int day, int hour, int minute, int second) {
    uint32_t date = static_cast<uint32_t>((year - 1980) * 512 + month * 32 + day);
    uint32_t time = static_cast<uint32_t>(hour * 2048 + minute * 32 + second / 2);
    return date << 16 | time;
}

// A stored (-lh0-) member with the usual level 0 header, form 22: `data` as
// its packed data and its size, the CRC-16 of the data, `name` as it is
// written ('\' between folders).
Member Stored(const std::string& name, const std::string& data, uint32_t dosDateTime = DosStamp(1996, 9, 2, 7, 0, 2));

// The member packed by -lz5- as literals alone (a flag byte 0xFF before each
// eight bytes): data that decodes to the member's own, through a decoder.
Member AsLiterals(Member member);

}  // namespace lzhtest
