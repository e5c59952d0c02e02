#include "bench/discard_stream.h"

namespace lzhbench {

DiscardStream::DiscardStream() {
    raw_.base.reserved = nullptr;
    raw_.base.Read = &Read;
    raw_.base.Write = &Write;
    raw_.base.Seek = &Seek;
    raw_.base.Tell = &Tell;
    raw_.self = this;
}

int32_t DiscardStream::Read(HostStream*, void*, uint32_t, uint32_t* delivered) {
    *delivered = 0;
    return 0;
}

int32_t DiscardStream::Write(HostStream* s, const void*, uint32_t count, uint32_t* written) {
    reinterpret_cast<Raw*>(s)->self->written_ += count;
    *written = count;
    return 0;
}

int32_t DiscardStream::Seek(HostStream*, uint16_t, int32_t) { return 0; }

int32_t DiscardStream::Tell(HostStream* s, uint32_t* position) {
    *position = static_cast<uint32_t>(reinterpret_cast<Raw*>(s)->self->written_);
    return 0;
}

}  // namespace lzhbench
