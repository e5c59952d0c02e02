// The BitReader: packed data as one bit string, most significant bit of each
// byte first. lookAhead holds the next 16 bits (the next bit in bit 15),
// followed by the top pendingBits bits of pendingByte.
#include "extract/decoder_frame.h"
#include "filter/host_calls.h"

namespace {

// The next byte of the member's data. Once the data is used up (packedLeft is
// 0, or the input stream delivered nothing), zero bytes enter instead and are
// counted, so that a decoder consuming them can be told apart from one that
// only looks ahead at them.
uint8_t NextPackedByte(FilterContext& context) {
    if (context.packedLeft > 0) {
        uint8_t byte = 0;
        if (InputRead(context, &byte, 1) == 1) {
            --context.packedLeft;
            return byte;
        }
        context.packedLeft = 0;
    }
    ++context.phantomBytes;
    return 0;
}

}  // namespace

void PrimeBits(FilterContext& context) {
    context.lookAhead = 0;
    context.pendingByte = 0;
    context.pendingBits = 0;
    context.phantomBytes = 0;
    context.dataExhausted = 0;
    ConsumeBits(16, context);
}

void ConsumeBits(uint8_t n, FilterContext& context) {
    while (n > context.pendingBits) {
        n = static_cast<uint8_t>(n - context.pendingBits);
        context.lookAhead = static_cast<uint16_t>((context.lookAhead << context.pendingBits) +
                                                  (context.pendingByte >> (8 - context.pendingBits)));
        context.pendingByte = NextPackedByte(context);
        context.pendingBits = 8;
    }
    context.pendingBits = static_cast<uint8_t>(context.pendingBits - n);
    context.lookAhead = static_cast<uint16_t>((context.lookAhead << n) + (context.pendingByte >> (8 - n)));
    context.pendingByte = static_cast<uint8_t>(context.pendingByte << n);
    // The bit string now holds 16 + pendingBits bits, the zero bytes fed in
    // after the data at its end. More of them than that: a bit beyond the
    // member's data has been consumed.
    if (context.phantomBytes * 8u > 16u + context.pendingBits) context.dataExhausted = 1;
}

uint16_t ReadBits(uint8_t n, FilterContext& context) {
    if (n == 0) return 0;
    uint16_t value = static_cast<uint16_t>(context.lookAhead >> (16 - n));
    ConsumeBits(n, context);
    return value;
}
