// A HostStream over bytes in memory, for tests and tools. It can record every
// call and misbehave at chosen calls: short or over-reported reads, failing
// Tells, short or over-reported writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "lzhfilter/host_interface.h"
#include "host/stream_object.h"

namespace lzhhost {

struct StreamCall {
    enum Kind { kRead, kWrite, kSeek, kTell } kind;
    uint32_t count = 0;      // Read/Write: bytes asked
    uint32_t reported = 0;   // Read: delivered count; Write: written count; Tell: position
    uint16_t origin = 0;     // Seek
    int32_t offset = 0;      // Seek
    uint32_t positionBefore = 0;
};

class MemoryStream : public StreamObject {
public:
    explicit MemoryStream(std::vector<uint8_t> data = {});

    const std::vector<uint8_t>& data() const { return data_; }
    uint64_t position() const { return position_; }
    void setPosition(uint64_t position) { position_ = position; }

    const std::vector<StreamCall>& calls() const { return calls_; }
    size_t countOf(StreamCall::Kind kind) const;
    void clearCalls() { calls_.clear(); }
    void setRecording(bool on) { recording_ = on; }

    // Faults, each asked with the 0-based index of the call of its kind.
    // readLimit: how many bytes the read really copies (default: what is asked).
    std::function<uint32_t(size_t index, uint32_t asked)> readLimit;
    // readReport: the count reported as delivered (default: the bytes copied).
    std::function<uint32_t(size_t index, uint32_t copied)> readReport;
    // tellFails: true makes that Tell fail (it writes 0xDEADBEEF into the cell).
    std::function<bool(size_t index)> tellFails;
    // writeReport: the count reported as written; min(report, count) bytes are stored.
    std::function<uint32_t(size_t index, uint32_t count)> writeReport;

private:
    int32_t Read(void* buffer, uint32_t count, uint32_t* delivered) override;
    int32_t Write(const void* buffer, uint32_t count, uint32_t* written) override;
    int32_t Seek(uint16_t origin, int32_t offset) override;
    int32_t Tell(uint32_t* position) override;
    void Record(const StreamCall& call);

    std::vector<uint8_t> data_;
    uint64_t position_ = 0;
    std::vector<StreamCall> calls_;
    bool recording_ = true;
    size_t reads_ = 0, writes_ = 0, tells_ = 0;
};

}  // namespace lzhhost
