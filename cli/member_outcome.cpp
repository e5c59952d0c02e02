/*
 * Judges one member's extraction and puts the verdict in words. ExpectationOf rereads the header
 * into a MemberExpectation, which ExtractionProblem weighs against the filter's result and what
 * the sink counted and summed. The first check that matches gives the only reason reported, so the
 * order of the checks decides the message.
 */
#include "cli/member_outcome.h"

#include <cstring>
#include <fmt/format.h>

#include "cli/member_name.h"

namespace lzhview {

namespace {
constexpr uint16_t kStatusOutOfRange = 2;
}

MemberExpectation ExpectationOf(MemberFactsReader& reader, uint32_t headerPosition, uint64_t archiveSize) {
    MemberExpectation expected;
    const std::optional<MemberFactsReader::Brief> header = reader.BriefAt(headerPosition);
    // The defaults go back with headerRead false; ExtractionProblem reports that only when nothing
    // else failed.
    if (!header) return expected;
    expected.headerRead = true;
    if (header->hasCrc) expected.crc = header->crc;
    expected.method = header->method;
    expected.dataPastEnd = header->nextPosition > archiveSize;
    return expected;
}

std::string Grouped(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in where the digits left are a multiple of three: 18092 gets one at index
        // 2, with three left. Index 0 is excluded, or 123 would start with a comma.
        if (at != 0 && (digits.size() - at) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[at]);
    }
    return grouped;
}

std::string WriteProblem(int writeError) {
    return writeError != 0 ? fmt::format("write failed: {}", std::strerror(writeError)) : "write failed";
}

std::string ReadFailureText(int readError) {
    return fmt::format("reading the archive failed: {}", std::strerror(readError));
}

std::string ExtractionProblem(const lzhhost::Extraction& extraction, const MemberSink& sink, uint64_t originalSize,
                              int writeError, int readError, const MemberExpectation& expected) {
    if (readError != 0) return ReadFailureText(readError);
    if (extraction.result != 0)
        return extraction.status == kStatusOutOfRange ? "the filter refused the request (index out of range)"
                                                      : fmt::format("the filter refused the request (result {})",
                                                                    extraction.result);
    // Asked before the counts, so a failed write is not worded as damaged data.
    if (sink.forwardFailed()) return WriteProblem(writeError);
    if (sink.overflowed()) return fmt::format("more data than the header's {} bytes", Grouped(originalSize));
    // A zero status is not enough: a count off the original size fails too.
    if (extraction.status != 0 || sink.count() != originalSize) {
        if (expected.headerRead && !IsKnownMethod(expected.method.c_str()))
            return "unknown method " + EscapeControls(expected.method);
        if (sink.count() < originalSize)
            return fmt::format("{} at byte {} of {}", expected.dataPastEnd ? "cut short" : "data damaged: decoding stopped",
                               Grouped(sink.count()), Grouped(originalSize));
        return "the filter reported a failure (damaged data)";
    }
    if (!expected.headerRead) return "its header could not be read again for the CRC";
    // Without a stored CRC there is nothing to compare, and the member passes on status and size.
    if (expected.crc && *expected.crc != sink.crc())
        return fmt::format("CRC mismatch (header {:04x}, data {:04x})", *expected.crc, sink.crc());
    return {};
}

}  // namespace lzhview
