// A host of few routines for the robustness tests: it keeps of the listing
// only what the checks need (each record's original size and header
// position, the abort codes, the end breaks), so that archives of tens of
// thousands of members and thousands of damaged archives list cheaply, and it
// checks each extraction's progress reports as they come.
#pragma once

#include <cstdint>
#include <vector>

#include "host/filter_api.h"
#include "host/memory_stream.h"

namespace lzhtest {

struct LightListing {
    int32_t sectionResult = -1;
    std::vector<int32_t> readResults;   // one per VwStreamRead call
    std::vector<uint32_t> sizes;        // per record: the original size sent
    std::vector<uint32_t> positions;    // per record: the header position of its reference
    std::vector<uint32_t> abortCodes;
    size_t endBreaks = 0;
    size_t records = 0;                 // member breaks SOEmitBreak(5, 0)
};

struct LightExtraction {
    int32_t result = -1;
    uint16_t status = 0xFFFF;
    std::vector<uint8_t> output;
    size_t reports = 0;
    bool progressInOrder = true;        // every report within 0..100 and none below the one before
    bool cancelled = false;             // the host asked to stop (output beyond its cap)
};

class LightHost {
public:
    // Allocates a context, installs the routines and opens the archive.
    LightHost(std::vector<uint8_t> archive, uint16_t fileType);
    ~LightHost();
    LightHost(const LightHost&) = delete;
    LightHost& operator=(const LightHost&) = delete;

    int32_t openResult() const { return openResult_; }
    lzhhost::MemoryStream& input() { return input_; }

    // Answer of the member break after each record: 1 stops the call there.
    int32_t breakAnswer = 0;
    // Output beyond this many bytes is cancelled at the next report.
    uint64_t outputCap = 64u << 20;

    // VwStreamSection, then VwStreamRead until result 1, the end break, a
    // call that lists nothing, or `maxCalls` calls.
    const LightListing& List(size_t maxCalls = 1u << 20);
    const LightListing& listing() const { return listing_; }

    // VwDoSpecial by listing index or by header position.
    LightExtraction Extract(uint32_t index);
    LightExtraction ExtractAt(uint32_t headerPosition);

private:
    static int32_t EmitBreak(uint32_t kind, uint32_t zero, void* u1, void* u2);
    static void EmitFieldData(const void* value, void* u1, void* u2);
    static void AbortWithError(uint32_t code, void* u1, void* u2);
    LightExtraction Run(bool byPosition, uint32_t index, uint32_t position);

    lzhhost::FilterApi api_;
    lzhhost::MemoryStream input_;
    FilterContext* context_ = nullptr;
    int32_t openResult_ = -1;
    uint8_t openInfo_[LZH_OPEN_INFO_SIZE] = {};
    LightListing listing_;
    int fieldData_ = 0;  // SOEmitFieldData calls since the last member break
};

}  // namespace lzhtest
