#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "cli/dos_date_time.h"

namespace lzhview {
namespace {

// Runs with TZ set to `zone`, and puts the old value back.
class InZone {
public:
    explicit InZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~InZone() {
        if (hadOld_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

TEST(MemberTime, AStoredUnixTimeIsExactInAnyZone) {
    InZone tokyo("Asia/Tokyo");
    // 1000000000 is 2001-09-09 01:46:40 UTC, 10:46:40 in Tokyo.
    EXPECT_EQ(MemberTime(1000000000u, 0x21223801), std::time_t{1000000000});
    EXPECT_EQ(FormatLocalDate(1000000000), "2001-09-09");
    EXPECT_EQ(FormatLocalTime(1000000000), "10:46:40");
}

TEST(MemberTime, AnMsDosStampIsReadAsLocalTime) {
    InZone tokyo("Asia/Tokyo");
    std::optional<std::time_t> t = MemberTime(std::nullopt, 0x21223801);  // 1996-09-02 07:00:02
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, std::time_t{841647602} - 9 * 3600);  // 07:00:02 in Tokyo is 22:00:02 UTC the day before
    EXPECT_EQ(FormatLocalDate(*t), "1996-09-02");
    EXPECT_EQ(FormatLocalTime(*t), "07:00:02");
    EXPECT_FALSE(MemberTime(std::nullopt, 0).has_value());
}

}  // namespace
}  // namespace lzhview
