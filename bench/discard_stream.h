// An output HostStream that throws its bytes away and only counts them: the
// null output of the decode benchmark.
#pragma once

#include <cstdint>

#include "filter/host_interface.h"

namespace lzhbench {

class DiscardStream {
public:
    DiscardStream();
    DiscardStream(const DiscardStream&) = delete;
    DiscardStream& operator=(const DiscardStream&) = delete;

    HostStream* stream() { return &raw_.base; }
    uint64_t written() const { return written_; }
    void Reset() { written_ = 0; }

private:
    struct Raw {
        HostStream base;
        DiscardStream* self;
    };
    static int32_t Read(HostStream* s, void* buffer, uint32_t count, uint32_t* delivered);
    static int32_t Write(HostStream* s, const void* buffer, uint32_t count, uint32_t* written);
    static int32_t Seek(HostStream* s, uint16_t origin, int32_t offset);
    static int32_t Tell(HostStream* s, uint32_t* position);

    Raw raw_;
    uint64_t written_ = 0;
};

}  // namespace lzhbench
