// How many jobs an archive gets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/member_pipeline.h"
#include "host/archive_session.h"
#include "host/file_stream.h"
#include "host/library_loader.h"

namespace lzhview {
namespace {

TEST(MemberPipeline, SeveralJobsOnlyForSeveralMembersOfADescriptorThatCanSeek) {
    char path[] = "/tmp/lzhview-jobs-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    EXPECT_EQ(JobsFor(fd, 5, 2), 5u);
    EXPECT_EQ(JobsFor(fd, 0, 2), DefaultJobs());
    EXPECT_EQ(JobsFor(fd, 5, 1), 1u) << "a single member: no worker to open the archive anew";
    EXPECT_EQ(JobsFor(fd, 5, 0), 1u);
    EXPECT_GE(DefaultJobs(), 1u);
    EXPECT_LE(DefaultJobs(), kMostDefaultJobs);
    ::close(fd);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(JobsFor(pipe[0], 5, 2), 1u) << "a pipe: workers could not read it beside each other";
    ::close(pipe[0]);
    ::close(pipe[1]);
}

size_t ThreadsOfTheProcess() {
    size_t threads = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
    return threads;
}

TEST(MemberPipeline, NoWorkerStartsWhileNoMemberIsToRun) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    const std::string path = std::string(LZH_FIXTURE_DIR) + "/lh5_l1.lzh";
    lzhhost::FileStream file;
    ASSERT_TRUE(file.OpenRead(path));
    lzhhost::ArchiveSession session(loader.api());
    ASSERT_EQ(session.Open(file.stream(), LZH_FILE_TYPE_PLAIN, path), LZH_OPEN_OK);
    ArchiveReader reader{session, file};
    const SharedArchive shared{loader, file.descriptor(), LZH_FILE_TYPE_PLAIN, path};
    // Every member left to finish on the calling thread, as standard output
    // takes its large members: no worker would take anything.
    const size_t before = ThreadsOfTheProcess();
    std::vector<size_t> threadsAtFinish;
    MemberSteps steps;
    steps.prepare = [](size_t) { return false; };
    steps.run = [](size_t, ArchiveReader*) { FAIL() << "no member is to run"; };
    steps.finish = [&](size_t) { threadsAtFinish.push_back(ThreadsOfTheProcess()); };
    RunMembers(shared, reader, 3, 4, steps);
    EXPECT_EQ(threadsAtFinish, std::vector<size_t>(3, before));
}

}  // namespace
}  // namespace lzhview
