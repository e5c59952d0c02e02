// Drives the filter over one archive the way a host does: allocate a context,
// install the recording routines, open, declare the section, read the listing
// to its end, extract members by listing index, close and release.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/archive_session.h"
#include "host/filter_api.h"
#include "host/memory_stream.h"
#include "host/routine_recorder.h"

namespace lzhtest {

struct ListingOutcome {
    int32_t sectionResult = -1;
    int32_t readResult = -1;  // the result of the last VwStreamRead call
    size_t readCalls = 0;
    std::vector<lzhhost::ListedMember> members;
    std::vector<uint32_t> abortCodes;
    size_t endBreaks = 0;
};

struct ExtractionOutcome {
    int32_t result = -1;
    uint16_t status = 0xFFFF;      // 0xFFFF: the filter did not write the status cell
    std::vector<uint8_t> output;   // what the filter wrote to the output stream
    std::vector<uint32_t> progress;
};

class ConformanceHost {
public:
    ConformanceHost(std::vector<uint8_t> archive, uint16_t fileType);
    ~ConformanceHost();
    ConformanceHost(const ConformanceHost&) = delete;
    ConformanceHost& operator=(const ConformanceHost&) = delete;

    bool hasContext() const { return session_.context() != nullptr; }
    int32_t openResult() const { return openResult_; }

    // VwStreamSection, then VwStreamRead until a call ends with the end break
    // or result 1 (or makes no progress at all, so a broken filter cannot
    // hang the test). Only valid after an open with result 0.
    ListingOutcome List();

    // VwDoSpecial for the member at `index` of the listing.
    ExtractionOutcome Extract(uint32_t index);

private:
    lzhhost::MemoryStream input_;
    lzhhost::ArchiveSession session_;  // after the stream it reads, so closed before it
    int32_t openResult_ = -1;
};

}  // namespace lzhtest
