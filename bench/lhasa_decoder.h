// Decodes every member of an archive in memory with liblhasa, through its
// public API only: an input stream over the bytes, a reader, and
// lha_reader_read into a buffer that is thrown away (no checksum check, as
// the filter checks none either).
#pragma once

#include "bench/reader_outcome.h"

namespace lzhbench {

ReaderOutcome DecodeWithLhasa(const std::vector<uint8_t>& archive);

}  // namespace lzhbench
