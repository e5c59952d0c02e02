// lzhview extract on archives that jlha wrote (tests/fixtures/extract and the
// name fixtures): paths, names, folders, links, modes, times, one path twice,
// the choice of members, and no member half-written under its own name.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "cli/dos_date_time.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

// Runs the lzhview program on archives and compares what lands on disk, the exit status and the
// messages with fixed expectations. The ExtractRules fixture pins the umask and supplies Extract,
// which unpacks into the folder "out" of the test; Tree and Status then read back names, links,
// modes and times from there. The parameterized suites repeat one test body per header level, name
// encoding or list of patterns. The interrupt test starts the program itself with posix_spawn,
// since it needs the process id to send a signal, and passes environ on to it.
extern char** environ;

namespace lzhtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr time_t kFirstStamp = 1000000001;  // member i of a fixture: kFirstStamp + i * kStampStep
// One day, one minute and one second (86400 + 61), so neighbouring members differ in date, minute
// and second, and a time taken from the wrong member shows. Member 6 has 1000000001 + 518766 =
// 1000518767, which is 2001-09-15 01:52:47 UTC.
constexpr time_t kStampStep = 86461;

std::string Fixture(const std::string& name) { return std::string(LZH_FIXTURE_DIR) + "/" + name; }

// Every entry below `root`: "path" for a file, "path/" for a folder,
// "path -> target" for a link.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> entries;
    // A run that made no folder gives an empty set, where the iterator's constructor would throw.
    if (!fs::exists(root)) return entries;
    // By default the iterator does not enter folders through symbolic links, so a link such as "up
    // -> .." is listed once and the walk does not climb out of root.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string path = it->path().lexically_relative(root).string();
        // The link test has to come first: is_directory follows links, and "up -> .." would be
        // entered as the folder "up/".
        if (it->is_symlink()) entries.insert(path + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_directory()) entries.insert(path + "/");
        else entries.insert(path);
    }
    return entries;
}

struct stat Status(const std::string& path) {
    // lstat reads a link itself and not its target, which the time check on docs/ln depends on. If
    // it fails, the expectation is recorded and the zeroed struct is returned, so the caller's
    // comparison runs against mode 0 and time 0.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class ExtractRules : public LzhviewTest {
protected:
    void SetUp() override {
        LzhviewTest::SetUp();
        // The umask belongs to the process and is inherited by the programs it starts, so a fixed
        // value makes the expected modes independent of the user's shell: 0666 under 022 gives
        // 0644. The old value is kept, because later tests in the same process would otherwise run
        // under this one.
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        LzhviewTest::TearDown();
    }
    RunResult Extract(const std::string& archive, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"extract", archive, "-C", Path("out")};
        // Patterns go last, after the archive and the -C folder; with none given, the command line
        // names no member and the whole archive is asked for.
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    std::string Out(const std::string& path) const { return Path("out/" + path); }
    mode_t oldMask_ = 0;
};

class PathsAtLevel : public ExtractRules, public ::testing::WithParamInterface<int> {};

TEST_P(PathsAtLevel, RootsAndDrivesAreTakenAwayDotsDroppedAndDotDotRefused) {
    RunResult r = Extract(Fixture("extract/paths_l" + std::to_string(GetParam()) + ".lzh"));
    // Refused members turn the exit status to 1, but the others are still extracted, as the tree
    // below shows.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Tree(Path("out")), (std::set<std::string>{"abs/", "abs/a.txt", "lead/", "lead/b.txt", "drive.txt",
                                                         "a/", "a/dot.txt", "ok.txt"}));
    EXPECT_EQ(ReadFile(Out("lead/b.txt")), "b\n");
    EXPECT_THAT(r.err, HasSubstr("evil.txt: refused: '..' component"));
    EXPECT_THAT(r.err, HasSubstr("up.txt: refused: '..' component"));
    EXPECT_THAT(r.err, HasSubstr("leading separators taken away"));
    EXPECT_THAT(r.err, HasSubstr("drive letters taken away"));
    // The test's own folder is the parent of "out", so this is where a single ".." would have put
    // the file.
    EXPECT_FALSE(fs::exists(Path("evil.txt")));
    EXPECT_FALSE(fs::exists(Path("up.txt")));
}

// The number goes into the file name as well: 1 reads paths_l1.lzh. The same tree is expected
// whichever header level carries the paths.
INSTANTIATE_TEST_SUITE_P(Levels, PathsAtLevel, ::testing::Values(0, 1, 2));

