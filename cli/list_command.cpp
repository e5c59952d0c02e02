// lzhview list: the members of archives as a table (with -v, what the kit
// reads from each header beside it), or as JSON (always with it).
#include <cstdio>
#include <optional>
#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/dos_date_time.h"
#include "cli/json_text.h"
#include "cli/listing_verdict.h"
#include "cli/member_details.h"
#include "cli/member_facts.h"
#include "cli/member_name.h"
#include "cli/opened_archive.h"

namespace lzhview {

namespace {

// Sums that ListArchive's callback builds up member by member; packed grows only for members whose
// header could be read.
struct ArchiveTotals {
    uint32_t members = 0;
    uint64_t bytes = 0;
    uint64_t packed = 0;  // with -v
};

// The column widths here, in PrintTableFooter and in the two row printers must change together, or
// the columns no longer line up. The dashed lines come from padding empty strings with '-':
// {:->10} gives ten dashes.
void PrintTableHeader(bool verbose) {
    if (verbose) {
        fmt::print("{:>10}  {:>10}  {:>6}  {:<6}  {:<4}  {:>2}  {:<10}  {:<10}  {:<10}  {:<8}  {:>5}  {}\n", "Size",
                   "Packed", "Ratio", "Method", "CRC", "Lv", "System", "Mode", "Date", "Time", "Index", "Name");
        fmt::print("{:->10}  {:->10}  {:->6}  {:-<6}  {:-<4}  {:->2}  {:-<10}  {:-<10}  {:-<10}  {:-<8}  {:->5}  {:-<4}\n",
                   "", "", "", "", "", "", "", "", "", "", "", "");
        return;
    }
    fmt::print("{:>10}  {:<10}  {:<8}  {:<7}  {:>5}  {}\n", "Size", "Date", "Time", "System", "Index", "Name");
    fmt::print("{:->10}  {:-<10}  {:-<8}  {:-<7}  {:->5}  {:-<4}\n", "", "", "", "", "", "");
}

void PrintTableFooter(bool verbose, const ArchiveTotals& totals) {
    if (verbose) {
        fmt::print("{:->10}  {:->10}  {:->6}  {:-<6}  {:-<4}  {:->2}  {:-<10}  {:-<10}  {:-<10}  {:-<8}  {:->5}  {:-<4}\n",
                   "", "", "", "", "", "", "", "", "", "", "", "");
        // The ratio is taken from the sums, not averaged over the members: 300 packed bytes of
        // 1000 give 30.0%, and a total size of 0 gives "-".
        fmt::print("{:>10}  {:>10}  {:>6}  {} member{}\n", totals.bytes, totals.packed,
                   RatioText(totals.packed, totals.bytes), totals.members, totals.members == 1 ? "" : "s");
        return;
    }
    fmt::print("{:->10}  {:-<10}  {:-<8}  {:-<7}  {:->5}  {:-<4}\n", "", "", "", "", "", "");
    fmt::print("{:>10}  {} member{}\n", totals.bytes, totals.members, totals.members == 1 ? "" : "s");
}

// A member's date and time as shown, in local time: the stored Unix time's
// where the header stores one, else the listing's MS-DOS date and time (which
// carry no zone: local time as they stand).
struct ShownTime {
    std::string date, time;
};

ShownTime TimeOf(const lzhhost::SessionMember& m, const lzhkit_member* header) {
    // A null header has no flags to test, so it falls back to the listing's time as well.
    if (header != nullptr && (header->flags & LZHKIT_HAS_UNIX_TIME) != 0)
        return {FormatLocalDate(header->unix_time), FormatLocalTime(header->unix_time)};
    return {FormatDosDate(m.dosDateTime), FormatDosTime(m.dosDateTime)};
}

void PrintTableRow(const lzhhost::SessionMember& m, const lzhkit_member* header, const NameDecoder& decoder) {
    const auto [date, time] = TimeOf(m, header);
    fmt::print("{:>10}  {:<10}  {:<8}  {:<7}  {:>5}  {}\n", m.originalSize, date, time, PlainText(m.osName), m.index,
               DisplayName(m.name, decoder));
}

// With -v: what the kit reads from the header beside what the listing
// carries.
void PrintVerboseRow(const lzhhost::SessionMember& m, const lzhkit_member* header, const NameDecoder& decoder) {
    const auto [date, time] = TimeOf(m, header);
    // Without a header the row keeps what the listing knows and shows "?" for the packed size,
    // ratio, method, CRC, level and mode; the system is then the listing's name for it.
    if (header == nullptr) {
        fmt::print("{:>10}  {:>10}  {:>6}  {:<6}  {:<4}  {:>2}  {:<10}  {:<10}  {:<10}  {:<8}  {:>5}  {}\n",
                   m.originalSize, "?", "?", "?", "?", "?", PlainText(m.osName), "?", date, time, m.index,
                   DisplayName(m.name, decoder));
        return;
    }
    fmt::print("{:>10}  {:>10}  {:>6}  {:<6}  {:<4}  {:>2}  {:<10}  {:<10}  {:<10}  {:<8}  {:>5}  {}\n",
               m.originalSize, header->data_size, RatioText(header->data_size, m.originalSize),
               EscapeControls(header->method), CrcText(*header), header->level, SystemText(*header),
               ModeText(*header), date, time, m.index, DisplayName(m.name, decoder));
}

// Doubled braces are literal to fmt, so the closing {}}} is one placeholder and the object's own
// brace. JsonDetails returns bare fields to fit there; without a header a single "header" field
// takes their place and keeps the object valid JSON.
std::string JsonMember(const lzhhost::SessionMember& m, const lzhkit_member* header, const NameDecoder& decoder) {
    const auto [date, time] = TimeOf(m, header);
    return fmt::format(
        "{{\"index\": {}, \"name\": {}, \"size\": {}, \"date\": {}, \"time\": {}, \"dosDateTime\": {}, "
        "\"system\": {}, \"headerPosition\": {}, {}}}",
        m.index, JsonString(DisplayName(m.name, decoder)), m.originalSize, JsonString(date), JsonString(time),
        m.dosDateTime, JsonString(PlainText(m.osName)), m.headerPosition,
        header != nullptr ? JsonDetails(*header) : std::string("\"header\": \"could not be read again\""));
}

// Lists one archive; false when it could not be opened or the listing failed.
bool ListArchive(const lzhhost::LibraryLoader& loader, const CommonOptions& common, const NameDecoder& decoder,
                 const std::string& path, const ListOptions& options, bool firstJson) {
    const bool json = options.json;
    OpenedArchive archive(loader);
    // The separator goes before each archive's object, with a comma for those after the first, so
    // no trailing comma is left at the end of RunList's array.
    std::string jsonPrefix = firstJson ? "\n  " : ",\n  ";
    if (!archive.Open(path, common.selfExtracting)) {
        // An archive that fails to open still gets its object, with empty members and an error, so
        // the array stays well formed.
        if (json) fmt::print("{}{{\"archive\": {}, \"members\": [], \"error\": \"open failed\"}}", jsonPrefix,
                             JsonString(EscapeControls(path)));
        return false;
    }
    ArchiveTotals totals;
    std::optional<uint32_t> lastHeader;
    bool firstMember = true;
    if (json) fmt::print("{}{{\"archive\": {}, \"members\": [", jsonPrefix, JsonString(EscapeControls(path)));
    // The table starts with its first member, so that input that is no
    // archive at all gets its error alone, without an empty table.
    bool tableStarted = json;
    auto startTable = [&] {
        if (!tableStarted) PrintTableHeader(options.verbose);
        tableStarted = true;
    };
    MemberFactsReader facts(archive.reader().stream);
    lzhhost::Listing listing = archive.session().ListAll(
        [&](const lzhhost::SessionMember& m) {
            ++totals.members;
            totals.bytes += m.originalSize;
            // Overwritten for each member, so it ends as the last one's position, from which
            // JudgeListing walks on; it stays empty when no member came.
            lastHeader = m.headerPosition;
            const lzhkit_member* header = facts.Read(m.headerPosition);
            if (header != nullptr) totals.packed += header->data_size;
            startTable();
            if (json) fmt::print("{}\n    {}", firstMember ? "" : ",", JsonMember(m, header, decoder));
            else if (options.verbose) PrintVerboseRow(m, header, decoder);
            else PrintTableRow(m, header, decoder);
            firstMember = false;
        },
        false);
    const ListingVerdict verdict = JudgeListing(archive, listing, lastHeader);
    const bool complete = !verdict.failed;
    if (json) {
        // A verdict that failed or warned holds at least one message, so front() is valid in both
        // lines.
        std::string error = complete ? "null" : JsonString(EscapeControls(verdict.messages.front()));
        std::string warning = verdict.warned ? JsonString(EscapeControls(verdict.messages.front())) : "null";
        // With no members the array closes at once, as [], instead of on a line of its own.
        fmt::print("{}], \"totalMembers\": {}, \"totalSize\": {}, \"error\": {}, \"warning\": {}}}",
                   firstMember ? "" : "\n  ", totals.members, totals.bytes, error, warning);
    } else if (!verdict.notAnArchive) {
        // An archive with no members has no table header printed yet; this call adds it, so that
        // the footer does not stand alone. Input judged to be no archive gets neither.
        startTable();
        PrintTableFooter(options.verbose, totals);
    }
    // Sends the buffered rows out before Print reports the messages, so that those stay after the
    // table they belong to.
    std::fflush(stdout);
    verdict.Print();
    // A warning alone leaves complete true, so unexplained bytes after the last member do not make
    // this command fail.
    return complete;
}

}  // namespace

int RunList(const CommonOptions& common, const ListOptions& options) {
    NameDecoder decoder(common.nameEncoding, common.nameEncodingChosen);
    lzhhost::LibraryLoader loader;
    if (std::optional<int> exit = StartCommand(common, decoder, loader)) return *exit;
    bool allListed = true;
    if (options.json) fmt::print("[");
    for (size_t i = 0; i < options.archives.size(); ++i) {
        const std::string& path = options.archives[i];
        if (!options.json && options.archives.size() > 1) fmt::print("{}{}:\n", i > 0 ? "\n" : "", EscapeControls(path));
        // ListArchive stands left of && so that it runs for each archive even after one has
        // failed; the other way round, the first failure would skip the rest.
        allListed = ListArchive(loader, common, decoder, path, options, i == 0) && allListed;
    }
    if (options.json) fmt::print("\n]\n");
    return allListed ? kExitOk : kExitFailure;
}

}  // namespace lzhview
