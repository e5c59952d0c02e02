// What lzhview expects of a member from its header: the stored CRC, read
// from the archive's file.
#include "cli/member_outcome.h"

#include <gtest/gtest.h>

#include <optional>

#include "cli/member_facts.h"
#include "host/file_stream.h"
#include "tests/cli/lzhview_run.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

class StoredCrcTest : public LzhviewTest {};

TEST_F(StoredCrcTest, ComesFromTheHeaderAndForm20HasNone) {
    Member withCrc = Stored("a.txt", "payload");
    withCrc.crc = 0xBEEF;
    Member without = Stored("b.txt", "data");
    without.form = 20;
    std::vector<uint8_t> bytes = ArchiveBytes({withCrc, without});
    WriteFile(Path("t.lzh"), bytes);
    lzhhost::FileStream file;
    ASSERT_TRUE(file.OpenRead(Path("t.lzh")));
    lzhview::MemberFactsReader reader(file.descriptor());
    lzhview::MemberExpectation first = lzhview::ExpectationOf(reader, 0, bytes.size());
    EXPECT_TRUE(first.headerRead);
    EXPECT_EQ(first.crc, std::optional<uint16_t>(0xBEEF));
    EXPECT_EQ(first.method, "-lh0-");
    EXPECT_FALSE(first.dataPastEnd);
    lzhview::MemberExpectation second =
        lzhview::ExpectationOf(reader, static_cast<uint32_t>(MemberBytes(withCrc).size()), bytes.size());
    EXPECT_TRUE(second.headerRead);
    EXPECT_EQ(second.crc, std::nullopt);
    // A position inside the data is no header.
    EXPECT_FALSE(lzhview::ExpectationOf(reader, 3, bytes.size()).headerRead);
    // Data that runs past the archive's end.
    EXPECT_TRUE(lzhview::ExpectationOf(reader, 0, 30).dataPastEnd);
}

}  // namespace
}  // namespace lzhtest
