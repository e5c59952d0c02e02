// Decodes every member of an archive in memory through the filter's own
// boundary, as a host does: VwStreamOpen, VwStreamSection and VwStreamRead
// once, then one VwDoSpecial per listed member into a discarding stream.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/discard_stream.h"
#include "host/archive_session.h"
#include "host/filter_api.h"
#include "host/memory_stream.h"

namespace lzhbench {

struct DecodeOutcome {
    uint64_t outputBytes = 0;
    uint32_t failedMembers = 0;  // status not 0, or a refused request
};

class FilterDecoder {
public:
    // Opens and lists the archive; opened() and listed() tell how far it got.
    FilterDecoder(const lzhhost::FilterApi& api, const std::vector<uint8_t>& archive);
    ~FilterDecoder();
    FilterDecoder(const FilterDecoder&) = delete;
    FilterDecoder& operator=(const FilterDecoder&) = delete;

    bool opened() const { return opened_; }
    bool listed() const { return listed_; }
    uint32_t memberCount() const { return memberCount_; }

    // Extracts members 0 .. memberCount()-1 in listing order.
    DecodeOutcome DecodeAll();

private:
    lzhhost::FilterApi api_;
    lzhhost::MemoryStream input_;
    DiscardStream output_;
    lzhhost::ArchiveSession session_;  // after the streams it uses, so closed before them
    bool opened_ = false;
    bool listed_ = false;
    uint32_t memberCount_ = 0;
};

}  // namespace lzhbench
