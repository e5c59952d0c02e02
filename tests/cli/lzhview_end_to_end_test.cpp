// lzhview as a user runs it, on archives made by the test's header builder.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "cli/dos_date_time.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Lzhview : public LzhviewTest {
protected:
    // Builds the archive at Path(name) and returns that path, ready for a command line. The
    // default name is the same for each call, so a test that needs two archives side by side must
    // name one of them, as latin.lzh is below.
    std::string Archive(const std::vector<Member>& members, const std::string& name = "t.lzh",
                        bool endByte = true) {
        WriteFile(Path(name), ArchiveBytes(members, endByte));
        return Path(name);
    }
};

TEST_F(Lzhview, HelpAndVersion) {
    RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"info", "list", "extract", "test", "--library", "--name-encoding", "--sfx"})
        EXPECT_THAT(help.out, HasSubstr(word));
    RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, HasSubstr("lzhview " LZH_VERSION_TEXT));
}

TEST_F(Lzhview, InfoShowsTheFileTypesAndBuildStamp) {
    RunResult r = Run({"info"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("1813"));
    EXPECT_THAT(r.out, HasSubstr("LZH Compress"));
    EXPECT_THAT(r.out, HasSubstr("1814"));
    EXPECT_THAT(r.out, HasSubstr("Self-Extracting LZH"));
    EXPECT_THAT(r.out, HasSubstr("Jul 18 2025"));
    EXPECT_THAT(r.out, HasSubstr("17:57:05"));
    EXPECT_THAT(r.out, Not(HasSubstr("warning")));
}

// The message must carry the path that was asked for, so that the user can tell which library
// failed to load.
TEST_F(Lzhview, InfoNamesAMissingLibrary) {
    RunResult r = Run({"info", Path("no-such-library.so")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("no-such-library.so"));
}

TEST_F(Lzhview, ListShowsEveryMemberWithItsFields) {
    // The second date is given to tell its fields apart from the default's. Its upper half 0x3A5A
    // is year 1980 + 29, month 2, day 26, and its lower half 0x6C21 is hour 13, minute 33 and 1
    // two-second step: 2009-02-26 13:33:02.
    std::string archive = Archive({Stored("a.txt", std::string(100, 'x')), Stored("docs\\b.txt", "bee", 0x3A5A6C21)});
    RunResult r = Run({"list", archive});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("a.txt"));
    EXPECT_THAT(r.out, HasSubstr("docs/b.txt"));
    EXPECT_THAT(r.out, HasSubstr("1996-09-02  07:00:02"));
    EXPECT_THAT(r.out, HasSubstr(lzhview::FormatDosDate(0x3A5A6C21) + "  " + lzhview::FormatDosTime(0x3A5A6C21)));
    EXPECT_THAT(r.out, HasSubstr("Unknown"));
    // The total adds the original sizes: 100 bytes of 'x' and the 3 of "bee".
    EXPECT_THAT(r.out, HasSubstr("103  2 members"));
}

TEST_F(Lzhview, ListAsJson) {
    // The quote in the second name must come out escaped, and its empty data adds nothing to the
    // total size of 5.
    std::string archive = Archive({Stored("a.txt", "12345"), Stored("q\"uote", "")});
    RunResult r = Run({"list", "--json", archive});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_THAT(r.out, HasSubstr("\"index\": 0, \"name\": \"a.txt\", \"size\": 5, \"date\": \"1996-09-02\""));
    EXPECT_THAT(r.out, HasSubstr("\"name\": \"q\\\"uote\""));
    EXPECT_THAT(r.out, HasSubstr("\"totalMembers\": 2, \"totalSize\": 5, \"error\": null"));
    // A real parser checks the whole text where python3 is installed; elsewhere the test rests on
    // the substrings above.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        WriteFile(Path("l.json"), std::vector<uint8_t>(r.out.begin(), r.out.end()));
        EXPECT_EQ(std::system(("python3 -m json.tool " + ShellQuote(Path("l.json")) + " >/dev/null").c_str()), 0);
    }
}

