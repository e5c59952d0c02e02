// lzhview's members on worker threads: every member is prepared and finished
// on the calling thread in archive order, run once in between (and only when
// prepare asked for it) on a reader of the worker's own, over the listing's
// descriptor, that extracts what the listing session extracts, and what waits for its turn stays within the
// window. Here so that the ThreadSanitizer build runs it too.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/member_pipeline.h"
#include "host/file_stream.h"
#include "host/memory_stream.h"
#include "tests/support/conformance_sha256.h"

namespace lzhtest {
namespace {

const std::string kArchive = std::string(LZH_FIXTURE_DIR) + "/lh5_l1.lzh";

struct Listed {
    const lzhhost::LibraryLoader& loader;
    lzhhost::FileStream file;
    lzhhost::ArchiveSession session;
    lzhhost::Listing listing;
    lzhview::ArchiveReader reader{session, file};
    explicit Listed(const lzhhost::LibraryLoader& l) : loader(l), session(l.api()) {
        if (file.OpenRead(kArchive) && session.Open(file.stream(), LZH_FILE_TYPE_PLAIN, kArchive) == 0)
            listing = session.ListAll();
    }
    lzhview::SharedArchive shared() const { return {loader, file.descriptor(), LZH_FILE_TYPE_PLAIN, kArchive}; }
};

std::string Extracted(lzhhost::ArchiveSession& session, const lzhhost::SessionMember& m) {
    lzhhost::MemoryStream out;
    out.setRecording(false);
    lzhhost::Extraction e = session.ExtractAt(m.headerPosition, out.stream());
    return std::to_string(e.result) + "/" + std::to_string(e.status) + " " + Sha256Hex(out.data());
}

TEST(MemberPipeline, EveryMemberInOrderOnceAndAsTheListingSessionExtractsIt) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    Listed listed(loader);
    const std::vector<lzhhost::SessionMember>& members = listed.listing.members;
    ASSERT_GE(members.size(), 5u);
    std::vector<std::string> expected;
    for (const auto& m : members) expected.push_back(Extracted(listed.session, m));

    // Many more members than the window: the listing's members, round and round.
    const size_t count = members.size() * 12;
    const std::thread::id caller = std::this_thread::get_id();
    for (unsigned jobs : {1u, 3u, 8u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        std::vector<std::string> got(count);
        std::vector<int> runs(count, 0);
        std::vector<size_t> prepared, finished;
        bool runOffCaller = false, stepOnWorker = false;
        std::mutex mutex;
        lzhview::MemberSteps steps;
        steps.prepare = [&](size_t k) {
            stepOnWorker |= std::this_thread::get_id() != caller;
            prepared.push_back(k);
            return k % 5 != 4;  // every fifth member is not run
        };
        steps.run = [&](size_t k, lzhview::ArchiveReader* reader) {
            ASSERT_NE(reader, nullptr);
            got[k] = Extracted(reader->session, members[k % members.size()]);
            ++runs[k];
            std::lock_guard lock(mutex);
            runOffCaller |= std::this_thread::get_id() != caller;
        };
        steps.finish = [&](size_t k) {
            stepOnWorker |= std::this_thread::get_id() != caller;
            finished.push_back(k);
            // Never finished before it ran: the worker's results are here.
            if (k % 5 != 4) {
                EXPECT_EQ(got[k], expected[k % members.size()]) << "member " << k;
            }
            EXPECT_EQ(runs[k], k % 5 != 4 ? 1 : 0) << "member " << k;
            // Never prepared further ahead than the window.
            EXPECT_LE(prepared.size(), k + 1 + lzhview::kMembersAheadPerJob * jobs);
        };
        lzhview::RunMembers(listed.shared(), listed.reader, count, jobs, steps);

        std::vector<size_t> inOrder(count);
        for (size_t k = 0; k < count; ++k) inOrder[k] = k;
        EXPECT_EQ(prepared, inOrder);
        EXPECT_EQ(finished, inOrder);
        EXPECT_FALSE(stepOnWorker);
        EXPECT_EQ(runOffCaller, jobs > 1);
    }
}

TEST(MemberPipeline, WhatIsHeldStaysWithinItsBytes) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    Listed listed(loader);
    constexpr unsigned kJobs = 2;
    constexpr size_t kCount = 200;
    const uint64_t mostHeld = lzhview::kHeldBytesPerJob * kJobs;
    // A member holds a third of the bytes allowed: three fit beside the one
    // being finished, a fourth waits.
    const uint64_t each = mostHeld / 3;
    uint64_t held = 0, mostSeen = 0;
    lzhview::MemberSteps steps;
    steps.heldBytes = [&](size_t) { return each; };
    steps.prepare = [&](size_t) {
        held += each;
        mostSeen = std::max(mostSeen, held);
        return true;
    };
    steps.run = [](size_t, lzhview::ArchiveReader*) {};
    steps.finish = [&](size_t) { held -= each; };
    lzhview::RunMembers(listed.shared(), listed.reader, kCount, kJobs, steps);
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(mostSeen, 3 * each);
}

TEST(MemberPipeline, TheCallingThreadIsToldWhileItWaitsForAWorker) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    Listed listed(loader);
    const std::thread::id caller = std::this_thread::get_id();
    int waits = 0;
    bool waitedOffCaller = false;
    lzhview::MemberSteps steps;
    steps.prepare = [](size_t) { return true; };
    steps.run = [](size_t k, lzhview::ArchiveReader*) {
        if (k == 0) std::this_thread::sleep_for(3 * lzhview::kWaitingTick);
    };
    steps.finish = [](size_t) {};
    steps.waiting = [&] {
        ++waits;
        waitedOffCaller |= std::this_thread::get_id() != caller;
    };
    lzhview::RunMembers(listed.shared(), listed.reader, 4, 2, steps);
    EXPECT_GE(waits, 2);
    EXPECT_FALSE(waitedOffCaller);
}

TEST(MemberPipeline, AWorkerWhoseContextCannotOpenTheArchiveRunsOnNoReader) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    Listed listed(loader);
    std::vector<int> withoutReader(20, 0);
    lzhview::MemberSteps steps;
    steps.prepare = [](size_t) { return true; };
    steps.run = [&](size_t k, lzhview::ArchiveReader* reader) { withoutReader[k] = reader == nullptr ? 1 : 0; };
    steps.finish = [](size_t) {};
    // A file type the filter does not take: every worker's open fails.
    lzhview::SharedArchive refused{loader, listed.file.descriptor(), 4242, kArchive};
    lzhview::RunMembers(refused, listed.reader, withoutReader.size(), 4, steps);
    EXPECT_EQ(withoutReader, std::vector<int>(20, 1));
}

}  // namespace
}  // namespace lzhtest
