#include "tests/support/conformance_host.h"

#include "testkit/linked_api.h"

namespace lzhtest {

namespace {

// The whole listing in one call where the filter is sound; the bound lies
// beyond the most members a listing can hold, and a call that lists nothing
// and does not end stops it.
constexpr lzhhost::ListingRule kListingRule{.maxCalls = 70000, .memberPerCall = false, .stopWhenStalled = true};

}  // namespace

ConformanceHost::ConformanceHost(std::vector<uint8_t> archive, uint16_t fileType)
    : input_(std::move(archive)), session_(LinkedApi()) {
    input_.setRecording(false);
    const int32_t result = session_.Open(input_.stream(), fileType, "archive");
    if (result != lzhhost::ArchiveSession::kNoContext) openResult_ = result;
}

ConformanceHost::~ConformanceHost() = default;

ListingOutcome ConformanceHost::List() {
    ListingOutcome outcome;
    const lzhhost::Listing listing = session_.ListAll(
        {}, false, kListingRule, [&](const lzhhost::ListedMember& record) { outcome.members.push_back(record); });
    outcome.sectionResult = listing.sectionResult;
    outcome.readResult = listing.readResult;
    outcome.readCalls = listing.readCalls;
    outcome.abortCodes = listing.abortCodes;
    outcome.endBreaks = listing.endBreaks;
    return outcome;
}

ExtractionOutcome ConformanceHost::Extract(uint32_t index) {
    lzhhost::MemoryStream output;
    output.setRecording(false);
    ExtractionOutcome outcome;
    const lzhhost::Extraction extraction = session_.Extract(index, output.stream(), [&](uint32_t percentage) {
        outcome.progress.push_back(percentage);
        return false;
    });
    outcome.result = extraction.result;
    outcome.status = extraction.status;
    outcome.output = output.data();
    return outcome;
}

}  // namespace lzhtest
