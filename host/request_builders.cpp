/*
 * Keeps two fixed-size records as byte arrays and copies their 32-bit fields and the output
 * pointer to and from set offsets, in the machine's byte order. The constructors fill every byte
 * first, and the setters then overwrite just their own field and return the record so that calls
 * chain.
 */
#include "host/request_builders.h"

#include <cstring>

namespace lzhhost {

namespace {

constexpr size_t kOpenInfoKindOffset = 0;
constexpr size_t kOpenInfoValueOffset = 4;
constexpr size_t kOpenInfoNameOffset = 24;

template <size_t N>
uint32_t Get32(const std::array<uint8_t, N>& bytes, size_t offset) {
    uint32_t value = 0;
    // memcpy because a byte array promises no alignment for a uint32_t.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <size_t N>
void Put32(std::array<uint8_t, N>& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace

OpenInfoRecord::OpenInfoRecord(uint32_t sectionValue, uint8_t fill) {
    // The fill must come first or it would wipe the section value. Until the filter writes, kind()
    // gives the fill back: 0xAA reads as 0xAAAAAAAA.
    bytes_.fill(fill);
    Put32(bytes_, kOpenInfoValueOffset, sectionValue);
}

uint32_t OpenInfoRecord::kind() const { return Get32(bytes_, kOpenInfoKindOffset); }

uint32_t OpenInfoRecord::sectionValue() const { return Get32(bytes_, kOpenInfoValueOffset); }

std::string OpenInfoRecord::typeName() const {
    std::string name;
    // The size check ends a name without terminator after 20 characters, bytes 24 to 43.
    for (size_t i = kOpenInfoNameOffset; i < bytes_.size() && bytes_[i] != 0; ++i) name.push_back(static_cast<char>(bytes_[i]));
    return name;
}

ExtractRequestRecord::ExtractRequestRecord() { bytes_.fill(0); }

ExtractRequestRecord ExtractRequestRecord::Blank(uint8_t fill) {
    ExtractRequestRecord request;
    // The fill covers the output pointer too, so after a non-zero fill SetOutput must run before
    // the request is used.
    request.bytes_.fill(fill);
    return request;
}

ExtractRequestRecord ExtractRequestRecord::ByIndex(HostStream* output, uint32_t index) {
    ExtractRequestRecord request;
    request.SetOutput(output).SetFlags(0).SetIndex(index);
    return request;
}

ExtractRequestRecord ExtractRequestRecord::ByPosition(HostStream* output, uint32_t headerPosition) {
    ExtractRequestRecord request;
    // The index bytes stay zero here; the flag selects the header position instead.
    request.SetOutput(output).SetFlags(kRequestByPosition).SetHeaderPosition(headerPosition);
    return request;
}

ExtractRequestRecord& ExtractRequestRecord::SetFlags(uint8_t flags) {
    bytes_[LZH_REQUEST_FLAGS_OFFSET] = flags;
    return *this;
}

ExtractRequestRecord& ExtractRequestRecord::SetIndex(uint32_t index) {
    Put32(bytes_, LZH_REQUEST_INDEX_OFFSET, index);
    return *this;
}

ExtractRequestRecord& ExtractRequestRecord::SetHeaderPosition(uint32_t headerPosition) {
    Put32(bytes_, LZH_REQUEST_POSITION_OFFSET, headerPosition);
    return *this;
}

ExtractRequestRecord& ExtractRequestRecord::SetOutput(HostStream* output) {
    // Copies the pointer, not the stream: the caller keeps ownership and must keep the stream
    // alive while the request is in use.
    std::memcpy(bytes_.data() + LZH_REQUEST_OUTPUT_OFFSET, &output, sizeof output);
    return *this;
}

}  // namespace lzhhost
