// lzhview extract: members to files below a folder, or to standard output.
#include <sys/stat.h>

#include <algorithm>
#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/dos_date_time.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"
#include "cli/member_sink.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"
#include "cli/safe_path.h"

namespace lzhview {

namespace {

constexpr int kStandardOutput = 1;

// A name given on the command line, with '\' read as '/' like the archive's.
std::string RequestedName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The members to extract: all, or those the names pick, in archive order.
// Names that pick nothing are reported and counted as failures.
std::vector<const lzhhost::SessionMember*> Select(const std::vector<lzhhost::SessionMember>& members,
                                                  const std::vector<std::string>& names, const NameDecoder& decoder,
                                                  const std::string& archive, int& failures) {
    std::vector<const lzhhost::SessionMember*> chosen;
    if (names.empty()) {
        for (const auto& m : members) chosen.push_back(&m);
        return chosen;
    }
    std::vector<bool> used(names.size(), false);
    for (const auto& m : members) {
        std::string shown = DisplayName(m.name, decoder);
        bool wanted = false;
        for (size_t i = 0; i < names.size(); ++i) {
            if (RequestedName(names[i]) == shown) {
                used[i] = true;
                wanted = true;
            }
        }
        if (wanted) chosen.push_back(&m);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!used[i]) {
            PrintError(fmt::format("{}: {}: no such member", archive, names[i]));
            ++failures;
        }
    }
    return chosen;
}

lzhhost::ProgressFn BarProgress(ProgressBar& bar) {
    return [&bar](uint32_t percentage) {
        bar.Update(percentage);
        return false;
    };
}

// One member to standard output; false when it failed.
bool ExtractToStdout(lzhhost::ArchiveSession& session, const lzhhost::SessionMember& m, const std::string& shown,
                     const std::string& archive) {
    lzhhost::FileStream out(kStandardOutput, false);
    MemberSink sink(out.stream(), m.originalSize);
    ProgressBar bar(shown, ProgressBar::WantedFor(m.originalSize));
    lzhhost::Extraction extraction = session.Extract(m.index, sink.stream(), BarProgress(bar));
    sink.Finish();
    bar.Finish();
    std::string problem = ExtractionProblem(extraction, sink, m.originalSize, out.lastError());
    if (problem.empty()) return true;
    PrintError(fmt::format("{}: {}: {}", archive, shown, problem));
    return false;
}

// One member to its file below the target folder; false when it failed.
bool ExtractToFile(lzhhost::ArchiveSession& session, const lzhhost::SessionMember& m, const TargetFolder& folder,
                   const NameDecoder& decoder, WrittenPaths& written, bool force, const std::string& archive) {
    std::string shown = DisplayName(m.name, decoder);
    auto fail = [&](const std::string& why) {
        PrintError(fmt::format("{}: {}: {}", archive, shown, why));
        return false;
    };
    PathDecision decision = DecideMemberPath(m.name, decoder);
    if (!decision.allowed) return fail("refused: " + decision.reason);
    std::string path = decision.Joined();
    if (std::string earlier = written.Collision(path); !earlier.empty())
        return fail(earlier == path ? "refused: an earlier member of this archive was written to the same path"
                                    : "refused: differs only in case from the earlier member " + earlier);
    std::string error;
    int fd = folder.CreateFile(decision.components, force, error);
    if (fd < 0) return fail("not extracted: " + error);
    written.Add(path);
    lzhhost::FileStream file(fd, true);
    MemberSink sink(file.stream(), m.originalSize);
    ProgressBar bar(shown, ProgressBar::WantedFor(m.originalSize));
    lzhhost::Extraction extraction = session.Extract(m.index, sink.stream(), BarProgress(bar));
    sink.Finish();
    bar.Finish();
    if (std::optional<std::time_t> when = DosDateTimeToLocal(m.dosDateTime)) {
        struct timespec times[2] = {{*when, 0}, {*when, 0}};
        ::futimens(fd, times);
    }
    std::string problem = ExtractionProblem(extraction, sink, m.originalSize, file.lastError());
    if (!problem.empty()) return fail(problem + " (what arrived is kept)");
    return true;
}

}  // namespace

int RunExtract(const CommonOptions& common, const ExtractOptions& options) {
    NameDecoder decoder(common.nameEncoding);
    lzhhost::LibraryLoader loader;
    if (std::optional<int> exit = StartCommand(common, decoder, loader)) return *exit;
    OpenedArchive archive(loader);
    if (!archive.Open(options.archive, common.selfExtracting)) return kExitFailure;
    lzhhost::Listing listing = archive.session().ListAll();

    int failures = 0;
    std::vector<const lzhhost::SessionMember*> chosen =
        Select(listing.members, options.members, decoder, options.archive, failures);
    if (options.toStdout) {
        for (const auto* m : chosen)
            if (!ExtractToStdout(archive.session(), *m, DisplayName(m->name, decoder), options.archive)) ++failures;
    } else {
        TargetFolder folder;
        std::string error;
        if (!folder.Open(options.directory, error)) {
            PrintError(error);
            return kExitFailure;
        }
        WrittenPaths written;
        for (const auto* m : chosen)
            if (!ExtractToFile(archive.session(), *m, folder, decoder, written, options.force, options.archive))
                ++failures;
    }
    if (listing.end != lzhhost::ListingEnd::kComplete) {
        PrintError(fmt::format("{}: {} after {} members", options.archive, lzhhost::ListingEndText(listing),
                               listing.count));
        ++failures;
    }
    return failures == 0 ? kExitOk : kExitFailure;
}

}  // namespace lzhview