TEST_F(Lzhview, ADamagedArchiveListsTheMembersBeforeTheDamage) {
    // The broken member comes last, so the two before it must already be listed when the reading
    // stops. The capital L is the only thing changed in the method.
    Member broken = Stored("c.txt", "c");
    broken.method = "-Lh0-";  // not a header's shape
    std::string archive = Archive({Stored("a.txt", "a"), Stored("b.txt", "b"), broken});
    RunResult r = Run({"list", archive});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.out, HasSubstr("a.txt"));
    EXPECT_THAT(r.out, HasSubstr("b.txt"));
    EXPECT_THAT(r.out, Not(HasSubstr("c.txt")));
    EXPECT_THAT(r.err, HasSubstr(archive));
    EXPECT_THAT(r.err, HasSubstr("invalid member header (error 9)"));
}

TEST_F(Lzhview, AFileWithoutAHeaderSaysWhy) {
    // Ten bytes are fewer than the 22 that a level 0 header takes up before its name, so no member
    // can be found here.
    WriteFile(Path("tiny.exe"), std::vector<uint8_t>(10, 'M'));
    RunResult r = Run({"list", Path("tiny.exe")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("no LZH archive found in the first 256 KiB"));
}

TEST_F(Lzhview, ShiftJisAndChosenEncodingsShowAsUtf8) {
    // These four bytes are two Shift-JIS characters, read without any option given. The last one,
    // 0x7B, is '{' in ASCII, so a decoder that went byte by byte would split the second character.
    std::string archive = Archive({Stored("\x93\xfa\x96\x7b.txt", "j")});
    RunResult r = Run({"list", archive});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\xe6\x97\xa5\xe6\x9c\xac.txt"));
    std::string latin = Archive({Stored("caf\xe9", "l")}, "latin.lzh");
    // 0xE9 is e-acute in ISO-8859-1 and becomes the two bytes C3 A9 in UTF-8. The encoding option
    // stands before the command word.
    RunResult l = Run({"--name-encoding", "ISO-8859-1", "list", latin});
    EXPECT_EQ(l.exitCode, 0) << l.err;
    EXPECT_THAT(l.out, HasSubstr("caf\xc3\xa9"));
}

TEST_F(Lzhview, ControlBytesInNamesAreShownEscaped) {
    // Sent raw to a terminal, ESC [2J would clear the screen. The listing must show the ESC byte
    // as the four characters \x1b and leave the printable rest as it is.
    std::string archive = Archive({Stored("a\x1b[2Jb", "x")});
    RunResult r = Run({"list", archive});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("a\\x1b[2Jb"));
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST_F(Lzhview, ExtractWritesFilesWithTheirTimes) {
    std::string archive = Archive({Stored("a.txt", "alpha"), Stored("docs\\b.txt", "beta")});
    // Neither out nor out/docs exists yet, so the run has to create both the target folder and the
    // folder inside it.
    RunResult r = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "alpha");
    EXPECT_EQ(ReadFile(Path("out/docs/b.txt")), "beta");
    struct stat st {};
    ASSERT_EQ(stat(Path("out/a.txt").c_str(), &st), 0);
    // A DOS time carries no zone, so the expected value goes through the same local-time
    // conversion and the test holds in whatever zone it runs.
    EXPECT_EQ(st.st_mtime, *lzhview::DosDateTimeToLocal(0x21223801));
}

