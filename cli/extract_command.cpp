// lzhview extract: members to files below a folder, or to standard output.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <fmt/format.h>

#include "cli/archive_entries.h"
#include "cli/commands.h"
#include "cli/listing_verdict.h"
#include "cli/member_facts.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"
#include "cli/member_pipeline.h"
#include "cli/member_selection.h"
#include "cli/member_sink.h"
#include "cli/member_writer.h"
#include "cli/open_descriptors.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"
#include "cli/safe_path.h"
#include "cli/temporary_files.h"
#include "cli/write_behind.h"

namespace lzhview {

namespace {

constexpr int kStandardOutput = 1;

// A file waiting between prepare and its place holds two descriptors: its
// temporary file and its folder. Kept back from what the process may still
// open: those the folder walks, the folders' last touches and the run's own
// needs open for a while.
constexpr size_t kDescriptorsPerWaitingFile = 2;
constexpr size_t kDescriptorsKept = 16;

// What writing a file and sealing it costs a worker, in bytes decoded.
constexpr uint64_t kFileWork = 8u << 10;

// Files that may wait at once within the process's open-file limit.
size_t MostWaitingFiles() {
    const size_t left = DescriptorsLeft();
    if (left == SIZE_MAX) return SIZE_MAX;
    return left > kDescriptorsKept ? (left - kDescriptorsKept) / kDescriptorsPerWaitingFile : 1;
}

// The large members that standard output takes straight from the filter,
// on the calling thread, rather than held while earlier members are written.
constexpr uint32_t kHeldMemberBytes = 1u << 20;

// One chosen entry on its way: what prepare decided, what the extraction
// gave. The steps of RunMembers hand it between the threads.
struct MemberJob {
    const ArchiveEntry* entry = nullptr;
    const lzhhost::SessionMember* member = nullptr;  // the listed member; null for a folder walked over
    std::string shown;
    MemberExpectation expected;  // from its header, read again by prepare
    std::string problem;         // why it failed; "" when it came out whole
    PendingMember pending;       // a file's temporary file, or a link, made by prepare
    MemberEnd end = MemberEnd::kFailed;  // how a file's bytes ended
    // Standard output: holds the bytes until their turn. Made by prepare on
    // the calling thread, which frees it too: the memory of held members
    // comes and goes on one thread, so it is used again, not left behind on
    // each worker's heap.
    std::unique_ptr<MemberSink> sink;
    lzhhost::Extraction extraction;
    int readError = 0;  // a failed read of the archive during the extraction
};

// The entries to extract, in archive order, each with its path as shown:
// all, or those the patterns pick by their path as listed or as written. To
// standard output only files go. Patterns that pick nothing are reported and
// counted as failures.
std::vector<MemberJob> Select(const std::vector<ArchiveEntry>& entries, const std::vector<std::string>& patterns,
                              const NameDecoder& decoder, bool filesOnly, const std::string& archive,
                              int& failures) {
    MemberSelection selection(patterns);
    std::vector<MemberJob> chosen;
    chosen.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        if (filesOnly && entry.facts.kind != MemberToWrite::Kind::kFile) continue;
        std::string shown = ShownName(entry, decoder);
        if (!patterns.empty() &&
            !selection.Picks({shown, DecideMemberPath(entry.facts.nameBytes, decoder).Joined()}))
            continue;
        MemberJob& job = chosen.emplace_back();
        job.entry = &entry;
        job.member = entry.listed;
        job.shown = std::move(shown);
    }
    for (const std::string& unused : selection.Unused()) {
        PrintError(fmt::format("{}: {}: no such member", archive, unused));
        ++failures;
    }
    return chosen;
}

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

// The sink of a file member's bytes on their way to `output`, the member read
// from `archive`: written behind the filter where that pays
// (WritingBehindPays).
std::unique_ptr<MemberSink> SinkFor(const ExtractionRun& run, lzhhost::FileStream& output, uint64_t size,
                                    const lzhhost::FileStream& archive) {
    if (!WritingBehindPays(size, run.workers, output.descriptor()))
        return std::make_unique<MemberSink>(output.stream(), size);
    return std::make_unique<MemberSink>(MemberSink::kBehind, output.stream(), size,
                                        [&archive] { return archive.readFailure(); });
}

// How a file member's bytes ended: whole, whole but for the CRC (every byte
// the header promised arrived, the archive read and the file written
// without a failure), or not at all.
MemberEnd EndOf(const std::string& problem, const lzhhost::Extraction& extraction, const MemberSink& sink,
                uint64_t originalSize, int writeError, int readError, const MemberExpectation& expected) {
    if (problem.empty()) return MemberEnd::kWhole;
    const bool allArrived = readError == 0 && writeError == 0 && extraction.succeeded() && !sink.forwardFailed() &&
                            !sink.overflowed() && sink.count() == originalSize;
    return allArrived && expected.headerRead && expected.crc ? MemberEnd::kCrcMismatch : MemberEnd::kFailed;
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
        // Stored data costs no more to copy straight through in its turn
        // than to write once a worker has held it: left to finish, as a
        // large member is.
        if (!isHeld(k) || IsStored(job.expected.method)) return false;
        job.sink = std::make_unique<MemberSink>(MemberSink::kHoldAll, job.member->originalSize);
        return true;
    };
    steps.heldBytes = [&](size_t k) -> uint64_t { return isHeld(k) ? jobs[k].member->originalSize : 0; };
    steps.workerWork = [&](size_t k) -> uint64_t {
        return jobs[k].sink ? DecodingWork(jobs[k].expected.method, jobs[k].member->originalSize) : 0;
    };
    steps.run = [&](size_t k, ArchiveReader* reader) {
        MemberJob& job = jobs[k];
        if (reader == nullptr) {
            job.problem = std::string("not extracted: ") + kNotReopened;
            return;
        }
        // Held members run on workers (or, with none, on the calling thread in their turn).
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
            ArchiveReader& reader = run.archive.reader();
            std::unique_ptr<MemberSink> sink = SinkFor(run, out, size, reader.stream);
            int readError = 0;
            lzhhost::Extraction extraction =
                ExtractOn(reader, job, sink->stream(), run.progress.For(k, true), readError);
            sink->Finish();
            readError = sink->ReadFailure(readError);
            job.problem = ExtractionProblem(extraction, *sink, size, out.lastError(), readError, job.expected);
        }
        job.sink.reset();
        failures += ReportMember(k, job, run, true);
    };
    steps.waiting = [&] { run.progress.Show(); };
    RunMembers(run.archive.shared(), run.archive.reader(), jobs.size(), run.workers, steps);
    return failures;
}

