// The CRC-16 that a member's header stores, read with the filter's own header
// reader from the member's header position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/file_stream.h"

struct FilterContext;

namespace lzhview {

struct StoredCrc {
    enum Kind {
        kPresent,    // crc holds the header's CRC
        kNone,       // a header of form 20 carries no CRC
        kUnreadable  // the header could not be read again
    } kind = kUnreadable;
    uint16_t crc = 0;
};

class StoredCrcReader {
public:
    // Reads headers from its own descriptor of the archive at `archivePath`.
    explicit StoredCrcReader(const std::string& archivePath);
    ~StoredCrcReader();
    StoredCrcReader(const StoredCrcReader&) = delete;
    StoredCrcReader& operator=(const StoredCrcReader&) = delete;

    bool ready() const { return ready_; }
    StoredCrc Read(uint32_t headerPosition);

private:
    lzhhost::FileStream file_;
    std::unique_ptr<FilterContext> context_;
    bool ready_ = false;
};

}  // namespace lzhview
