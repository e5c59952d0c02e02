// The steps of the header reader that work on the decoded record alone: the
// system's name, the name's normal form, and the directory test.
#include <cstring>

#include "archive/character_walk.h"
#include "archive/member_header.h"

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
