/*
 * Reads member headers by position through lzhkit and remembers a Brief of each one read. Read
 * fills briefs_, which is kept sorted by position, and BriefAt answers from it, going back to the
 * stream only for a position not stored yet.
 */
#include "cli/member_facts.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lzhview {

MemberFactsReader::MemberFactsReader(int descriptor) : stream_(&own_), reader_(lzhkit_reader_new()) {
    own_.ReadDescriptor(descriptor);
}

// The stream is borrowed and must outlive this reader; the other constructor points stream_ at its
// own.
MemberFactsReader::MemberFactsReader(lzhhost::FileStream& stream) : stream_(&stream), reader_(lzhkit_reader_new()) {}

MemberFactsReader::~MemberFactsReader() { lzhkit_reader_free(reader_); }

const lzhkit_member* MemberFactsReader::Read(uint32_t headerPosition, lzhkit_status& status) {
    const lzhkit_member* member = nullptr;
    // A reader that could not be allocated is reported here, as LZHKIT_NO_MEMORY, not by the
    // constructor.
    status = reader_ == nullptr ? LZHKIT_NO_MEMORY
                                : lzhkit_read_member(reader_, stream_->stream(), headerPosition, &member);
    if (status != LZHKIT_OK) return nullptr;
    Brief brief;
    brief.nextPosition = member->next_position;
    brief.crc = member->crc;
    brief.hasCrc = (member->flags & LZHKIT_HAS_CRC) != 0;
    std::memcpy(brief.method, member->method, sizeof brief.method);
    auto at = std::lower_bound(briefs_.begin(), briefs_.end(), headerPosition,
                               [](const auto& entry, uint32_t position) { return entry.first < position; });
    // Inserts only a new position, at its place in the order, so briefs_ stays sorted for
    // lower_bound and a header read twice adds no duplicate.
    if (at == briefs_.end() || at->first != headerPosition) briefs_.insert(at, {headerPosition, brief});
    return member;
}

std::optional<MemberFactsReader::Brief> MemberFactsReader::BriefAt(uint32_t headerPosition) {
    auto at = std::lower_bound(briefs_.begin(), briefs_.end(), headerPosition,
                               [](const auto& entry, uint32_t position) { return entry.first < position; });
    if (at != briefs_.end() && at->first == headerPosition) return at->second;
    if (Read(headerPosition) == nullptr) return std::nullopt;
    // Read has just stored the brief, so this second call finds it and goes no deeper.
    return BriefAt(headerPosition);
}

std::string HeaderStatusText(lzhkit_status status) { return lzhkit_status_text(status); }

bool IsKnownMethod(const char* method) {
    static constexpr std::array<const char*, 12> kKnown = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-",
                                                           "-lh6-", "-lh7-", "-lhx-", "-lzs-", "-lz4-", "-lz5-"};
    // Compares the five characters of the name, dashes included; what follows them is ignored.
    for (const char* known : kKnown)
        if (std::strncmp(method, known, 5) == 0) return true;
    return false;
}

}  // namespace lzhview
