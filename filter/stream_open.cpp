// Opening an archive: the file-type check, the search for the first member
// header (in a self-extracting program: a header's shape in the first 4,096
// bytes, else a sound header in the first 256 KiB), the working buffers and
// the host's open-info record; and closing it.
#include <cstring>

#include "filter/filter_context.h"
#include "filter/host_calls.h"
#include "filter/self_extracting_scan.h"

namespace {

constexpr uint32_t kSfxScanBytes = 4096;
constexpr uint32_t kOpenInfoKindOffset = 0;
constexpr uint32_t kOpenInfoValueOffset = 4;
constexpr uint32_t kOpenInfoNameOffset = 24;
constexpr char kPlainTypeName[] = "LZH Compress";
constexpr char kSfxTypeName[] = "Self-Extracting LZH";

// The shape of a member header at p: the dashes of its method string
// (bytes p+2 and p+6), 'l' at p+3, and a level byte (p+20) below 3.
bool LooksLikeHeader(const uint8_t* b, uint32_t p) {
    return b[p + 2] == '-' && b[p + 3] == 'l' && b[p + 6] == '-' && b[p + 20] < 3;
}

// Both position fields from two Tells. Where Tell fails, the listing starts
// from the position just sought; the input position stays unknown.
void TakeFirstHeaderPosition(FilterContext& context, uint32_t sought) {
    uint32_t told = InputTell(context);
    context.listPosition = told != kUnknownPosition ? told : sought;
    InputTell(context);
}

}  // namespace

extern "C" {

int32_t VwStreamOpen(HostStream* stream, uint16_t fileType, const char* /*fileName*/, void* openInfo,
                     FilterContext* context) {
    FilterContext& c = *context;
    c.inputStream = stream;
    c.errorFlag = 0;
    c.endOfInput = 0;
    // A context still holding buffers from an earlier open gives them back
    // first, also when this open fails: nothing of the earlier archive (its
    // member table) outlives it.
    ReleaseBuffers(c);
    if (fileType != LZH_FILE_TYPE_PLAIN && fileType != LZH_FILE_TYPE_SELF_EXTRACTING) return LZH_OPEN_BAD_TYPE;

    const char* typeName = nullptr;
    if (fileType == LZH_FILE_TYPE_PLAIN) {
        InputSeek(c, 0, 0);
        TakeFirstHeaderPosition(c, 0);
        if (AllocateBuffers(c) != 0) return LZH_OPEN_NO_MEMORY;
        BindBuffers(c);
        typeName = kPlainTypeName;
    } else {
        if (AllocateBuffers(c) != 0) return LZH_OPEN_NO_MEMORY;
        BindBuffers(c);
        std::memset(c.ioBuffer, 0, kIoBufferSize);
        uint32_t n = InputRead(c, c.ioBuffer, kSfxScanBytes);
        uint32_t p = 0;
        bool found = false;
        for (; n > 20 && p + 20 < n; ++p) {
            if (LooksLikeHeader(c.ioBuffer, p)) {
                found = true;
                break;
            }
        }
        // Archives of later self-extractors start beyond the first 4,096
        // bytes: there only a sound header is taken. Only when all of those
        // bytes arrived: a program shorter than that carries no archive
        // behind them, and one whose read failed is not known to hold none.
        if (!found && n == kSfxScanBytes) found = FindSoundHeader(c, p);
        if (!found) return LZH_OPEN_NO_HEADER;
        InputSeek(c, 0, static_cast<int32_t>(p));
        TakeFirstHeaderPosition(c, p);
        typeName = kSfxTypeName;
    }
    auto* info = static_cast<uint8_t*>(openInfo);
    std::memcpy(&c.openInfoValue, info + kOpenInfoValueOffset, 4);
    const uint32_t kind = kFilterKind;
    std::memcpy(info + kOpenInfoKindOffset, &kind, 4);
    std::memcpy(info + kOpenInfoNameOffset, typeName, std::strlen(typeName) + 1);

    c.headerPosition = 0;
    c.lh3CodesLeftInBlock = 0;
    UnbindBuffers(c);
    return LZH_OPEN_OK;
}

void VwStreamClose(HostStream* /*stream*/, FilterContext* context) {
    ReleaseBuffers(*context);
    context->listedCount = 0;
    context->extractableCount = 0;
}

}  // extern "C"
