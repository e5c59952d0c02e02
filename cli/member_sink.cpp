#include "cli/member_sink.h"

#include <algorithm>

#include "host/crc16.h"

namespace lzhview {

namespace {
constexpr int32_t kStreamOk = 0;
constexpr int32_t kStreamFailed = -1;
}  // namespace

MemberSink::MemberSink(HostStream* forward, uint64_t limit) : forward_(forward), limit_(limit) {
}

int32_t MemberSink::Read(void*, uint32_t, uint32_t* delivered) {
    *delivered = 0;
    return kStreamFailed;
}

int32_t MemberSink::Write(const void* buffer, uint32_t count, uint32_t* written) {
    MemberSink& sink = *this;
    uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(count, sink.limit_ - sink.count_));
    if (room < count) sink.overflowed_ = true;
    uint32_t taken = room;
    if (sink.forward_ != nullptr && room > 0) {
        uint32_t forwarded = 0;
        sink.forward_->Write(sink.forward_, buffer, room, &forwarded);
        if (forwarded != room) sink.forwardFailed_ = true;
        taken = std::min(forwarded, room);
    }
    sink.crc_ = lzhhost::UpdateCrc16(sink.crc_, buffer, taken);
    sink.count_ += taken;
    *written = taken;
    return taken == count ? kStreamOk : kStreamFailed;
}

int32_t MemberSink::Seek(uint16_t, int32_t) { return kStreamFailed; }

int32_t MemberSink::Tell(uint32_t*) { return kStreamFailed; }

}  // namespace lzhview
