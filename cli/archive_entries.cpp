#include "cli/archive_entries.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "cli/member_name.h"
#include "lzhfilter/host_interface.h"

namespace lzhview {

namespace {

constexpr char kFolderMethod[] = "-lhd-";
constexpr char kLinkSeparator = '|';
constexpr uint64_t kNoHeader = UINT64_MAX;  // no header to follow

// Bytes before a self-extracting file's first listed member that are
// searched for folder entries in front of it.
constexpr uint64_t kMostBytesSearchedBefore = 1u << 20;

// True when the folder entries from `position` on lead to exactly `to`.
bool FoldersLeadTo(MemberFactsReader& reader, uint64_t position, uint64_t to) {
    while (position < to) {
        const lzhkit_member* m = reader.Read(static_cast<uint32_t>(position));
        if (m == nullptr || m->next_position <= position || std::strncmp(m->method, kFolderMethod, 5) != 0)
            return false;
        position = m->next_position;
    }
    return position == to;
}

// Where the walk over the headers starts: 0 in a plain archive, as the
// listing starts there. In a self-extracting file, the earliest place before
// the first listed member from which folder entries lead to it, looked for
// where bytes 2, 3 and 6 read "-l?" and "-"; else that member itself.
uint64_t FirstHeaderPosition(int descriptor, uint16_t fileType, uint64_t firstListed, MemberFactsReader& reader) {
    if (fileType != LZH_FILE_TYPE_SELF_EXTRACTING) return 0;
    if (firstListed == kNoHeader) return kNoHeader;
    const uint64_t from = firstListed > kMostBytesSearchedBefore ? firstListed - kMostBytesSearchedBefore : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(firstListed - from));
    ssize_t n = bytes.empty() ? 0 : ::pread(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(from));
    for (size_t p = 0; n > 0 && p + 7 <= static_cast<size_t>(n); ++p)
        if (bytes[p + 2] == '-' && bytes[p + 3] == 'l' && bytes[p + 6] == '-' &&
            FoldersLeadTo(reader, from + p, firstListed))
            return from + p;
    return firstListed;
}

std::string ListedName(const lzhkit_member& member) {
    return member.listed_name != nullptr ? std::string(member.listed_name) : std::string();
}

// A folder entry the listing walked over, at `position`; the position of the
// header after it, or kNoHeader when there is none to follow (not read, no
// folder, no progress).
uint64_t WalkedOver(MemberFactsReader& reader, uint64_t position, std::vector<ArchiveEntry>& entries) {
    const lzhkit_member* m = position <= UINT32_MAX ? reader.Read(static_cast<uint32_t>(position)) : nullptr;
    if (m == nullptr || m->next_position <= position) return kNoHeader;
    MemberToWrite facts = FactsOf(*m, ListedName(*m));
    if (facts.kind != MemberToWrite::Kind::kFolder) return kNoHeader;
    entries.push_back({nullptr, static_cast<uint32_t>(position), std::move(facts)});
    return m->next_position;
}

}  // namespace

MemberToWrite FactsOf(const lzhkit_member& member, const std::string& nameBytes) {
    MemberToWrite facts;
    facts.nameBytes = nameBytes;
    const bool folderMethod = std::strncmp(member.method, kFolderMethod, 5) == 0;
    const size_t bar = nameBytes.find(kLinkSeparator);
    if ((member.flags & LZHKIT_IS_SYMLINK) != 0 || (folderMethod && bar != std::string::npos)) {
        facts.kind = MemberToWrite::Kind::kLink;
        facts.nameBytes = nameBytes.substr(0, bar);
        facts.linkTarget = bar == std::string::npos ? std::string() : nameBytes.substr(bar + 1);
    } else if (folderMethod || (member.flags & LZHKIT_IS_DIRECTORY) != 0) {
        facts.kind = MemberToWrite::Kind::kFolder;
    }
    if ((member.flags & LZHKIT_HAS_UNIX_MODE) != 0) facts.unixMode = member.unix_mode;
    if ((member.flags & LZHKIT_HAS_UNIX_TIME) != 0) facts.unixTime = member.unix_time;
    facts.dosDateTime = (static_cast<uint32_t>(member.dos_date) << 16) | member.dos_time;
    return facts;
}

std::string ShownName(const ArchiveEntry& entry, const NameDecoder& decoder) {
    // A link's name as listed carries its target; any other entry's name
    // bytes are the name as listed.
    if (entry.listed != nullptr && entry.facts.kind == MemberToWrite::Kind::kLink)
        return DisplayName(entry.listed->name, decoder);
    return DisplayName(entry.facts.nameBytes, decoder);
}

ListedHeader ReadListedHeader(MemberFactsReader& reader, const lzhhost::SessionMember& member) {
    ListedHeader header;
    const lzhkit_member* m = reader.Read(member.headerPosition);
    if (m != nullptr) {
        header.facts = FactsOf(*m, NameBytes(member.name));
        header.nextPosition = m->next_position;
    } else {
        header.facts.nameBytes = NameBytes(member.name);
        header.facts.dosDateTime = member.dosDateTime;
        header.nextPosition = kNoHeader;
    }
    return header;
}

std::vector<ArchiveEntry> ArchiveEntries(const std::vector<lzhhost::SessionMember>& members,
                                         std::vector<ListedHeader> headers, int descriptor, uint16_t fileType,
                                         MemberFactsReader& reader, bool withFolders) {
    std::vector<ArchiveEntry> entries;
    entries.reserve(members.size());
    uint64_t position = kNoHeader;
    if (withFolders)
        position = FirstHeaderPosition(descriptor, fileType,
                                       members.empty() ? kNoHeader : members.front().headerPosition, reader);
    for (size_t k = 0; k < members.size() && k < headers.size(); ++k) {
        const lzhhost::SessionMember& listed = members[k];
        while (position < listed.headerPosition) position = WalkedOver(reader, position, entries);
        entries.push_back({&listed, listed.headerPosition, std::move(headers[k].facts)});
        position = withFolders ? headers[k].nextPosition : kNoHeader;
    }
    // Folders after the last listed member, up to the end.
    while (position != kNoHeader) position = WalkedOver(reader, position, entries);
    return entries;
}

}  // namespace lzhview
