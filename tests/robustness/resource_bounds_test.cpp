// The work of a member is bounded by its original size, whatever its data;
// the listing holds at most 65,535 members and then fails as a failed growth
// does; lzhview's memory does not follow the sizes a header claims.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/crc16.h"
#include "tests/robustness/light_host.h"
#include "tests/support/context_fixture.h"
#include "tests/support/header_builder.h"

extern char** environ;

namespace lzhtest {
namespace {

// A static block whose three codes have one symbol each, so that no code
// takes a bit: `codeCount` codes of symbol `code`, every position 0.
//   16 bits  codes in the block
//   5, 5     length code: 0 lengths, then its one symbol (3)
//   9, 9     code: 0 lengths, then its one symbol
//   p, p     position code: 0 lengths, then its one symbol (0); p = posCountBits
std::vector<uint8_t> OneSymbolBlock(uint16_t codeCount, uint16_t code, int posCountBits) {
    BitString bits;
    bits.Put(codeCount, 16);
    bits.Put(0, 5).Put(3, 5);
    bits.Put(0, 9).Put(code, 9);
    bits.Put(0, posCountBits).Put(0, posCountBits);
    return bits.Bytes();
}

constexpr uint16_t kLongestMatchCode = 509;  // a match of 256 bytes
constexpr uint32_t kLongestMatch = 256;
constexpr uint16_t kMostCodes = 65535;

struct StaticMethod {
    const char* method;
    int posCountBits;
};
constexpr StaticMethod kStaticMethods[] = {{"-lh4-", 4}, {"-lh5-", 4}, {"-lh6-", 5}, {"-lh7-", 5}};

class OneSymbolBlockBound : public testing::TestWithParam<StaticMethod> {
protected:
    static std::vector<uint8_t> ArchiveClaiming(uint32_t originalSize) {
        Member m;
        m.method = GetParam().method;
        m.level = 2;
        m.extended = {FileNameExt("endless.bin")};
        m.data = OneSymbolBlock(kMostCodes, kLongestMatchCode, GetParam().posCountBits);
        m.originalSize = originalSize;
        return ArchiveBytes({m});
    }
};

// Every code adds 256 bytes and takes no bit: the member still ends at its
// original size, not one byte later, and succeeds, as its data was not used up.
TEST_P(OneSymbolBlockBound, EndsAtTheOriginalSize) {
    constexpr uint32_t kClaimed = 3'000'001;
    LightHost host(ArchiveClaiming(kClaimed), LZH_FILE_TYPE_PLAIN);
    ASSERT_EQ(host.openResult(), 0);
    ASSERT_EQ(host.List().count, 1u);
    const LightExtraction e = host.Extract(0);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.status, 0);
    ASSERT_EQ(e.output.size(), kClaimed);
    EXPECT_TRUE(std::all_of(e.output.begin(), e.output.end(), [](uint8_t b) { return b == ' '; }));
    EXPECT_TRUE(e.progressInOrder);
}

// Claiming nearly 2 GiB: after the block's 65,535 codes the next block header
// lies beyond the data, so the member stops there and fails.
TEST_P(OneSymbolBlockBound, StopsWhenTheNextBlockLiesBeyondTheData) {
    LightHost host(ArchiveClaiming(0x7FFFFFFF), LZH_FILE_TYPE_PLAIN);
    ASSERT_EQ(host.openResult(), 0);
    ASSERT_EQ(host.List().count, 1u);
    const LightExtraction e = host.Extract(0);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.status, 1);
    EXPECT_FALSE(e.cancelled);
    EXPECT_EQ(e.output.size(), uint64_t{kMostCodes} * kLongestMatch);
}

INSTANTIATE_TEST_SUITE_P(Methods, OneSymbolBlockBound, testing::ValuesIn(kStaticMethods),
                         [](const testing::TestParamInfo<StaticMethod>& param) {
                             return std::string(param.param.method).substr(1, 3);
                         });

// Archives of empty level-0 members, one after another.
std::vector<uint8_t> TinyMembers(size_t count) {
    Member m;
    m.name = "t";
    const std::vector<uint8_t> one = MemberBytes(m);
    std::vector<uint8_t> archive;
    archive.reserve(one.size() * count + 1);
    for (size_t i = 0; i < count; ++i) archive.insert(archive.end(), one.begin(), one.end());
    archive.push_back(0);
    return archive;
}

constexpr size_t kTableLimit = 65535;