class UnixAtLevel : public ExtractRules, public ::testing::WithParamInterface<int> {};

TEST_P(UnixAtLevel, ModesTimesFoldersAndLinksComeOutAsStored) {
    RunResult r = Extract(Fixture("extract/unix_l" + std::to_string(GetParam()) + ".lzh"));
    EXPECT_EQ(r.exitCode, 1) << r.err;  // up/evil.txt
    // Links are made with their targets as stored, even an absolute one or "..". What is refused
    // is writing through a link: "up" itself is in the tree, up/evil.txt is not.
    EXPECT_EQ(Tree(Path("out")),
              (std::set<std::string>{"ro.txt", "run.sh", "suid", "docs/", "docs/inner.txt", "docs/ln -> inner.txt",
                                     "empty/", "abs -> /absolute/path", "up -> .."}));
    EXPECT_THAT(r.err, HasSubstr("up/evil.txt: refused: its path passes through the symbolic link up"));
    // out/up leads back to the test's folder, so evil.txt would lie here had the link been
    // followed.
    EXPECT_FALSE(fs::exists(Path("evil.txt")));
    // Permission bits less setuid, setgid and sticky, under the umask (022).
    const std::pair<const char*, mode_t> modes[] = {{"ro.txt", 0444}, {"run.sh", 0755}, {"suid", 0755},
                                                    {"docs", 0750},  {"docs/inner.txt", 0640}, {"empty", 0700}};
    // The mask 07777 keeps setuid, setgid and sticky in the comparison. With 0777 the check on
    // "suid" would pass even if its setuid bit had been set.
    for (const auto& [path, mode] : modes) EXPECT_EQ(Status(Out(path)).st_mode & 07777, mode) << path;
    // The stored Unix times exactly, a folder's after its contents were written.
    const std::pair<const char*, int> stamps[] = {{"ro.txt", 0}, {"run.sh", 1}, {"docs", 3}, {"docs/inner.txt", 4},
                                                  {"docs/ln", 5}, {"empty", 6}};
    // The index is the member's position in the fixture: docs/ln is member 5, so 1000000001 + 5 *
    // 86461 = 1000432306, and that is the time of the link itself.
    for (const auto& [path, index] : stamps)
        EXPECT_EQ(Status(Out(path)).st_mtime, kFirstStamp + index * kStampStep) << path;
}

INSTANTIATE_TEST_SUITE_P(Levels, UnixAtLevel, ::testing::Values(0, 1, 2));

TEST_F(ExtractRules, WithoutStoredModesFilesAre0666UnderTheUmaskAndMsDosStampsLocal) {
    Extract(Fixture("extract/paths_l1.lzh"));
    // 0666 less the umask 022 leaves 0644.
    EXPECT_EQ(Status(Out("ok.txt")).st_mode & 07777, 0644u);
    // Level 1 without extended header 0x54: the MS-DOS stamp, read as local time.
    const time_t stamp = kFirstStamp + 6 * kStampStep - 1;  // an MS-DOS stamp holds even seconds
    // The fields are taken in UTC because the fixture's stamps were written in UTC; the zone of
    // the machine enters only through DosDateTimeToLocal below.
    std::tm utc{};
    gmtime_r(&stamp, &utc);
    // The date fills the upper 16 bits and the time the lower. tm_year counts from 1900 and the
    // stamp from 1980, hence the 80; tm_mon starts at 0, and seconds are stored halved. 2001-09-15
    // 01:52:46 gives 21 << 9 | 9 << 5 | 15 = 0x2B2F and 1 << 11 | 52 << 5 | 23 = 0x0E97, together
    // 0x2B2F0E97.
    const uint32_t dos = (static_cast<uint32_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday) << 16) |
                         static_cast<uint32_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
    EXPECT_EQ(Status(Out("ok.txt")).st_mtime, *lzhview::DosDateTimeToLocal(dos));
    // Level 2 stores the Unix time itself.
    Run({"extract", Fixture("extract/paths_l2.lzh"), "-C", Path("l2")});
    // The odd second survives here, which a stamp in steps of two seconds could not hold.
    EXPECT_EQ(Status(Path("l2/ok.txt")).st_mtime, kFirstStamp + 6 * kStampStep);
}

struct NamesCase {
    const char* archive;
    const char* encoding;  // --name-encoding, or ""
    std::set<std::string> tree;
};

// GoogleTest finds this overload by the type's namespace and uses it to print the parameter, so a
// failure names the archive and encoding instead of dumping the struct.
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.archive << " " << c.encoding; }

