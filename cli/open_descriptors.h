// The open-file limit of the process (RLIMIT_NOFILE) and what is left of it:
// an extraction with many jobs keeps no more files open at once than that.
#pragma once

#include <cstddef>

namespace lzhview {

// Descriptors the process may still open: its soft limit less those open
// now. SIZE_MAX when there is no limit.
size_t DescriptorsLeft();

}  // namespace lzhview
