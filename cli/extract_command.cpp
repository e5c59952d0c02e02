// lzhview extract: members to files below a folder, or to standard output.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/dos_date_time.h"
#include "cli/file_type.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"
#include "cli/member_pipeline.h"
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

// The large members that standard output takes straight from the filter,
// on the calling thread, rather than held while earlier members are written.
constexpr uint32_t kHeldMemberBytes = 1u << 20;

// One chosen member on its way: what prepare decided, what the extraction
// gave. The steps of RunMembers hand it between the threads.
struct MemberJob {
    const lzhhost::SessionMember* member = nullptr;
    std::string shown;
    std::string problem;  // why it failed; "" when it came out whole
    int descriptor = -1;  // the member's file, made by prepare
    std::unique_ptr<MemberSink> sink;  // standard output: holds the bytes until their turn
    lzhhost::Extraction extraction;
};

// A member's outcome, on the calling thread in archive order: the bar moves
// on, a failure is reported. 1 when the member failed, else 0.
int ReportMember(size_t k, const MemberJob& job, const std::string& archive, MembersProgress& progress) {
    progress.Done(k);
    if (job.problem.empty()) return 0;
    progress.Finish();
    PrintError(fmt::format("{}: {}: {}", archive, job.shown, job.problem));
    return 1;
}

// Members to standard output, in order: each held in memory until the ones
// before it are written, but a large one is taken from the filter when its
// turn comes.
int ExtractToStdout(std::vector<MemberJob>& jobs, const ArchiveToReopen& archive, lzhhost::ArchiveSession& session,
                    unsigned workers, MembersProgress& progress) {
    lzhhost::FileStream out(kStandardOutput, false);
    const bool onCallingThread = workers <= 1;
    int failures = 0;
    MemberSteps steps;
    // With one job nothing is held: every member goes straight through.
    auto isHeld = [&](size_t k) { return !onCallingThread && jobs[k].member->originalSize <= kHeldMemberBytes; };
    steps.prepare = isHeld;
    steps.heldBytes = [&](size_t k) -> uint64_t { return isHeld(k) ? jobs[k].member->originalSize : 0; };
    steps.run = [&](size_t k, lzhhost::ArchiveSession* own) {
        MemberJob& job = jobs[k];
        if (own == nullptr) {
            job.problem = std::string("not extracted: ") + kNotReopened;
            return;
        }
        const uint32_t size = job.member->originalSize;
        job.sink = std::make_unique<MemberSink>(MemberSink::kHoldAll, size);
        // Held members run on workers only.
        job.extraction = own->ExtractAt(job.member->headerPosition, job.sink->stream(), progress.For(k, false));
    };
    steps.finish = [&](size_t k) {
        MemberJob& job = jobs[k];
        const uint32_t size = job.member->originalSize;
        if (job.sink != nullptr) {
            // What arrived is written, also when the member failed.
            const std::vector<uint8_t>& bytes = job.sink->held();
            uint32_t written = 0;
            if (!bytes.empty())
                out.stream()->Write(out.stream(), bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
            job.problem = written != bytes.size() ? WriteProblem(out.lastError())
                                                  : ExtractionProblem(job.extraction, *job.sink, size, 0);
        } else if (job.problem.empty()) {
            MemberSink sink(out.stream(), size);
            lzhhost::Extraction extraction =
                session.ExtractAt(job.member->headerPosition, sink.stream(), progress.For(k, true));
            sink.Finish();
            job.problem = ExtractionProblem(extraction, sink, size, out.lastError());
        }
        job.sink.reset();
        failures += ReportMember(k, job, archive.path, progress);
    };
    steps.waiting = [&] { progress.Show(); };
    RunMembers(archive, session, jobs.size(), workers, steps);
    return failures;
}

// Members to their files below the target folder: each file is made on the
// calling thread in archive order, then filled by a worker.
int ExtractToFiles(std::vector<MemberJob>& jobs, const ArchiveToReopen& archive, lzhhost::ArchiveSession& session,
                   unsigned workers, const TargetFolder& folder, const NameDecoder& decoder, bool force,
                   MembersProgress& progress) {
    const bool onCallingThread = workers <= 1;
    WrittenPaths written;
    int failures = 0;
    MemberSteps steps;
    steps.prepare = [&](size_t k) {
        MemberJob& job = jobs[k];
        PathDecision decision = DecideMemberPath(job.member->name, decoder);
        if (!decision.allowed) {
            job.problem = "refused: " + decision.reason;
            return false;
        }
        std::string path = decision.Joined();
        if (std::string earlier = written.Collision(path); !earlier.empty()) {
            job.problem = earlier == path ? "refused: an earlier member of this archive was written to the same path"
                                          : "refused: differs only in case from the earlier member " + earlier;
            return false;
        }
        std::string error;
        job.descriptor = folder.CreateFile(decision.components, force, error);
        if (job.descriptor < 0) {
            job.problem = "not extracted: " + error;
            return false;
        }
        written.Add(path);
        return true;
    };
    steps.run = [&](size_t k, lzhhost::ArchiveSession* own) {
        MemberJob& job = jobs[k];
        const lzhhost::SessionMember& m = *job.member;
        lzhhost::FileStream file(job.descriptor, true);
        if (own == nullptr) {
            job.problem = std::string("not extracted: ") + kNotReopened;
            return;
        }
        MemberSink sink(file.stream(), m.originalSize);
        lzhhost::Extraction extraction = own->ExtractAt(m.headerPosition, sink.stream(),
                                                        progress.For(k, onCallingThread));
        sink.Finish();
        if (std::optional<std::time_t> when = DosDateTimeToLocal(m.dosDateTime)) {
            struct timespec times[2] = {{*when, 0}, {*when, 0}};
            ::futimens(job.descriptor, times);
        }
        job.problem = ExtractionProblem(extraction, sink, m.originalSize, file.lastError());
        if (!job.problem.empty()) job.problem += " (what arrived is kept)";
    };
    steps.finish = [&](size_t k) { failures += ReportMember(k, jobs[k], archive.path, progress); };
    steps.waiting = [&] { progress.Show(); };
    RunMembers(archive, session, jobs.size(), workers, steps);
    return failures;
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
    std::vector<MemberJob> jobs(chosen.size());
    std::vector<uint64_t> sizes;
    for (size_t k = 0; k < chosen.size(); ++k) {
        jobs[k].member = chosen[k];
        jobs[k].shown = DisplayName(chosen[k]->name, decoder);
        sizes.push_back(chosen[k]->originalSize);
    }
    const ArchiveToReopen reopen{loader, options.archive, FileTypeFor(options.archive, common.selfExtracting)};
    const unsigned workers = JobsFor(options.archive, options.jobs);
    MembersProgress progress(options.archive, std::move(sizes));
    if (options.toStdout) {
        failures += ExtractToStdout(jobs, reopen, archive.session(), workers, progress);
    } else {
        TargetFolder folder;
        std::string error;
        if (!folder.Open(options.directory, error)) {
            PrintError(error);
            return kExitFailure;
        }
        failures += ExtractToFiles(jobs, reopen, archive.session(), workers, folder, decoder, options.force, progress);
    }
    progress.Finish();
    if (listing.end != lzhhost::ListingEnd::kComplete) {
        PrintError(fmt::format("{}: {} after {} members", options.archive, lzhhost::ListingEndText(listing),
                               listing.count));
        ++failures;
    }
    return failures == 0 ? kExitOk : kExitFailure;
}

}  // namespace lzhview
