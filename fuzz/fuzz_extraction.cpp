// Fuzz target: open and list an archive, then extract every listed member by
// index and a few members by random header positions, with random cancels,
// short reads, failing Tells and short writes from the host's streams.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "tests/support/linked_api.h"

namespace {

using namespace lzhfuzz;

// Output beyond this is cancelled at the next progress report, so that a
// member claiming gigabytes stays quick to run; its bound still holds.
constexpr uint64_t kOutputCap = 4u << 20;

struct Progress {
    Random* random;
    lzhhost::MemoryStream* output;
    uint32_t last = 0;
    static int32_t Report(void* user, uint32_t percentage) {
        auto* p = static_cast<Progress*>(user);
        Require(percentage <= 100);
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
    if (faults) {
        archive.readLimit = [&random](size_t, uint32_t asked) { return random.OneIn(64) ? asked / 2 : asked; };
        archive.tellFails = [&random](size_t) { return random.OneIn(32); };
    }
    FilterContext* context = api.allocProc();
    lzhhost::RoutineRecorder recorder;
    recorder.Install(api, context);

    uint8_t openInfo[LZH_OPEN_INFO_SIZE] = {};
    if (api.streamOpen(archive.stream(), input.fileType, "fuzz", openInfo, context) == LZH_OPEN_OK) {
        api.streamSection(archive.stream(), context);
        api.streamRead(archive.stream(), context);
        const auto members = recorder.members();

        auto extract = [&](bool byPosition, uint32_t index, uint32_t position, uint64_t bound) {
            lzhhost::MemoryStream output;
            output.setRecording(false);
            if (faults) output.writeReport = [&random](size_t, uint32_t count) { return random.OneIn(64) ? count / 2 : count; };
            Progress progress{&random, &output};
            uint8_t request[LZH_REQUEST_SIZE];
            FillRequest(request, output.stream(), byPosition, index, position);
            uint16_t status = 0xFFFF;
            int32_t result = api.doSpecial(archive.stream(), request, &Progress::Report, &progress, &status, nullptr,
                                           context);
            Require((result == 0 && status <= 1) || (result == 9 && status == 2));
            Require(output.data().size() <= bound);
        };
        for (size_t i = 0; i < members.size(); ++i) extract(false, static_cast<uint32_t>(i), 0, members[i].originalSize);
        extract(false, static_cast<uint32_t>(members.size()), 0, 0);
        for (int n = 0; n < 3; ++n) {
            uint32_t position = static_cast<uint32_t>(random.Next() % (input.archive.size() + 32));
            extract(true, 0, position, kOutputCap + 65536);
        }
        api.streamClose(archive.stream(), context);
    }
    api.freeProc(context);
    return 0;
}
