#include "cli/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace lzhview {
namespace {

class TemporaryFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lzhview-temporary-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        dir_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dir_, 0);
    }
    void TearDown() override {
        ::close(dir_);
        std::filesystem::remove_all(root_);
    }
    size_t Entries() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(root_), {}));
    }

    std::string root_;
    int dir_ = -1;
};

TEST_F(TemporaryFilesTest, MakesHiddenFilesAndLinksThatTheCallerRenamesOrRemoves) {
    TemporaryFiles files;
    std::string name, link, error;
    int fd = files.CreateFile(dir_, name, error);
    ASSERT_GE(fd, 0) << error;
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
    EXPECT_EQ(name.front(), '.');
    ASSERT_TRUE(files.CreateLink(dir_, "some/target", link, error)) << error;
    EXPECT_EQ(std::filesystem::read_symlink(root_ + "/" + link), "some/target");
    ASSERT_EQ(::renameat(dir_, name.c_str(), dir_, "kept"), 0);
    files.Forget(dir_, name);
    files.Remove(dir_, link);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/kept"));
}

// A run that makes a temporary file and a link and is then interrupted.
[[noreturn]] void InterruptedRun(int dir) {
    TemporaryFiles files;
    std::string file;
    std::string link;
    std::string error;
    ::close(files.CreateFile(dir, file, error));
    files.CreateLink(dir, "t", link, error);
    ::kill(::getpid(), SIGINT);
    for (;;) ::pause();
}

TEST_F(TemporaryFilesTest, AnInterruptRemovesTheTemporaryFilesAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folder
    EXPECT_EXIT(InterruptedRun(dir_), ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(TemporaryFilesTest, AfterTheRunTheSignalsGoThroughAgain) {
    {
        TemporaryFiles files;
    }
    sigset_t blocked{};
    pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
    EXPECT_FALSE(sigismember(&blocked, SIGINT));
    EXPECT_FALSE(sigismember(&blocked, SIGTERM));
}

}  // namespace
}  // namespace lzhview
