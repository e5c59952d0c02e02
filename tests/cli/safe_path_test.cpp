/*
 * Checks the two stages between a member's name and the disk. DecideMemberPath looks at the name
 * alone: it splits it at both kinds of separator, drops roots, drive letters and '.' parts, and
 * refuses '..' and names of which nothing is left. TargetFolder then deals with what is really on
 * disk, where OpenFolder refuses a link or a plain file on the way, even if the name itself was
 * allowed.
 */
#include "cli/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lzhview {
namespace {

struct NameCase {
    const char* name;
    bool allowed;
    const char* joined;  // the path when allowed, a part of the reason when refused
};

// GoogleTest finds this by argument-dependent lookup. The quotes keep the empty name visible in a
// report.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class MemberPathDecision : public ::testing::TestWithParam<NameCase> {};

TEST_P(MemberPathDecision, AllowsOrRefuses) {
    const NameCase& c = GetParam();
    PathDecision d = DecideMemberPath(std::string(c.name), NameDecoder());
    EXPECT_EQ(d.allowed, c.allowed) << c.name;
    if (c.allowed) EXPECT_EQ(d.Joined(), c.joined);
    else EXPECT_NE(d.reason.find(c.joined), std::string::npos) << d.reason;
}

// Two dots are refused only as a whole component, so ..x and y.. pass, while a/../b is refused
// although it would stay inside the target. A drive letter is dropped even with no separator after
// it, as in C:evil.
INSTANTIATE_TEST_SUITE_P(
    Names, MemberPathDecision,
    ::testing::Values(NameCase{"a.txt", true, "a.txt"}, NameCase{"docs\\a.txt", true, "docs/a.txt"},
                      NameCase{"a\\\\b", true, "a/b"}, NameCase{"..x\\y..", true, "..x/y.."},
                      NameCase{"", false, "empty"}, NameCase{"\\etc\\passwd", true, "etc/passwd"},
                      NameCase{"/Untitled/a", true, "Untitled/a"}, NameCase{"C:evil", true, "evil"},
                      NameCase{"c:\\evil", true, "evil"}, NameCase{"\\\\server\\share", true, "server/share"},
                      NameCase{"..\\evil", false, "'..'"}, NameCase{"a\\..\\..\\evil", false, "'..'"},
                      NameCase{"a/../b", false, "'..'"}, NameCase{"a\\.\\b", true, "a/b"},
                      NameCase{"..", false, "'..'"}, NameCase{".", false, "nothing"}, NameCase{"\\", false, "nothing"},
                      NameCase{"dir\\", true, "dir"}));

TEST(MemberPath, SaysWhatWasTakenAway) {
    NameDecoder decoder;
    PathDecision root = DecideMemberPath(std::string("\\a\\b\\"), decoder);
    EXPECT_TRUE(root.rootStripped);
    EXPECT_FALSE(root.driveStripped);
    EXPECT_TRUE(root.endsInSeparator);
    PathDecision drive = DecideMemberPath(std::string("C:\\a"), decoder);
    EXPECT_FALSE(drive.rootStripped);
    EXPECT_TRUE(drive.driveStripped);
    EXPECT_FALSE(drive.endsInSeparator);
    PathDecision plain = DecideMemberPath(std::string("a\\b"), decoder);
    EXPECT_FALSE(plain.rootStripped || plain.driveStripped || plain.endsInSeparator);
}

TEST(MemberPath, ControlBytesAreWrittenEscaped) {
    // 0x0107 is a single two-byte unit of the name, and each of its bytes is escaped by itself.
    // The backslashes in the result are plain text and separate nothing.
    PathDecision d = DecideMemberPath(NameBytes({'a', 0x0107, 'b'}), NameDecoder());
    ASSERT_TRUE(d.allowed);
    EXPECT_EQ(d.Joined(), "a\\x01\\x07b");
}

TEST(MemberPath, OverLongComponentsAreRefused) {
    // A component of 255 bytes still passes. What counts is the length after decoding, not the
    // number of characters, or the 128 below would pass as well.
    std::vector<uint32_t> name(255, 'a');
    EXPECT_TRUE(DecideMemberPath(NameBytes(name), NameDecoder()).allowed);
    // 128 Shift-JIS characters decode to 384 bytes of UTF-8: beyond a file name's limit.
    std::vector<uint32_t> wide(128, 0x93FA);
    PathDecision d = DecideMemberPath(NameBytes(wide), NameDecoder());
    EXPECT_FALSE(d.allowed);
    EXPECT_NE(d.reason.find("longer"), std::string::npos);
}

// A folder of its own for each test, removed afterwards.
class TargetFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lzhview-target-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Lies beside root_ and not in it, so TearDown has to remove it separately.
        outside_ = root_ + "-outside";
        std::filesystem::create_directory(outside_);
        std::string error;
        ASSERT_TRUE(folder_.Open(root_ + "/out", error)) << error;
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        std::filesystem::remove_all(outside_);
    }

    std::string root_, outside_;
    TargetFolder folder_;
};

// The call is allowed to make folders, so following evil would leave a folder x in outside_.
TEST_F(TargetFolderTest, APlantedFolderLinkIsNotFollowed) {
    std::filesystem::create_directory_symlink(outside_, root_ + "/out/evil");
    std::string error;
    EXPECT_LT(folder_.OpenFolder({"evil", "x"}, true, error), 0);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(outside_ + "/x"));
}

TEST_F(TargetFolderTest, OpensAndMakesFoldersAndSaysHowManyItMade) {
    std::string error;
    size_t made = 0;
    // On success the caller owns the descriptor and has to close it.
    int fd = folder_.OpenFolder({"x", "y"}, true, error, &made);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(made, 2u);
    // x and y exist by now, so only z is made. The count is set anew by each call and not added
    // to.
    fd = folder_.OpenFolder({"x", "y", "z"}, true, error, &made);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(made, 1u);
    EXPECT_LT(folder_.OpenFolder({"x", "missing"}, false, error), 0);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/out/x/missing"));
}

TEST_F(TargetFolderTest, AFileSystemThatKeepsCaseIsFoundSo) {
    // /tmp keeps case on the systems the tests run on; the probe leaves nothing.
    EXPECT_FALSE(folder_.FoldsCase());
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "/out"));
}

TEST_F(TargetFolderTest, AFileOnTheWayIsNoFolder) {
    // The stream is a temporary, so the file is written and closed before OpenFolder meets it.
    std::ofstream(root_ + "/out/plain") << "x";
    std::string error;
    EXPECT_LT(folder_.OpenFolder({"plain", "inner"}, true, error), 0);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace lzhview
