// A member large enough to have its bytes written behind the filter, by a
// thread of their own (with one job, as a single member has): the bytes
// written, the words said and their order, and the exit status are those of
// the same member written at once, which it is with several jobs beside other
// members.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "host/crc16.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

namespace fs = std::filesystem;

// Above the size that is written behind the filter, and not a whole number of
// the pieces it is written in.
constexpr size_t kLargeBytes = (6u << 20) + 12345;

// Makes 6,303,801 bytes from a fixed seed, so each call returns the same data and a test can
// compare against it. The bytes do not simply repeat, so a piece that is lost, doubled or out of
// place changes the result, which a run of one letter would hide.
std::string LargeData() {
    std::string data(kLargeBytes, '\0');
    uint32_t seed = 1;
    // The unsigned product wraps at 32 bits as intended. The byte is taken from bits 23 to 30,
    // because the low bits of such a generator repeat after short periods. The first step gives
    // 1103527590, and shifted by 23 that is 131, or 0x83.
    for (char& c : data) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 23);
    return data;
}

uint16_t CrcOf(const std::string& data) { return lzhhost::UpdateCrc16(0, data.data(), data.size()); }

// Archive builds the input and the inherited Run starts lzhview in the usual way; RunWithFileLimit
// is for the test that needs a write to fail at a known byte.
class LargeMember : public LzhviewTest {
protected:
    // The name is fixed, so a second call within one test replaces the first archive.
    std::string Archive(const std::vector<Member>& members) {
        WriteFile(Path("t.lzh"), ArchiveBytes(members));
        return Path("t.lzh");
    }

    // lzhview with no file written beyond `fileLimit` bytes (a write past it
    // fails with EFBIG), standard output to the file `out`, standard error kept.
    RunResult RunWithFileLimit(const std::vector<std::string>& args, rlim_t fileLimit, const std::string& out) {
        std::vector<std::string> words = {LZH_LZHVIEW_PATH, "--library", LZH_LIBRARY_PATH};
        words.insert(words.end(), args.begin(), args.end());
        // argv points into the strings of words, so words must not grow or change once this loop
        // has begun.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string err = Path(".err");
        // The limit has to bind the child alone, or the test's own writes would fail too. All
        // strings are ready before the fork, so the child makes nothing but system calls until
        // execv.
        const pid_t child = ::fork();
        if (child == 0) {
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            // Soft and hard limit are the same. By default the kernel answers a write past the
            // limit with SIGXFSZ, which ends the process; ignored, it lets the write return EFBIG.
            // Both the limit and the ignored signal survive execv. Should execv fail, the status
            // is 127.
            const struct rlimit limit = {fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        RunResult result;
        // A child ended by a signal has no exit status, and exitCode then keeps its initial value.
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }
};

TEST_F(LargeMember, ItsBytesAndItsCrcMismatchAreThoseOfAMemberWrittenAtOnceInTheirOrder) {
    const std::string large = LargeData();
    Member damaged = Stored("large.bin", large);
    // Flipping two bits of the true CRC guarantees a mismatch, whatever the data is.
    damaged.crc = static_cast<uint16_t>(CrcOf(large) ^ 0x0101);
    const std::string archive = Archive({Stored("a.txt", "alpha"), damaged, Stored("after.txt", "after")});
    const std::string mismatch = fmt::format("{}: large.bin: CRC mismatch (header {:04x}, data {:04x})", archive,
                                             damaged.crc, CrcOf(large));
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        RunResult toStdout = Run({"extract", "-v", "-j", jobs, "--stdout", archive});
        EXPECT_EQ(toStdout.exitCode, 1);
        // The comparison is wrapped in EXPECT_TRUE so that a failure does not print megabytes of
        // binary data.
        EXPECT_TRUE(toStdout.out == "alpha" + large + "after") << "every byte, also of the damaged member";
        // With -v the names go to standard error too, and the mismatch must stand after a.txt and
        // before after.txt. This pins the order even when several jobs work at once.
        EXPECT_EQ(toStdout.err, "a.txt\nlzhview: " + mismatch + "\nafter.txt\n");

        const std::string folder = Path(std::string("out") + jobs);
        RunResult toFiles = Run({"extract", "-j", jobs, archive, "-C", folder});
        EXPECT_EQ(toFiles.exitCode, 1);
        // The words in brackets appear when a file was written; the run to standard output above
        // has the same message without them.
        EXPECT_EQ(toFiles.err, "lzhview: " + mismatch + " (the file is kept)\n");
        EXPECT_TRUE(ReadFile(folder + "/large.bin") == large);
        EXPECT_EQ(ReadFile(folder + "/after.txt"), "after");

        RunResult test = Run({"test", "-j", jobs, archive});
        EXPECT_EQ(test.exitCode, 1);
        EXPECT_EQ(test.out, fmt::format("a.txt  OK\nlarge.bin  FAILED: CRC mismatch (header {:04x}, data {:04x})\n"
                                        "after.txt  OK\n3 members: 2 OK, 0 without a CRC to check, 1 failed\n",
                                        damaged.crc, CrcOf(large)));
    }
}

// No -j is passed, so the number of jobs is the program's own choice for a single member.
TEST_F(LargeMember, AloneWithItsDefaultJobsItComesOutWhole) {
    const std::string large = LargeData();
    const std::string archive = Archive({Stored("large.bin", large)});
    RunResult toStdout = Run({"extract", "--stdout", archive});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_TRUE(toStdout.out == large);
    EXPECT_EQ(toStdout.err, "");
    RunResult toFiles = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(toFiles.exitCode, 0) << toFiles.err;
    EXPECT_TRUE(ReadFile(Path("out/large.bin")) == large);
    EXPECT_EQ(FolderContents(Path("out")).size(), 1u) << "no temporary file left";
}

TEST_F(LargeMember, ThroughAPipeItsBytesGoWholeAndAPipeClosedEarlyFailsItsWrite) {
    const std::string large = LargeData();
    const std::string archive = Archive({Stored("a.txt", "alpha"), Stored("large.bin", large)});
    // These commands go through a shell, so each path is quoted against spaces and special
    // characters.
    const std::string lzhview = ShellQuote(LZH_LZHVIEW_PATH) + " --library " + ShellQuote(LZH_LIBRARY_PATH);
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        const std::string extract = lzhview + " extract -j " + jobs + " --stdout " + ShellQuote(archive) + " 2>" +
                                    ShellQuote(Path("err"));
        // A pipeline's status is that of its last command, here cat, so the bytes and the empty
        // message file are what speak for lzhview.
        ASSERT_EQ(std::system((extract + " | cat >" + ShellQuote(Path("out"))).c_str()), 0);
        EXPECT_TRUE(ReadFile(Path("out")) == "alpha" + large);
        EXPECT_EQ(ReadFile(Path("err")), "");
        // The reader takes 100 bytes and goes; with SIGPIPE ignored, the
        // writes after it fail.
        const std::string closed = "trap '' PIPE; { " + extract + "; echo $? >" + ShellQuote(Path("status")) +
                                   "; } | head -c 100 >/dev/null";
        std::system(("sh -c " + ShellQuote(closed)).c_str());
        EXPECT_EQ(ReadFile(Path("status")), "1\n");
        EXPECT_EQ(ReadFile(Path("err")), fmt::format("lzhview: {}: large.bin: write failed: Broken pipe\n", archive));
    }
}

