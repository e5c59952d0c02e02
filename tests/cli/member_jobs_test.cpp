// How many jobs an archive gets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "cli/member_pipeline.h"

namespace lzhview {
namespace {

TEST(MemberPipeline, SeveralJobsOnlyForADescriptorThatCanSeek) {
    char path[] = "/tmp/lzhview-jobs-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    EXPECT_EQ(JobsFor(fd, 5), 5u);
    EXPECT_EQ(JobsFor(fd, 0), DefaultJobs());
    EXPECT_GE(DefaultJobs(), 1u);
    EXPECT_LE(DefaultJobs(), kMostDefaultJobs);
    ::close(fd);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(JobsFor(pipe[0], 5), 1u) << "a pipe: workers could not read it beside each other";
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}  // namespace
}  // namespace lzhview
