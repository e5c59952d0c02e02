#include "tests/support/conformance_host.h"

#include "host/request_builders.h"
#include "testkit/linked_api.h"

namespace lzhtest {

namespace {

constexpr size_t kMaxReadCalls = 70000;  // beyond the most members a listing can hold

struct ProgressLog {
    std::vector<uint32_t> values;
};

int32_t RecordProgress(void* user, uint32_t percentage) {
    static_cast<ProgressLog*>(user)->values.push_back(percentage);
    return 0;
}

}  // namespace

ConformanceHost::ConformanceHost(std::vector<uint8_t> archive, uint16_t fileType)
    : api_(LinkedApi()), input_(std::move(archive)) {
    input_.setRecording(false);
    context_ = api_.allocProc();
    if (context_ == nullptr) return;
    recorder_.Install(api_, context_);
    openResult_ = api_.streamOpen(input_.stream(), fileType, "archive", openInfo_, context_);
}

ConformanceHost::~ConformanceHost() {
    if (context_ == nullptr) return;
    api_.streamClose(input_.stream(), context_);
    api_.freeProc(context_);
}

ListingOutcome ConformanceHost::List() {
    ListingOutcome outcome;
    recorder_.Clear();
    outcome.sectionResult = api_.streamSection(input_.stream(), context_);
    size_t membersBefore = 0;
    while (outcome.readCalls < kMaxReadCalls) {
        outcome.readResult = api_.streamRead(input_.stream(), context_);
        ++outcome.readCalls;
        if (outcome.readResult != 0 || recorder_.endBreaks() > 0) break;
        if (recorder_.members().size() == membersBefore) break;  // no progress
        membersBefore = recorder_.members().size();
    }
    outcome.members = recorder_.members();
    outcome.abortCodes = recorder_.abortCodes();
    outcome.endBreaks = recorder_.endBreaks();
    return outcome;
}

ExtractionOutcome ConformanceHost::Extract(uint32_t index) {
    lzhhost::MemoryStream output;
    output.setRecording(false);
    const auto request = lzhhost::ExtractRequestRecord::ByIndex(output.stream(), index);

    ProgressLog progress;
    ExtractionOutcome outcome;
    outcome.result = api_.doSpecial(input_.stream(), request.data(), &RecordProgress, &progress, &outcome.status, nullptr,
                                    context_);
    outcome.output = output.data();
    outcome.progress = std::move(progress.values);
    return outcome;
}

}  // namespace lzhtest
