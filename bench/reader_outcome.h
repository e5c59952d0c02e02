// What another LZH reader made of a whole archive, decoded in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace lzhbench {

struct ReaderOutcome {
    uint64_t outputBytes = 0;
    uint32_t members = 0;
    uint32_t failedMembers = 0;  // a read error, or fewer or more bytes than the header's size
};

using ReaderDecode = ReaderOutcome (*)(const std::vector<uint8_t>& archive);

}  // namespace lzhbench
