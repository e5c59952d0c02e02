// Decodes every member of an archive in memory with libarchive (the library
// behind bsdtar), through its public API only: a reader with the LHA format
// over the bytes, and archive_read_data into a buffer that is thrown away.
// libarchive checks each member's CRC as it reads (the filter checks none);
// that cannot be switched off.
#pragma once

#include "bench/reader_outcome.h"

namespace lzhbench {

ReaderOutcome DecodeWithLibarchive(const std::vector<uint8_t>& archive);

}  // namespace lzhbench