class NamesOfArchive : public ExtractRules, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(NamesOfArchive, AreReadEachInItsOwnEncoding) {
    const NamesCase& c = GetParam();
    std::vector<std::string> args;
    // The option stands before the command word. An empty encoding leaves it out altogether, so
    // these archives must have their names recognised without help.
    if (*c.encoding != '\0') args = {"--name-encoding", c.encoding};
    args.insert(args.end(), {"extract", Fixture(c.archive), "-C", Path("out")});
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(Path("out")), c.tree);
}

// The expected names are the UTF-8 bytes on disk, whatever encoding the archive stored; folders
// end in "/" as Tree writes them.
const std::set<std::string> kUtf8Tree = {"caf\xc3\xa9.txt", "na\xc3\xafve r\xc3\xa9sum\xc3\xa9.txt",
                                         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/",
                                         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4"
                                         "\xe3\x83\xab.txt",
                                         "\xc3\x84\xc3\x96\xc3\x9c.TXT"};
// ｶﾀﾅ/ is a folder entry the listing shows as a member (0xC5 0x5C looked like
// one double-byte character); データソ ends in the two bytes of ソ, 0x83 0x5C.
const std::set<std::string> kSjisTree = {
    "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf\xe3\x82\xbd", "\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88.txt",
    "\xe8\xa1\xa8\xe7\xa4\xba.txt", "\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3\xef\xbd\xb4\xef\xbd\xb5.txt",
    "\xe3\x82\xa2\xe3\x82\xa4\xe3\x82\xa6.TXT", "README.TXT", "\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80/",
    "\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80/\xe3\x82\xbd", "\xef\xbd\xb6\xef\xbe\x80\xef\xbe\x85/",
    "\xef\xbd\xb6\xef\xbe\x80\xef\xbe\x85/\xef\xbe\x8c\xef\xbd\xa7\xef\xbd\xb2\xef\xbe\x99.txt"};
// The literal is split after \x91 because a hex escape takes every hex digit that follows, and the
// "a" of "and" would become part of it.
const std::set<std::string> kLatin1Tree = {"caf\xc3\xa9.txt", "\xc3\x91" "and\xc3\xba.txt", "dir_\xc3\xa9/",
                                           "dir_\xc3\xa9/\xc3\xbc.txt", "\xc3\x80\xc3\x89.TXT"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, NamesOfArchive,
    ::testing::Values(NamesCase{"names_utf8_l0.lzh", "", kUtf8Tree}, NamesCase{"names_utf8_l1.lzh", "", kUtf8Tree},
                      NamesCase{"names_utf8_l2.lzh", "", kUtf8Tree}, NamesCase{"names_sjis_l0.lzh", "", kSjisTree},
                      NamesCase{"names_sjis_l1.lzh", "", kSjisTree}, NamesCase{"names_sjis_l2.lzh", "", kSjisTree},
                      NamesCase{"names_latin1_l1.lzh", "ISO-8859-1", kLatin1Tree},
                      NamesCase{"names_latin1_l2.lzh", "ISO-8859-1", kLatin1Tree}));

TEST_F(ExtractRules, TheLaterOfOnePathReplacesTheEarlierAndCaseCountsWhereTheFileSystemKeepsIt) {
    // No option to overwrite is given, and still the run must end with 0: a file that an earlier
    // member of the same run made does not stop the later one.
    RunResult r = Extract(Fixture("extract/twice_l1.lzh"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(Out("twice.txt")), "second\n");
    // /tmp keeps case: two files.
    EXPECT_EQ(ReadFile(Out("Case.txt")), "lower\n");
    EXPECT_EQ(ReadFile(Out("CASE.TXT")), "upper\n");
}

struct SelectionCase {
    std::vector<std::string> patterns;
    std::set<std::string> tree;
};

// Prints the patterns in place of the raw struct when a case fails.
void PrintTo(const SelectionCase& c, std::ostream* os) {
    for (const std::string& p : c.patterns) *os << p << " ";
}

class Selection : public ExtractRules, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, PatternsPickByGlobAndAFolderPicksWhatIsBelowIt) {
    // The sample lies outside the fixtures, so the path climbs two folders up from them.
    RunResult r = Extract(Fixture("../../samples/sample.lzh"), GetParam().patterns);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(Path("out")), GetParam().tree);
}