TEST_F(Lzhview, ExtractOnlyTheNamedMembers) {
    std::string archive = Archive({Stored("a.txt", "alpha"), Stored("docs\\b.txt", "beta")});
    // A member is named with '/', as the listing shows it, though the archive stores '\'. The name
    // that matches nothing makes the exit code 1 but does not keep the other from being extracted.
    RunResult r = Run({"extract", archive, "docs/b.txt", "missing.txt", "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(Path("out/docs/b.txt")), "beta");
    EXPECT_FALSE(std::filesystem::exists(Path("out/a.txt")));
    EXPECT_THAT(r.err, HasSubstr("missing.txt: no such member"));
}

TEST_F(Lzhview, ExtractToStandardOutput) {
    std::string archive = Archive({Stored("a.txt", "alpha"), Stored("b.txt", "beta")});
    RunResult r = Run({"extract", "--stdout", archive});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The data follow each other in archive order with nothing between them, and no progress text
    // may mix in, or a pipe would receive a changed file.
    EXPECT_EQ(r.out, "alphabeta");
    EXPECT_EQ(r.err, "");
}

TEST_F(Lzhview, HostileNamesAreRefusedOrTakenApartAndTheOthersExtracted) {
    std::string archive = Archive({Stored("..\\evil", "1"), Stored("\\abs", "2"), Stored("C:drive", "3"), Stored("a\\..\\..\\up", "4"),
                                   Stored("ok.txt", "5")});
    RunResult r = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(Path("out/ok.txt")), "5");
    EXPECT_EQ(ReadFile(Path("out/abs")), "2");    // the leading separator taken away
    EXPECT_EQ(ReadFile(Path("out/drive")), "3");  // the drive letter taken away
    // The files are looked for where the names would have led if they had been followed, not just
    // missed inside out.
    EXPECT_FALSE(std::filesystem::exists(Path("evil")));
    EXPECT_FALSE(std::filesystem::exists("/abs"));
    EXPECT_FALSE(std::filesystem::exists(Path("up")));
    for (const char* said : {"'..' component", "leading separators taken away", "drive letters taken away"})
        EXPECT_THAT(r.err, HasSubstr(said));
}

TEST_F(Lzhview, NamesThatMeetOnOnePathLeaveTheLaterMember) {
    // Two different clashes: d/x and d\x become the same path once separators are unified, while
    // Read.me and READ.ME differ in case alone.
    std::string archive = Archive({Stored("Read.me", "first"), Stored("READ.ME", "second"), Stored("d/x", "third"), Stored("d\\x", "fourth")});
    RunResult r = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The same path twice: the later member replaces the earlier one (no
    // --force needed: nothing was there before the run).
    EXPECT_EQ(ReadFile(Path("out/d/x")), "fourth");
    // Names that differ only in case are two files where the file system keeps case, as /tmp does.
    EXPECT_EQ(ReadFile(Path("out/Read.me")), "first");
    EXPECT_EQ(ReadFile(Path("out/READ.ME")), "second");
}

TEST_F(Lzhview, OverLongNamesAreRefusedCleanly) {
    // 110 Shift-JIS characters: 220 bytes in the archive, 330 bytes of UTF-8.
    std::string wide;
    // The name must also fit the header, whose size byte counts 22 + n: 22 + 220 = 242 fits, and
    // 233 bytes of name would be the most.
    for (int i = 0; i < 110; ++i) wide += "\x93\xfa";
    std::string archive = Archive({Stored(wide, "w"), Stored("ok.txt", "k")});
    RunResult r = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    // The limit is on the UTF-8 bytes that the file system would get. The 220 bytes stored in the
    // archive are below it, so a check made before decoding would let this name through.
    EXPECT_THAT(r.err, HasSubstr("longer than 255 bytes"));
    EXPECT_EQ(ReadFile(Path("out/ok.txt")), "k");
}

TEST_F(Lzhview, ControlBytesInMessagesAreEscaped) {
    // The '..' is there to get the name refused, since that puts it into an error message. The BEL
    // byte must then be escaped on standard error just as it is in a listing.
    std::string archive = Archive({Stored("x\x07y\\..\\evil", "1")});
    RunResult r = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("x\\x07y/../evil: refused"));
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
}

TEST_F(Lzhview, AnExistingFileNeedsForce) {
    std::string archive = Archive({Stored("a.txt", "new")});
    std::filesystem::create_directory(Path("out"));
    // This file was there before the run, unlike those of the clashing names above, so it may be
    // replaced only with --force.
    WriteFile(Path("out/a.txt"), {'o', 'l', 'd'});
    RunResult r = Run({"extract", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("exists"));
    // The refusal must come before the file is opened for writing; otherwise the old content would
    // be lost even though the run reports an error.
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "old");
    RunResult forced = Run({"extract", archive, "-C", Path("out"), "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "new");
}

TEST_F(Lzhview, APlantedLinkInTheTargetFolderIsNotFollowed) {
    std::string archive = Archive({Stored("docs\\b.txt", "beta")});
    std::filesystem::create_directories(Path("out"));
    std::filesystem::create_directories(Path("elsewhere"));
    // out/docs leads out of the target folder, so following it would write elsewhere/b.txt.
    // --force is given to show that it permits replacing files but not passing through links.
    std::filesystem::create_directory_symlink(Path("elsewhere"), Path("out/docs"));
    RunResult r = Run({"extract", archive, "-C", Path("out"), "--force"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("symbolic link"));
    EXPECT_FALSE(std::filesystem::exists(Path("elsewhere/b.txt")));
}

TEST_F(Lzhview, TestChecksEveryCrc) {
    Member bad = Stored("bad.txt", "payload");
    // The stored CRC replaces the one computed from the data, so the payload is intact and only
    // the comparison fails. good.txt has the same payload and passes.
    bad.crc = 0x1234;
    Member noCrc = Stored("nocrc.txt", "data");
    // Form 20 ends the header after the name, with no CRC field. Such a member is counted apart,
    // neither as OK nor as failed.
    noCrc.form = 20;
    std::string archive = Archive({Stored("good.txt", "payload"), bad, noCrc});
    RunResult r = Run({"test", archive});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.out, HasSubstr("good.txt  OK"));
    EXPECT_THAT(r.out, HasSubstr("bad.txt  FAILED: CRC mismatch (header 1234"));
    EXPECT_THAT(r.out, HasSubstr("nocrc.txt  extracted, no CRC to check"));
    EXPECT_THAT(r.out, HasSubstr("3 members: 1 OK, 1 without a CRC to check, 1 failed"));
}

TEST_F(Lzhview, TestPassesASoundArchive) {
    // An empty member has CRC 0 over no data and must still count as checked, not as one without a
    // CRC.
    std::string archive = Archive({Stored("a.txt", std::string(20000, 'a')), Stored("b.txt", "")});
    RunResult r = Run({"test", archive});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("2 members: 2 OK"));
}

// Members of every kind in one archive, for the runs with several jobs: sound
// ones of many sizes (one over the 1 MiB that standard output holds at most),
// a wrong CRC, an unknown method, refused and clashing names.
std::vector<Member> MixedMembers() {
    std::vector<Member> members;
    for (int i = 0; i < 40; ++i) {
        // The sizes jump about so that jobs finish out of order: 0, 997, 1994, up to 4985 for i =
        // 5, then 982 for i = 6. The letter changes with each member, so swapped outputs would
        // show.
        std::string data(static_cast<size_t>(i * 997 % 5000), static_cast<char>('a' + i % 26));
        members.push_back(Stored("m" + std::to_string(i) + ".txt", data));
        // 3 * 2^19 + 5 is 1,572,869 bytes, a good half MiB over the limit named above.
        if (i == 7) members.push_back(Stored("big.bin", std::string((3u << 19) + 5, 'B')));
        if (i == 11) {
            Member bad = Stored("badcrc.txt", "payload");
            bad.crc = 0x1234;
            members.push_back(bad);
        }
        if (i == 17) {
            Member unknown = Stored("unknown.bin", "xyz");
            // The method keeps the shape of a valid one, so the reading goes on with the next
            // member; a method like -Lh0- would end the archive here and hide the later cases.
            unknown.method = "-lh9-";
            members.push_back(unknown);
        }
        if (i == 23) members.push_back(Stored("..\\up.txt", "u"));
        if (i == 29) members.push_back(Stored("m3.txt", "again"));  // replaces the earlier m3.txt
    }
    return members;
}

TEST_F(Lzhview, SeveralJobsGiveWhatOneJobGives) {
    std::string archive = Archive(MixedMembers());
    for (const char* jobs : {"2", "5"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        RunResult one = Run({"extract", "-j", "1", "--stdout", archive});
        RunResult many = Run({"extract", "-j", jobs, "--stdout", archive});
        // The single-job run is the reference. It has to fail as well, because of the unknown
        // method, so the error paths are compared along with the data.
        EXPECT_EQ(one.exitCode, 1);
        EXPECT_EQ(many.exitCode, one.exitCode);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_THAT(one.err, HasSubstr("unknown.bin"));

        RunResult oneFiles = Run({"extract", "-j", "1", archive, "-C", Path("one")});
        // Each job count gets a folder of its own, many2 or many5, so the runs do not meet each
        // other's files.
        RunResult manyFiles = Run({"extract", "-j", jobs, archive, "-C", Path(std::string("many") + jobs)});
        EXPECT_EQ(manyFiles.exitCode, oneFiles.exitCode);
        EXPECT_EQ(manyFiles.err, oneFiles.err);
        EXPECT_THAT(oneFiles.err, HasSubstr("refused: '..' component"));
        EXPECT_EQ(FolderContents(Path(std::string("many") + jobs)), FolderContents(Path("one")));
        // The later m3.txt has 5 bytes and the earlier one 2991. The later must win even when
        // another job finishes the earlier one after it.
        EXPECT_EQ(ReadFile(Path(std::string("many") + jobs + "/m3.txt")), "again");
        // The next round extracts into "one" again without --force, and files left there would be
        // refused as existing.
        std::filesystem::remove_all(Path("one"));

        RunResult oneTest = Run({"test", "-j", "1", archive});
        RunResult manyTest = Run({"test", "-j", jobs, archive});
        EXPECT_EQ(manyTest.exitCode, oneTest.exitCode);
        EXPECT_EQ(manyTest.out, oneTest.out);
        EXPECT_THAT(oneTest.out, HasSubstr("badcrc.txt  FAILED: CRC mismatch"));
    }
    // What standard output gets: the sound members in the archive's order.
    std::string expected;
    for (const Member& m : MixedMembers())
        if (m.method == "-lh0-") expected.append(m.data.begin(), m.data.end());
    EXPECT_EQ(Run({"extract", "-j", "3", "--stdout", archive}).out, expected);
}

// Each file waiting for its turn holds descriptors: with the most jobs and
// a low open-file limit, the files that wait are fewer, and none fails.
TEST_F(Lzhview, TheMostJobsStayWithinALowOpenFileLimit) {
    std::vector<Member> members;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 400; ++i) {
        // Spread over the folders d0, d1 and d2, with a size and name of its own for each file.
        // The stored name uses '\', the expected key '/'.
        std::string name = "d" + std::to_string(i % 3) + "\\f" + std::to_string(i) + ".txt";
        std::string data(static_cast<size_t>(100 + i), static_cast<char>('a' + i % 26));
        members.push_back(Stored(name, data));
        expected["d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt"] = data;
    }
    const std::string archive = Archive(members);
    // The command goes through a shell because the limit must be set in the process that becomes
    // lzhview: exec keeps the limit and makes lzhview's exit status the shell's own. With 256 jobs
    // and 256 descriptors, even one file for each job would be too many beside the standard
    // streams and the archive.
    const std::string command = "ulimit -n 256 && exec " + ShellQuote(LZH_LZHVIEW_PATH) + " --library " +
                                ShellQuote(LZH_LIBRARY_PATH) + " extract -j 256 " + ShellQuote(archive) + " -C " +
                                ShellQuote(Path("out")) + " 2>" + ShellQuote(Path(".err")) + " </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(Path(".err"));
    // Exit code 0 is not enough: a message about a file that could not be opened would show up
    // here.
    EXPECT_EQ(ReadFile(Path(".err")), "");
    EXPECT_EQ(FolderContents(Path("out")), expected);
}

TEST_F(Lzhview, ATruncatedMemberFailsWithoutWritingMoreThanArrived) {
    // Without the end byte the archive stops at the last data byte, so cutting 4000 bytes leaves
    // exactly 6000 of the 10000. The header still promises the full size.
    std::vector<uint8_t> bytes = ArchiveBytes({Stored("big.txt", std::string(10000, 'z'))}, false);
    bytes.resize(bytes.size() - 4000);
    WriteFile(Path("cut.lzh"), bytes);
    RunResult r = Run({"extract", Path("cut.lzh"), "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("big.txt"));
    // An upper bound only: the file may hold less than the 6000 bytes that arrived, but must not
    // be filled up to the size in the header.
    EXPECT_LE(ReadFile(Path("out/big.txt")).size(), 6000u);
}

}  // namespace
}  // namespace lzhtest
