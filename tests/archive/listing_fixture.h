// An archive opened through the entry points as a host opens it, with every
// routine recorded, for the listing tests.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/filter_context.h"
#include "host/memory_stream.h"
#include "host/routine_recorder.h"
#include "testkit/linked_api.h"

namespace lzhtest {

// An archive opened through the entry points, its routines recorded.
class Listing {
public:
    explicit Listing(std::vector<uint8_t> bytes, uint16_t fileType = LZH_FILE_TYPE_PLAIN)
        : stream_(std::move(bytes)) {
        context_ = api_.allocProc();
        recorder_.Install(api_, context_);
        openResult_ = api_.streamOpen(stream_.stream(), fileType, "a.lzh", openInfo_, context_);
        stream_.clearCalls();
    }
    ~Listing() {
        api_.streamClose(stream_.stream(), context_);
        api_.freeProc(context_);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    int32_t Read() { return api_.streamRead(stream_.stream(), context_); }
    FilterContext& ctx() { return *context_; }
    lzhhost::MemoryStream& stream() { return stream_; }
    lzhhost::RoutineRecorder& recorder() { return recorder_; }
    const lzhhost::FilterApi& api() { return api_; }
    int32_t openResult() const { return openResult_; }
    std::vector<uint32_t> Table() const {
        return {context_->memberOffsetTable, context_->memberOffsetTable + context_->tableCapacity};
    }

private:
    lzhhost::FilterApi api_ = lzhtest::LinkedApi();
    lzhhost::MemoryStream stream_;
    lzhhost::RoutineRecorder recorder_;
    FilterContext* context_ = nullptr;
    uint8_t openInfo_[LZH_OPEN_INFO_SIZE] = {0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    int32_t openResult_ = -1;
};

}  // namespace lzhtest