TEST(ListingLimit, SixtyFiveThousandFiveHundredThirtyFiveMembersListToTheEnd) {
    const std::vector<uint8_t> archive = TinyMembers(kTableLimit);
    LightHost host(archive, LZH_FILE_TYPE_PLAIN);
    ASSERT_EQ(host.openResult(), 0);
    const LightListing& listing = host.List();
    EXPECT_EQ(listing.count, kTableLimit);
    EXPECT_EQ(listing.endBreaks, 1u);
    EXPECT_TRUE(listing.abortCodes.empty());
    EXPECT_EQ(host.Extract(kTableLimit - 1).status, 0);
}

// 70,000 members: the 65,536th would need a table entry beyond the limit, so
// the listing fails there as a failed growth does (461, result 1), with every
// member before it listed and extractable, and nothing of that member sent.
TEST(ListingLimit, TheMemberBeyondTheTableFailsTheListing) {
    const std::vector<uint8_t> archive = TinyMembers(70000);
    LightHost host(archive, LZH_FILE_TYPE_PLAIN);
    ASSERT_EQ(host.openResult(), 0);
    const LightListing& listing = host.List();
    EXPECT_EQ(listing.count, kTableLimit);
    EXPECT_EQ(listing.sizes.size(), kTableLimit);
    EXPECT_EQ(listing.abortCodes, std::vector<uint32_t>{461});
    EXPECT_EQ(listing.readResult, 1);
    EXPECT_EQ(listing.endBreaks, 0u);
    const LightExtraction last = host.Extract(kTableLimit - 1);
    EXPECT_EQ(last.result, 0);
    EXPECT_EQ(last.status, 0);
    const LightExtraction beyond = host.Extract(kTableLimit);
    EXPECT_EQ(beyond.result, 9);
    EXPECT_EQ(beyond.status, 2);
}

// --- lzhview ---------------------------------------------------------------

std::string LzhviewHelp() {
    std::string command = std::string(LZH_LZHVIEW_PATH) + " --help 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

struct ChildRun {
    int status = -1;
    long peakKilobytes = 0;
};

// Runs lzhview with its output to /dev/null and returns its exit status and
// peak resident size.
ChildRun RunLzhview(const std::vector<std::string>& args) {
    std::vector<std::string> all = {LZH_LZHVIEW_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        struct rusage usage {};
        if (wait4(pid, &run.status, 0, &usage) == pid) run.peakKilobytes = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

std::string WriteTemporary(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lzh_robust_" + std::to_string(getpid()) + "_" + name)).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

class LzhviewMemory : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (LzhviewHelp().find("extract") == std::string::npos) GTEST_SKIP() << "lzhview has no extract command";
    }
};

// A member claiming 2,000,000,000 bytes whose data is 300 bytes and then the
// end of the file: lzhview's peak memory stays near that of a small member.
TEST_P(LzhviewMemory, DoesNotFollowAClaimedSize) {
    Member small;
    small.method = "-lh0-";
    small.level = 2;
    small.extended = {FileNameExt("small.txt")};
    small.data = std::vector<uint8_t>(300, 'a');
    small.originalSize = 300;
    small.crc = lzhhost::Crc16(small.data);  // lzhview checks it
    const std::string smallPath = WriteTemporary("small.lzh", ArchiveBytes({small}));

    Member hostile = small;
    hostile.method = GetParam();
    hostile.extended = {FileNameExt("huge.bin")};
    for (size_t i = 0; i < hostile.data.size(); ++i) hostile.data[i] = static_cast<uint8_t>(i * 37 + 11);
    hostile.originalSize = 2'000'000'000;
    hostile.packedSize = 2'000'000'000;
    const std::string hostilePath = WriteTemporary("huge.lzh", ArchiveBytes({hostile}, false));

    const ChildRun baseline = RunLzhview({"extract", "--stdout", smallPath});
    const ChildRun run = RunLzhview({"extract", "--stdout", hostilePath});
    std::filesystem::remove(smallPath);
    std::filesystem::remove(hostilePath);

    ASSERT_TRUE(WIFEXITED(baseline.status));
    EXPECT_EQ(WEXITSTATUS(baseline.status), 0);
    ASSERT_TRUE(WIFEXITED(run.status)) << "lzhview ended by a signal";
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << "the member's data ends early: a failure";
    constexpr long kSlackKilobytes = 32 * 1024;
    EXPECT_LT(run.peakKilobytes, baseline.peakKilobytes + kSlackKilobytes)
        << "peak " << run.peakKilobytes << " KiB against " << baseline.peakKilobytes << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Methods, LzhviewMemory, testing::Values("-lh0-", "-lh5-", "-lh7-", "-lz5-", "-lh1-"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param).substr(1, 3);
                         });

}  // namespace
}  // namespace lzhtest
