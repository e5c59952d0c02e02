// Helpers for the extraction tests: a recording ProgressProc, and a context
// prepared to decode one member whose header fields are set by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "extract/decoder_frame.h"
#include "host/request_builders.h"
#include "tests/support/context_fixture.h"

namespace lzhtest {

// Records every percentage; answers with `answer(callIndex)` (default 0).
struct ProgressLog {
    std::vector<uint32_t> reports;
    std::function<int32_t(size_t call)> answer;

    static int32_t Proc(void* user, uint32_t percentage) {
        auto& log = *static_cast<ProgressLog*>(user);
        log.reports.push_back(percentage);
        return log.answer ? log.answer(log.reports.size() - 1) : 0;
    }
    void Install(FilterContext& c) {
        c.progressProc = &Proc;
        c.progressUser = this;
    }
};

// A member of `method` with `data` as its packed data, followed in the input
// by `trailing` bytes of other members.
inline void PrepareMember(OpenContext& open, uint16_t method, const std::vector<uint8_t>& data,
                          uint32_t originalSize, std::vector<uint8_t> trailing = {}) {
    std::vector<uint8_t> input = data;
    input.insert(input.end(), trailing.begin(), trailing.end());
    open.SetInput(std::move(input));
    FilterContext& c = open.ctx();
    c.header = MemberHeader{};
    c.header.methodId = method;
    c.header.packedSize = static_cast<uint32_t>(data.size());
    c.header.originalSize = originalSize;
    StartPackedData(c.header.packedSize, c);  // as DecodeMember sets it, for tests that call a method directly
    c.errorFlag = 0;
    c.endOfInput = 0;
    c.chunkSize = 8192;
}

// An extraction request as the host lays it out, by byte offset.
struct RequestRecord {
    alignas(8) uint8_t bytes[LZH_REQUEST_SIZE] = {};
};
inline RequestRecord MakeRequest(HostStream* output, uint8_t flags, uint32_t index, uint32_t headerPosition) {
    const auto record = lzhhost::ExtractRequestRecord::Blank(0xCC)  // bytes the filter must not read as fields
                            .SetOutput(output)
                            .SetFlags((flags & 1) != 0 ? 0xFF : 0xFE)  // only bit 0 counts
                            .SetIndex(index)
                            .SetHeaderPosition(headerPosition);
    RequestRecord r;
    std::memcpy(r.bytes, record.bytes().data(), sizeof r.bytes);
    return r;
}

inline std::vector<uint8_t> Output(OpenContext& open) { return open.output().data(); }
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
inline std::vector<uint8_t> Repeat(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

}  // namespace lzhtest
