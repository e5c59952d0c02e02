// Regression (found by the extraction fuzz target): a damaged -lh5- member
// whose code lengths leave table entries unwritten decoded to bytes that
// depended on what earlier extractions had left in the decode tables, so the
// same request gave different output after other members (or after an
// extraction the host cancelled). See tests/regressions/README.md.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzhfilter/host_interface.h"
#include "tests/robustness/light_host.h"
#include "tests/support/conformance_manifest.h"

namespace lzhtest {
namespace {

std::vector<uint8_t> RegressionArchive() {
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/')) + "/../regressions/tables-left-by-earlier-members.sfx";
    return ReadFileBytes(path);
}

constexpr uint32_t kDamagedMember = 3;

TEST(TablesLeftByEarlierMembers, DoNotChangeWhatAMemberDecodesTo) {
    const std::vector<uint8_t> archive = RegressionArchive();
    ASSERT_FALSE(archive.empty());
    LightHost alone(archive, LZH_FILE_TYPE_SELF_EXTRACTING);
    ASSERT_EQ(alone.openResult(), 0);
    ASSERT_GT(alone.List().count, kDamagedMember);
    const LightExtraction first = alone.Extract(kDamagedMember);

    // The same member after every other one, and after one cut short by the host.
    for (uint64_t cap : {uint64_t{64} << 20, uint64_t{0}}) {
        LightHost after(archive, LZH_FILE_TYPE_SELF_EXTRACTING);
        after.List();
        after.outputCap = cap;
        for (uint32_t index = 0; index < kDamagedMember; ++index) after.Extract(index);
        after.outputCap = uint64_t{64} << 20;
        const LightExtraction later = after.Extract(kDamagedMember);
        EXPECT_EQ(later.status, first.status) << cap;
        EXPECT_TRUE(later.output == first.output) << "cap " << cap;
    }
}

}  // namespace
}  // namespace lzhtest
