// Fuzz target: open and list an archive, then extract every listed member by
// index and a few members by header positions (listed ones, near them, and
// random ones), with random cancels, short and over-reported reads, failing
// Tells and short or over-reported writes from the host's streams, and now
// and then a stale or damaged save block given back before a request. With
// faults on, a member that succeeds must give exactly what a second context
// over a sound stream gives for the header at the same position.
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "host/archive_session.h"
#include "host/request_builders.h"
#include "testkit/linked_api.h"

namespace {

using namespace lzhfuzz;

// Output beyond this is cancelled at the next progress report, so that a
// member claiming gigabytes stays quick to run; its bound still holds.
constexpr uint64_t kOutputCap = 1u << 20;

// The whole listing in one VwStreamRead call.
constexpr lzhhost::ListingRule kOneCall{.maxCalls = 1, .memberPerCall = false, .stopWhenStalled = false};

struct Progress {
    Random* random;
    lzhhost::MemoryStream* output;
    uint32_t last = 0;
    static int32_t Report(void* user, uint32_t percentage) {
        auto* p = static_cast<Progress*>(user);
        Require(percentage <= 100 && percentage >= p->last);
        p->last = percentage;
        if (p->output->data().size() > kOutputCap) return 1;
        return p->random->OneIn(16) ? 1 : 0;
    }
};

lzhhost::ExtractRequestRecord Request(HostStream* output, bool byPosition, uint32_t index, uint32_t position) {
    return byPosition ? lzhhost::ExtractRequestRecord::ByPosition(output, position)
                      : lzhhost::ExtractRequestRecord::ByIndex(output, index);
}

// What a context over a sound stream gives for each listed header position:
// the output of the members that succeed (and are small enough to run whole).
std::map<uint32_t, std::vector<uint8_t>> SoundOutputs(const lzhhost::FilterApi& api, const FuzzInput& input) {
    std::map<uint32_t, std::vector<uint8_t>> outputs;
    lzhhost::MemoryStream archive(input.archive);
    archive.setRecording(false);
    lzhhost::ArchiveSession session(api);
    if (session.Open(archive.stream(), input.fileType, "fuzz") == LZH_OPEN_OK) {
        const lzhhost::Listing listing = session.ListAll({}, true, kOneCall);
        for (const lzhhost::SessionMember& member : listing.members) {
            if (member.originalSize > kOutputCap) continue;
            lzhhost::MemoryStream output;
            output.setRecording(false);
            if (session.Extract(member.index, output.stream()).succeeded()) outputs[member.headerPosition] = output.data();
        }
    }
    return outputs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input = SplitInput(data, size);
    Random random(input.seed);
    const lzhhost::FilterApi api = lzhtest::LinkedApi();

    lzhhost::MemoryStream archive(input.archive);
    archive.setRecording(false);
    const bool faults = random.OneIn(2);
    if (faults) AddReadFaults(archive, random);
    const std::map<uint32_t, std::vector<uint8_t>> sound =
        faults ? SoundOutputs(api, input) : std::map<uint32_t, std::vector<uint8_t>>{};
    lzhhost::ArchiveSession session(api);
    if (session.Open(archive.stream(), input.fileType, "fuzz") == LZH_OPEN_OK) {
        FilterContext* const context = session.context();
        const lzhhost::Listing listing = session.ListAll({}, true, kOneCall);
        Require(listing.readCalls == 1 && listing.readResult <= 1);
        const std::vector<lzhhost::SessionMember>& members = listing.members;

        // `bound`: the original size of the member asked for; `header`: its
        // header position where known.
        auto extract = [&](bool byPosition, uint32_t index, uint32_t position, uint64_t bound,
                           int64_t header = -1) {
            lzhhost::MemoryStream output;
            output.setRecording(false);
            if (faults) AddWriteFaults(output, random);
            Progress progress{&random, &output};
            // Without a progress routine nothing cancels: only for members
            // small enough to run to their end.
            const bool reports = bound > kOutputCap || !random.OneIn(8);
            if (random.OneIn(8)) {
                uint8_t save[8];
                api.getData(save, context);
                DamageSaveBlock(save, random);
                api.setData(save, context);
            }
            const lzhhost::ExtractRequestRecord request = Request(output.stream(), byPosition, index, position);
            uint16_t status = 0xFFFF;
            int32_t result = api.doSpecial(archive.stream(), request.data(), reports ? &Progress::Report : nullptr,
                                           &progress, &status, nullptr, context);
            Require((result == 0 && status <= 1) || (result == 9 && status == 2));
            Require(output.data().size() <= bound);
            if (faults && header >= 0 && result == 0 && status == 0 && bound <= kOutputCap) {
                // A success under faults is the member's true output.
                const auto it = sound.find(static_cast<uint32_t>(header));
                Require(it != sound.end() && it->second == output.data());
            }
        };
        for (size_t i = 0; i < members.size(); ++i) {
            extract(false, static_cast<uint32_t>(i), 0, members[i].originalSize, members[i].headerPosition);
        }
        extract(false, static_cast<uint32_t>(members.size()), 0, 0);
        for (int n = 0; n < 4; ++n) {
            uint64_t position = random.Next() % (input.archive.size() + 32);
            if (!members.empty() && random.OneIn(2)) {
                // A listed header, or a few bytes off one.
                position = members[random.Next() % members.size()].headerPosition;
                if (random.OneIn(2)) position += random.Next() % 8;
            }
            extract(true, 0, static_cast<uint32_t>(position), ClaimedOriginalSize(input.archive, position));
        }
        for (uint32_t code : listing.abortCodes) Require(code == 9 || code == 461);
        for (uint32_t code : session.routines().abortCodes()) Require(code == 9 || code == 461);
    }
    return 0;
}
