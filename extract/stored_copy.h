// The copy of members stored without compression (-lh0- and -lz4-).
#pragma once

#include "filter/filter_context.h"

// Copies the member's data (its original size, at most its data) from the
// input's current position to the output in chunks; the outcome is in
// errorFlag.
void CopyStoredMember(FilterContext& context);
