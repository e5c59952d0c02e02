#include "tests/robustness/light_host.h"

#include <cstring>

#include "host/request_builders.h"
#include "testkit/linked_api.h"

namespace lzhtest {

namespace {

LightHost& Self(void* u1) { return *static_cast<LightHost*>(u1); }

// The break kinds the listing sends.
constexpr uint32_t kEndBreak = 2;
constexpr uint32_t kMemberBreak = 5;

// A record's field values arrive in this order: original size (4 bytes), date
// and time (4), reference (16: length, 0, header position, 0).
constexpr int kSizeField = 0;
constexpr int kReferenceField = 2;
constexpr size_t kReferencePositionAt = 8;

struct ProgressCheck {
    lzhhost::MemoryStream* output;
    LightExtraction* outcome;
    uint64_t cap;
    uint32_t last = 0;
    static int32_t Report(void* user, uint32_t percentage) {
        auto* p = static_cast<ProgressCheck*>(user);
        ++p->outcome->reports;
        if (percentage > 100 || percentage < p->last) p->outcome->progressInOrder = false;
        p->last = percentage;
        if (p->output->data().size() > p->cap) {
            p->outcome->cancelled = true;
            return 1;
        }
        return 0;
    }
};

}  // namespace

LightHost::LightHost(std::vector<uint8_t> archive, uint16_t fileType)
    : api_(LinkedApi()), input_(std::move(archive)) {
    input_.setRecording(false);
    context_ = api_.allocProc();
    if (context_ == nullptr) return;
    auto set = [&](int id, auto fn) {
        api_.setSoRtn(static_cast<int16_t>(id), reinterpret_cast<SoRoutine>(fn), context_);
    };
    set(SO_EMIT_BREAK, &EmitBreak);
    set(SO_EMIT_FIELD_DATA, &EmitFieldData);
    set(SO_ABORT_WITH_ERROR, &AbortWithError);
    api_.setUser(this, nullptr, context_);
    openResult_ = api_.streamOpen(input_.stream(), fileType, "archive", openInfo_, context_);
}

LightHost::~LightHost() {
    if (context_ == nullptr) return;
    api_.streamClose(input_.stream(), context_);
    api_.freeProc(context_);
}

int32_t LightHost::EmitBreak(uint32_t kind, uint32_t, void* u1, void*) {
    LightHost& self = Self(u1);
    if (kind == kEndBreak) ++self.listing_.endBreaks;
    if (kind != kMemberBreak) return 0;
    ++self.listing_.records;
    self.fieldData_ = 0;
    return self.breakAnswer;
}

void LightHost::EmitFieldData(const void* value, void* u1, void*) {
    LightHost& self = Self(u1);
    uint32_t word = 0;
    if (self.fieldData_ == kSizeField) {
        std::memcpy(&word, value, 4);
        self.listing_.sizes.push_back(word);
    } else if (self.fieldData_ == kReferenceField) {
        std::memcpy(&word, static_cast<const uint8_t*>(value) + kReferencePositionAt, 4);
        self.listing_.positions.push_back(word);
    }
    ++self.fieldData_;
}

void LightHost::AbortWithError(uint32_t code, void* u1, void*) { Self(u1).listing_.abortCodes.push_back(code); }

const LightListing& LightHost::List(size_t maxCalls) {
    listing_ = LightListing{};
    fieldData_ = 0;
    listing_.sectionResult = api_.streamSection(input_.stream(), context_);
    while (listing_.readResults.size() < maxCalls) {
        const size_t before = listing_.records;
        listing_.readResults.push_back(api_.streamRead(input_.stream(), context_));
        if (listing_.readResults.back() != 0 || listing_.endBreaks > 0 || listing_.records == before) break;
    }
    return listing_;
}

LightExtraction LightHost::Extract(uint32_t index) { return Run(false, index, 0); }
LightExtraction LightHost::ExtractAt(uint32_t headerPosition) { return Run(true, 0, headerPosition); }

LightExtraction LightHost::Run(bool byPosition, uint32_t index, uint32_t position) {
    lzhhost::MemoryStream output;
    output.setRecording(false);
    const lzhhost::ExtractRequestRecord request = byPosition
                                                      ? lzhhost::ExtractRequestRecord::ByPosition(output.stream(), position)
                                                      : lzhhost::ExtractRequestRecord::ByIndex(output.stream(), index);

    LightExtraction outcome;
    ProgressCheck progress{&output, &outcome, outputCap};
    outcome.result = api_.doSpecial(input_.stream(), request.data(), &ProgressCheck::Report, &progress, &outcome.status,
                                    nullptr, context_);
    outcome.output = output.data();
    return outcome;
}

}  // namespace lzhtest
