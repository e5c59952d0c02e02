// MS-DOS dates and times as lzhview shows and sets them.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "cli/dos_date_time.h"

namespace lzhview {
namespace {

TEST(DosDateTime, DecodesDateAboveTimeBelow) {
    // 1996-09-02 07:00:02: the value sent for a member without a date.
    EXPECT_EQ(FormatDosDate(0x21223801), "1996-09-02");
    EXPECT_EQ(FormatDosTime(0x21223801), "07:00:02");
    EXPECT_EQ(FormatDosDate(0x0021BF7D), "1980-01-01");
    EXPECT_EQ(FormatDosTime(0x0021BF7D), "23:59:58");
}

TEST(DosDateTime, OutOfRangeFieldsShowAsTheyAreAndSetNoTime) {
    EXPECT_EQ(FormatDosDate(0), "1980-00-00");
    EXPECT_FALSE(DosDateTimeToLocal(0).has_value());
    EXPECT_FALSE(DosDateTimeToLocal(0x21220000 | (24u << 11)).has_value());  // hour 24
}

TEST(DosDateTime, IsTakenAsLocalTime) {
    std::optional<std::time_t> t = DosDateTimeToLocal(0x21223801);
    ASSERT_TRUE(t.has_value());
    std::tm local{};
    localtime_r(&*t, &local);
    EXPECT_EQ(local.tm_year, 96);
    EXPECT_EQ(local.tm_mon, 8);
    EXPECT_EQ(local.tm_mday, 2);
    EXPECT_EQ(local.tm_hour, 7);
    EXPECT_EQ(local.tm_sec, 2);
}

}  // namespace
}  // namespace lzhview
