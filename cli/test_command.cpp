// lzhview test: every member decoded and its CRC-16 compared with its header's.
#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"
#include "cli/member_sink.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"
#include "cli/stored_crc.h"

namespace lzhview {

int RunTest(const CommonOptions& common, const std::string& path) {
    NameDecoder decoder(common.nameEncoding);
    lzhhost::LibraryLoader loader;
    if (std::optional<int> exit = StartCommand(common, decoder, loader)) return *exit;
    OpenedArchive archive(loader);
    if (!archive.Open(path, common.selfExtracting)) return kExitFailure;
    lzhhost::Listing listing = archive.session().ListAll();
    StoredCrcReader crcReader(path);

    uint32_t ok = 0, withoutCrc = 0, failed = 0;
    for (const lzhhost::SessionMember& m : listing.members) {
        std::string shown = DisplayName(m.name, decoder);
        MemberSink sink(nullptr, m.originalSize);
        ProgressBar bar(shown, ProgressBar::WantedFor(m.originalSize));
        lzhhost::Extraction extraction = archive.session().Extract(m.index, sink.stream(), [&bar](uint32_t p) {
            bar.Update(p);
            return false;
        });
        bar.Finish();
        std::string problem = ExtractionProblem(extraction, sink, m.originalSize, 0);
        if (problem.empty()) {
            StoredCrc stored = crcReader.Read(m.headerPosition);
            if (stored.kind == StoredCrc::kNone) {
                fmt::print("{}  extracted, no CRC to check\n", shown);
                ++withoutCrc;
                continue;
            }
            if (stored.kind == StoredCrc::kUnreadable) problem = "its header could not be read again for the CRC";
            else if (stored.crc != sink.crc())
                problem = fmt::format("CRC mismatch (header {:04x}, data {:04x})", stored.crc, sink.crc());
        }
        if (problem.empty()) {
            fmt::print("{}  OK\n", shown);
            ++ok;
        } else {
            fmt::print("{}  FAILED: {}\n", shown, problem);
            ++failed;
        }
    }
    fmt::print("{} member{}: {} OK, {} without a CRC to check, {} failed\n", listing.count,
               listing.count == 1 ? "" : "s", ok, withoutCrc, failed);
    bool complete = listing.end == lzhhost::ListingEnd::kComplete;
    if (!complete)
        PrintError(fmt::format("{}: {} after {} members", path, lzhhost::ListingEndText(listing), listing.count));
    return failed == 0 && complete ? kExitOk : kExitFailure;
}

}  // namespace lzhview
