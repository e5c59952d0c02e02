// STUB
#include "archive/member_header.h"
#include "filter/filter_context.h"
uint16_t ReadMemberHeader(MemberHeader&, FilterContext&) { return kArchiveEnd; }
void DosFromUnixTime(uint32_t, uint16_t& d, uint16_t& t) { d = t = 0; }
