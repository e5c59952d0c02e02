// Builders for the two records a host passes to the filter by address: the
// open-info record of VwStreamOpen and the extraction request of VwDoSpecial.
// Both are plain byte arrays filled at the offsets of host_interface.h, so no
// struct padding is relied on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lzhfilter/host_interface.h"

namespace lzhhost {

// Open-info record, 44 bytes:
//   0..3   uint32  kind, written by the filter (5)
//   4..7   uint32  the host's section value, read by the filter
//   8..23          not used by the filter
//   24..43 text    type name, zero-terminated, written by the filter
class OpenInfoRecord {
public:
    // Every byte set to `fill`, then bytes 4..7 to `sectionValue`.
    explicit OpenInfoRecord(uint32_t sectionValue = 0, uint8_t fill = 0);

    void* data() { return bytes_.data(); }
    const std::array<uint8_t, LZH_OPEN_INFO_SIZE>& bytes() const { return bytes_; }
    uint32_t kind() const;
    uint32_t sectionValue() const;
    // The text from byte 24 up to its terminator (or the record's end).
    std::string typeName() const;

private:
    std::array<uint8_t, LZH_OPEN_INFO_SIZE> bytes_;
};

// Extraction request, 44 bytes:
//   0..7   pointer  output HostStream
//   20     8 bits   flags: bit 0 set = by header position, clear = by index
//   24..27 uint32   listing index
//   40..43 uint32   header position
// Bytes the filter does not read are zero.
class ExtractRequestRecord {
public:
    static ExtractRequestRecord ByIndex(HostStream* output, uint32_t index);
    static ExtractRequestRecord ByPosition(HostStream* output, uint32_t headerPosition);
    // Every byte set to `fill`, fields to be set one by one (a test's way to
    // show that the filter reads no byte but the fields').
    static ExtractRequestRecord Blank(uint8_t fill = 0);

    const void* data() const { return bytes_.data(); }
    const std::array<uint8_t, LZH_REQUEST_SIZE>& bytes() const { return bytes_; }
    // Sets the flags byte as given, other bits included.
    ExtractRequestRecord& SetFlags(uint8_t flags);
    ExtractRequestRecord& SetIndex(uint32_t index);
    ExtractRequestRecord& SetHeaderPosition(uint32_t headerPosition);
    ExtractRequestRecord& SetOutput(HostStream* output);

private:
    ExtractRequestRecord();
    std::array<uint8_t, LZH_REQUEST_SIZE> bytes_;
};

inline constexpr uint8_t kRequestByPosition = 0x01;

}  // namespace lzhhost
