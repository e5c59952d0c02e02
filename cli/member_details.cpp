/*
 * Turns the fields of one lzhkit_member into text, for the columns of the verbose table and for
 * the JSON object. Has guards the optional fields: such a field counts only where its flag is set,
 * and otherwise "none", "-" or null is given. The functions keep no state between calls. Method,
 * user and group go through EscapeControls before JsonString quotes them.
 */
#include "cli/member_details.h"

#include <fmt/format.h>

#include "cli/json_text.h"
#include "cli/member_name.h"

namespace lzhview {

namespace {

// MS-DOS attribute bits, lowest first, and their letters.
constexpr char kAttributeLetters[] = "rhsvda";
// Must match the number of letters, since ModeText uses it as the bound of its index into them.
constexpr int kAttributeCount = 6;

bool Has(const lzhkit_member& member, uint32_t flag) { return (member.flags & flag) != 0; }

// Length 0 leaves the pointer untouched; JsonDetails calls this even for a user or group the
// header does not store.
std::string Bytes(const uint8_t* bytes, size_t length) {
    return length == 0 ? std::string() : std::string(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace

std::string RatioText(uint64_t packed, uint64_t original) {
    if (original == 0) return "-";
    return fmt::format("{:.1f}%", 100.0 * static_cast<double>(packed) / static_cast<double>(original));
}

std::string CrcText(const lzhkit_member& member) {
    return Has(member, LZHKIT_HAS_CRC) ? fmt::format("{:04x}", member.crc) : "none";
}

std::string SystemText(const lzhkit_member& member) {
    return Has(member, LZHKIT_HAS_SYSTEM) ? lzhkit_system_name(member.system) : "-";
}

std::string ModeText(const lzhkit_member& member) {
    if (Has(member, LZHKIT_HAS_UNIX_MODE)) {
        const unsigned mode = member.unix_mode;
        const unsigned type = mode & LZHKIT_UNIX_TYPE_MASK;
        std::string text(1, type == LZHKIT_UNIX_TYPE_DIRECTORY ? 'd' : type == LZHKIT_UNIX_TYPE_SYMLINK ? 'l' : '-');
        // rwx for the owner, the group and the others, with the set-id and sticky bits as ls shows them.
        const char* const kRwx = "rwxrwxrwx";
        // Bit 8 is the owner's r and bit 0 the others' x, so 0644 gives rw-r--r--.
        for (int bit = 8; bit >= 0; --bit) text += (mode >> bit & 1u) != 0 ? kRwx[8 - bit] : '-';
        // Positions count the type letter as 0, so 3, 6 and 9 are the three x places. A capital
        // marks a special bit without execute: on a regular file 04755 gives -rwsr-xr-x and 04644
        // gives -rwSr--r--.
        auto special = [&](unsigned mask, size_t at, char withExecute, char without) {
            if ((mode & mask) != 0) text[at] = text[at] == 'x' ? withExecute : without;
        };
        special(04000, 3, 's', 'S');
        special(02000, 6, 's', 'S');
        special(01000, 9, 't', 'T');
        return text;
    }
    std::string text;
    // Attribute 0x21 has bits 0 and 5 set and gives r----a.
    for (int bit = 0; bit < kAttributeCount; ++bit)
        text += (member.attribute >> bit & 1u) != 0 ? kAttributeLetters[bit] : '-';
    return text;
}

std::string JsonDetails(const lzhkit_member& m) {
    auto optional = [](bool stored, const std::string& value) { return stored ? value : std::string("null"); };
    // The ratio is a fraction here, 0.4280 where RatioText shows 42.8%, and null for an empty
    // member. CRC and mode are strings, as JSON has no hexadecimal or octal numbers.
    return fmt::format(
        "\"method\": {}, \"packedSize\": {}, \"ratio\": {}, \"crc\": {}, \"level\": {}, \"systemByte\": {}, "
        "\"systemName\": {}, \"attribute\": {}, \"unixMode\": {}, \"unixTime\": {}, \"uid\": {}, \"gid\": {}, "
        "\"user\": {}, \"group\": {}",
        JsonString(EscapeControls(m.method)), m.data_size,
        m.original_size == 0 ? std::string("null")
                             : fmt::format("{:.4f}", static_cast<double>(m.data_size) / m.original_size),
        optional(Has(m, LZHKIT_HAS_CRC), JsonString(fmt::format("{:04x}", m.crc))), m.level,
        optional(Has(m, LZHKIT_HAS_SYSTEM), std::to_string(m.system)),
        optional(Has(m, LZHKIT_HAS_SYSTEM), JsonString(lzhkit_system_name(m.system))), m.attribute,
        optional(Has(m, LZHKIT_HAS_UNIX_MODE), JsonString(fmt::format("{:o}", m.unix_mode))),
        optional(Has(m, LZHKIT_HAS_UNIX_TIME), std::to_string(m.unix_time)),
        optional(Has(m, LZHKIT_HAS_UNIX_IDS), std::to_string(m.uid)),
        optional(Has(m, LZHKIT_HAS_UNIX_IDS), std::to_string(m.gid)),
        optional(Has(m, LZHKIT_HAS_USER), JsonString(EscapeControls(Bytes(m.user, m.user_length)))),
        optional(Has(m, LZHKIT_HAS_GROUP), JsonString(EscapeControls(Bytes(m.group, m.group_length)))));
}

}  // namespace lzhview
