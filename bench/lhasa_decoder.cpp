/*
 * Feeds liblhasa from memory through three callbacks over a cursor, then walks the archive's
 * members, reading each to its end into one reused buffer and adding up the bytes. If the stream
 * or the reader cannot be made, the outcome stays all zeros.
 */
#include "bench/lhasa_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lhasa.h>
}

namespace lzhbench {
namespace {

constexpr size_t kReadBlock = 64 * 1024;

struct MemoryCursor {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int ReadMemory(void* handle, void* buffer, size_t length) {
    auto* cursor = static_cast<MemoryCursor*>(handle);
    // The position never passes the size, so the subtraction cannot wrap; at the end n is 0, which
    // tells the library that no input is left.
    size_t n = std::min(length, cursor->size - cursor->position);
    std::memcpy(buffer, cursor->data + cursor->position, n);
    cursor->position += n;
    return static_cast<int>(n);
}

int SkipMemory(void* handle, size_t bytes) {
    auto* cursor = static_cast<MemoryCursor*>(handle);
    if (bytes > cursor->size - cursor->position) return 0;
    cursor->position += bytes;
    return 1;
}

void CloseMemory(void*) {}

const LHAInputStreamType kMemoryStreamType = {&ReadMemory, &SkipMemory, &CloseMemory};

}  // namespace

ReaderOutcome DecodeWithLhasa(const std::vector<uint8_t>& archive) {
    std::vector<uint8_t> sink(kReadBlock);
    MemoryCursor cursor{archive.data(), archive.size(), 0};
    ReaderOutcome outcome;
    LHAInputStream* stream = lha_input_stream_new(&kMemoryStreamType, &cursor);
    if (stream == nullptr) return outcome;
    LHAReader* reader = lha_reader_new(stream);
    if (reader == nullptr) {
        lha_input_stream_free(stream);
        return outcome;
    }
    for (LHAFileHeader* header; (header = lha_reader_next_file(reader)) != nullptr;) {
        ++outcome.members;
        size_t memberBytes = 0;
        for (size_t n; (n = lha_reader_read(reader, sink.data(), sink.size())) > 0;) memberBytes += n;
        // A member that stops short counts as failed, yet the bytes it did give still go into the
        // total.
        if (memberBytes != header->length) ++outcome.failedMembers;
        outcome.outputBytes += memberBytes;
    }
    // The reader draws on the stream, so it is freed first.
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    return outcome;
}

}  // namespace lzhbench
