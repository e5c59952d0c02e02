// The output stream of one extraction: counts the bytes, keeps their CRC-16,
// refuses any byte beyond the member's original size, and passes the bytes on
// to a file or standard output (or nowhere, for `lzhview test`; or keeps them
// all, for a member that waits for its turn on standard output), gathered into
// pieces of up to kForwardPiece bytes. Finish passes on what is still held.
// For a large member the pieces may go behind the filter, from a thread of
// their own (WriteBehind), while it decodes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lzhfilter/host_interface.h"
#include "host/stream_object.h"

namespace lzhview {

class WriteBehind;

class MemberSink : public lzhhost::StreamObject {
public:
    // `forward` may be null. Bytes beyond `limit` are not taken: the Write
    // that carries them reports only the bytes within it.
    MemberSink(HostStream* forward, uint64_t limit);
    ~MemberSink();

    enum HoldAll { kHoldAll };
    // Keeps every byte taken, to be passed on later by the owner (held()).
    MemberSink(HoldAll, uint64_t limit);
    const std::vector<uint8_t>& held() const { return held_; }

    enum Behind { kBehind };
    // Passes the pieces on to `forward` from a thread of their own, the same
    // writes as the sink above makes, the filter meanwhile decoding on. So a
    // failed write is known only once the filter has read further:
    // `readFailure` tells the archive's read failure as it stands, noted as
    // each piece is handed on.
    MemberSink(Behind, HostStream* forward, uint64_t limit, std::function<int()> readFailure);
    // The archive's read failure to report, `afterwards` the one after the
    // extraction: where a piece written behind failed, the one noted when it
    // was handed on, what stood when its write, done at once, would have
    // stopped the filter. Valid after Finish.
    int ReadFailure(int afterwards) const;

    // Passes on the bytes still held; false when a piece could not be passed on.
    bool Finish();

    uint64_t count() const { return count_; }
    uint16_t crc() const { return crc_; }
    bool overflowed() const { return overflowed_; }
    bool forwardFailed() const { return forwardFailed_; }

private:
    int32_t Read(void* buffer, uint32_t count, uint32_t* delivered) override;
    int32_t Write(const void* buffer, uint32_t count, uint32_t* written) override;
    int32_t Seek(uint16_t origin, int32_t offset) override;
    int32_t Tell(uint32_t* position) override;

    static constexpr size_t kForwardPiece = 256 * 1024;
    // Passes the piece's bytes on; a short or failed write sets forwardFailed_.
    void ForwardHeld();

    HostStream* forward_;
    std::unique_ptr<WriteBehind> behind_;
    std::function<int()> readFailure_;  // with behind_
    bool behindFinished_ = false;
    // With forward_: the piece being gathered, pieceHeld_ of its bytes.
    std::unique_ptr<uint8_t[]> piece_;
    size_t pieceHeld_ = 0;
    std::vector<uint8_t> held_;  // with kHoldAll
    uint64_t limit_;
    uint64_t count_ = 0;
    uint16_t crc_ = 0;
    bool overflowed_ = false;
    bool forwardFailed_ = false;
    bool holdAll_ = false;
};

}  // namespace lzhview
