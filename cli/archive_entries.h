// Every entry an extraction writes, in archive order: the members the filter
// lists, each header read with the kit while the listing stands at it, and
// the folder entries (-lhd-) its listing walks over, found by following the
// headers from one listed member to the next with the kit.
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

// A listed member's header as the kit reads it: what is to be written for
// it, and where the header after it stands (none to follow when the kit
// cannot read it).
struct ListedHeader {
    MemberToWrite facts;
    uint64_t nextPosition = UINT64_MAX;
};

// The header of the member the listing has just listed, read by `reader`
// over the listing's own stream: the header is in the block the filter has
// just read, so it costs no read. A header the kit cannot read is taken as
// the listing took it, with what the listing says of it.
ListedHeader ReadListedHeader(MemberFactsReader& reader, const lzhhost::SessionMember& member);

// The entries of the archive read through `descriptor` (file type
// `fileType`), from the listing's members and their headers (`headers`, one
// for each member, in the same order). With `withFolders`, also the folder
// entries between, before and after them, read by `reader`; without it the
// listed members alone.
std::vector<ArchiveEntry> ArchiveEntries(const std::vector<lzhhost::SessionMember>& members,
                                         std::vector<ListedHeader> headers, int descriptor, uint16_t fileType,
                                         MemberFactsReader& reader, bool withFolders);

}  // namespace lzhview
