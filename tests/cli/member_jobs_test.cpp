// How many jobs an archive gets, and which members go to a worker.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/member_pipeline.h"
#include "host/archive_session.h"
#include "host/file_stream.h"
#include "host/library_loader.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

namespace lzhview {
namespace {

// Checks when members are handed to worker threads, first through the pipeline's functions and
// then through the program itself. The pipeline tests cover the number of jobs, the worth and work
// of a member by method and size, and RunMembers, whose steps record the thread that ran a member
// and the number of threads at each finish. The MemberJobs tests run lzhview with thread creation
// refused and logged, so that the log shows whether it wanted a worker and the output shows
// whether that changed anything.
TEST(MemberPipeline, SeveralJobsOnlyForSeveralMembersOfADescriptorThatCanSeek) {
    // mkstemp writes the name it chose into this array, so it cannot be a string constant.
    char path[] = "/tmp/lzhview-jobs-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    EXPECT_EQ(JobsFor(fd, 5, 2), 5u);
    // Zero jobs asked for means the default number, which must lie between 1 and kMostDefaultJobs.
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

// Linux keeps one entry in /proc/self/task for each living thread, so counting the entries counts
// the threads, the calling one included.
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
    // Hands over what a worker would need to open the archive for itself: the loader, the
    // descriptor, the type and the path. The reader above stays with the calling thread.
    const SharedArchive shared{loader, file.descriptor(), LZH_FILE_TYPE_PLAIN, path};
    // Every member left to finish on the calling thread, as standard output
    // takes its large members: no worker would take anything.
    const size_t before = ThreadsOfTheProcess();
    std::vector<size_t> threadsAtFinish;
    MemberSteps steps;
    // A member for which prepare returns false is never run, but it still gets its finish.
    steps.prepare = [](size_t) { return false; };
    steps.run = [](size_t, ArchiveReader*) { FAIL() << "no member is to run"; };
    steps.finish = [&](size_t) { threadsAtFinish.push_back(ThreadsOfTheProcess()); };
    RunMembers(shared, reader, 3, 4, steps);
    // Three members must give three finishes, each with the thread count seen before the call,
    // although 4 jobs were allowed.
    EXPECT_EQ(threadsAtFinish, std::vector<size_t>(3, before));
}

TEST(MemberPipeline, AMemberWorthAWorkerIsAPackedOneOrALargeStoredOne) {
    struct Case {
        const char* method;
        uint64_t size;
        bool worth;
    };
    // Stored members, -lh0- and -lz4- alike, are judged by size: one byte below
    // kStoredBytesForAWorker is not enough, the exact value is. Packed ones count at any size,
    // even 0 for -lh1-.
    for (const Case c : {Case{"-lh0-", 0, false}, Case{"-lh0-", kStoredBytesForAWorker - 1, false},
                         Case{"-lh0-", kStoredBytesForAWorker, true}, Case{"-lz4-", 4000, false},
                         Case{"-lz4-", 1u << 20, true}, Case{"-lh5-", 1, true}, Case{"-lh1-", 0, true},
                         Case{"-lz5-", 100, true}, Case{"-lzs-", 100, true}}) {
        EXPECT_EQ(DecodingWorthAWorker(c.method, c.size), c.worth) << c.method << " " << c.size;
    }
}

TEST(MemberPipeline, TheAdaptiveMethodsCountEachByteSeveralTimes) {
    struct Case {
        const char* method;
        uint64_t work;
    };
    // Only -lh1-, -lh2- and -lh3- are multiplied, so 1000 bytes of them count as 1000 *
    // kAdaptiveWorkPerByte. The other methods here count each byte once.
    for (const Case c : {Case{"-lh0-", 1000}, Case{"-lh1-", 1000 * kAdaptiveWorkPerByte},
                         Case{"-lh2-", 1000 * kAdaptiveWorkPerByte}, Case{"-lh3-", 1000 * kAdaptiveWorkPerByte},
                         Case{"-lh4-", 1000}, Case{"-lh5-", 1000}, Case{"-lh7-", 1000}, Case{"-lzs-", 1000},
                         Case{"-lz5-", 1000}}) {
        EXPECT_EQ(DecodingWork(c.method, 1000), c.work) << c.method;
    }
}

// Members not worth a worker, and those before the members worth one come
// to kWorkBeforeWorkers, run on the calling thread on the listing's reader,
// in their turn; workers start only then, and the members after run on them.
TEST(MemberPipeline, MembersNotWorthAWorkerRunOnTheCallingThreadInTheirTurn) {
    lzhhost::LibraryLoader loader;
    ASSERT_TRUE(loader.Load(LZH_LIBRARY_PATH)) << loader.error();
    const std::string path = std::string(LZH_FIXTURE_DIR) + "/lh5_l1.lzh";
    lzhhost::FileStream file;
    ASSERT_TRUE(file.OpenRead(path));
    lzhhost::ArchiveSession session(loader.api());
    ASSERT_EQ(session.Open(file.stream(), LZH_FILE_TYPE_PLAIN, path), LZH_OPEN_OK);
    ArchiveReader reader{session, file};
    const SharedArchive shared{loader, file.descriptor(), LZH_FILE_TYPE_PLAIN, path};
    const std::thread::id caller = std::this_thread::get_id();
    struct Case {
        const char* what;
        uint64_t (*work)(size_t member);
        // Tells which members must run on the calling thread. The expected answers follow from
        // `work` and the rule above the test.
        bool (*onCaller)(size_t member);
        bool workers;  // any worker starts
    };
    // With a quarter each, members 0 to 2 come to three quarters and stay with the caller, and
    // member 3 completes the sum and starts the workers. With a 41st each, all 40 members come to
    // 40/41 and never reach it. In the second case member 2 reaches the sum alone, yet later
    // members with no work still run on the caller.
    for (const Case c : {
             Case{"none worth a worker", [](size_t) -> uint64_t { return 0; }, [](size_t) { return true; }, false},
             Case{"every third worth one", [](size_t k) -> uint64_t { return k % 3 == 2 ? kWorkBeforeWorkers : 0; },
                  [](size_t k) { return k % 3 != 2; }, true},
             Case{"each worth a quarter of what starts the workers",
                  [](size_t) -> uint64_t { return kWorkBeforeWorkers / 4; }, [](size_t k) { return k < 3; }, true},
             Case{"all together worth less than what starts the workers",
                  [](size_t) -> uint64_t { return kWorkBeforeWorkers / 41; }, [](size_t) { return true; }, false}}) {
        SCOPED_TRACE(c.what);
        constexpr size_t kCount = 40;
        const size_t before = ThreadsOfTheProcess();
        // Holds int and not bool, because workers write different elements at the same time and
        // vector<bool> packs several into one byte. The -1 stays for a member that never ran and
        // matches neither expected value.
        std::vector<int> onCaller(kCount, -1);
        size_t finished = 0;
        std::vector<size_t> threadsAtFinish;
        MemberSteps steps;
        steps.prepare = [](size_t) { return true; };
        steps.workerWork = c.work;
        steps.run = [&](size_t k, ArchiveReader* on) {
            // Both must hold, the calling thread and the listing's own reader, so a member run
            // there on another reader counts as wrong.
            onCaller[k] = std::this_thread::get_id() == caller && on == &reader ? 1 : 0;
            // In its turn: every member before it is finished.
            if (onCaller[k] == 1) {
                EXPECT_EQ(finished, k);
            }
        };
        // Changes `finished` and the vector without a lock, and `run` reads `finished` on the
        // calling thread. This relies on finish being called on that thread too, one member at a
        // time.
        steps.finish = [&](size_t) {
            ++finished;
            threadsAtFinish.push_back(ThreadsOfTheProcess());
        };
        RunMembers(shared, reader, kCount, 4, steps);
        for (size_t k = 0; k < kCount; ++k) EXPECT_EQ(onCaller[k], c.onCaller(k) ? 1 : 0) << "member " << k;
        if (!c.workers) {
            // Checked only where no worker may start. In the other cases the count depends on when
            // the workers begin and end.
            EXPECT_EQ(threadsAtFinish, std::vector<size_t>(kCount, before));
        }
    }
}

}  // namespace
}  // namespace lzhview

