/*
 * Turns Member descriptions into the bytes of headers, members and archives, with overrides for
 * fields that should disagree with the contents. HeaderBytes does the main work: it builds the
 * chain of extended headers first, since the packed size and the first size field can depend on
 * it, writes the common start, then branches by level. Bytes 0 and 1 are filled in once the length
 * and contents they describe are known. MemberBytes and ArchiveBytes append to its result.
 */
#include "tests/support/header_builder.h"

#include <stdexcept>

#include "host/crc16.h"

namespace lzhtest {

namespace {

// Low byte first: 0x1234 is written as 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The chain: each block is type, contents, size of the next block.
std::vector<uint8_t> Chain(const Member& m, uint16_t& first) {
    // A raw chain goes out unchanged, and its first size is not derived from the bytes: it is 0
    // unless firstExtendedSize is set.
    if (m.rawExtended) {
        first = m.firstExtendedSize.value_or(0);
        return *m.rawExtended;
    }
    std::vector<uint8_t> out;
    first = 0;
    for (size_t i = 0; i < m.extended.size(); ++i) {
        const ExtendedHeader& e = m.extended[i];
        // The size counts the type byte and the two-byte size field behind the contents, so 5
        // bytes of contents give 8.
        if (i == 0) first = static_cast<uint16_t>(e.contents.size() + 3);
        out.push_back(e.type);
        out.insert(out.end(), e.contents.begin(), e.contents.end());
        Put16(out, i + 1 < m.extended.size() ? m.extended[i + 1].contents.size() + 3 : 0);
    }
    return out;
}

// The fixed part common to every level, bytes 0..20 (bytes 0 and 1 filled later).
std::vector<uint8_t> CommonStart(const Member& m, uint32_t packed) {
    if (m.method.size() != 5) throw std::invalid_argument("a method string has 5 bytes");
    std::vector<uint8_t> out(2, 0);
    for (char c : m.method) out.push_back(static_cast<uint8_t>(c));
    Put32(out, packed);
    Put32(out, m.originalSize);
    Put32(out, m.time);
    out.push_back(m.attribute);
    out.push_back(m.level);
    return out;
}

}  // namespace

ExtendedHeader FileNameExt(const std::string& name) { return {0x01, {name.begin(), name.end()}}; }

ExtendedHeader DirectoryExt(const std::string& path) {
    ExtendedHeader e{0x02, {path.begin(), path.end()}};
    for (uint8_t& b : e.contents)
        if (b == '/') b = 0xFF;
    return e;
}

Member Stored(const std::string& name, const std::string& data, uint32_t dosDateTime) {
    Member m;
    m.name = name;
    m.data.assign(data.begin(), data.end());
    m.originalSize = static_cast<uint32_t>(data.size());
    m.time = dosDateTime;
    m.crc = lzhhost::Crc16(m.data);
    return m;
}

// Only the method and the packed data change; originalSize and crc still describe the unpacked
// bytes. Nine bytes become 11: a flag, eight literals, a flag, one literal.
Member AsLiterals(Member member) {
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < member.data.size(); ++i) {
        if (i % 8 == 0) packed.push_back(0xFF);
        packed.push_back(member.data[i]);
    }
    member.method = "-lz5-";
    member.data = std::move(packed);
    return member;
}

ExtendedHeader ExtOf(uint8_t type, std::vector<uint8_t> contents) { return {type, std::move(contents)}; }

uint32_t ExtendedBytes(const Member& member) {
    uint16_t first = 0;
    return static_cast<uint32_t>(Chain(member, first).size());
}

std::vector<uint8_t> HeaderBytes(const Member& m) {
    uint16_t first = 0;
    std::vector<uint8_t> chain = Chain(m, first);
    bool chainCounts = m.level == 2 || m.form == 25;
    // Outside level 2, the chain of form 25 counts as packed data: 10 bytes of data and a chain of
    // 8 give 18. Level 2 counts the chain in the header's total instead.
    uint32_t packed = m.packedSize.value_or(
        static_cast<uint32_t>(m.data.size() + (m.level != 2 && chainCounts ? chain.size() : 0)));
    std::vector<uint8_t> out = CommonStart(m, packed);

    if (m.level == 2) {
        Put16(out, m.crc);
        out.push_back(m.osId);
        Put16(out, first);
        out.insert(out.end(), chain.begin(), chain.end());
        out.insert(out.end(), m.level2Pad, 0);
        // The total includes bytes 0 and 1 and the padding; with no extended headers and no
        // padding it is 26.
        uint16_t total = m.level2Total.value_or(static_cast<uint16_t>(out.size()));
        out[0] = static_cast<uint8_t>(total);
        out[1] = static_cast<uint8_t>(total >> 8);
        return out;
    }

    out.push_back(static_cast<uint8_t>(m.name.size()));
    out.insert(out.end(), m.name.begin(), m.name.end());
    switch (m.form) {
        case 20: break;
        case 22: Put16(out, m.crc); break;
        case 23:
            Put16(out, m.crc);
            out.push_back(m.osId);
            break;
        case 25:
            Put16(out, m.crc);
            out.push_back(m.osId);
            Put16(out, first);
            break;
        case 34:
            Put16(out, m.crc);
            out.push_back('U');
            out.push_back(m.unixMinorVersion);
            Put32(out, m.unixTime);
            Put16(out, m.unixMode);
            Put16(out, m.unixUid);
            Put16(out, m.unixGid);
            break;
        default: throw std::invalid_argument("no such header form");
    }
    // Byte 0 leaves out itself and the checksum: form 22 with a 5-byte name makes 29 bytes here,
    // so it holds 27, the form plus the name's length. It is a single byte, so that sum must stay
    // within 255 unless overridden.
    out[0] = m.headerSize.value_or(static_cast<uint8_t>(out.size() - 2));
    uint8_t sum = 0;
    for (size_t i = 2; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + out[i]);
    out[1] = sum;
    // Appended after the size and checksum are taken, because in form 25 neither covers the chain.
    if (m.form == 25) out.insert(out.end(), chain.begin(), chain.end());
    return out;
}

std::vector<uint8_t> MemberBytes(const Member& member) {
    std::vector<uint8_t> out = HeaderBytes(member);
    out.insert(out.end(), member.data.begin(), member.data.end());
    return out;
}

std::vector<uint8_t> ArchiveBytes(const std::vector<Member>& members, bool endByte) {
    std::vector<uint8_t> out;
    for (const Member& m : members) {
        std::vector<uint8_t> bytes = MemberBytes(m);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    if (endByte) out.push_back(0);
    return out;
}

}  // namespace lzhtest
