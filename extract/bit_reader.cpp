#include "extract/bit_reader.h"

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

uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | p[i];
    return value;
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
    // Eight bytes at once while the block has them: the bytes that fit whole
    // are taken; the bits of the next byte that also land in the buffer are
    // the same bits its own turn puts there.
    if (context.readEnd - context.readPos >= 8) {
        uint64_t word = LoadBigEndian64(context.ioBuffer + context.readPos);
        uint32_t bytes = static_cast<uint32_t>(64 - context.bitCount) / 8;
        context.bitBuffer |= word >> context.bitCount;
        context.readPos += bytes;
        context.bitCount += static_cast<int32_t>(bytes * 8);
        return;
    }
    while (context.bitCount <= 56) {
        if (context.readPos == context.readEnd && !FillReadAhead(context)) return;
        context.bitBuffer |= static_cast<uint64_t>(context.ioBuffer[context.readPos++]) << (56 - context.bitCount);
        context.bitCount += 8;
    }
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
