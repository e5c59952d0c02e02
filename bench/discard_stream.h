// An output HostStream that throws its bytes away and only counts them: the
// null output of the decode benchmark.
#pragma once

#include <cstdint>

#include "lzhfilter/host_interface.h"
#include "host/stream_object.h"

namespace lzhbench {

class DiscardStream : public lzhhost::StreamObject {
public:
    DiscardStream() = default;

    uint64_t written() const { return written_; }
    void Reset() { written_ = 0; }

private:
    int32_t Read(void* buffer, uint32_t count, uint32_t* delivered) override;
    int32_t Write(const void* buffer, uint32_t count, uint32_t* written) override;
    int32_t Seek(uint16_t origin, int32_t offset) override;
    int32_t Tell(uint32_t* position) override;

    uint64_t written_ = 0;
};

}  // namespace lzhbench
