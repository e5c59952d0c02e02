/*
 * Write reports every byte as taken but only adds to the count that Tell gives back; Read delivers
 * nothing, and Seek succeeds without moving anything.
 */
#include "bench/discard_stream.h"

namespace lzhbench {

int32_t DiscardStream::Read(void*, uint32_t, uint32_t* delivered) {
    *delivered = 0;
    return 0;
}

int32_t DiscardStream::Write(const void*, uint32_t count, uint32_t* written) {
    written_ += count;
    *written = count;
    return 0;
}

int32_t DiscardStream::Seek(uint16_t, int32_t) { return 0; }

int32_t DiscardStream::Tell(uint32_t* position) {
    *position = static_cast<uint32_t>(written_);
    return 0;
}

}  // namespace lzhbench
