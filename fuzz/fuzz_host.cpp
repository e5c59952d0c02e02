#include "fuzz/fuzz_host.h"

#include <cstring>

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

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace lzhfuzz