// The cases fix how patterns match. "docs" without a wildcard takes the folder with its contents;
// "*.txt" also takes docs/guide.txt, so the star crosses a separator; "d*" takes both docs and
// data.bin; and a single file below docs brings its folder along.
INSTANTIATE_TEST_SUITE_P(
    Sample, Selection,
    ::testing::Values(SelectionCase{{"docs"}, {"docs/", "docs/guide.txt", "docs/notes.txt"}},
                      SelectionCase{{"docs/*"}, {"docs/", "docs/guide.txt", "docs/notes.txt"}},
                      SelectionCase{{"*.txt"},
                                    {"readme.txt", "plain.txt", "docs/", "docs/guide.txt", "docs/notes.txt"}},
                      SelectionCase{{"d*", "plain.txt"},
                                    {"docs/", "docs/guide.txt", "docs/notes.txt", "data.bin", "plain.txt"}},
                      SelectionCase{{"docs/n?tes.txt"}, {"docs/", "docs/notes.txt"}}));

TEST_F(ExtractRules, APatternThatPicksNothingIsReported) {
    RunResult r = Extract(Fixture("../../samples/sample.lzh"), {"nothing*", "readme.txt"});
    // One pattern without a match is enough for status 1, while the member picked by the other
    // pattern is still written.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("nothing*: no such member"));
    EXPECT_EQ(Tree(Path("out")), std::set<std::string>{"readme.txt"});
}

TEST_F(ExtractRules, AWrongCrcIsKeptAndReportedWhatIsCutShortOrUnknownLeavesNothing) {
    RunResult r = Extract(Fixture("extract/damaged_l1.lzh"));
    EXPECT_EQ(r.exitCode, 1);
    // The members unknown.bin and cut.txt are named on standard error but have no entry here, not
    // even an empty file.
    EXPECT_EQ(Tree(Path("out")), (std::set<std::string>{"good.txt", "badcrc.txt"}));
    EXPECT_EQ(ReadFile(Out("badcrc.txt")), "these bytes have another CRC\n");
    EXPECT_NE(Status(Out("badcrc.txt")).st_mtime, kFirstStamp + kStampStep - 1);  // not stamped as sound
    // The text is matched up to the stored CRC, 1234; the value computed from the data is left
    // open.
    EXPECT_THAT(r.err, HasSubstr("badcrc.txt: CRC mismatch (header 1234"));
    EXPECT_THAT(r.err, HasSubstr("unknown.bin"));
    EXPECT_THAT(r.err, HasSubstr("cut.txt"));
}

TEST_F(ExtractRules, TestTakesLinksAndListedFoldersForWhatTheyAre) {
    RunResult links = Run({"test", Fixture("extract/unix_l1.lzh")});
    // Extracting this same archive ends with 1 because of up/evil.txt. Testing writes no member to
    // disk, so a path through a link is no obstacle and the status is 0.
    EXPECT_EQ(links.exitCode, 0) << links.out;
    EXPECT_THAT(links.out, HasSubstr("docs/ln|inner.txt  symbolic link to inner.txt, OK"));
    EXPECT_THAT(links.out, HasSubstr("abs|/absolute/path  symbolic link to /absolute/path, OK"));
    // Five files and three links make the 8; the entries for docs and empty are not counted.
    EXPECT_THAT(links.out, HasSubstr("8 members: 8 OK"));
    RunResult folder = Run({"test", Fixture("names_sjis_l1.lzh")});
    EXPECT_EQ(folder.exitCode, 0) << folder.out;
    EXPECT_THAT(folder.out, HasSubstr("\xef\xbd\xb6\xef\xbe\x80\xef\xbe\x85/  folder, OK"));  // ｶﾀﾅ/
}

TEST_F(ExtractRules, ListShowsStoredUnixTimesAndMsDosStampsInLocalTime) {
    const char* old = std::getenv("TZ");
    // The value is copied before TZ is changed, since setenv may invalidate the pointer that
    // getenv returned. Both runs below inherit the changed zone.
    const std::string kept = old != nullptr ? old : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    RunResult unix = Run({"list", Fixture("extract/unix_l2.lzh")});
    RunResult dos = Run({"list", Fixture("extract/paths_l1.lzh")});
    // A variable that was unset is removed again, because an empty TZ does not mean the same as
    // none.
    if (old != nullptr) ::setenv("TZ", kept.c_str(), 1);
    else ::unsetenv("TZ");
    // 1000000001 is 2001-09-09 01:46:41 UTC, 10:46:41 in Tokyo.
    EXPECT_THAT(unix.out, HasSubstr("2001-09-09  10:46:41  UNIX         0  ro.txt"));
    // An MS-DOS stamp (written in UTC here) is shown as it stands.
    EXPECT_THAT(dos.out, HasSubstr("2001-09-15  01:52:46"));
}

