// The method table: each method string leads to its entry, and each entry's
// decoders are set as its kind asks (the frame binds them into its loops).
#include <gtest/gtest.h>

#include "extract/decoder_frame.h"
#include "extract/method_table.h"

namespace lzhtest {
namespace {

TEST(MethodTable, EveryStringLeadsToItsEntryAndEachEntryHasTheDecodersOfItsKind) {
    for (const MethodEntry& entry : MethodTable) {
        SCOPED_TRACE(entry.string);
        uint16_t id = 0xFFFF;
        ASSERT_TRUE(LookUpMethod(entry.string, id));
        EXPECT_EQ(id, entry.id);
        EXPECT_EQ(entry.stored, entry.code == nullptr);
        EXPECT_EQ(entry.stored, entry.position == nullptr);
        EXPECT_EQ(entry.stored, entry.start == nullptr);
        EXPECT_EQ(entry.stored, entry.dictionaryBits == 0);
        EXPECT_EQ(entry.hasFastRun, entry.fastRun != nullptr);
    }
    // A string of the right shape that names no method of the table.
    for (const char* unknown : {"-lh8-", "-lz9-", "-pm2-", "-lhd-"}) {
        uint16_t id = 0;
        EXPECT_FALSE(LookUpMethod(unknown, id)) << unknown;
    }
}

}  // namespace
}  // namespace lzhtest
