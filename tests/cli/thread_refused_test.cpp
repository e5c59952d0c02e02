// Where the system refuses a thread (std::thread's constructor throws, as
// under a limit on threads or processes), lzhview goes on without it: a
// large member is written on the thread that decodes it, and the members of
// several jobs go to the workers that started, or with none to the calling
// thread. The bytes, the words said and their order, the files left and the
// exit status are those of the run with every thread. The refusal comes from
// a library preloaded into lzhview (tests/preload/refuse_threads.cpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/crc16.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

extern char** environ;

namespace lzhtest {
namespace {

// Above the size written behind the filter, and not a whole number of the
// pieces it is written in.
constexpr size_t kLargeBytes = (6u << 20) + 12345;

std::string Noise(size_t size, uint32_t seed) {
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 23);
    return data;
}

Member Damaged(const std::string& name, const std::string& data) {
    Member member = Stored(name, data);
    member.crc = static_cast<uint16_t>(lzhhost::UpdateCrc16(0, data.data(), data.size()) ^ 0x0101);
    return member;
}

enum class Output { kFile, kPipe };

struct RefusedRun {
    RunResult result;
    std::string refusals;  // a line for each thread refused
};

class ThreadRefused : public LzhviewTest {
protected:
    std::string Archive(const std::vector<Member>& members) {
        WriteFile(Path("t.lzh"), ArchiveBytes(members));
        return Path("t.lzh");
    }

    // lzhview with the thread creations `refused` names refused (none when
    // empty), standard output to a file or to a pipe this process reads (at
    // most `readAtMost` bytes of it before it closes the pipe), SIGPIPE
    // ignored, so that writes to a closed pipe fail, and no file written
    // beyond `fileLimit` bytes (a write past it fails with EFBIG).
    RefusedRun RunRefusing(const std::vector<std::string>& args, const std::string& refused, Output output,
                           size_t readAtMost = SIZE_MAX, rlim_t fileLimit = RLIM_INFINITY) {
        std::vector<std::string> words = {LZH_LZHVIEW_PATH, "--library", LZH_LIBRARY_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string log = Path(".refused");
        std::filesystem::remove(log);
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        std::vector<std::string> settings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string setting = *e;
            if (setting.starts_with("ASAN_OPTIONS=")) asan = setting + ":verify_asan_link_order=0";
            else if (!setting.starts_with("LD_PRELOAD=") && !setting.starts_with("LZH_REFUSE")) settings.push_back(setting);
        }
        // The preloaded library comes before the sanitizers' runtime.
        settings.push_back(asan);
        if (!refused.empty()) {
            settings.push_back(std::string("LD_PRELOAD=") + LZH_REFUSE_THREADS_PATH);
            settings.push_back("LZH_REFUSE_THREADS=" + refused);
            settings.push_back("LZH_REFUSED_LOG=" + log);
        }
        std::vector<char*> envp;
        for (std::string& s : settings) envp.push_back(s.data());
        envp.push_back(nullptr);

        const std::string out = Path(".out"), err = Path(".err");
        int pipe[2] = {-1, -1};
        if (output == Output::kPipe && ::pipe(pipe) != 0) ADD_FAILURE() << "no pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            const int outFd = output == Output::kPipe ? pipe[1] : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            if (output == Output::kPipe) {
                ::close(pipe[0]);
                ::close(pipe[1]);
            }
            ::signal(SIGPIPE, SIG_IGN);
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        RefusedRun run;
        if (output == Output::kPipe) {
            ::close(pipe[1]);
            char buffer[65536];
            while (run.result.out.size() < readAtMost) {
                const ssize_t got = ::read(pipe[0], buffer, std::min(sizeof buffer, readAtMost - run.result.out.size()));
                if (got <= 0) break;
                run.result.out.append(buffer, static_cast<size_t>(got));
            }
            ::close(pipe[0]);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) run.result.exitCode = WEXITSTATUS(status);
        if (output == Output::kFile) run.result.out = ReadFile(out);
        run.result.err = ReadFile(err);
        run.refusals = ReadFile(log);
        return run;
    }

    // The run with `refused` refused comes out as the run with every thread.
    void ExpectAsWithEveryThread(const std::vector<std::string>& args, const std::string& refused, Output output,
                                 size_t readAtMost = SIZE_MAX, rlim_t fileLimit = RLIM_INFINITY) {
        const RefusedRun threaded = RunRefusing(args, "", output, readAtMost, fileLimit);
        ASSERT_EQ(threaded.result.exitCode, 1) << threaded.result.err;
        ASSERT_NE(threaded.result.out + threaded.result.err, "") << "nothing said";
        const RefusedRun refusedRun = RunRefusing(args, refused, output, readAtMost, fileLimit);
        EXPECT_NE(refusedRun.refusals, "") << "no thread was refused";
        EXPECT_EQ(refusedRun.result.exitCode, threaded.result.exitCode) << refusedRun.result.err;
        EXPECT_EQ(refusedRun.result.err, threaded.result.err);
        EXPECT_TRUE(refusedRun.result.out == threaded.result.out)
            << refusedRun.result.out.size() << " bytes, not " << threaded.result.out.size();
    }

