// How the listing of an archive ended, told truthfully: a listing that stood
// on a failed read, input that holds no member header at all, an invalid
// header and its cause, or bytes after the last member that are neither a
// member header nor the archive's end marker or padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/opened_archive.h"
#include "host/archive_session.h"

namespace lzhview {

struct ListingVerdict {
    // The listing cannot be trusted, or found no archive: the command fails.
    bool failed = false;
    // Bytes follow where the listing ended that no member header or end
    // marker explains: a warning, and `lzhview test` fails.
    bool warned = false;
    // No member header at all where the archive should start.
    bool notAnArchive = false;
    std::vector<std::string> messages;  // each printed by Print as "lzhview: ..."

    void Print() const;
};

// The header position of the listing's last member, if it kept any.
std::optional<uint32_t> LastHeaderPosition(const lzhhost::Listing& listing);

// Judges the listing of `archive` (which has just ended on its reader),
// whose last member's header stands at `lastHeader` (none: no member was
// listed). Reads the archive from there on with a stream of its own.
ListingVerdict JudgeListing(OpenedArchive& archive, const lzhhost::Listing& listing,
                            std::optional<uint32_t> lastHeader);

}  // namespace lzhview
