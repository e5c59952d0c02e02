// Member extraction: the host's request through VwDoSpecial, the method
// lookup, and the chunked reading of the input for the stored copy.
#include <cstring>

#include "archive/member_header.h"
#include "extract/decoder_frame.h"
#include "extract/stored_copy.h"
#include "filter/host_calls.h"

namespace {

// Status cell values of VwDoSpecial.
constexpr uint16_t kStatusSuccess = 0;
constexpr uint16_t kStatusFailure = 1;
constexpr uint16_t kStatusRefused = 2;
constexpr int32_t kResultRan = 0;
constexpr int32_t kResultRefused = 9;
constexpr uint8_t kFlagByHeaderPosition = 0x01;
constexpr uint16_t kChunkSize = 8192;
constexpr uint32_t kErrorMissingRequest = 461;  // SOAbortWithError code

// The request record, read at the host's byte offsets:
//   0   pointer  output HostStream
//   20  uint8    flags: bit 0 set = named by header position, clear = by index
//   24  uint32   listing index
//   40  uint32   header position
struct Request {
    HostStream* output;
    uint8_t flags;
    uint32_t index;
    uint32_t headerPosition;
};

Request ReadRequest(const void* record) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    Request r{};
    std::memcpy(&r.output, bytes + LZH_REQUEST_OUTPUT_OFFSET, sizeof r.output);
    std::memcpy(&r.flags, bytes + LZH_REQUEST_FLAGS_OFFSET, sizeof r.flags);
    std::memcpy(&r.index, bytes + LZH_REQUEST_INDEX_OFFSET, sizeof r.index);
    std::memcpy(&r.headerPosition, bytes + LZH_REQUEST_POSITION_OFFSET, sizeof r.headerPosition);
    return r;
}

void SetStatus(uint16_t* status, uint16_t value) {
    if (status != nullptr) *status = value;
}

// The header position the request names, or false for an index that no
// listed member holds (out of range, or an entry no member has filled).
bool ChooseHeaderPosition(const FilterContext& c, const Request& r, uint32_t& position) {
    if ((r.flags & kFlagByHeaderPosition) != 0) {
        position = r.headerPosition;
        return true;
    }
    if (r.index >= c.extractableCount || r.index >= c.tableCapacity) return false;
    position = c.memberOffsetTable[r.index];
    return position != kUnknownPosition;
}

// The input stands at `position` only when a Tell on this very stream
// reported it since the stream last moved.
bool InputStandsAt(const FilterContext& c, uint32_t position) {
    return c.inputPosition != kUnknownPosition && c.positionStream == c.inputStream && c.inputPosition == position;
}

}  // namespace

bool LookUpMethod(const char methodString[5], uint16_t& methodId) {
    // Searched in MethodId order.
    for (uint16_t id = 0; id < kMethodCount; ++id) {
        if (std::memcmp(methodString, kMethodFacts[id].string, 5) == 0) {
            methodId = id;
            return true;
        }
    }
    return false;
}

uint16_t ReadChunk(uint16_t count, FilterContext& c) {
    uint16_t got = static_cast<uint16_t>(InputRead(c, c.ioBuffer, count));
    if (got == 0) c.endOfInput = 1;
    InputTell(c);
    if (got != count && c.endOfInput == 0) c.errorFlag = 1;
    return got;
}

uint16_t ExtractMember(FilterContext& c) {
    uint16_t read = ReadMemberHeader(c.header, c);
    InputTell(c);
    if (read != kHeaderRead) return 1;
    uint16_t methodId = 0;
    if (!LookUpMethod(c.header.methodString, methodId)) return 1;
    c.header.methodId = methodId;
    if (kMethodFacts[methodId].stored) {
        CopyStoredMember(c);
    } else {
        DecodeMember(c);
    }
    return c.errorFlag != 0 ? 1 : 0;
}

extern "C" int32_t VwDoSpecial(HostStream* input, const void* request, ProgressProc progress, void* progressUser,
                               uint16_t* status, void* /*reserved*/, FilterContext* context) {
    if (context == nullptr) return kResultRefused;
    FilterContext& c = *context;
    // A missing request is answered first, whether the archive is open or not.
    if (request == nullptr) {
        HostAbortWithError(c, kErrorMissingRequest);
        return kResultRefused;
    }
    // An archive that is not open (no buffers) is refused without touching anything.
    if (!HoldsBuffers(c)) {
        SetStatus(status, kStatusRefused);
        return kResultRefused;
    }
    const Request r = ReadRequest(request);

    BindBuffers(c);
    c.progressProc = progress;
    c.progressUser = progressUser;
    c.errorFlag = 0;
    SetStatus(status, kStatusSuccess);
    c.inputStream = input;
    c.outputStream = r.output;

    uint32_t position = 0;
    if (!ChooseHeaderPosition(c, r, position)) {
        UnbindBuffers(c);
        SetStatus(status, kStatusRefused);
        return kResultRefused;
    }
    // Nowhere to write: a failure, before anything is read.
    if (r.output == nullptr) {
        c.errorFlag = 1;
        SetStatus(status, kStatusFailure);
        UnbindBuffers(c);
        return kResultRan;
    }
    c.chunkSize = kChunkSize;
    c.headerPosition = position;
    if (!InputStandsAt(c, position)) InputSeek(c, 0, static_cast<int32_t>(position));
    // Each member starts with the input not at its end: a read of an earlier
    // member that delivered nothing says nothing of this one.
    c.endOfInput = 0;

    uint16_t outcome = ExtractMember(c);
    c.errorFlag = outcome;
    SetStatus(status, outcome != 0 ? kStatusFailure : kStatusSuccess);
    UnbindBuffers(c);
    return kResultRan;
}
