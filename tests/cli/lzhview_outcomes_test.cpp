// What lzhview says about a member that did not come out whole, and about an
// archive whose listing ends anywhere but at its end.
#include <sys/stat.h>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/dos_date_time.h"
#include "host/crc16.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the built lzhview on small archives assembled in memory, some sound and some spoiled in one
// chosen way, and checks its exit code, its two output streams and the files it extracts. Archive
// and Bytes put the input into the test's scratch folder and return its full path, which goes to
// Run from the base class. Expected texts are computed from the same bytes where they can be, such
// as the CRC of the data or the offset of a header. Across these tests, 0 means that the run
// succeeded and 1 that a member or the archive failed.
class LzhviewOutcomes : public LzhviewTest {
protected:
    // A second call with the same name overwrites the first archive, so a test that needs two at
    // once must name them.
    std::string Archive(const std::vector<Member>& members, const std::string& name = "t.lzh") {
        WriteFile(Path(name), ArchiveBytes(members));
        return Path(name);
    }
    // Takes bytes that need not form an archive. The string's length counts, so a zero byte inside
    // it is written too.
    std::string Bytes(const std::string& name, const std::string& bytes) {
        WriteFile(Path(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return Path(name);
    }
};

TEST_F(LzhviewOutcomes, ExtractChecksEveryCrcAndNamesTheDamagedMember) {
    // Only the CRC in the header is replaced. The data stays good, so the mismatch is the one
    // thing wrong with this member.
    Member damaged = Stored("damaged.txt", "payload");
    damaged.crc = 0x3a1f;
    const std::string archive = Archive({Stored("good.txt", "payload"), damaged, Stored("after.txt", "more")});
    // The outcome must not depend on the number of jobs asked for, so each number extracts into
    // its own folder and is checked alike.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        const std::string folder = Path(std::string("out") + jobs);
        RunResult r = Run({"extract", "-j", jobs, archive, "-C", folder});
        EXPECT_EQ(r.exitCode, 1);
        // The CRC starts from 0 and runs over the 7 bytes of the payload. The message shows it as
        // four hex digits, leading zeros included.
        const uint16_t data = lzhhost::UpdateCrc16(0, "payload", 7);
        EXPECT_THAT(r.err, HasSubstr(fmt::format("damaged.txt: CRC mismatch (header 3a1f, data {:04x})", data)));
        EXPECT_THAT(r.err, Not(HasSubstr("good.txt")));
        // A member after the damaged one is still extracted, so one failure does not end the run.
        EXPECT_EQ(ReadFile(folder + "/after.txt"), "more");
        // The damaged member keeps its bytes, but not the archive's time.
        const std::time_t stored = *lzhview::DosDateTimeToLocal(damaged.time);
        // The word struct is required, because the function stat hides the type of the same name.
        struct stat good {}, bad {};
        ASSERT_EQ(::stat((folder + "/good.txt").c_str(), &good), 0);
        ASSERT_EQ(::stat((folder + "/damaged.txt").c_str(), &bad), 0);
        // good.txt is compared with the time of the damaged member, which relies on Stored giving
        // both the same time.
        EXPECT_EQ(good.st_mtime, stored);
        EXPECT_NE(bad.st_mtime, stored);
        RunResult toStdout = Run({"extract", "-j", jobs, "--stdout", archive});
        EXPECT_EQ(toStdout.exitCode, 1);
        EXPECT_THAT(toStdout.err, HasSubstr("damaged.txt: CRC mismatch (header 3a1f"));
    }
}

TEST_F(LzhviewOutcomes, EachCauseOfAFailedMemberIsNamed) {
    // The method is changed in the header alone, so the 18,092 bytes of data must be passed over
    // before the header of odd.bin can be found.
    Member unknown = Stored("unknown.bin", std::string(18092, 'u'));
    unknown.method = "-lh8-";
    Member odd = Stored("odd.bin", "xyz");
    odd.method = "-lz9-";
    std::vector<uint8_t> bytes =
        ArchiveBytes({Stored("a.txt", "a"), unknown, odd, Stored("cut.txt", std::string(18092, 'c'))}, false);
    // With no end marker, the archive's last bytes are the data of cut.txt. Dropping 18092 - 4096
    // = 13996 of them leaves the 4,096 that the message below must name.
    bytes.resize(bytes.size() - (18092 - 4096));
    WriteFile(Path("t.lzh"), bytes);
    RunResult r = Run({"extract", Path("t.lzh"), "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("unknown.bin: unknown method -lh8-"));
    EXPECT_THAT(r.err, HasSubstr("odd.bin: unknown method -lz9-"));
    EXPECT_THAT(r.err, HasSubstr("cut.txt: cut short at byte 4,096 of 18,092"));
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "a");
}

TEST_F(LzhviewOutcomes, AFailedWriteNamesTheMemberAndItsCause) {
    // Every write to /dev/full fails with ENOSPC, which gives a write error without filling a
    // disk. Systems that lack the device skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string archive = Archive({Stored("a.txt", "alpha"), Stored("b.txt", "beta")});
    for (const char* jobs : {"1", "2"}) {
        // Run sends standard output to a file in the scratch folder, so the command is put
        // together here to send it to /dev/full instead.
        const std::string command = ShellQuote(LZH_LZHVIEW_PATH) + " --library " + ShellQuote(LZH_LIBRARY_PATH) +
                                    " extract -j " + jobs + " --stdout " + ShellQuote(archive) + " >/dev/full 2>" +
                                    ShellQuote(Path("err"));
        const int status = std::system(command.c_str());
        // system returns a wait status, and WEXITSTATUS means something only after WIFEXITED has
        // held.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << jobs;
        EXPECT_THAT(ReadFile(Path("err")), HasSubstr("a.txt: write failed: No space left on device")) << jobs;
    }
}

TEST_F(LzhviewOutcomes, InputWithoutAMemberHeaderIsNoArchive) {
    const std::string text = Bytes("text.lzh", "This is a text file, not an archive, of a few dozen bytes.\n");
    const std::string empty = Bytes("empty.lzh", "");
    // Twelve bytes stop inside the first member's header. The temporary vector lives until the end
    // of the full expression, so the string can still copy from it.
    const std::string cut = Bytes("cut.lzh", std::string(reinterpret_cast<const char*>(
                                                             ArchiveBytes({Stored("a.txt", "alpha")}).data()),
                                                         12));
    for (const std::string& input : {text, empty, cut}) {
        SCOPED_TRACE(input);
        for (const char* command : {"list", "test", "extract"}) {
            // Only extract is given a folder, which keeps anything it might write inside the
            // scratch folder. Comparing with a std::string compares the text and not the pointers.
            RunResult r = command == std::string("extract") ? Run({command, input, "-C", Path("out")})
                                                            : Run({command, input});
            EXPECT_EQ(r.exitCode, 1) << command;
            EXPECT_THAT(r.err, HasSubstr(input + ": not an LZH archive")) << command;
            // The error alone: no empty table of members before it.
            if (command == std::string("list")) {
                EXPECT_EQ(r.out, "") << command;
            }
        }
    }
    // An archive of no member is its end marker alone.
    RunResult none = Run({"test", Bytes("none.lzh", std::string(1, '\0'))});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    // Reads the file that Bytes wrote for the run above.
    RunResult listed = Run({"list", Path("none.lzh")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr("0 members"));
}

TEST_F(LzhviewOutcomes, BytesAfterTheLastMemberAreNamedAndFailTheTest) {
    // Without an end marker, the junk stands just where the next member header would begin, so
    // `end` is the offset the warning must give.
    std::vector<uint8_t> bytes = ArchiveBytes({Stored("a.txt", "alpha"), Stored("b.txt", "beta")}, false);
    const size_t end = bytes.size();
    const std::string junk = "trailing junk that is no header at all";
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    WriteFile(Path("junk.lzh"), bytes);
    const std::string warning = fmt::format("junk.lzh: warning: the listing ended at byte {}, where {} bytes follow",
                                            end, junk.size());
    RunResult list = Run({"list", Path("junk.lzh")});
    // list only warns about the bytes that follow and still exits with 0, while test below counts
    // them as a failure even though both members are OK.
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_THAT(list.err, HasSubstr(warning));
    RunResult test = Run({"test", Path("junk.lzh")});
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_THAT(test.err, HasSubstr(warning));
    EXPECT_THAT(test.out, HasSubstr("2 members: 2 OK"));

    // The end marker, or padding of zero bytes and 0x1A, ends an archive well.
    std::vector<uint8_t> padded = ArchiveBytes({Stored("a.txt", "alpha")}, false);
    padded.insert(padded.end(), {0x1A, 0x1A, 0x00, 0x1A});
    WriteFile(Path("padded.lzh"), padded);
    std::vector<uint8_t> marked = ArchiveBytes({Stored("a.txt", "alpha")}, true);
    WriteFile(Path("marked.lzh"), marked);
    for (const char* name : {"padded.lzh", "marked.lzh"}) {
        RunResult sound = Run({"test", Path(name)});
        EXPECT_EQ(sound.exitCode, 0) << name << sound.err;
        // Nothing at all may be said about a sound end, not even a warning.
        EXPECT_EQ(sound.err, "") << name;
    }

    // Cut inside the second member's header.
    std::vector<uint8_t> cut = ArchiveBytes({Stored("a.txt", "alpha"), Stored("b.txt", "beta")}, false);
    // The size of the first member alone is the offset at which the second one's header begins, so
    // it must be built from the same name and data as above.
    const size_t second = MemberBytes(Stored("a.txt", "alpha")).size();
    // Leaves 10 bytes of the second header, the number the message gives.
    cut.resize(second + 10);
    WriteFile(Path("cut.lzh"), cut);
    RunResult cutTest = Run({"test", Path("cut.lzh")});
    EXPECT_EQ(cutTest.exitCode, 1);
    EXPECT_THAT(cutTest.err, HasSubstr(fmt::format("warning: the archive ends inside a member header at byte {} "
                                                   "(10 bytes follow)",
                                                   second)));
}

TEST_F(LzhviewOutcomes, AnInvalidHeaderSaysWhereAndWhy) {
    const struct {
        const char* method;
        const char* cause;
    } cases[] = {{"-Lh0-", "no member header"}, {"-pm2-", "a -pm?- (PMarc) header"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Member broken = Stored("c.txt", "c");
        broken.method = c.method;
        std::string archive = Archive({Stored("a.txt", "a"), Stored("b.txt", "b"), broken});
        // a.txt and b.txt have names and data of equal length, so the broken header begins at
        // twice the size of one member.
        const size_t at = MemberBytes(Stored("a.txt", "a")).size() * 2;
        RunResult r = Run({"list", archive});
        // Unlike the trailing junk above, such a header makes even list fail. The message still
        // counts the two members read before it.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, HasSubstr(fmt::format("invalid member header (error 9) at byte {}: {}, after 2 members",
                                                 at, c.cause)));
    }
}

TEST_F(LzhviewOutcomes, TestTakesSeveralArchivesAndQuietPrintsOnlyFailures) {
    Member bad = Stored("bad.txt", "payload");
    bad.crc = 0x1234;
    const std::string sound = Archive({Stored("a.txt", "alpha"), Stored("b.txt", "beta")}, "sound.lzh");
    const std::string damaged = Archive({Stored("c.txt", "gamma"), bad}, "damaged.lzh");
    RunResult all = Run({"test", sound, damaged});
    EXPECT_EQ(all.exitCode, 1);
    // Without -q, each archive's results stand under a line with its path.
    EXPECT_THAT(all.out, HasSubstr(sound + ":\n"));
    EXPECT_THAT(all.out, HasSubstr(damaged + ":\n"));
    EXPECT_THAT(all.out, HasSubstr("a.txt  OK"));
    EXPECT_THAT(all.out, HasSubstr("bad.txt  FAILED: CRC mismatch"));
    RunResult quiet = Run({"test", "-q", sound, damaged});
    EXPECT_EQ(quiet.exitCode, 1);
    // The whole output is compared, so neither the sound archive nor c.txt may add a line. With no
    // heading to go by, the failure carries the path of its archive.
    EXPECT_EQ(quiet.out, damaged + ": bad.txt  FAILED: CRC mismatch (header 1234, data " +
                             fmt::format("{:04x}", lzhhost::UpdateCrc16(0, "payload", 7)) + ")\n");
    RunResult quietSound = Run({"test", "-q", sound, sound});
    EXPECT_EQ(quietSound.exitCode, 0);
    EXPECT_EQ(quietSound.out, "");
}

TEST_F(LzhviewOutcomes, VerboseExtractNamesEachMember) {
    // The name holds a single backslash, the separator inside the archive, and the output below
    // must show it as a slash.
    const std::string archive = Archive({Stored("a.txt", "alpha"), Stored("docs\\b.txt", "beta")});
    RunResult r = Run({"extract", "-v", archive, "-C", Path("out")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt\ndocs/b.txt\n");
    RunResult toStdout = Run({"extract", "-v", "--stdout", archive});
    // With --stdout the members' bytes take standard output, one after the other with nothing
    // between, so the names move to standard error.
    EXPECT_EQ(toStdout.out, "alphabeta");
    EXPECT_EQ(toStdout.err, "a.txt\ndocs/b.txt\n");
}

}  // namespace
}  // namespace lzhtest
