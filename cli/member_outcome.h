// What became of one member's extraction, in words.
#pragma once

#include <string>

#include "cli/member_sink.h"
#include "host/archive_session.h"

namespace lzhview {

// "" when the member came out whole: the filter succeeded and exactly its
// original size arrived; otherwise the reason it failed.
// A write that failed with `writeError` (0 when unknown), in words.
std::string WriteProblem(int writeError);

std::string ExtractionProblem(const lzhhost::Extraction& extraction, const MemberSink& sink, uint64_t originalSize,
                              int writeError);

}  // namespace lzhview
