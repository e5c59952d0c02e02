#include "cli/member_outcome.h"

#include <cstring>
#include <fmt/format.h>

namespace lzhview {

namespace {
constexpr uint16_t kStatusOutOfRange = 2;
}

std::string WriteProblem(int writeError) {
    return writeError != 0 ? fmt::format("write failed: {}", std::strerror(writeError)) : "write failed";
}

std::string ExtractionProblem(const lzhhost::Extraction& extraction, const MemberSink& sink, uint64_t originalSize,
                              int writeError) {
    if (extraction.result != 0)
        return extraction.status == kStatusOutOfRange ? "the filter refused the request (index out of range)"
                                                      : fmt::format("the filter refused the request (result {})",
                                                                    extraction.result);
    if (sink.forwardFailed()) return WriteProblem(writeError);
    if (sink.overflowed()) return fmt::format("more data than the header's {} bytes", originalSize);
    if (extraction.status != 0 || sink.count() != originalSize) {
        if (sink.count() < originalSize)
            return fmt::format("data damaged or cut short ({} of {} bytes)", sink.count(), originalSize);
        return "the filter reported a failure (damaged data or an unknown method)";
    }
    return {};
}

}  // namespace lzhview
