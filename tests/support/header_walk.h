// An archive's member headers as the host kit reads them (with the filter's
// own reader of header fields), for tests that need to know where members
// lie: each header's position, method and the next header's position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lzhtest {

struct HeaderSpan {
    uint32_t position = 0;  // the header's first byte
    uint64_t next = 0;      // the next header's: position + header length + packed size
    std::string method;     // e.g. "-lh5-"
};

// The header at `position` of `archive`; none where the kit reads none (the
// archive's end, or a header the filter refuses).
std::optional<HeaderSpan> HeaderAt(const std::vector<uint8_t>& archive, uint32_t position);

// Every header from `first` on, each at the one before's next position, up
// to the first the kit does not read or a next position beyond 32 bits.
std::vector<HeaderSpan> WalkHeaders(const std::vector<uint8_t>& archive, uint32_t first = 0);

}  // namespace lzhtest
