// MS-DOS date and time of a Unix time stamp (level 2 headers).
#include "archive/member_header.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kDaysFrom1970To1980 = 3652;
constexpr uint32_t kDaysPerFourYears = 1461;  // a leap year and three common years
constexpr uint32_t kDaysPerLeapYear = 366;
constexpr uint32_t kDaysPerCommonYear = 365;
constexpr uint32_t kLeapYearMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint32_t kCommonYearMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

// No time-zone adjustment. Every fourth year from 1980 on is a leap year,
// 2100 included; a time stamp before 1980 becomes 1980-01-01 and keeps its
// time of day.
void DosFromUnixTime(uint32_t t, uint16_t& dosDate, uint16_t& dosTime) {
    uint32_t days = t / kSecondsPerDay;
    uint32_t secs = t % kSecondsPerDay;
    uint32_t e = days >= kDaysFrom1970To1980 ? days - kDaysFrom1970To1980 : 0;

    uint32_t year = (e / kDaysPerFourYears) * 4;  // years since 1980
    uint32_t r = e % kDaysPerFourYears;
    if (r >= kDaysPerLeapYear) {
        r -= kDaysPerLeapYear;
        year += 1;
        if (r >= kDaysPerCommonYear) {
            uint32_t k = r / kDaysPerCommonYear;
            year += k;
            r -= kDaysPerCommonYear * k;
        }
    }

    const uint32_t* monthDays = year % 4 == 0 ? kLeapYearMonthDays : kCommonYearMonthDays;
    uint32_t month = 0;
    while (month < 12 && r >= monthDays[month]) {
        r -= monthDays[month];
        ++month;
    }

    dosTime = static_cast<uint16_t>((secs / 3600) * 2048 + ((secs / 60) % 60) * 32 + (secs % 60) / 2);
    dosDate = static_cast<uint16_t>(year * 512 + (month + 1) * 32 + (r + 1));
}