TEST_F(ExtractRules, FolderEntriesBeforeTheFirstMemberOfASelfExtractingFileAreMade) {
    const std::string archive = std::string(LZH_CORPUS_DIR) + "/lha_unix114i/h1_subdir.lzh";
    if (!fs::exists(archive)) GTEST_SKIP() << "no corpus at " << LZH_CORPUS_DIR;
    // A program of 3,000 bytes before the archive, whose first two headers are folder entries.
    std::string bytes(3000, 'M');
    // The archive now starts at offset 3000, so the program has to find the first header behind
    // bytes that are not part of any archive.
    bytes += ReadFile(archive);
    WriteFile(Path("sfx.exe"), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    RunResult r = Extract(Path("sfx.exe"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Status(Out("subdir")).st_mode & 07777, 0700u);
    // Mode 0555 has no write permission, yet hello.txt lies inside. For an ordinary user that
    // works only if the folder gets its stored mode after its contents are written.
    EXPECT_EQ(Status(Out("subdir/subdir2")).st_mode & 07777, 0555u);
    EXPECT_EQ(ReadFile(Out("subdir/subdir2/hello.txt")), "hello world\n");
}

TEST_F(ExtractRules, AnInterruptLeavesNoMemberHalfWrittenAndNoTemporaryFile) {
    // A first member of 64 MiB, stored: long enough to be caught on its way.
    const std::string big(64u << 20, 'b');
    // The small second member serves as a mark: once after.txt exists, the large one has been
    // dealt with and the wait below can stop.
    WriteFile(Path("big.lzh"), ArchiveBytes({Stored("big.bin", big), Stored("after.txt", "after")}));
    const std::string lzhview = LZH_LZHVIEW_PATH;
    const std::string library = LZH_LIBRARY_PATH;
    const std::string archive = Path("big.lzh");
    // With the default jobs, and with one, where its bytes are written behind the filter.
    for (const bool oneJob : {false, true}) {
        SCOPED_TRACE(oneJob ? "-j 1" : "default jobs");
        // Each pass has its own folder, so files left by the first cannot satisfy or spoil the
        // checks of the second.
        const std::string out = Path(oneJob ? "out-j1" : "out");
        fs::create_directory(out);
        // The vector holds bare pointers, so the strings behind them must outlive the spawn; that
        // is why the paths are kept in named variables and not passed as temporaries.
        std::vector<const char*> argv = {lzhview.c_str(), "--library", library.c_str(), "extract"};
        if (oneJob) argv.insert(argv.end(), {"-j", "1"});
        argv.insert(argv.end(), {archive.c_str(), "-C", out.c_str(), nullptr});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // Spawning the program directly, without a shell between, makes child the process id of
        // lzhview, so the signal reaches it and waitpid reports how it ended.
        ASSERT_EQ(posix_spawn(&child, lzhview.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        // Interrupted once its temporary file has bytes in it (or once it is done).
        for (int i = 0; i < 20000; ++i) {
            bool writing = false;
            std::error_code gone;  // a file may go while it is looked at
            for (const auto& entry : fs::directory_iterator(out, gone))
                if (entry.path().filename().string().rfind(".lzhview-", 0) == 0 &&
                    fs::file_size(entry.path(), gone) > 0 && !gone)
                    writing = true;
            if (writing || fs::exists(out + "/after.txt")) break;
            // 20,000 rounds of at least 100 microseconds bound the wait from below at about 2
            // seconds; after that the signal is sent whatever the folder shows.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::kill(child, SIGINT);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The program must die of SIGINT itself. An ordinary exit, even with a failure status,
        // does not count, since a calling shell could not tell that it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "the run ended before the interrupt";
        // No name at the top of the folder may begin with the temporary prefix that the loop above
        // watched for.
        for (const std::string& entry : Tree(out)) EXPECT_EQ(entry.rfind(".lzhview-", 0), std::string::npos) << entry;
        // The member may be missing, but if it has its own name it must have all 67,108,864 bytes.
        if (fs::exists(out + "/big.bin")) {
            EXPECT_EQ(fs::file_size(out + "/big.bin"), big.size());
        }
    }
}

}  // namespace
}  // namespace lzhtest
