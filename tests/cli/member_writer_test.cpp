/*
 * Runs members through a MemberWriter into a fresh folder under /tmp and looks at what ends up on
 * disk. File, Folder and Link describe a member, and the fixture's Write takes it through Prepare,
 * the writing of its bytes and Place, giving back the problem as text or an empty string. Folders
 * stop after Prepare and get their mode and time from FinishFolders, which has to come after their
 * contents. The writer tells paths it wrote itself from what stood there before, and several tests
 * turn on that difference.
 */
#include "cli/member_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "cli/dos_date_time.h"

namespace lzhview {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDosStamp = 0x21223801;  // 1996-09-02 07:00:02
constexpr uint32_t kUnixStamp = 1000000000;  // 2001-09-09 01:46:40 UTC

// The MS-DOS stamp is set in every case, so a test that also gives a Unix time shows which of the
// two wins.
MemberToWrite File(const std::string& name, std::optional<uint16_t> mode = std::nullopt,
                 std::optional<uint32_t> unixTime = std::nullopt) {
    MemberToWrite f;
    f.nameBytes = name;
    f.unixMode = mode;
    f.unixTime = unixTime;
    f.dosDateTime = kDosStamp;
    return f;
}

MemberToWrite Folder(const std::string& name, std::optional<uint16_t> mode = std::nullopt) {
    MemberToWrite f = File(name, mode, kUnixStamp);
    f.kind = MemberToWrite::Kind::kFolder;
    return f;
}

MemberToWrite Link(const std::string& name, const std::string& target) {
    MemberToWrite f = File(name, 0777, kUnixStamp);
    f.kind = MemberToWrite::Kind::kLink;
    f.linkTarget = target;
    return f;
}

class MemberWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected modes count on this mask: 0777 becomes 0755 and 0666 becomes 0644. It holds
        // for the whole process, so the old one is kept for TearDown.
        oldMask_ = ::umask(022);
        char pattern[] = "/tmp/lzhview-writer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::string error;
        ASSERT_TRUE(target_.Open(root_ + "/out", error)) << error;
        writer_ = std::make_unique<MemberWriter>(target_, decoder_, force_, files_);
    }
    void TearDown() override {
        writer_.reset();
        // Tests leave folders with modes such as 0555, from which an ordinary user can delete
        // nothing, so the owner's rights are put back before remove_all. The walk hands out a
        // folder before entering it, so the new rights apply in time. Links are passed over,
        // because fs::permissions would follow them and change their targets.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        for (auto& entry : fs::recursive_directory_iterator(root_))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
        ::umask(oldMask_);
    }
    void Reopen(bool force) {
        writer_.reset();
        force_ = force;
        writer_ = std::make_unique<MemberWriter>(target_, decoder_, force_, files_);
    }
    // As on a file system that folds case (the tests' /tmp keeps it).
    void ReopenFoldingCase() {
        writer_.reset();
        // The last argument makes the writer fold case whatever the file system does. Force is off
        // here, regardless of force_.
        writer_ = std::make_unique<MemberWriter>(target_, decoder_, false, files_, true);
    }
    // Prepares and, for a file or link, writes `bytes` and places it; the problem, or "".
    std::string Write(const MemberToWrite& facts, const std::string& bytes = "", MemberEnd end = MemberEnd::kWhole) {
        PendingMember pending;
        std::string problem;
        if (!writer_->Prepare(facts, pending, problem)) return problem;
        if (facts.kind == MemberToWrite::Kind::kFolder) return {};
        // Bytes are written only where Prepare left an open descriptor. An empty file skips the
        // write and is placed as it is.
        if (pending.descriptor >= 0 && !bytes.empty()) {
            EXPECT_EQ(::write(pending.descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        return writer_->Place(pending, end);
    }
    std::string Out(const std::string& path) const { return root_ + "/out/" + path; }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Uses lstat, so for a link this gives the link's own status and not its target's.
    static struct stat Status(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }
    // Temporary files count as well, so one left behind shows as an extra entry.
    size_t EntriesIn(const std::string& folder) const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
    }

    mode_t oldMask_ = 0;
    std::string root_;
    TargetFolder target_;
    NameDecoder decoder_;
    TemporaryFiles files_;
    bool force_ = false;
    // Declared last, so it is destroyed before the objects it was built from.
    std::unique_ptr<MemberWriter> writer_;
};

// 0107777 is the regular-file type 0100000 with all twelve mode bits. Without setuid, setgid and
// sticky 0777 is left, and the mask makes that 0755. A member without a mode comes out as 0644,
// which is 0666 under the mask, and 0444 has no bits for the mask to clear.
TEST_F(MemberWriterTest, StoredModesLoseSetuidSetgidAndStickyUnderTheUmask) {
    EXPECT_EQ(Write(File("ro.txt", 0100444), "r"), "");
    EXPECT_EQ(Write(File("suid", 0107777), "s"), "");
    EXPECT_EQ(Write(File("none.txt"), "n"), "");
    EXPECT_EQ(Status(Out("ro.txt")).st_mode & 07777, 0444u);
    EXPECT_EQ(Status(Out("suid")).st_mode & 07777, 0755u);
    EXPECT_EQ(Status(Out("none.txt")).st_mode & 07777, 0644u);
}

TEST_F(MemberWriterTest, AStoredUnixTimeIsExactAndAnMsDosStampLocal) {
    EXPECT_EQ(Write(File("unix.txt", std::nullopt, kUnixStamp), "u"), "");
    EXPECT_EQ(Write(File("dos.txt"), "d"), "");
    EXPECT_EQ(Status(Out("unix.txt")).st_mtime, kUnixStamp);
    // The expected value goes through the same conversion because it depends on the time zone the
    // tests run in.
    EXPECT_EQ(Status(Out("dos.txt")).st_mtime, *DosDateTimeToLocal(kDosStamp));
}

TEST_F(MemberWriterTest, AMemberIsUnderATemporaryNameInItsFolderUntilPlaced) {
    PendingMember pending;
    std::string problem;
    ASSERT_TRUE(writer_->Prepare(File("docs\\a.txt"), pending, problem)) << problem;
    EXPECT_FALSE(fs::exists(Out("docs/a.txt")));
    EXPECT_EQ(EntriesIn(Out("docs")), 1u);  // the temporary file
    EXPECT_EQ(::write(pending.descriptor, "abc", 3), 3);
    EXPECT_EQ(writer_->Place(pending, MemberEnd::kWhole), "");
    EXPECT_EQ(Contents(Out("docs/a.txt")), "abc");
    EXPECT_EQ(EntriesIn(Out("docs")), 1u);
}

// Place reports no problem in either case, since the empty string only says that the placing or
// clearing away worked. The caller has to keep track of the bad member itself.
TEST_F(MemberWriterTest, ACrcMismatchIsPutInPlaceUnstampedAndAFailureLeavesNothing) {
    EXPECT_EQ(Write(File("bad.txt", std::nullopt, kUnixStamp), "bad", MemberEnd::kCrcMismatch), "");
    EXPECT_EQ(Contents(Out("bad.txt")), "bad");
    EXPECT_NE(Status(Out("bad.txt")).st_mtime, kUnixStamp);
    EXPECT_EQ(Write(File("cut.txt"), "half", MemberEnd::kFailed), "");
    EXPECT_FALSE(fs::exists(Out("cut.txt")));
    // Only bad.txt is left, so the temporary file of cut.txt is gone too.
    EXPECT_EQ(EntriesIn(Out("")), 1u);
}

// No force is needed here, because the file being replaced was made by this same writer.
TEST_F(MemberWriterTest, TheLaterOfTwoMembersOfOnePathReplacesTheEarlier) {
    EXPECT_EQ(Write(File("same.txt"), "first"), "");
    EXPECT_EQ(Write(File("same.txt"), "second"), "");
    EXPECT_EQ(Contents(Out("same.txt")), "second");
    // Names that differ in case are two files where the file system keeps case.
    ASSERT_FALSE(writer_->foldsCase());
    EXPECT_EQ(Write(File("SAME.TXT"), "third"), "");
    EXPECT_EQ(Contents(Out("same.txt")), "second");
}

TEST_F(MemberWriterTest, WhereTheFileSystemFoldsCaseACaseClashIsRefused) {
    ReopenFoldingCase();
    EXPECT_EQ(Write(File("Read.me"), "first"), "");
    std::string problem = Write(File("READ.ME"), "second");
    EXPECT_NE(problem.find("differs only in case from the earlier member Read.me"), std::string::npos) << problem;
    EXPECT_EQ(Write(File("Read.me"), "again"), "");  // the same path still replaces
    EXPECT_EQ(Contents(Out("Read.me")), "again");
    // The link is made as Up, and on a /tmp that keeps case there is no up. The refusal below
    // therefore has to come from the writer's own record of its links, compared without regard to
    // case.
    EXPECT_EQ(Write(Link("Up", "..")), "");
    problem = Write(File("up\\x.txt"), "x");
    EXPECT_NE(problem.find("passes through the symbolic link"), std::string::npos) << problem;
}

// A refused member leaves no claim on its path: were it remembered as written, the next member of
// that name would replace the old file.
TEST_F(MemberWriterTest, WhatStoodThereBeforeIsKeptWithoutForce) {
    std::ofstream(Out("old.txt")) << "old";
    EXPECT_NE(Write(File("old.txt"), "new").find("file exists (use --force"), std::string::npos);
    // Not even a later member of the same path replaces it.
    EXPECT_NE(Write(File("old.txt"), "newer").find("file exists"), std::string::npos);
    EXPECT_EQ(Contents(Out("old.txt")), "old");
    Reopen(true);
    EXPECT_EQ(Write(File("old.txt"), "new"), "");
    EXPECT_EQ(Contents(Out("old.txt")), "new");
}

// Opening f.txt for writing in the ordinary way would follow the link and overwrite victim. Its
// unchanged contents show that the link itself was replaced.
TEST_F(MemberWriterTest, APlantedLinkInAFilesPlaceIsReplacedWithForceNeverFollowed) {
    std::ofstream(root_ + "/victim") << "keep";
    fs::create_symlink(root_ + "/victim", Out("f.txt"));
    EXPECT_NE(Write(File("f.txt"), "new").find("a symbolic link of that name exists"), std::string::npos);
    Reopen(true);
    EXPECT_EQ(Write(File("f.txt"), "new"), "");
    EXPECT_FALSE(fs::is_symlink(Out("f.txt")));
    EXPECT_EQ(Contents(Out("f.txt")), "new");
    EXPECT_EQ(Contents(root_ + "/victim"), "keep");
}

// Had docs received mode 0555 at once, an ordinary user could not create inner.txt in it, and
// creating the file would move the folder's time away from the stored one.
TEST_F(MemberWriterTest, FoldersAreMadeEvenEmptyAndGetTheirModeAndTimeAfterTheirContents) {
    EXPECT_EQ(Write(Folder("empty\\", 040700)), "");
    EXPECT_EQ(Write(Folder("docs\\", 040555)), "");
    EXPECT_EQ(Write(File("docs\\inner.txt"), "x"), "");  // written after its folder's member
    EXPECT_TRUE(writer_->FinishFolders().empty());
    EXPECT_TRUE(fs::is_directory(Out("empty")));
    EXPECT_EQ(Status(Out("empty")).st_mode & 07777, 0700u);
    EXPECT_EQ(Status(Out("docs")).st_mode & 07777, 0555u);
    EXPECT_EQ(Status(Out("docs")).st_mtime, kUnixStamp);
    EXPECT_EQ(Contents(Out("docs/inner.txt")), "x");
}

// The folder has 0700 and the member asks for 0755, so the result shows whose mode won.
TEST_F(MemberWriterTest, AFolderThatWasThereKeepsItsModeWithoutForce) {
    fs::create_directory(Out("kept"));
    fs::permissions(Out("kept"), fs::perms::owner_all);
    EXPECT_EQ(Write(Folder("kept\\", 040755)), "");
    EXPECT_TRUE(writer_->FinishFolders().empty());
    EXPECT_EQ(Status(Out("kept")).st_mode & 07777, 0700u);
}

// The link up leads to a folder that exists, so a write through it would succeed and leave
// evil.txt in outside. The backslashes of a stored target become slashes in the link.
TEST_F(MemberWriterTest, LinksAreMadeAndNothingIsWrittenThroughThem) {
    std::string outside = root_ + "/outside";
    fs::create_directory(outside);
    EXPECT_EQ(Write(Link("sub\\ln", "\\absolute\\path")), "");
    EXPECT_EQ(Write(Link("up", "..\\outside")), "");
    EXPECT_EQ(fs::read_symlink(Out("sub/ln")), "/absolute/path");
    EXPECT_EQ(fs::read_symlink(Out("up")), "../outside");
    EXPECT_EQ(Status(Out("up")).st_mtime, kUnixStamp);
    std::string problem = Write(File("up\\evil.txt"), "x");
    EXPECT_NE(problem.find("passes through the symbolic link up"), std::string::npos) << problem;
    EXPECT_TRUE(fs::is_empty(outside));
    // The same path again replaces the link itself.
    EXPECT_EQ(Write(File("up"), "plain"), "");
    EXPECT_FALSE(fs::is_symlink(Out("up")));
    EXPECT_EQ(Contents(Out("up")), "plain");
}

// Two members lose a leading separator but share one note; the drive letter gives the second note.
TEST_F(MemberWriterTest, PathsAreDecidedAndTheTakingAwaySaidOnce) {
    EXPECT_EQ(Write(File("\\abs\\a.txt"), "a"), "");
    EXPECT_EQ(Write(File("\\abs\\b.txt"), "b"), "");
    EXPECT_EQ(Write(File("C:\\c.txt"), "c"), "");
    std::vector<std::string> notes = writer_->TakeNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("leading separators"), std::string::npos);
    EXPECT_NE(notes[1].find("drive letters"), std::string::npos);
    EXPECT_EQ(Contents(Out("abs/b.txt")), "b");
    EXPECT_EQ(Contents(Out("c.txt")), "c");
    // One step down and two up would end outside the target.
    EXPECT_NE(Write(File("a\\..\\..\\x"), "x").find("refused: '..'"), std::string::npos);
    // A folder entry of the target itself makes nothing and is no failure; a file of no name is refused.
    EXPECT_EQ(Write(Folder(".\\")), "");
    EXPECT_EQ(Write(Folder("")), "");
    EXPECT_NE(Write(File("\\"), "x").find("refused: nothing of the name"), std::string::npos);
    EXPECT_EQ(Write(File("\\a\\.\\b"), "d"), "");
    EXPECT_EQ(Contents(Out("a/b")), "d");
}

}  // namespace
}  // namespace lzhview
