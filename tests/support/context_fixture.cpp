/*
 * Gives tests a filter context wired to memory streams, and a writer of packed bit data. The
 * constructor allocates the context and its buffers before it installs the routines and attaches
 * the streams; the destructor releases the buffers before the context they were allocated for.
 */
#include "tests/support/context_fixture.h"

#include <stdexcept>

#include "testkit/linked_api.h"

namespace lzhtest {

OpenContext::OpenContext(std::vector<uint8_t> input)
    : input_(std::make_unique<lzhhost::MemoryStream>(std::move(input))),
      output_(std::make_unique<lzhhost::MemoryStream>()) {
    context_ = VwAllocProc();
    if (context_ == nullptr || AllocateBuffers(*context_) != 0) throw std::runtime_error("no memory for a context");
    recorder_.Install(LinkedApi(), context_);
    BindBuffers(*context_);
    context_->inputStream = input_->stream();
    context_->outputStream = output_->stream();
}

OpenContext::~OpenContext() {
    if (context_ != nullptr) {
        ReleaseBuffers(*context_);
        VwFreeProc(context_);
    }
}

// Assigning input_ destroys the old stream, so the context must be given the new one, and
// references taken from input() earlier are no longer valid.
void OpenContext::SetInput(std::vector<uint8_t> bytes) {
    input_ = std::make_unique<lzhhost::MemoryStream>(std::move(bytes));
    context_->inputStream = input_->stream();
}

BitString& BitString::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        // A zero byte is added at every eighth bit, so only ones need setting: Put(5, 3) on an
        // empty string gives 0xA0.
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80u >> (bitCount_ % 8)));
        ++bitCount_;
    }
    return *this;
}

BitString& BitString::Put(const std::string& bits) {
    for (char ch : bits) {
        if (ch == '0' || ch == '1') Put(static_cast<uint32_t>(ch - '0'), 1);
    }
    return *this;
}

BitString& BitString::PutBytes(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) Put(b, 8);
    return *this;
}

}  // namespace lzhtest
