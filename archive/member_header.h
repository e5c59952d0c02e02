// Member headers of LZH archives, levels 0 to 3: the reader of the decoded record (filter/member_record.h) and its steps.
#pragma once

#include <cstdint>

#include "filter/member_record.h"

struct FilterContext;

// Results of ReadMemberHeader.
enum : uint16_t { kHeaderRead = 0, kHeaderInvalid = 1, kArchiveEnd = 2 };

// Reads one header from the input stream's current position into record,
// with ParseMemberHeader (archive/member_header_parser.h) over the input
// stream. 0: read, the stream stands at the member's packed data; 1: invalid
// (errorFlag set); 2: the archive ends here (an end byte, no bytes, or a
// header cut short inside its fixed part).
uint16_t ReadMemberHeader(MemberHeader& record, FilterContext& context);

// Steps of the reader. osName from an operating-system id byte: "MSDOS" for
// 'M', "UNIX" for 'U', "Unknown" for any other byte.
void SetOsName(MemberHeader& record, uint8_t id);
// '/' becomes a backslash; in an MS-DOS name the single-byte letters A..Z
// become lower case. The second byte of a double-byte character is kept.
void NormaliseName(MemberHeader& record);
// True when the name's last character is a single-byte backslash.
bool IsDirectoryName(const char* name);

// MS-DOS date and time of a Unix time stamp, without time-zone adjustment;
// times before 1980 become 1980-01-01 with their time of day.
void DosFromUnixTime(uint32_t t, uint16_t& dosDate, uint16_t& dosTime);
