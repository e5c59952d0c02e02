// Small LZH archives for the tests: level 0 headers of stored (-lh0-) members.
//
// Level 0 header, by byte:
//   0        header size: bytes after bytes 0 and 1 (20 + n, or 22 + n with a CRC)
//   1        checksum: the sum of the bytes after bytes 0 and 1, modulo 256
//   2..6     method, "-lh0-"
//   7..10    packed size          11..14  original size
//   15..16   MS-DOS time          17..18  MS-DOS date
//   19       attribute (0x20)     20      level, 0
//   21       name length n        22..    name
//   22+n..   CRC-16 of the data (form 22; form 20 has none)
// The archive ends with a zero byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/crc16.h"

namespace lzhtest {

struct TestMember {
    std::string name;  // bytes, '\' as separator
    std::string data;
    uint32_t dosDateTime = 0x21223801;  // 1996-09-02 07:00:02
    bool withCrc = true;                // form 22; false: form 20
    std::optional<uint16_t> crc;        // stored CRC; default: the data's
    std::string method = "-lh0-";
};

inline TestMember Stored(std::string name, std::string data, uint32_t dosDateTime = 0x21223801) {
    TestMember m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.dosDateTime = dosDateTime;
    return m;
}

inline void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> MemberBytes(const TestMember& m) {
    std::vector<uint8_t> header;
    size_t n = m.name.size();
    header.push_back(static_cast<uint8_t>((m.withCrc ? 22 : 20) + n));
    header.push_back(0);
    header.insert(header.end(), m.method.begin(), m.method.begin() + 5);
    PutLittle(header, static_cast<uint32_t>(m.data.size()), 4);
    PutLittle(header, static_cast<uint32_t>(m.data.size()), 4);
    PutLittle(header, m.dosDateTime & 0xFFFF, 2);
    PutLittle(header, m.dosDateTime >> 16, 2);
    header.push_back(0x20);
    header.push_back(0);
    header.push_back(static_cast<uint8_t>(n));
    header.insert(header.end(), m.name.begin(), m.name.end());
    if (m.withCrc) PutLittle(header, m.crc ? *m.crc : lzhhost::UpdateCrc16(0, m.data.data(), m.data.size()), 2);
    uint8_t sum = 0;
    for (size_t i = 2; i < header.size(); ++i) sum = static_cast<uint8_t>(sum + header[i]);
    header[1] = sum;
    header.insert(header.end(), m.data.begin(), m.data.end());
    return header;
}

inline std::vector<uint8_t> BuildArchive(const std::vector<TestMember>& members, bool endByte = true) {
    std::vector<uint8_t> archive;
    for (const TestMember& m : members) {
        std::vector<uint8_t> bytes = MemberBytes(m);
        archive.insert(archive.end(), bytes.begin(), bytes.end());
    }
    if (endByte) archive.push_back(0);
    return archive;
}

}  // namespace lzhtest