namespace lzhtest {
namespace {

// lzhview with several jobs asks for workers only for members worth one,
// and only once they come to kWorkBeforeWorkers bytes:
// with every thread refused (and each refusal noted), a run that asks for
// none notes nothing, and says what a run with one job says.
class MemberJobs : public LzhviewTest {
protected:
    // Whether lzhview, run with `args`, asked for a thread; `out` gets what it said.
    bool AskedForAThread(const std::vector<std::string>& args, std::string& out) {
        const std::string log = Path(".refused");
        // The answer is whether the log exists, so one left by an earlier run in the same test
        // would count as a request.
        std::filesystem::remove(log);
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The variables stand before the command, so they apply to lzhview and not to the shell
        // that starts it. AddressSanitizer stops a program when another library is loaded ahead of
        // its runtime, as LD_PRELOAD does, unless verify_asan_link_order is 0. Options already set
        // in the environment are kept in front.
        std::string command = "ASAN_OPTIONS=" + ShellQuote(std::string(asan != nullptr ? asan : "") +
                                                          ":verify_asan_link_order=0") +
                              " LD_PRELOAD=" + ShellQuote(LZH_REFUSE_THREADS_PATH) + " LZH_REFUSE_THREADS=1-" +
                              " LZH_REFUSED_LOG=" + ShellQuote(log) + " " + ShellQuote(LZH_LZHVIEW_PATH) +
                              " --library " + ShellQuote(LZH_LIBRARY_PATH);
        for (const std::string& a : args) command += " " + ShellQuote(a);
        command += " 2>&1 </dev/null >" + ShellQuote(Path(".out"));
        EXPECT_NE(std::system(command.c_str()), -1);
        out = ReadFile(Path(".out"));
        return std::filesystem::exists(log);
    }
};

TEST_F(MemberJobs, SmallStoredMembersStoredMembersToStandardOutputAndFewBytesAskForNoWorker) {
    std::vector<Member> small, large, fewPacked, packed;
    for (int k = 0; k < 12; ++k) {
        const std::string name = "m" + std::to_string(k);
        const auto c = static_cast<char>('a' + k);
        // The twelve small members hold 7 to 11,007 bytes, 66,084 together, and the large ones
        // 70,000 to 70,011, 840,066 together. The two packed lists are made from the same members,
        // so only the method sets them apart.
        small.push_back(Stored(name, std::string(1000u * static_cast<size_t>(k) + 7, c)));
        large.push_back(Stored(name, std::string(70000u + static_cast<size_t>(k), c)));
        fewPacked.push_back(AsLiterals(small.back()));
        packed.push_back(AsLiterals(large.back()));
    }
    struct Case {
        const char* what;
        const std::vector<Member>& members;
        const char* command;
        bool worker;
    };
    // Large stored members ask for a worker under test but not under extract --stdout, while
    // packed ones ask in both once there are enough bytes.
    for (const Case c : {Case{"small stored, test", small, "test", false},
                         Case{"small stored, to standard output", small, "stdout", false},
                         Case{"large stored, to standard output", large, "stdout", false},
                         Case{"large stored, test", large, "test", true},
                         Case{"few packed bytes, to standard output", fewPacked, "stdout", false},
                         Case{"few packed bytes, test", fewPacked, "test", false},
                         Case{"packed, to standard output", packed, "stdout", true},
                         Case{"packed, test", packed, "test", true}}) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("a.lzh"), ArchiveBytes(c.members));
        const bool toStdout = std::string(c.command) == "stdout";
        std::vector<std::string> args = toStdout ? std::vector<std::string>{"extract", "--stdout"}
                                                 : std::vector<std::string>{"test"};
        args.push_back(Path("a.lzh"));
        std::string asOne, withJobs;
        // Inserted right after the command, which puts the number at index 2 for both commands,
        // where the second run replaces it.
        args.insert(args.begin() + 1, {"-j", "1"});
        // One job must never ask for a thread. Its output is the reference for the run with four.
        EXPECT_FALSE(AskedForAThread(args, asOne));
        args[2] = "4";
        EXPECT_EQ(AskedForAThread(args, withJobs), c.worker);
        // This holds also where a worker was asked for and refused, so a thread that cannot start
        // must not change the output.
        EXPECT_EQ(withJobs, asOne);
    }
}

}  // namespace
}  // namespace lzhtest
