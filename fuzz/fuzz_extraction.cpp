// Fuzz target: open and list an archive, then extract every listed member by
// index and a few members by header positions (listed ones, near them, and
// random ones), with random cancels, short and over-reported reads, failing
// Tells and short or over-reported writes from the host's streams, and now
// and then a stale or damaged save block given back before a request.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "tests/support/linked_api.h"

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

void FillRequest(uint8_t* request, HostStream* output, bool byPosition, uint32_t index, uint32_t position) {
    std::memset(request, 0, LZH_REQUEST_SIZE);
    std::memcpy(request + LZH_REQUEST_OUTPUT_OFFSET, &output, sizeof output);
    request[LZH_REQUEST_FLAGS_OFFSET] = byPosition ? 1 : 0;
    std::memcpy(request + LZH_REQUEST_INDEX_OFFSET, &index, 4);
    std::memcpy(request + LZH_REQUEST_POSITION_OFFSET, &position, 4);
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
    FilterContext* context = api.allocProc();
    lzhhost::RoutineRecorder recorder;
    recorder.Install(api, context);

    uint8_t openInfo[LZH_OPEN_INFO_SIZE] = {};
    if (api.streamOpen(archive.stream(), input.fileType, "fuzz", openInfo, context) == LZH_OPEN_OK) {
        api.streamSection(archive.stream(), context);
        Require(api.streamRead(archive.stream(), context) <= 1);
        const auto members = recorder.members();

        // `bound`: the original size of the member asked for.
        auto extract = [&](bool byPosition, uint32_t index, uint32_t position, uint64_t bound) {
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
            uint8_t request[LZH_REQUEST_SIZE];
            FillRequest(request, output.stream(), byPosition, index, position);
            uint16_t status = 0xFFFF;
            int32_t result = api.doSpecial(archive.stream(), request, reports ? &Progress::Report : nullptr,
                                           &progress, &status, nullptr, context);
            Require((result == 0 && status <= 1) || (result == 9 && status == 2));
            Require(output.data().size() <= bound);
        };
        for (size_t i = 0; i < members.size(); ++i) {
            extract(false, static_cast<uint32_t>(i), 0, members[i].originalSize);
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
