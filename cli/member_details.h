// What the kit reads from a member's header, in the words of `list -v` and
// `list --json`: method, packed size, ratio, CRC, level, system, attributes
// or Unix mode, Unix time, ids and names.
#pragma once

#include <cstdint>
#include <string>

#include "lzhfilter/lzhkit.h"

namespace lzhview {

// Packed size as a share of the original size, "42.8%"; "-" for an empty member.
std::string RatioText(uint64_t packed, uint64_t original);

// The CRC-16 the header stores as four hexadecimal digits, or "none".
std::string CrcText(const lzhkit_member& member);

// The system's name for the header's system byte; "-" for a header that
// stores none (levels 0 and 1 of the shortest forms).
std::string SystemText(const lzhkit_member& member);

// The Unix mode as `ls -l` shows it ("-rw-r--r--", "drwxr-xr-x",
// "lrwxrwxrwx") where the header stores one; otherwise the MS-DOS
// attributes, one letter each where set: r (read-only), h (hidden),
// s (system), v (volume label), d (folder), a (archive), "-" where clear.
std::string ModeText(const lzhkit_member& member);

// The member's fields that the listing does not carry, as the members of a
// JSON object (no braces): "method": ..., "packedSize": ..., and so on; a
// field the header does not store is null.
std::string JsonDetails(const lzhkit_member& member);

}  // namespace lzhview
