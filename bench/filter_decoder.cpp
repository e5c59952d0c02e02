#include "bench/filter_decoder.h"

#include "host/request_builders.h"

namespace lzhbench {
namespace {

constexpr uint16_t kPlainArchive = LZH_FILE_TYPE_PLAIN;
// A listing that stops at no member ends in one VwStreamRead call; the bound
// only keeps a faulty listing from looping.
constexpr int kMaxListingCalls = 1 << 16;

int32_t NeverCancel(void*, uint32_t) { return 0; }

}  // namespace

FilterDecoder::FilterDecoder(const lzhhost::FilterApi& api, const std::vector<uint8_t>& archive)
    : api_(api), input_(archive) {
    input_.setRecording(false);
    context_ = api_.allocProc();
    if (context_ == nullptr) return;
    recorder_.Install(api_, context_);

    lzhhost::OpenInfoRecord openInfo;
    opened_ = api_.streamOpen(input_.stream(), kPlainArchive, "bench.lzh", openInfo.data(), context_) == LZH_OPEN_OK;
    if (!opened_) return;
    api_.streamSection(input_.stream(), context_);
    for (int call = 0; call < kMaxListingCalls && recorder_.endBreaks() == 0; ++call) {
        if (api_.streamRead(input_.stream(), context_) != 0) return;
    }
    listed_ = recorder_.endBreaks() > 0;
}

FilterDecoder::~FilterDecoder() {
    if (context_ == nullptr) return;
    if (opened_) api_.streamClose(input_.stream(), context_);
    api_.freeProc(context_);
}

DecodeOutcome FilterDecoder::DecodeAll() {
    auto request = lzhhost::ExtractRequestRecord::ByIndex(output_.stream(), 0);

    output_.Reset();
    DecodeOutcome outcome;
    const uint32_t count = memberCount();
    for (uint32_t index = 0; index < count; ++index) {
        request.SetIndex(index);
        uint16_t status = 0;
        int32_t result = api_.doSpecial(input_.stream(), request.data(), &NeverCancel, nullptr, &status, nullptr, context_);
        if (result != 0 || status != 0) ++outcome.failedMembers;
    }
    outcome.outputBytes = output_.written();
    return outcome;
}

}  // namespace lzhbench
