// The robustness tests' host: an archive in memory (its stream's faults at
// hand) driven through ArchiveSession, of the listing only what the checks
// need (each record's original size and header position), so that archives
// of tens of thousands of members and thousands of damaged archives list
// cheaply, and each extraction's output kept and its progress checked as it
// comes.
#pragma once

#include <cstdint>
#include <vector>

#include "host/archive_session.h"
#include "host/memory_stream.h"

namespace lzhtest {

// The session's listing (its members not kept) and of each record only what
// the checks need.
struct LightListing : lzhhost::Listing {
    std::vector<uint32_t> sizes;      // per record: the original size sent
    std::vector<uint32_t> positions;  // per record: the header position of its reference
};

struct LightExtraction {
    int32_t result = -1;
    uint16_t status = 0xFFFF;
    std::vector<uint8_t> output;
    bool progressInOrder = true;  // every report within 0..100 and none below the one before
    bool cancelled = false;       // the host asked to stop (output beyond its cap)
};

class LightHost {
public:
    // Opens the archive in a context of its own.
    LightHost(std::vector<uint8_t> archive, uint16_t fileType);

    int32_t openResult() const { return openResult_; }
    lzhhost::MemoryStream& input() { return input_; }

    // Each listing call stops at the member it listed; else one call lists all.
    bool memberPerCall = false;
    // Output beyond this many bytes is cancelled at the next report.
    uint64_t outputCap = 64u << 20;

    // The section, then VwStreamRead until the listing ends or fails, a call
    // lists nothing, or `maxCalls` calls were made.
    const LightListing& List(size_t maxCalls = 1u << 20);

    // VwDoSpecial by listing index.
    LightExtraction Extract(uint32_t index);

private:
    lzhhost::MemoryStream input_;
    lzhhost::ArchiveSession session_;
    int32_t openResult_ = -1;
    LightListing listing_;
};

}  // namespace lzhtest
