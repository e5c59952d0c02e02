// What became of one member's extraction, in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/member_facts.h"
#include "cli/member_sink.h"
#include "host/archive_session.h"

namespace lzhview {

// What a member's header, read again, says its extraction must give.
struct MemberExpectation {
    bool headerRead = false;      // false: the header could not be read again
    std::optional<uint16_t> crc;  // the data's CRC-16 as stored; none when the header has none
    std::string method;           // e.g. "-lh5-"
    bool dataPastEnd = false;     // the packed data runs past the archive's end
};

// The expectation of the member whose header stands at `headerPosition` in
// an archive of `archiveSize` bytes.
MemberExpectation ExpectationOf(MemberFactsReader& reader, uint32_t headerPosition, uint64_t archiveSize);

// A number with its thousands grouped: 18,092.
std::string Grouped(uint64_t value);

// A write that failed with `writeError` (0 when unknown), in words.
std::string WriteProblem(int writeError);
// A read of the archive that failed with `readError`, in words.
std::string ReadFailureText(int readError);

// "" when the member came out whole: the archive was read without a failure
// (`readError` 0), the filter succeeded, exactly its original size arrived
// and its CRC-16 is the one its header stores (when it stores one);
// otherwise the reason it failed.
std::string ExtractionProblem(const lzhhost::Extraction& extraction, const MemberSink& sink, uint64_t originalSize,
                              int writeError, int readError, const MemberExpectation& expected);

}  // namespace lzhview
