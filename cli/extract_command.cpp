// lzhview extract: members to files below a folder, or to standard output.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/dos_date_time.h"
#include "cli/listing_verdict.h"
#include "cli/member_facts.h"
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
    MemberExpectation expected;  // from its header, read again by prepare
    std::optional<std::time_t> modified;  // the time its file is given once it came out whole
    std::string problem;  // why it failed; "" when it came out whole
    int descriptor = -1;  // the member's file, made by prepare
    // Standard output: holds the bytes until their turn. Made by prepare on
    // the calling thread, which frees it too: the memory of held members
    // comes and goes on one thread, so it is used again, not left behind on
    // each worker's heap.
    std::unique_ptr<MemberSink> sink;
    lzhhost::Extraction extraction;
    int readError = 0;  // a failed read of the archive during the extraction
};

// What every member of one extraction shares.
struct ExtractionRun {
    std::vector<MemberJob>& jobs;
    OpenedArchive& archive;
    unsigned workers;
    MembersProgress& progress;
    MemberFactsReader& facts;
    bool verbose;
};

// A member's outcome, on the calling thread in archive order: the bar moves
// on, a failure is reported, with -v a member that came out whole is named
// (on standard error when standard output carries the members). 1 when the
// member failed, else 0.
int ReportMember(size_t k, const MemberJob& job, const ExtractionRun& run, bool toStdout) {
    run.progress.Done(k);
    if (job.problem.empty()) {
        if (run.verbose) {
            run.progress.Finish();
            fmt::print(toStdout ? stderr : stdout, "{}\n", job.shown);
        }
        return 0;
    }
    run.progress.Finish();
    PrintError(fmt::format("{}: {}: {}", run.archive.path(), job.shown, job.problem));
    return 1;
}

// The extraction of one member on `reader`, its archive stream's failures
// counted afresh.
lzhhost::Extraction ExtractOn(ArchiveReader& reader, const MemberJob& job, HostStream* output,
                              const lzhhost::ProgressFn& progress, int& readError) {
    reader.stream.ClearReadFailure();
    lzhhost::Extraction extraction = reader.session.ExtractAt(job.member->headerPosition, output, progress);
    readError = reader.stream.readFailure();
    return extraction;
}

// Members to standard output, in order: each held in memory until the ones
// before it are written, but a large one is taken from the filter when its
// turn comes.
int ExtractToStdout(const ExtractionRun& run) {
    std::vector<MemberJob>& jobs = run.jobs;
    lzhhost::FileStream out(kStandardOutput, false);
    const bool onCallingThread = run.workers <= 1;
    int failures = 0;
    MemberSteps steps;
    // With one job nothing is held: every member goes straight through.
    auto isHeld = [&](size_t k) { return !onCallingThread && jobs[k].member->originalSize <= kHeldMemberBytes; };
    steps.prepare = [&](size_t k) {
        MemberJob& job = jobs[k];
        job.expected = ExpectationOf(run.facts, job.member->headerPosition, run.archive.size());
        if (!isHeld(k)) return false;
        job.sink = std::make_unique<MemberSink>(MemberSink::kHoldAll, job.member->originalSize);
        return true;
    };
    steps.heldBytes = [&](size_t k) -> uint64_t { return isHeld(k) ? jobs[k].member->originalSize : 0; };
    steps.run = [&](size_t k, ArchiveReader* reader) {
        MemberJob& job = jobs[k];
        if (reader == nullptr) {
            job.problem = std::string("not extracted: ") + kNotReopened;
            return;
        }
        // Held members run on workers only.
        job.extraction = ExtractOn(*reader, job, job.sink->stream(), run.progress.For(k, false), job.readError);
    };
    steps.finish = [&](size_t k) {
        MemberJob& job = jobs[k];
        const uint32_t size = job.member->originalSize;
        if (job.sink != nullptr && job.problem.empty()) {
            // What arrived is written, also when the member failed.
            const std::vector<uint8_t>& bytes = job.sink->held();
            uint32_t written = 0;
            if (!bytes.empty())
                out.stream()->Write(out.stream(), bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
            job.problem = written != bytes.size()
                              ? WriteProblem(out.lastError())
                              : ExtractionProblem(job.extraction, *job.sink, size, 0, job.readError, job.expected);
        } else if (job.problem.empty()) {
            MemberSink sink(out.stream(), size);
            int readError = 0;
            lzhhost::Extraction extraction =
                ExtractOn(run.archive.reader(), job, sink.stream(), run.progress.For(k, true), readError);
            sink.Finish();
            job.problem = ExtractionProblem(extraction, sink, size, out.lastError(), readError, job.expected);
        }
        job.sink.reset();
        failures += ReportMember(k, job, run, true);
    };
    steps.waiting = [&] { run.progress.Show(); };
    RunMembers(run.archive.shared(), run.archive.reader(), jobs.size(), run.workers, steps);
    return failures;
}

// Members to their files below the target folder: each file is made on the
// calling thread in archive order, then filled by a worker. A member that
// did not come out whole keeps what arrived, but not the member's time.
int ExtractToFiles(const ExtractionRun& run, const TargetFolder& folder, const NameDecoder& decoder, bool force) {
    std::vector<MemberJob>& jobs = run.jobs;
    const bool onCallingThread = run.workers <= 1;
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
        job.expected = ExpectationOf(run.facts, job.member->headerPosition, run.archive.size());
        job.modified = DosDateTimeToLocal(job.member->dosDateTime);
        return true;
    };
    steps.run = [&](size_t k, ArchiveReader* reader) {
        MemberJob& job = jobs[k];
        const lzhhost::SessionMember& m = *job.member;
        lzhhost::FileStream file(job.descriptor, true);
        if (reader == nullptr) {
            job.problem = std::string("not extracted: ") + kNotReopened;
            return;
        }
        MemberSink sink(file.stream(), m.originalSize);
        int readError = 0;
        lzhhost::Extraction extraction =
            ExtractOn(*reader, job, sink.stream(), run.progress.For(k, onCallingThread), readError);
        sink.Finish();
        job.problem = ExtractionProblem(extraction, sink, m.originalSize, file.lastError(), readError, job.expected);
        if (!job.problem.empty()) {
            job.problem += " (what arrived is kept)";
        } else if (job.modified) {
            struct timespec times[2] = {{*job.modified, 0}, {*job.modified, 0}};
            ::futimens(job.descriptor, times);
        }
    };
    steps.finish = [&](size_t k) { failures += ReportMember(k, jobs[k], run, false); };
    steps.waiting = [&] { run.progress.Show(); };
    RunMembers(run.archive.shared(), run.archive.reader(), jobs.size(), run.workers, steps);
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
    const ListingVerdict verdict = JudgeListing(archive, listing, LastHeaderPosition(listing));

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
    MembersProgress progress(options.archive, std::move(sizes));
    MemberFactsReader facts(archive.descriptor());
    const ExtractionRun run{jobs, archive, JobsFor(archive.descriptor(), options.jobs), progress, facts,
                            options.verbose};
    if (options.toStdout) {
        failures += ExtractToStdout(run);
    } else {
        TargetFolder folder;
        std::string error;
        if (!folder.Open(options.directory, error)) {
            PrintError(error);
            return kExitFailure;
        }
        failures += ExtractToFiles(run, folder, decoder, options.force);
    }
    progress.Finish();
    verdict.Print();
    if (verdict.failed) ++failures;
    return failures == 0 ? kExitOk : kExitFailure;
}

}  // namespace lzhview
