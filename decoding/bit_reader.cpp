#include "decoding/bit_reader.h"

#include <algorithm>

#include "filter/host_calls.h"

namespace {

// Reads the next block of the member's data into the I/O buffer; false when
// nothing is left (the data is used up, or the input delivered nothing).
bool FillReadAhead(FilterContext& context) {
    if (context.packedLeft == 0) return false;
    uint32_t count = std::min(context.packedLeft, kIoBufferSize);
    uint32_t got = InputRead(context, context.ioBuffer, count);
    if (got == 0) {
        context.packedLeft = 0;
        return false;
    }
    context.packedLeft -= got;
    context.readPos = 0;
    context.readEnd = got;
    return true;
}

}  // namespace

void StartPackedData(uint32_t dataSize, FilterContext& context) {
    context.packedLeft = dataSize;
    context.readPos = 0;
    context.readEnd = 0;
    context.bitBuffer = 0;
    context.bitCount = 0;
    context.dataExhausted = 0;
}

void PrimeBits(FilterContext& context) {
    context.bitBuffer = 0;
    context.bitCount = 0;
    RefillBits(context);
}

void RefillBits(FilterContext& context) {
    if (bit_reader_detail::RefillEightBytes(context)) return;
    while (context.bitCount <= 56) {
        // The next block is read once fewer than kBitsKeptAhead bits of this
        // one are left: a point that depends only on the bits consumed, not
        // on how far the buffer was filled before.
        if (context.readPos == context.readEnd &&
            (context.bitCount >= kBitsKeptAhead || !FillReadAhead(context)))
            return;
        context.bitBuffer |= static_cast<uint64_t>(context.ioBuffer[context.readPos++]) << (56 - context.bitCount);
        context.bitCount += 8;
    }
}

void ConsumeManyBits(uint8_t n, FilterContext& context) {
    uint32_t left = n;
    for (; left > 32; left -= 32) bit_reader_detail::ConsumeAtMost32(32, context);
    bit_reader_detail::ConsumeAtMost32(left, context);
}

bool NextDataByte(uint8_t& byte, FilterContext& context) {
    if (context.readPos == context.readEnd && !FillReadAhead(context)) {
        context.dataExhausted = 1;
        byte = 0;
        return false;
    }
    byte = context.ioBuffer[context.readPos++];
    return true;
}
