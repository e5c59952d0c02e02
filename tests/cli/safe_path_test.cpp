#include "cli/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lzhview {
namespace {

std::vector<uint32_t> Chars(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

struct NameCase {
    const char* name;
    bool allowed;
    const char* joined;  // the path when allowed, a part of the reason when refused
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class MemberPathDecision : public ::testing::TestWithParam<NameCase> {};

TEST_P(MemberPathDecision, AllowsOrRefuses) {
    const NameCase& c = GetParam();
    PathDecision d = DecideMemberPath(Chars(c.name), NameDecoder());
    EXPECT_EQ(d.allowed, c.allowed) << c.name;
    if (c.allowed) EXPECT_EQ(d.Joined(), c.joined);
    else EXPECT_NE(d.reason.find(c.joined), std::string::npos) << d.reason;
}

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
    PathDecision d = DecideMemberPath(std::vector<uint32_t>{'a', 0x0107, 'b'}, NameDecoder());
    ASSERT_TRUE(d.allowed);
    EXPECT_EQ(d.Joined(), "a\\x01\\x07b");
}

TEST(MemberPath, OverLongComponentsAreRefused) {
    std::vector<uint32_t> name(255, 'a');
    EXPECT_TRUE(DecideMemberPath(name, NameDecoder()).allowed);
    // 128 Shift-JIS characters decode to 384 bytes of UTF-8: beyond a file name's limit.
    std::vector<uint32_t> wide(128, 0x93FA);
    PathDecision d = DecideMemberPath(wide, NameDecoder());
    EXPECT_FALSE(d.allowed);
    EXPECT_NE(d.reason.find("longer"), std::string::npos);
}

TEST(WrittenPaths, CatchesTheSamePathAndCaseOnlyDifferences) {
    WrittenPaths written;
    written.Add("Docs/Readme.txt");
    EXPECT_EQ(written.Collision("Docs/Readme.txt"), "Docs/Readme.txt");
    EXPECT_EQ(written.Collision("docs/README.TXT"), "Docs/Readme.txt");
    EXPECT_EQ(written.Collision("docs/other.txt"), "");
}

// A folder of its own for each test, removed afterwards.
class TargetFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lzhview-target-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        outside_ = root_ + "-outside";
        std::filesystem::create_directory(outside_);
        std::string error;
        ASSERT_TRUE(folder_.Open(root_ + "/out", error)) << error;
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        std::filesystem::remove_all(outside_);
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(int fd, const std::string& text) {
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }

    std::string root_, outside_;
    TargetFolder folder_;
};

TEST_F(TargetFolderTest, MakesTheFoldersOnTheWay) {
    std::string error;
    int fd = folder_.CreateFile({"a", "b", "c.txt"}, false, error);
    ASSERT_GE(fd, 0) << error;
    Write(fd, "hello");
    EXPECT_EQ(Contents(root_ + "/out/a/b/c.txt"), "hello");
}

TEST_F(TargetFolderTest, AnExistingFileIsKeptWithoutForceAndReplacedWithIt) {
    std::string error;
    Write(folder_.CreateFile({"f.txt"}, false, error), "first");
    EXPECT_LT(folder_.CreateFile({"f.txt"}, false, error), 0);
    EXPECT_NE(error.find("exists"), std::string::npos);
    EXPECT_EQ(Contents(root_ + "/out/f.txt"), "first");
    int fd = folder_.CreateFile({"f.txt"}, true, error);
    ASSERT_GE(fd, 0) << error;
    Write(fd, "second");
    EXPECT_EQ(Contents(root_ + "/out/f.txt"), "second");
}

TEST_F(TargetFolderTest, APlantedFolderLinkIsNotFollowed) {
    std::filesystem::create_directory_symlink(outside_, root_ + "/out/evil");
    std::string error;
    EXPECT_LT(folder_.CreateFile({"evil", "x.txt"}, true, error), 0);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(outside_ + "/x.txt"));
}

TEST_F(TargetFolderTest, APlantedFileLinkIsNotFollowed) {
    std::ofstream(outside_ + "/victim") << "keep";
    std::filesystem::create_symlink(outside_ + "/victim", root_ + "/out/f.txt");
    std::string error;
    EXPECT_LT(folder_.CreateFile({"f.txt"}, false, error), 0);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    // With --force the link itself is replaced; its target stays as it was.
    int fd = folder_.CreateFile({"f.txt"}, true, error);
    ASSERT_GE(fd, 0) << error;
    Write(fd, "new");
    EXPECT_EQ(Contents(outside_ + "/victim"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(root_ + "/out/f.txt"));
    EXPECT_EQ(Contents(root_ + "/out/f.txt"), "new");
}

TEST_F(TargetFolderTest, OpensAndMakesFoldersAndSaysHowManyItMade) {
    std::string error;
    size_t made = 0;
    int fd = folder_.OpenFolder({"x", "y"}, true, error, &made);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(made, 2u);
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

TEST_F(TargetFolderTest, RemovingWhatIsAlreadyGoneCountsAsDone) {
    int dir = folder_.descriptor();
    EXPECT_TRUE(RemoveEntry(dir, "never-there"));
    std::filesystem::create_directory(root_ + "/out/folder");
    EXPECT_FALSE(RemoveEntry(dir, "folder"));  // not a file: a real failure
}

TEST_F(TargetFolderTest, AFileOnTheWayIsNoFolder) {
    std::string error;
    Write(folder_.CreateFile({"plain"}, false, error), "x");
    EXPECT_LT(folder_.CreateFile({"plain", "inner.txt"}, false, error), 0);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace lzhview
