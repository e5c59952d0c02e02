// Decodes every member of an archive in memory with liblhasa, through its
// public API only: an input stream over the bytes, a reader, and
// lha_reader_read into a buffer that is thrown away (no checksum check, as
// the filter checks none either).
#pragma once

#include <cstdint>
#include <vector>

namespace lzhbench {

struct LhasaOutcome {
    uint64_t outputBytes = 0;
    uint32_t members = 0;
    uint32_t failedMembers = 0;  // fewer or more bytes than the header's length
};

LhasaOutcome DecodeWithLhasa(const std::vector<uint8_t>& archive);

}  // namespace lzhbench
