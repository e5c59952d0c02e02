// The MS-DOS date and time that a member record carries, as one 32-bit value:
//
//   bits 31..25  year - 1980      bits 15..11  hours
//   bits 24..21  month (1..12)    bits 10..5   minutes
//   bits 20..16  day (1..31)      bits 4..0    seconds / 2
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace lzhview {

struct DosDateTime {
    unsigned year, month, day, hours, minutes, seconds;
};

DosDateTime DecodeDosDateTime(uint32_t value);

// "YYYY-MM-DD" and "HH:MM:SS", the fields as they stand, even out of range.
std::string FormatDosDate(uint32_t value);
std::string FormatDosTime(uint32_t value);

// The value as local time (MS-DOS times carry no zone), or nothing when a
// field is out of range.
std::optional<std::time_t> DosDateTimeToLocal(uint32_t value);

// A member's time: its Unix time where the header stores one (exact, in no
// zone), else its MS-DOS date and time read as local time.
std::optional<std::time_t> MemberTime(std::optional<uint32_t> unixTime, uint32_t dosDateTime);

// "YYYY-MM-DD" and "HH:MM:SS" of a moment in local time.
std::string FormatLocalDate(std::time_t when);
std::string FormatLocalTime(std::time_t when);

}  // namespace lzhview
