/*
 * Serves stream calls from a byte vector and one 64-bit position, which reads, writes and seeks
 * move and Tell reports. Reads, writes and Tells take the next index of their kind and ask the
 * matching fault function if one is set, then hand a StreamCall to Record. Reads and writes return
 * 0 even when cut short, so a shortfall shows only in the reported count.
 */
#include "host/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace lzhhost {

MemoryStream::MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {
}

size_t MemoryStream::countOf(StreamCall::Kind kind) const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                             [kind](const StreamCall& c) { return c.kind == kind; }));
}

// The index counters run on while recording is off or after clearCalls(), so the faults hit the
// same calls either way.
void MemoryStream::Record(const StreamCall& call) {
    if (recording_) calls_.push_back(call);
}

int32_t MemoryStream::Read(void* buffer, uint32_t count, uint32_t* delivered) {
    MemoryStream& m = *this;
    size_t index = m.reads_++;
    // A position past the end leaves 0 bytes instead of wrapping: position 12 in 10 bytes of data
    // gives 0.
    uint64_t available = m.position_ < m.data_.size() ? m.data_.size() - m.position_ : 0;
    uint32_t copy = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    // The limit can only shorten a read, which keeps the memcpy inside data_.
    if (m.readLimit) copy = std::min(copy, m.readLimit(index, count));
    if (copy > 0) std::memcpy(buffer, m.data_.data() + m.position_, copy);
    StreamCall call{StreamCall::kRead};
    call.count = count;
    call.positionBefore = static_cast<uint32_t>(m.position_);
    m.position_ += copy;
    *delivered = m.readReport ? m.readReport(index, copy) : copy;
    call.reported = *delivered;
    m.Record(call);
    return 0;
}

int32_t MemoryStream::Write(const void* buffer, uint32_t count, uint32_t* written) {
    MemoryStream& m = *this;
    size_t index = m.writes_++;
    uint32_t report = m.writeReport ? m.writeReport(index, count) : count;
    // A report above count stores just count bytes, since the buffer promises no more: count 8
    // with report 12 stores 8 and moves 8, but tells the caller 12.
    uint32_t store = std::min(report, count);
    // Grows before the copy; a gap left by a seek past the end becomes zeros.
    if (m.position_ + store > m.data_.size()) m.data_.resize(m.position_ + store);
    if (store > 0) std::memcpy(m.data_.data() + m.position_, buffer, store);
    StreamCall call{StreamCall::kWrite};
    call.count = count;
    call.reported = report;
    call.positionBefore = static_cast<uint32_t>(m.position_);
    m.position_ += store;
    *written = report;
    m.Record(call);
    return 0;
}

int32_t MemoryStream::Seek(uint16_t origin, int32_t offset) {
    MemoryStream& m = *this;
    StreamCall call{StreamCall::kSeek};
    call.origin = origin;
    call.offset = offset;
    call.positionBefore = static_cast<uint32_t>(m.position_);
    if (origin == 0) {
        // The offset is taken as unsigned, so -1 means position 4294967295.
        m.position_ = static_cast<uint32_t>(offset);
    } else {
        int64_t target = static_cast<int64_t>(m.position_) + offset;
        // A relative move stops at the start: position 3 with offset -5 gives 0.
        m.position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
    }
    m.Record(call);
    return 0;
}

int32_t MemoryStream::Tell(uint32_t* position) {
    MemoryStream& m = *this;
    size_t index = m.tells_++;
    StreamCall call{StreamCall::kTell};
    call.positionBefore = static_cast<uint32_t>(m.position_);
    bool fail = m.tellFails && m.tellFails(index);
    *position = fail ? 0xDEADBEEFu : static_cast<uint32_t>(m.position_);
    call.reported = *position;
    m.Record(call);
    return fail ? 1 : 0;
}

}  // namespace lzhhost
