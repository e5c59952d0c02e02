/*
 * Drives an in-memory archive through one session: the constructor opens it, List keeps two
 * numbers per record, and Extract unpacks one member by index into a fresh stream, judging
 * progress reports as they arrive.
 */
#include "tests/robustness/light_host.h"

#include "testkit/linked_api.h"

namespace lzhtest {

namespace {

// A record's reference: its length, 0, the member's header position, 0.
constexpr int kReferencePositionWord = 2;

}  // namespace

LightHost::LightHost(std::vector<uint8_t> archive, uint16_t fileType)
    : input_(std::move(archive)), session_(LinkedApi()) {
    input_.setRecording(false);
    openResult_ = session_.Open(input_.stream(), fileType, "archive");
}

const LightListing& LightHost::List(size_t maxCalls) {
    // Cleared first because the callback appends during ListAll, whose result then overwrites only
    // the base part; a reference from an earlier List sees the new contents.
    listing_ = LightListing{};
    const lzhhost::ListingRule rule{.maxCalls = maxCalls, .memberPerCall = memberPerCall, .stopWhenStalled = true};
    // The reference is a record's last field and begins with its length: of
    // a record without it, nothing is kept.
    static_cast<lzhhost::Listing&>(listing_) =
        session_.ListAll({}, false, rule, [this](const lzhhost::ListedMember& record) {
            if (record.reference[0] == 0) return;
            // Both vectors grow together, so one index finds the same record in each.
            listing_.sizes.push_back(record.originalSize);
            listing_.positions.push_back(record.reference[kReferencePositionWord]);
        });
    return listing_;
}

LightExtraction LightHost::Extract(uint32_t index) {
    lzhhost::MemoryStream output;
    output.setRecording(false);
    LightExtraction outcome;
    uint32_t last = 0;
    const lzhhost::Extraction extraction = session_.Extract(index, output.stream(), [&](uint32_t percentage) {
        // Equal reports pass: 40, 40, 70 is in order, while 40, 30 clears the flag for good.
        if (percentage > 100 || percentage < last) outcome.progressInOrder = false;
        last = percentage;
        // Exactly the cap is still allowed; output can already be past it when a report comes.
        if (output.data().size() <= outputCap) return false;
        outcome.cancelled = true;
        return true;
    });
    outcome.result = extraction.result;
    outcome.status = extraction.status;
    outcome.output = output.data();
    return outcome;
}

}  // namespace lzhtest
