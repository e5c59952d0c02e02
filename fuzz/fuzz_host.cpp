#include "fuzz/fuzz_host.h"

#include <cstring>
#include <memory>

namespace lzhfuzz {

FuzzInput SplitInput(const uint8_t* data, size_t size) {
    FuzzInput input;
    if (size >= 8) {
        std::memcpy(&input.seed, data, 8);
        input.fileType = (data[0] & 1) ? 1814 : 1813;
        input.archive.assign(data + 8, data + size);
    } else {
        input.archive.assign(data, data + size);
    }
    return input;
}

void AddReadFaults(lzhhost::MemoryStream& stream, Random& random) {
    // The count asked by the read under way: an over-report goes beyond it,
    // where the filter can tell it from a true count. (A count between what
    // was copied and what was asked is a host that lies undetectably; a
    // member may then "succeed" with stale bytes, which no filter can see.)
    auto asked = std::make_shared<uint32_t>(0);
    stream.readLimit = [&random, asked](size_t, uint32_t count) {
        *asked = count;
        if (!random.OneIn(64)) return count;
        return random.OneIn(2) ? count / 2 : 0u;
    };
    stream.readReport = [&random, asked](size_t, uint32_t copied) {
        return random.OneIn(128) ? *asked + 1 + static_cast<uint32_t>(random.Next() % 9000) : copied;
    };
    stream.tellFails = [&random](size_t) { return random.OneIn(32); };
}

void AddWriteFaults(lzhhost::MemoryStream& stream, Random& random) {
    stream.writeReport = [&random](size_t, uint32_t count) {
        if (!random.OneIn(64)) return count;
        return random.OneIn(2) ? count / 2 : count + 1;
    };
}

uint32_t ClaimedOriginalSize(const std::vector<uint8_t>& archive, uint64_t position) {
    constexpr uint64_t kOriginalSizeAt = 11;
    if (position + kOriginalSizeAt + 4 > archive.size()) return 0;
    const uint8_t* p = archive.data() + position + kOriginalSizeAt;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void DamageSaveBlock(uint8_t (&save)[8], Random& random) {
    const uint64_t r = random.Next();
    switch (r % 5) {
    case 0: break;  // a stale copy, as it was
    case 1: save[r >> 8 & 3] = static_cast<uint8_t>(r >> 16); break;
    case 2: save[4 + (r >> 8 & 1)] = static_cast<uint8_t>(r >> 16); break;
    case 3: save[6 + (r >> 8 & 1)] = static_cast<uint8_t>(r >> 16); break;
    default: save[r >> 8 & 7] = static_cast<uint8_t>(r >> 16); save[r >> 24 & 7] = static_cast<uint8_t>(r >> 32); break;
    }
}

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace lzhfuzz
