#include "cli/member_sink.h"

#include <algorithm>

#include "cli/write_behind.h"
#include "host/crc16.h"

namespace lzhview {

namespace {
constexpr int32_t kStreamOk = 0;
constexpr int32_t kStreamFailed = -1;
}  // namespace

MemberSink::MemberSink(HostStream* forward, uint64_t limit) : forward_(forward), limit_(limit) {
    if (forward_ != nullptr)
        piece_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min<uint64_t>(limit, kForwardPiece)));
}

MemberSink::MemberSink(HoldAll, uint64_t limit) : forward_(nullptr), limit_(limit), holdAll_(true) {
    held_.reserve(static_cast<size_t>(limit));
}

MemberSink::MemberSink(Behind, HostStream* forward, uint64_t limit, std::function<int()> readFailure)
    : forward_(forward),
      behind_(std::make_unique<WriteBehind>(forward, kForwardPiece)),
      readFailure_(std::move(readFailure)),
      limit_(limit) {}

MemberSink::~MemberSink() { Finish(); }

bool MemberSink::Finish() {
    if (behind_ != nullptr) {
        if (!behindFinished_) behind_->Finish(readFailure_());
        behindFinished_ = true;
        forwardFailed_ = behind_->failed();
        crc_ = behind_->crc();
        return !forwardFailed_;
    }
    if (pieceHeld_ > 0) ForwardHeld();
    return !forwardFailed_;
}

int MemberSink::ReadFailure(int afterwards) const {
    return behind_ != nullptr && behind_->failed() ? behind_->failedNote() : afterwards;
}

void MemberSink::ForwardHeld() {
    uint32_t forwarded = 0;
    const auto size = static_cast<uint32_t>(pieceHeld_);
    if (!forwardFailed_) forward_->Write(forward_, piece_.get(), size, &forwarded);
    if (forwarded != size) forwardFailed_ = true;
    pieceHeld_ = 0;
}

int32_t MemberSink::Read(void*, uint32_t, uint32_t* delivered) {
    *delivered = 0;
    return kStreamFailed;
}

// Bytes to pass on are held until a piece is full, their CRC-16 kept as they
// are copied into it (one pass over them); once passing on has failed,
// nothing more is taken, and the CRC-16 is that of the bytes taken.
int32_t MemberSink::Write(const void* buffer, uint32_t count, uint32_t* written) {
    MemberSink& sink = *this;
    uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(count, sink.limit_ - sink.count_));
    if (room < count) sink.overflowed_ = true;
    uint32_t taken = room;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (sink.behind_ != nullptr) {
        if (!sink.behind_->Put(bytes, taken, sink.readFailure_())) {
            sink.forwardFailed_ = true;
            taken = 0;
        }
        sink.count_ += taken;
        *written = taken;
        return taken == count ? kStreamOk : kStreamFailed;
    }
    if (sink.holdAll_) sink.held_.insert(sink.held_.end(), bytes, bytes + taken);
    if (sink.forward_ != nullptr) {
        if (sink.forwardFailed_) taken = 0;
        uint16_t crc = sink.crc_;
        for (uint32_t done = 0; done < taken;) {
            const auto piece = static_cast<uint32_t>(std::min<size_t>(taken - done, kForwardPiece - sink.pieceHeld_));
            crc = lzhhost::CopyAndUpdateCrc16(crc, sink.piece_.get() + sink.pieceHeld_, bytes + done, piece);
            sink.pieceHeld_ += piece;
            done += piece;
            if (sink.pieceHeld_ == kForwardPiece) sink.ForwardHeld();
        }
        if (sink.forwardFailed_) taken = 0;
        if (taken > 0) sink.crc_ = crc;
    } else {
        sink.crc_ = lzhhost::UpdateCrc16(sink.crc_, buffer, taken);
    }
    sink.count_ += taken;
    *written = taken;
    return taken == count ? kStreamOk : kStreamFailed;
}

int32_t MemberSink::Seek(uint16_t, int32_t) { return kStreamFailed; }

int32_t MemberSink::Tell(uint32_t*) { return kStreamFailed; }

}  // namespace lzhview
