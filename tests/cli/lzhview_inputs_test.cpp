// lzhview on inputs that are not a plain file it alone reads: standard input
// and pipes, and an archive whose path is replaced while the run goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

using ::testing::HasSubstr;

const std::string kSevenMembers = std::string(LZH_FIXTURE_DIR) + "/lh5_l1.lzh";

class LzhviewInputs : public LzhviewTest {};

// Every command reads a pipe whole, named "-" or /dev/stdin, with any jobs:
// the pipe is first copied to a temporary file.
TEST_F(LzhviewInputs, APipeIsReadWholeByEveryCommand) {
    RunResult fromFile = Run({"list", kSevenMembers});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    ASSERT_THAT(fromFile.out, HasSubstr("7 members"));
    for (const char* name : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        RunResult list = Run({"list", name}, kSevenMembers);
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_EQ(list.out, fromFile.out);
        RunResult test = Run({"test", "-j", "4", name}, kSevenMembers);
        EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
        EXPECT_THAT(test.out, HasSubstr("7 members: 7 OK"));
        for (const char* jobs : {"1", "4"}) {
            const std::string folder = Path(std::string("piped") + jobs);
            RunResult extract = Run({"extract", "-j", jobs, name, "-C", folder}, kSevenMembers);
            EXPECT_EQ(extract.exitCode, 0) << extract.err;
            RunResult direct = Run({"extract", kSevenMembers, "-C", Path("direct")});
            EXPECT_EQ(direct.exitCode, 0) << direct.err;
            EXPECT_EQ(FolderContents(folder), FolderContents(Path("direct")));
            EXPECT_EQ(FolderContents(folder).size(), 7u);
            std::filesystem::remove_all(folder);
            std::filesystem::remove_all(Path("direct"));
        }
    }
}

TEST_F(LzhviewInputs, TheSampleArchiveTestsWholeFromStandardInput) {
    RunResult r = Run({"test", "-"}, std::string(LZH_FIXTURE_DIR) + "/../../samples/sample.lzh");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("0 failed"));
}

// An input that cannot be read whole is a failure with its reason, never
// an archive of fewer members.
TEST_F(LzhviewInputs, AnInputThatCannotBeReadFailsWithItsReason) {
    std::filesystem::create_directory(Path("folder"));
    for (const char* command : {"list", "test"}) {
        RunResult r = Run({command, Path("folder")});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_THAT(r.err, HasSubstr(Path("folder") + ": cannot read the input: Is a directory")) << command;
    }
}

// A member that bears the archive's own name replaces the archive, with
// --force, while workers still read it: they read the file the run opened.
TEST_F(LzhviewInputs, ReplacingTheArchiveDuringTheRunChangesNothingWorkersRead) {
    std::vector<Member> members;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 200; ++i) {
        std::string name = i == 0 ? "self.lzh" : "m" + std::to_string(i) + ".bin";
        std::string data(static_cast<size_t>(1000 + i * 37 % 3000), static_cast<char>('a' + i % 26));
        members.push_back(Stored(name, data));
        expected[name] = data;
    }
    // The race is lost only now and then: a few rounds.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(Path("out"));
        std::filesystem::create_directory(Path("out"));
        WriteFile(Path("out/self.lzh"), ArchiveBytes(members));
        RunResult r = Run({"extract", "--force", "-j", "8", Path("out/self.lzh"), "-C", Path("out")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(FolderContents(Path("out")), expected);
    }
}

}  // namespace
}  // namespace lzhtest