    // Into a folder, once with every thread and once with `refused` refused:
    // the same files, and no temporary file left.
    void ExpectTheFilesAsWithEveryThread(std::vector<std::string> args, const std::string& refused) {
        args.insert(args.end(), {"-C", Path("threaded")});
        const RefusedRun threaded = RunRefusing(args, "", Output::kFile);
        ASSERT_EQ(threaded.result.exitCode, 1) << threaded.result.err;
        args.back() = Path("refused");
        const RefusedRun refusedRun = RunRefusing(args, refused, Output::kFile);
        EXPECT_NE(refusedRun.refusals, "") << "no thread was refused";
        EXPECT_EQ(refusedRun.result.exitCode, threaded.result.exitCode) << refusedRun.result.err;
        EXPECT_EQ(refusedRun.result.out, threaded.result.out);
        EXPECT_EQ(refusedRun.result.err, threaded.result.err);
        EXPECT_EQ(FolderContents(Path("refused")), FolderContents(Path("threaded")));
        std::filesystem::remove_all(Path("threaded"));
        std::filesystem::remove_all(Path("refused"));
    }
};

// With one job a large member is written behind the filter, to a pipe or a
// file; the thread refused (the first, or the second, after the one that
// watches for interrupts, into a folder), it is written as it is decoded.
// Without the watcher the files come out the same.
TEST_F(ThreadRefused, ALargeMemberIsWrittenAsItIsDecoded) {
    const std::string archive =
        Archive({Stored("a.txt", "alpha"), Damaged("large.bin", Noise(kLargeBytes, 1)), Stored("after.txt", "after")});
    const std::vector<std::string> toStdout = {"extract", "-v", "-j", "1", "--stdout", archive};
    {
        SCOPED_TRACE("to a pipe");
        ExpectAsWithEveryThread(toStdout, "1-", Output::kPipe);
    }
    {
        SCOPED_TRACE("to a pipe closed after 100 bytes");
        ExpectAsWithEveryThread(toStdout, "1-", Output::kPipe, 100);
    }
    {
        SCOPED_TRACE("to a file");
        ExpectAsWithEveryThread(toStdout, "1-", Output::kFile);
    }
    {
        SCOPED_TRACE("to a file whose write fails within the fourth piece");
        ExpectAsWithEveryThread(toStdout, "1-", Output::kFile, SIZE_MAX, 1'000'000);
    }
    {
        SCOPED_TRACE("into a folder");
        ExpectTheFilesAsWithEveryThread({"extract", "-v", "-j", "1", archive}, "2-");
    }
    {
        SCOPED_TRACE("into a folder, the thread that watches for interrupts refused too");
        ExpectTheFilesAsWithEveryThread({"extract", "-v", "-j", "1", archive}, "1-");
    }
}

// With four jobs, the second worker refused or every one (into a folder the
// first thread watches for interrupts, and the workers follow it).
TEST_F(ThreadRefused, SeveralMembersGoToTheWorkersStartedOrToTheCallingThread) {
    std::vector<Member> members;
    for (int k = 0; k < 24; ++k) {
        const std::string name = fmt::format("m{:02}.bin", k);
        const std::string data = Noise(k == 9 ? (3u << 19) : 12000u * static_cast<size_t>(k), static_cast<uint32_t>(k));
        members.push_back(AsLiterals(k % 7 == 3 ? Damaged(name, data) : Stored(name, data)));
    }
    const std::string built = Archive(members);
    struct Refusal {
        const char* what;
        const char* byAWorker;   // to standard output and for lzhview test
        const char* intoAFolder;
    };
    for (const Refusal refusal : {Refusal{"the second worker", "2", "3"}, Refusal{"every worker", "1-", "2-"}}) {
        SCOPED_TRACE(refusal.what);
        ExpectAsWithEveryThread({"extract", "-v", "-j", "4", "--stdout", built}, refusal.byAWorker, Output::kFile);
        ExpectAsWithEveryThread({"test", "-j", "4", built}, refusal.byAWorker, Output::kFile);
        ExpectTheFilesAsWithEveryThread({"extract", "-v", "-j", "4", built}, refusal.intoAFolder);
    }
}

}  // namespace
}  // namespace lzhtest
