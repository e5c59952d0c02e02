#include "bench/filter_decoder.h"

#include "host/request_builders.h"

namespace lzhbench {
namespace {

constexpr uint16_t kPlainArchive = LZH_FILE_TYPE_PLAIN;
// A listing that stops at no member ends in one VwStreamRead call; the bound
// only keeps a faulty listing from looping.
constexpr size_t kMaxListingCalls = 1 << 16;

int32_t NeverCancel(void*, uint32_t) { return 0; }

}  // namespace

FilterDecoder::FilterDecoder(const lzhhost::FilterApi& api, const std::vector<uint8_t>& archive)
    : api_(api), input_(archive), session_(api) {
    input_.setRecording(false);
    opened_ = session_.Open(input_.stream(), kPlainArchive, "bench.lzh") == LZH_OPEN_OK;
    if (!opened_) return;
    // The whole listing in one call, the members counted, not kept.
    const lzhhost::Listing listing =
        session_.ListAll({}, false, {.maxCalls = kMaxListingCalls, .memberPerCall = false, .stopWhenStalled = false});
    listed_ = listing.end == lzhhost::ListingEnd::kComplete;
    memberCount_ = listing.count;
}

FilterDecoder::~FilterDecoder() = default;

DecodeOutcome FilterDecoder::DecodeAll() {
    auto request = lzhhost::ExtractRequestRecord::ByIndex(output_.stream(), 0);

    // The requests go straight to the entry point, as a host's would: nothing
    // but VwDoSpecial in the loop that is timed.
    FilterContext* const context = session_.context();
    output_.Reset();
    DecodeOutcome outcome;
    const uint32_t count = memberCount();
    for (uint32_t index = 0; index < count; ++index) {
        request.SetIndex(index);
        uint16_t status = 0;
        int32_t result = api_.doSpecial(input_.stream(), request.data(), &NeverCancel, nullptr, &status, nullptr, context);
        if (result != 0 || status != 0) ++outcome.failedMembers;
    }
    outcome.outputBytes = output_.written();
    return outcome;
}

}  // namespace lzhbench
