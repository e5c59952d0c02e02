// Fuzz target: open an archive as a plain or self-extracting file, declare the
// section and list it to the end, stopping after members at random, with
// short reads and failing Tells from the archive's stream now and then, and
// now and then a save block given back that is stale or damaged.
#include <cstdint>

#include "fuzz/fuzz_host.h"
#include "testkit/linked_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lzhfuzz;
    FuzzInput input = SplitInput(data, size);
    Random random(input.seed);
    const lzhhost::FilterApi api = lzhtest::LinkedApi();

    lzhhost::MemoryStream archive(input.archive);
    archive.setRecording(false);
    if (random.OneIn(2)) AddReadFaults(archive, random);
    FilterContext* context = api.allocProc();
    lzhhost::RoutineRecorder recorder;
    recorder.breakAnswer = [&random](size_t) { return random.OneIn(3) ? 1 : 0; };
    recorder.Install(api, context);

    uint8_t openInfo[LZH_OPEN_INFO_SIZE] = {};
    const int32_t opened = api.streamOpen(archive.stream(), input.fileType, "fuzz", openInfo, context);
    Require(opened == 0 || opened == 9 || opened == 13 || opened == 14);
    if (opened == LZH_OPEN_OK) {
        api.streamSection(archive.stream(), context);
        // Each call lists at least one member or ends, and header positions
        // only grow, so the listing ends within the archive's size in calls.
        // A save block given back may move the listing anywhere, so the
        // count starts again after each; there are at most four.
        size_t calls = 0;
        int restores = 0;
        uint8_t save[8] = {};
        api.getData(save, context);
        while (true) {
            if (restores < 4 && random.OneIn(8)) {
                DamageSaveBlock(save, random);
                api.setData(save, context);
                ++restores;
                calls = 0;
            } else if (random.OneIn(4)) {
                api.getData(save, context);
            }
            size_t endsBefore = recorder.endBreaks();
            int32_t result = api.streamRead(archive.stream(), context);
            Require(result == 0 || result == 1);
            if (result == 1 || recorder.endBreaks() > endsBefore) break;
            Require(++calls <= input.archive.size() + 1);
        }
        // A member's header takes at least 21 bytes.
        if (restores == 0) Require(recorder.members().size() <= input.archive.size() / 21 + 1);
        for (uint32_t code : recorder.abortCodes()) Require(code == 9 || code == 461);
    }
    // After result 9 the buffers are held until the close; a host closes
    // after every open.
    api.streamClose(archive.stream(), context);
    api.freeProc(context);
    return 0;
}
