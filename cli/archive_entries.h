// Every entry an extraction writes, in archive order: the members the filter
// lists, and the folder entries (-lhd-) its listing walks over, found by
// following the headers from one listed member to the next with the kit.
// Each says what kind it is (file, folder, symbolic link) and what the header
// stores for it (Unix mode, Unix time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/member_facts.h"
#include "cli/member_name.h"
#include "cli/member_writer.h"
#include "host/archive_session.h"

namespace lzhview {

struct ArchiveEntry {
    const lzhhost::SessionMember* listed = nullptr;  // null: an entry the listing walks over
    uint32_t headerPosition = 0;
    MemberToWrite facts;
};

// What is to be written for a header the kit read: its kind from the method
// and the name ("-lhd-" named "link|target" is a link, any other "-lhd-" or
// what the kit takes for a directory a folder), the mode and time where
// stored.
// `nameBytes` is the name as listed (the filter's joined, normalised name).
MemberToWrite FactsOf(const lzhkit_member& member, const std::string& nameBytes);

// The entry's path as shown: a listed member's name as listed, a folder
// walked over by its name (with its closing '/').
std::string ShownName(const ArchiveEntry& entry, const NameDecoder& decoder);

// The entries of the archive read through `descriptor` (file type
// `fileType`), from the listing's members. A header the kit cannot read is
// taken as the listing took it: a listed member stays, with what the listing
// says of it.
std::vector<ArchiveEntry> ArchiveEntries(const std::vector<lzhhost::SessionMember>& members, int descriptor,
                                         uint16_t fileType, MemberFactsReader& reader);

}  // namespace lzhview