// Entries below the target folder: each is made ready on the calling thread
// in archive order (its folders made, a file's temporary file, a link), a
// file is filled by a worker, and each is put in place on the calling thread
// in archive order again. Folders get their modes and times at the end.
int ExtractToFiles(const ExtractionRun& run, MemberWriter& writer) {
    std::vector<MemberJob>& jobs = run.jobs;
    int failures = 0;
    MemberSteps steps;
    steps.prepare = [&](size_t k) {
        MemberJob& job = jobs[k];
        const bool ready = writer.Prepare(job.entry->facts, job.pending, job.problem);
        for (const std::string& note : writer.TakeNotes()) {
            run.progress.Finish();
            PrintError(fmt::format("{}: {}", run.archive.path(), note));
        }
        // A folder is made; a link waits for its place.
        if (!ready || job.entry->facts.kind != MemberToWrite::Kind::kFile) return false;
        job.expected = ExpectationOf(run.facts, job.member->headerPosition, run.archive.size());
        return true;
    };
    steps.run = [&](size_t k, ArchiveReader* reader) {
        MemberJob& job = jobs[k];
        const lzhhost::SessionMember& m = *job.member;
        if (reader == nullptr) {
            job.problem = std::string("not extracted: ") + kNotReopened;
            return;
        }
        lzhhost::FileStream file(job.pending.descriptor, false);
        std::unique_ptr<MemberSink> owned = SinkFor(run, file, m.originalSize, reader->stream);
        MemberSink& sink = *owned;
        int readError = 0;
        lzhhost::Extraction extraction =
            ExtractOn(*reader, job, sink.stream(), run.progress.For(k, reader == &run.archive.reader()), readError);
        sink.Finish();
        readError = sink.ReadFailure(readError);
        job.problem = ExtractionProblem(extraction, sink, m.originalSize, file.lastError(), readError, job.expected);
        job.end = EndOf(job.problem, extraction, sink, m.originalSize, file.lastError(), readError, job.expected);
        if (job.end == MemberEnd::kCrcMismatch) job.problem += " (the file is kept)";
        // Its mode and time here, on the worker; only the rename waits for its turn.
        std::string sealed = MemberWriter::Seal(job.pending, job.end);
        if (job.problem.empty()) job.problem = sealed;
    };
    steps.finish = [&](size_t k) {
        MemberJob& job = jobs[k];
        if (job.pending.folder >= 0) {
            const MemberEnd end = job.entry->facts.kind == MemberToWrite::Kind::kLink ? MemberEnd::kWhole : job.end;
            std::string placed = writer.Place(job.pending, end);
            if (job.problem.empty()) job.problem = placed;
        }
        failures += ReportMember(k, job, run, false);
    };
    steps.waiting = [&] { run.progress.Show(); };
    // The worker writes the file too, and gives it its mode and time: a file
    // is worth kFileWork more than its bytes.
    steps.workerWork = [&](size_t k) -> uint64_t {
        return kFileWork + DecodingWork(jobs[k].expected.method, jobs[k].member->originalSize);
    };
    steps.mostWaiting = MostWaitingFiles();
    RunMembers(run.archive.shared(), run.archive.reader(), jobs.size(), run.workers, steps);
    for (const std::string& problem : writer.FinishFolders()) {
        PrintError(fmt::format("{}: {}", run.archive.path(), problem));
        ++failures;
    }
    return failures;
}

}  // namespace

