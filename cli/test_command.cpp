// lzhview test: every member decoded and its CRC-16 compared with its header's.
#include <unistd.h>

#include <fmt/format.h>

#include "cli/archive_entries.h"
#include "cli/commands.h"
#include "cli/listing_verdict.h"
#include "cli/member_facts.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"
#include "cli/member_pipeline.h"
#include "cli/member_sink.h"
#include "cli/member_writer.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"

namespace lzhview {

namespace {

// One member's test: what its header says, what its extraction gave.
struct MemberTest {
    // Filled by prepare, before run compares the extraction with it and workerWork reads its
    // method.
    MemberExpectation expected;
    std::string entry;  // a link or folder the listing lists: what it is; nothing to decode
    // Empty means that the member passed; finish counts and prints by it.
    std::string problem;
    lzhhost::Extraction extraction;
    uint64_t count = 0;
    int readError = 0;
};

// Tests one archive; false when it could not be opened or anything failed.
bool TestArchive(const lzhhost::LibraryLoader& loader, const CommonOptions& common, const NameDecoder& decoder,
                 const std::string& path, const TestOptions& options) {
    OpenedArchive archive(loader);
    if (!archive.Open(path, common.selfExtracting)) return false;
    // Each listed header read while the listing stands at it: the kit finds
    // it in the block the filter has just read.
    MemberFactsReader facts(archive.reader().stream);
    // Gets one entry for each member listed, in listing order, because prepare looks up headers[k]
    // for members[k].
    std::vector<ListedHeader> headers;
    lzhhost::Listing listing = archive.session().ListAll(
        [&](const lzhhost::SessionMember& m) { headers.push_back(ReadListedHeader(facts, m)); });
    // Judged before any member is decoded, but printed after the members' lines and the totals.
    const ListingVerdict verdict = JudgeListing(archive, listing, LastHeaderPosition(listing));

    const std::vector<lzhhost::SessionMember>& members = listing.members;
    std::vector<uint64_t> sizes;
    for (const lzhhost::SessionMember& m : members) sizes.push_back(m.originalSize);
    const unsigned workers = JobsFor(archive.descriptor(), options.jobs, members.size());
    MembersProgress progress(path, std::move(sizes));
    // Sized once, before any worker starts: each run writes only its own tests[k], so the elements
    // need no lock and must not move.
    std::vector<MemberTest> tests(members.size());
    uint32_t ok = 0, withoutCrc = 0, failed = 0;
    // The bar is on standard error and the results on standard output. Only when the results go to
    // a terminal too can a line land on the bar, which then has to be cleared first.
    const bool linesMeetTheBar = ::isatty(1) == 1;
    MemberSteps steps;
    // Returns whether the member has data to decode. A link or folder gets its description here
    // and gives false, so its problem stays empty and it counts as OK.
    steps.prepare = [&](size_t k) {
        tests[k].expected = ExpectationOf(facts, members[k].headerPosition, archive.size());
        const MemberToWrite& entry = headers[k].facts;
        if (entry.kind == MemberToWrite::Kind::kLink)
            tests[k].entry = "symbolic link to " + LinkTargetPath(entry.linkTarget, decoder);
        else if (entry.kind == MemberToWrite::Kind::kFolder)
            tests[k].entry = "folder";
        return tests[k].entry.empty();
    };
    // May run on a worker's thread, so it touches only its own test, the reader it is given and
    // the atomics behind progress.For. Without a reader the member fails with kNotReopened.
    steps.run = [&](size_t k, ArchiveReader* reader) {
        const lzhhost::SessionMember& m = members[k];
        MemberTest& test = tests[k];
        if (reader == nullptr) {
            test.problem = kNotReopened;
            return;
        }
        MemberSink sink(nullptr, m.originalSize);
        // The stream keeps a read failure until it is cleared; one left from an earlier member
        // would be blamed on this one below.
        reader->stream.ClearReadFailure();
        // The archive's own reader is the one used on the calling thread, the only thread that may
        // draw the bar, so comparing addresses tells For which case this is.
        lzhhost::Extraction extraction =
            reader->session.ExtractAt(m.headerPosition, sink.stream(), progress.For(k, reader == &archive.reader()));
        test.problem = ExtractionProblem(extraction, sink, m.originalSize, 0, reader->stream.readFailure(),
                                         test.expected);
    };
    steps.finish = [&](size_t k) {
        const lzhhost::SessionMember& m = members[k];
        const MemberTest& test = tests[k];
        // A member with a problem is a failure whether or not it has a CRC, and a link or folder
        // has nothing to check, so neither counts here.
        const bool noCrc = test.problem.empty() && !test.expected.crc && test.entry.empty();
        if (test.problem.empty()) {
            ++(noCrc ? withoutCrc : ok);
        } else {
            ++failed;
        }
        // Quiet hides only the lines of members that passed; they are still counted, and still
        // move the bar.
        if (options.quiet && test.problem.empty()) {
            progress.Done(k);
            return;
        }
        if (linesMeetTheBar) progress.Finish();  // the member's line goes where the bar was
        std::string shown = DisplayName(m.name, decoder);
        // Quiet runs print no heading for each archive, so the line itself names the archive.
        if (options.quiet) fmt::print("{}: ", EscapeControls(path));
        if (!test.entry.empty()) fmt::print("{}  {}, OK\n", shown, test.entry);
        else if (noCrc) fmt::print("{}  extracted, no CRC to check\n", shown);
        else if (test.problem.empty()) fmt::print("{}  OK\n", shown);
        else fmt::print("{}  FAILED: {}\n", shown, test.problem);
        // Comes after the line is printed, so the bar is drawn again below it.
        progress.Done(k);
    };
    // Needs the method that prepare stored for this member. 0 stands for a member whose decoding
    // is not worth a worker.
    steps.workerWork = [&](size_t k) -> uint64_t {
        const std::string& method = tests[k].expected.method;
        const uint64_t size = members[k].originalSize;
        return DecodingWorthAWorker(method, size) ? DecodingWork(method, size) : 0;
    };
    // Workers record their percentages without drawing, so the bar moves here while the calling
    // thread waits for them.
    steps.waiting = [&] { progress.Show(); };
    // The steps hold references to the locals above, which must outlive this call.
    RunMembers(archive.shared(), archive.reader(), members.size(), workers, steps);
    progress.Finish();
    if (!options.quiet)
        fmt::print("{} member{}: {} OK, {} without a CRC to check, {} failed\n", listing.count,
                   listing.count == 1 ? "" : "s", ok, withoutCrc, failed);
    // Sends the buffered results out before the verdict, so the order holds even if the two go to
    // different streams.
    std::fflush(stdout);
    verdict.Print();
    // A warning about the listing fails the archive too, even when every member passed.
    return failed == 0 && !verdict.failed && !verdict.warned;
}

}  // namespace

int RunTest(const CommonOptions& common, const TestOptions& options) {
    NameDecoder decoder(common.nameEncoding, common.nameEncodingChosen);
    lzhhost::LibraryLoader loader;
    if (std::optional<int> exit = StartCommand(common, decoder, loader)) return *exit;
    bool allPassed = true;
    for (size_t i = 0; i < options.archives.size(); ++i) {
        const std::string& path = options.archives[i];
        if (!options.quiet && options.archives.size() > 1)
            fmt::print("{}{}:\n", i > 0 ? "\n" : "", EscapeControls(path));
        // TestArchive stands left of &&, so the remaining archives are tested even after one has
        // failed.
        allPassed = TestArchive(loader, common, decoder, path, options) && allPassed;
    }
    return allPassed ? kExitOk : kExitFailure;
}

}  // namespace lzhview