TEST_F(LargeMember, CutShortItsBytesGoOutUpToWhereTheArchiveEnds) {
    const std::string large = LargeData();
    std::vector<uint8_t> bytes = ArchiveBytes({Stored("a.txt", "alpha"), Stored("large.bin", large)}, false);
    const size_t missing = 1'000'000;
    bytes.resize(bytes.size() - missing);
    WriteFile(Path("t.lzh"), bytes);
    // 6,303,801 - 1,000,000 = 5,303,801, the figure in the message below. It holds because the
    // last byte of large.bin is also the last of the archive, so the cut takes bytes from this
    // member alone.
    const size_t arrived = kLargeBytes - missing;
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        RunResult r = Run({"extract", "-j", jobs, "--stdout", Path("t.lzh")});
        EXPECT_EQ(r.exitCode, 1);
        // What did arrive is written out before the failure is reported.
        EXPECT_TRUE(r.out == "alpha" + large.substr(0, arrived));
        EXPECT_EQ(r.err, fmt::format("lzhview: {}: large.bin: cut short at byte 5,303,801 of 6,303,801\n",
                                     Path("t.lzh")));
    }
}

TEST_F(LargeMember, AWriteThatFailsMidwayEndsItsBytesThereAndIsNamedWithItsCause) {
    const std::string large = LargeData();
    const std::string archive =
        Archive({Stored("a.txt", "alpha"), Stored("large.bin", large), Stored("after.txt", "after")});
    // A limit within the large member's fourth piece of 256 KiB.
    const rlim_t limit = 1'000'000;
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        RunResult toStdout = RunWithFileLimit({"extract", "-j", jobs, "--stdout", archive}, limit, Path("stdout"));
        EXPECT_EQ(toStdout.exitCode, 1);
        // The 5 bytes of "alpha" count towards the limit, so large.bin gets 999,995 bytes out.
        // That lies between 3 * 262,144 = 786,432 and 4 * 262,144 = 1,048,576, inside its fourth
        // piece.
        EXPECT_TRUE(toStdout.out == ("alpha" + large).substr(0, limit)) << toStdout.out.size();
        // Standard output is one file and already stands at the limit, so after.txt fails as well.
        EXPECT_EQ(toStdout.err, fmt::format("lzhview: {0}: large.bin: write failed: File too large\n"
                                            "lzhview: {0}: after.txt: write failed: File too large\n",
                                            archive));

        const std::string folder = Path(std::string("out") + jobs);
        RunResult toFiles = RunWithFileLimit({"extract", "-j", jobs, archive, "-C", folder}, limit, Path("stdout"));
        EXPECT_EQ(toFiles.exitCode, 1);
        // Here the limit applies to each file by itself: large.bin runs into it, while after.txt
        // starts a new file and is written.
        EXPECT_EQ(toFiles.err, fmt::format("lzhview: {}: large.bin: write failed: File too large\n", archive));
        const std::map<std::string, std::string> left = FolderContents(folder);
        EXPECT_EQ(left, (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"after.txt", "after"}}))
            << "nothing left of the failed member, no temporary file";
    }
}

}  // namespace
}  // namespace lzhtest
