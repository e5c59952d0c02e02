/*
 * Unpacks a 32-bit MS-DOS stamp into calendar fields, from which the text forms and the local-time
 * conversion are built. The DOS formatters print the fields unchecked, while the conversion
 * rejects out-of-range ones before mktime could normalise them. MemberTime falls back on that
 * conversion only when no Unix time is given.
 */
#include "cli/dos_date_time.h"

#include <fmt/format.h>

namespace lzhview {

namespace {
constexpr unsigned kDosEpochYear = 1980;
}

DosDateTime DecodeDosDateTime(uint32_t value) {
    uint32_t date = value >> 16;
    uint32_t time = value & 0xFFFF;
    // Seconds are stored halved, so odd ones cannot occur: 0x5A6F6DAF gives 2025-03-15 13:45:30,
    // its low five bits 15 doubled to 30.
    return DosDateTime{kDosEpochYear + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
                       time >> 11,                  (time >> 5) & 0x3F, (time & 0x1F) * 2};
}

std::string FormatDosDate(uint32_t value) {
    DosDateTime d = DecodeDosDateTime(value);
    return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

std::string FormatDosTime(uint32_t value) {
    DosDateTime d = DecodeDosDateTime(value);
    return fmt::format("{:02}:{:02}:{:02}", d.hours, d.minutes, d.seconds);
}

std::optional<std::time_t> DosDateTimeToLocal(uint32_t value) {
    DosDateTime d = DecodeDosDateTime(value);
    // A month or day of 0 fails here, so an all-zero stamp gives no time; seconds fields 30 and 31
    // decode to 60 and 62 and fail too.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hours > 23 || d.minutes > 59 || d.seconds > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = static_cast<int>(d.year) - 1900;
    tm.tm_mon = static_cast<int>(d.month) - 1;
    tm.tm_mday = static_cast<int>(d.day);
    tm.tm_hour = static_cast<int>(d.hours);
    tm.tm_min = static_cast<int>(d.minutes);
    tm.tm_sec = static_cast<int>(d.seconds);
    // Negative: mktime works out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

std::optional<std::time_t> MemberTime(std::optional<uint32_t> unixTime, uint32_t dosDateTime) {
    if (unixTime) return static_cast<std::time_t>(*unixTime);
    return DosDateTimeToLocal(dosDateTime);
}

namespace {
std::tm Local(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return tm;
}
}  // namespace

std::string FormatLocalDate(std::time_t when) {
    std::tm tm = Local(when);
    return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string FormatLocalTime(std::time_t when) {
    std::tm tm = Local(when);
    return fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace lzhview