int RunExtract(const CommonOptions& common, const ExtractOptions& options) {
    NameDecoder decoder(common.nameEncoding, common.nameEncodingChosen);
    lzhhost::LibraryLoader loader;
    if (std::optional<int> exit = StartCommand(common, decoder, loader)) return *exit;
    OpenedArchive archive(loader);
    if (!archive.Open(options.archive, common.selfExtracting)) return kExitFailure;
    // Each listed header read while the listing stands at it: the kit finds
    // it in the block the filter has just read.
    MemberFactsReader facts(archive.reader().stream);
    std::vector<ListedHeader> headers;
    lzhhost::Listing listing = archive.session().ListAll(
        [&](const lzhhost::SessionMember& m) { headers.push_back(ReadListedHeader(facts, m)); });
    const ListingVerdict verdict = JudgeListing(archive, listing, LastHeaderPosition(listing));

    int failures = 0;
    // Standard output takes files only: no folder entry is looked for.
    const std::vector<ArchiveEntry> entries = ArchiveEntries(listing.members, std::move(headers), archive.descriptor(),
                                                             archive.fileType(), facts, !options.toStdout);
    std::vector<MemberJob> jobs = Select(entries, options.members, decoder, options.toStdout, options.archive, failures);
    std::vector<uint64_t> sizes;
    size_t files = 0;
    for (const MemberJob& job : jobs) {
        const bool file = job.entry->facts.kind == MemberToWrite::Kind::kFile;
        sizes.push_back(file && job.member != nullptr ? job.member->originalSize : 0);
        if (file) ++files;
    }
    MembersProgress progress(options.archive, std::move(sizes));
    const ExtractionRun run{jobs, archive, JobsFor(archive.descriptor(), options.jobs, files), progress, facts,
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
        // Before any worker starts: the workers take the blocked interrupts
        // over, and the watcher that removes the temporary files gets them.
        TemporaryFiles temporary;
        MemberWriter writer(folder, decoder, options.force, temporary);
        failures += ExtractToFiles(run, writer);
    }
    progress.Finish();
    verdict.Print();
    if (verdict.failed) ++failures;
    return failures == 0 ? kExitOk : kExitFailure;
}

}  // namespace lzhview
