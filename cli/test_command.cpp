// lzhview test: every member decoded and its CRC-16 compared with its header's.
#include <unistd.h>

#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/file_type.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"
#include "cli/member_pipeline.h"
#include "cli/member_sink.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"
#include "cli/stored_crc.h"

namespace lzhview {

namespace {

// One member's test: what its extraction gave.
struct MemberTest {
    std::string problem;
    uint16_t crc = 0;
};

}  // namespace

int RunTest(const CommonOptions& common, const std::string& path, unsigned jobs) {
    NameDecoder decoder(common.nameEncoding);
    lzhhost::LibraryLoader loader;
    if (std::optional<int> exit = StartCommand(common, decoder, loader)) return *exit;
    OpenedArchive archive(loader);
    if (!archive.Open(path, common.selfExtracting)) return kExitFailure;
    lzhhost::Listing listing = archive.session().ListAll();
    StoredCrcReader crcReader(path);

    const std::vector<lzhhost::SessionMember>& members = listing.members;
    std::vector<uint64_t> sizes;
    for (const lzhhost::SessionMember& m : members) sizes.push_back(m.originalSize);
    const unsigned workers = JobsFor(path, jobs);
    MembersProgress progress(path, std::move(sizes));
    std::vector<MemberTest> tests(members.size());
    uint32_t ok = 0, withoutCrc = 0, failed = 0;
    const bool linesMeetTheBar = ::isatty(1) == 1;
    MemberSteps steps;
    steps.prepare = [](size_t) { return true; };
    steps.run = [&](size_t k, lzhhost::ArchiveSession* own) {
        const lzhhost::SessionMember& m = members[k];
        if (own == nullptr) {
            tests[k].problem = kNotReopened;
            return;
        }
        MemberSink sink(nullptr, m.originalSize);
        lzhhost::Extraction extraction = own->ExtractAt(m.headerPosition, sink.stream(), progress.For(k, workers <= 1));
        tests[k].problem = ExtractionProblem(extraction, sink, m.originalSize, 0);
        tests[k].crc = sink.crc();
    };
    steps.finish = [&](size_t k) {
        const lzhhost::SessionMember& m = members[k];
        if (linesMeetTheBar) progress.Finish();  // the member's line goes where the bar was
        std::string shown = DisplayName(m.name, decoder);
        std::string problem = tests[k].problem;
        if (problem.empty()) {
            StoredCrc stored = crcReader.Read(m.headerPosition);
            if (stored.kind == StoredCrc::kNone) {
                fmt::print("{}  extracted, no CRC to check\n", shown);
                ++withoutCrc;
                progress.Done(k);
                return;
            }
            if (stored.kind == StoredCrc::kUnreadable) problem = "its header could not be read again for the CRC";
            else if (stored.crc != tests[k].crc)
                problem = fmt::format("CRC mismatch (header {:04x}, data {:04x})", stored.crc, tests[k].crc);
        }
        if (problem.empty()) {
            fmt::print("{}  OK\n", shown);
            ++ok;
        } else {
            fmt::print("{}  FAILED: {}\n", shown, problem);
            ++failed;
        }
        progress.Done(k);
    };
    const ArchiveToReopen reopen{loader, path, FileTypeFor(path, common.selfExtracting)};
    steps.waiting = [&] { progress.Show(); };
    RunMembers(reopen, archive.session(), members.size(), workers, steps);
    progress.Finish();
    fmt::print("{} member{}: {} OK, {} without a CRC to check, {} failed\n", listing.count,
               listing.count == 1 ? "" : "s", ok, withoutCrc, failed);
    bool complete = listing.end == lzhhost::ListingEnd::kComplete;
    if (!complete)
        PrintError(fmt::format("{}: {} after {} members", path, lzhhost::ListingEndText(listing), listing.count));
    return failed == 0 && complete ? kExitOk : kExitFailure;
}

}  // namespace lzhview
