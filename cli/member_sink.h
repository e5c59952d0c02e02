// The output stream of one extraction: counts the bytes, keeps their CRC-16,
// refuses any byte beyond the member's original size, and passes the bytes on
// to a file or standard output (or nowhere, for `lzhview test`).
#pragma once

#include <cstdint>

#include "filter/host_interface.h"
#include "host/stream_object.h"

namespace lzhview {

class MemberSink : public lzhhost::StreamObject {
public:
    // `forward` may be null. Bytes beyond `limit` are not taken: the Write
    // that carries them reports only the bytes within it.
    MemberSink(HostStream* forward, uint64_t limit);

    uint64_t count() const { return count_; }
    uint16_t crc() const { return crc_; }
    bool overflowed() const { return overflowed_; }
    bool forwardFailed() const { return forwardFailed_; }

private:
    int32_t Read(void* buffer, uint32_t count, uint32_t* delivered) override;
    int32_t Write(const void* buffer, uint32_t count, uint32_t* written) override;
    int32_t Seek(uint16_t origin, int32_t offset) override;
    int32_t Tell(uint32_t* position) override;

    HostStream* forward_;
    uint64_t limit_;
    uint64_t count_ = 0;
    uint16_t crc_ = 0;
    bool overflowed_ = false;
    bool forwardFailed_ = false;
};

}  // namespace lzhview
