// The stored copy of -lh0- and -lz4- members: chunks of chunkSize bytes
// through the I/O buffer, one progress report per full chunk, then a final
// part and the closing report of 100.
#include "extract/stored_copy.h"

#include <algorithm>

#include "extract/decoder_frame.h"
#include "extract/progress_report.h"
#include "filter/host_calls.h"

namespace {

// Reads up to `count` bytes of the member's data into the I/O buffer and
// writes what arrived. `dataLeft` counts the member's data still unread: the
// copy never reads beyond it into the following members. Returns the bytes
// that arrived; a written count that differs from them sets errorFlag.
uint32_t CopyPiece(FilterContext& c, uint32_t count, uint32_t& dataLeft) {
    uint32_t ask = std::min(count, dataLeft);
    if (ask == 0) return 0;
    uint32_t got = ReadChunk(static_cast<uint16_t>(ask), c);
    dataLeft -= got;
    if (got > 0 && OutputWrite(c, c.ioBuffer, got) != got) c.errorFlag = 1;
    return got;
}

}  // namespace

void CopyStoredMember(FilterContext& c) {
    const uint32_t total = c.header.originalSize;
    uint32_t remaining = total;
    uint32_t dataLeft = MemberDataSize(c.header);

    // Full chunks, each reported with the share copied before it.
    while (remaining >= c.chunkSize) {
        uint32_t got = CopyPiece(c, c.chunkSize, dataLeft);
        if (got != c.chunkSize) c.errorFlag = 1;  // short read, end of input or end of the data
        if (c.errorFlag != 0 || c.endOfInput != 0) {
            c.errorFlag = 1;
            return;
        }
        if (ReportProgress(c, ProgressPercentage(total - remaining, total))) {
            c.errorFlag = 1;
            ReportDone(c);
            return;
        }
        remaining -= got;
    }

    // The final part, shorter than a chunk.
    if (remaining > 0 && c.endOfInput == 0) remaining -= CopyPiece(c, remaining, dataLeft);
    if (remaining != 0) c.errorFlag = 1;
    ReportDone(c);
}
