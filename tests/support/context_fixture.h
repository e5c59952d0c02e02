// A FilterContext as an open archive has it, with its working buffers bound,
// its input from a memory stream and every routine recorded; and a builder of
// bit strings, most significant bit first, for packed data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter/filter_context.h"
#include "host/memory_stream.h"
#include "host/routine_recorder.h"

namespace lzhtest {

class OpenContext {
public:
    explicit OpenContext(std::vector<uint8_t> input = {});
    ~OpenContext();
    OpenContext(const OpenContext&) = delete;
    OpenContext& operator=(const OpenContext&) = delete;

    FilterContext& ctx() { return *context_; }
    lzhhost::MemoryStream& input() { return *input_; }
    lzhhost::MemoryStream& output() { return *output_; }
    lzhhost::RoutineRecorder& recorder() { return recorder_; }
    // Replaces the input stream (a fresh stream over these bytes, at position 0).
    void SetInput(std::vector<uint8_t> bytes);

private:
    FilterContext* context_ = nullptr;
    std::unique_ptr<lzhhost::MemoryStream> input_;
    std::unique_ptr<lzhhost::MemoryStream> output_;
    lzhhost::RoutineRecorder recorder_;
};

class BitString {
public:
    // Appends the low `bits` bits of value, most significant first.
    BitString& Put(uint32_t value, int bits);
    // Appends bits written as text, e.g. "1110" (spaces ignored).
    BitString& Put(const std::string& bits);
    BitString& PutBytes(const std::vector<uint8_t>& bytes);
    size_t bitCount() const { return bitCount_; }
    // The bytes, the last one padded with zero bits.
    std::vector<uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

}  // namespace lzhtest
