// The output stream of one extraction: counts the bytes, keeps their CRC-16,
// refuses any byte beyond the member's original size, and passes the bytes on
// to a file or standard output (or nowhere, for `lzhview test`).
#pragma once

#include <cstdint>

#include "filter/host_interface.h"

namespace lzhview {

class MemberSink {
public:
    // `forward` may be null. Bytes beyond `limit` are not taken: the Write
    // that carries them reports only the bytes within it.
    MemberSink(HostStream* forward, uint64_t limit);
    MemberSink(const MemberSink&) = delete;
    MemberSink& operator=(const MemberSink&) = delete;

    HostStream* stream() { return &raw_.base; }
    uint64_t count() const { return count_; }
    uint16_t crc() const { return crc_; }
    bool overflowed() const { return overflowed_; }
    bool forwardFailed() const { return forwardFailed_; }

private:
    struct Raw {
        HostStream base;
        MemberSink* self;
    };
    static int32_t Read(HostStream* s, void* buffer, uint32_t count, uint32_t* delivered);
    static int32_t Write(HostStream* s, const void* buffer, uint32_t count, uint32_t* written);
    static int32_t Seek(HostStream* s, uint16_t origin, int32_t offset);
    static int32_t Tell(HostStream* s, uint32_t* position);

    Raw raw_;
    HostStream* forward_;
    uint64_t limit_;
    uint64_t count_ = 0;
    uint16_t crc_ = 0;
    bool overflowed_ = false;
    bool forwardFailed_ = false;
};

}  // namespace lzhview
