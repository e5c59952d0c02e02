/*
 * Finds where members lie in an archive held in memory by asking an lzhkit reader for each header.
 * Both functions put the bytes behind a memory stream and go through Read, which turns a refusal
 * into an empty optional; WalkHeaders keeps one reader and follows each header's next position
 * until that happens.
 */
#include "tests/support/header_walk.h"

#include <memory>

#include "host/memory_stream.h"
#include "lzhfilter/lzhkit.h"

namespace lzhtest {

namespace {

using Reader = std::unique_ptr<lzhkit_reader, decltype(&lzhkit_reader_free)>;

std::optional<HeaderSpan> Read(lzhkit_reader* reader, lzhhost::MemoryStream& stream, uint32_t position) {
    const lzhkit_member* member = nullptr;
    if (reader == nullptr || lzhkit_read_member(reader, stream.stream(), position, &member) != LZHKIT_OK) {
        return std::nullopt;
    }
    return HeaderSpan{position, member->next_position, member->method};
}

}  // namespace

std::optional<HeaderSpan> HeaderAt(const std::vector<uint8_t>& archive, uint32_t position) {
    const Reader reader(lzhkit_reader_new(), &lzhkit_reader_free);
    lzhhost::MemoryStream stream(archive);
    stream.setRecording(false);
    return Read(reader.get(), stream, position);
}

std::vector<HeaderSpan> WalkHeaders(const std::vector<uint8_t>& archive, uint32_t first) {
    const Reader reader(lzhkit_reader_new(), &lzhkit_reader_free);
    lzhhost::MemoryStream stream(archive);
    stream.setRecording(false);
    std::vector<HeaderSpan> headers;
    // Kept in 64 bits so that a next position beyond 32 bits ends the loop; narrowed earlier, it
    // would wrap and the walk would go on at a false place.
    for (uint64_t position = first; position <= UINT32_MAX;) {
        std::optional<HeaderSpan> header = Read(reader.get(), stream, static_cast<uint32_t>(position));
        if (!header) break;
        position = header->next;
        headers.push_back(std::move(*header));
    }
    return headers;
}

}  // namespace lzhtest
