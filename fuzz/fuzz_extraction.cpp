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
#include "host/request_builders.h"
#include "testkit/linked_api.h"

namespace {

using namespace lzhfuzz;

// Output beyond this is cancelled at the next progress report, so that a
// member claiming gigabytes stays quick to run; its bound still holds.
constexpr uint64_t kOutputCap = 1u << 20;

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
    FilterContext* context = api.allocProc();
    lzhhost::RoutineRecorder recorder;
    recorder.Install(api, context);
    uint8_t openInfo[LZH_OPEN_INFO_SIZE] = {};
    if (api.streamOpen(archive.stream(), input.fileType, "fuzz", openInfo, context) == LZH_OPEN_OK) {
        api.streamSection(archive.stream(), context);
        api.streamRead(archive.stream(), context);
        const auto members = recorder.members();
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].originalSize > kOutputCap) continue;
            lzhhost::MemoryStream output;
            output.setRecording(false);
            const auto request = lzhhost::ExtractRequestRecord::ByIndex(output.stream(), static_cast<uint32_t>(i));
            uint16_t status = 0xFFFF;
            if (api.doSpecial(archive.stream(), request.data(), nullptr, nullptr, &status, nullptr, context) == 0 &&
                status == 0) {
                outputs[members[i].reference[2]] = output.data();
            }
        }
    }
    api.streamClose(archive.stream(), context);
    api.freeProc(context);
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
    FilterContext* context = api.allocProc();
    lzhhost::RoutineRecorder recorder;
    recorder.Install(api, context);

    uint8_t openInfo[LZH_OPEN_INFO_SIZE] = {};
    if (api.streamOpen(archive.stream(), input.fileType, "fuzz", openInfo, context) == LZH_OPEN_OK) {
        api.streamSection(archive.stream(), context);
        Require(api.streamRead(archive.stream(), context) <= 1);
        const auto members = recorder.members();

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
            extract(false, static_cast<uint32_t>(i), 0, members[i].originalSize, members[i].reference[2]);
        }
        extract(false, static_cast<uint32_t>(members.size()), 0, 0);
        for (int n = 0; n < 4; ++n) {
            uint64_t position = random.Next() % (input.archive.size() + 32);
            if (!members.empty() && random.OneIn(2)) {
                // A listed header, or a few bytes off one.
                position = members[random.Next() % members.size()].reference[2];
                if (random.OneIn(2)) position += random.Next() % 8;
            }
            extract(true, 0, static_cast<uint32_t>(position), ClaimedOriginalSize(input.archive, position));
        }
        for (uint32_t code : recorder.abortCodes()) Require(code == 9 || code == 461);
    }
    api.streamClose(archive.stream(), context);
    api.freeProc(context);
    return 0;
}
