#include "cli/listing_verdict.h"

#include <unistd.h>

#include <array>
#include <fmt/format.h>

#include "cli/member_facts.h"
#include "cli/member_outcome.h"

namespace lzhview {

namespace {

// What may follow the last member: the end marker (a zero byte where a
// header's size would stand), and padding of zero bytes or 0x1A (the
// CP/M and MS-DOS end of a text file).
constexpr uint8_t kEndMarker = 0x00;
constexpr uint8_t kPaddingByte = 0x1A;
constexpr size_t kScanPiece = 64 * 1024;

// Where the headers from `position` on end: the first position that holds
// no header the kit can read, with the kit's reason. Headers the listing
// does not list (folders) are walked over.
struct Stop {
    uint64_t position;
    lzhkit_status status;
};

Stop WalkToEnd(MemberFactsReader& reader, uint64_t position, uint64_t size) {
    while (position < size && position <= UINT32_MAX) {
        lzhkit_status status = LZHKIT_OK;
        const lzhkit_member* member = reader.Read(static_cast<uint32_t>(position), status);
        if (member == nullptr) return {position, status};
        if (member->next_position <= position) return {position, LZHKIT_NOT_A_HEADER};
        position = member->next_position;
    }
    return {position, LZHKIT_END_OF_STREAM};
}

// Up to `count` bytes of the file from `position` on; fewer at its end.
size_t BytesAt(int descriptor, uint64_t position, uint8_t* bytes, size_t count) {
    ssize_t n = ::pread(descriptor, bytes, count, static_cast<off_t>(position));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool OnlyPaddingFrom(int descriptor, uint64_t position, uint64_t size) {
    std::array<uint8_t, kScanPiece> piece;
    while (position < size) {
        const size_t n = BytesAt(descriptor, position, piece.data(), piece.size());
        if (n == 0) return false;
        for (size_t i = 0; i < n; ++i)
            if (piece[i] != kEndMarker && piece[i] != kPaddingByte) return false;
        position += n;
    }
    return true;
}

// Bytes 2 and 6 of a header hold the dashes around its method ("-lh5-").
bool LooksLikeAHeader(int descriptor, uint64_t position) {
    uint8_t start[7] = {};
    return BytesAt(descriptor, position, start, sizeof start) == sizeof start && start[2] == '-' && start[6] == '-';
}

std::string Members(uint32_t count) { return fmt::format("{} member{}", count, count == 1 ? "" : "s"); }

}  // namespace

void ListingVerdict::Print() const {
    for (const std::string& message : messages) PrintError(message);
}

std::optional<uint32_t> LastHeaderPosition(const lzhhost::Listing& listing) {
    if (listing.members.empty()) return std::nullopt;
    return listing.members.back().headerPosition;
}

ListingVerdict JudgeListing(OpenedArchive& archive, const lzhhost::Listing& listing,
                            std::optional<uint32_t> lastHeader) {
    ListingVerdict verdict;
    const std::string& path = archive.path();
    const std::string after = "after " + Members(listing.count);
    auto fail = [&](const std::string& message) {
        verdict.failed = true;
        verdict.messages.push_back(fmt::format("{}: {}", path, message));
        return verdict;
    };
    if (int error = archive.reader().stream.readFailure(); error != 0)
        return fail(fmt::format("{} {}", ReadFailureText(error), after));
    const bool invalidHeader = listing.end == lzhhost::ListingEnd::kInvalidHeader;
    if (listing.end != lzhhost::ListingEnd::kComplete && !invalidHeader)
        return fail(fmt::format("{} {}", lzhhost::ListingEndText(listing), after));

    // Where the headers begin: the last member's, else the file's start; a
    // self-extracting program's first header is the filter's to find.
    std::optional<uint64_t> from;
    if (lastHeader) from = *lastHeader;
    else if (archive.fileType() == LZH_FILE_TYPE_PLAIN) from = 0;
    if (!from) {
        if (invalidHeader) return fail(fmt::format("{} {}", lzhhost::ListingEndText(listing), after));
        return verdict;
    }
    const int fd = archive.descriptor();
    const uint64_t size = archive.size();
    MemberFactsReader reader(fd);
    const Stop stop = WalkToEnd(reader, *from, size);
    if (int error = reader.readFailure(); error != 0) return fail(fmt::format("{} {}", ReadFailureText(error), after));

    uint8_t first = 0xFF;
    const bool atEndMarker = BytesAt(fd, stop.position, &first, 1) == 1 && first == kEndMarker;
    const bool looksLikeAHeader = LooksLikeAHeader(fd, stop.position);
    const bool cutShort = stop.status == LZHKIT_CUT_SHORT || stop.status == LZHKIT_EXTENDED_CUT_SHORT;
    if (listing.count == 0 && stop.position == 0 && !atEndMarker && (!looksLikeAHeader || cutShort)) {
        verdict.notAnArchive = true;
        return fail("not an LZH archive");
    }
    if (invalidHeader)
        return fail(fmt::format("{} at byte {}: {}, {}", lzhhost::ListingEndText(listing), Grouped(stop.position),
                                HeaderStatusText(stop.status), after));
    if (stop.position >= size || atEndMarker || OnlyPaddingFrom(fd, stop.position, size)) return verdict;

    verdict.warned = true;
    const uint64_t following = size - stop.position;
    const std::string follow = fmt::format("{} byte{} follow", Grouped(following), following == 1 ? "" : "s");
    if (looksLikeAHeader && cutShort)
        verdict.messages.push_back(fmt::format("{}: warning: the archive ends inside a member header at byte {} ({})",
                                               path, Grouped(stop.position), follow));
    else
        verdict.messages.push_back(fmt::format("{}: warning: the listing ended at byte {}, where {} that hold no "
                                               "member header and no end marker",
                                               path, Grouped(stop.position), follow));
    return verdict;
}

}  // namespace lzhview
