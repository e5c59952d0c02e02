// The BitReader: a member's packed data as one bit string, most significant
// bit of each byte first.
//
// The data is read from the input stream in blocks of up to 8,192 bytes into
// the I/O buffer, never beyond the member's data (packedLeft counts what is
// still unread). bitBuffer holds the next bits, the next one in bit 63;
// bitCount of them are the member's data; behind them stand zeros or the
// data's own next bits. Outside a call the buffer holds at least 32 bits of
// data, or all that is left.
//
// Consuming a bit beyond the member's data marks the data exhausted; looking
// ahead at the zeros behind it does not.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "filter/filter_context.h"

inline constexpr int32_t kBitsKeptAhead = 32;

// Starts the member's packed data: packedLeft bytes from the input's
// current position, nothing read ahead yet.
void StartPackedData(uint32_t dataSize, FilterContext& context);

// Fills bitBuffer with the first bits of the data.
void PrimeBits(FilterContext& context);

// Tops bitBuffer up to more than 56 bits of data, as far as the data goes.
void RefillBits(FilterContext& context);

// The next byte of the data for the byte-aligned methods; false (and the
// data exhausted) when the member's data or the input has ended.
bool NextDataByte(uint8_t& byte, FilterContext& context);

// The next 16 bits, the next bit in bit 15.
inline uint16_t LookAhead(const FilterContext& context) { return static_cast<uint16_t>(context.bitBuffer >> 48); }

namespace bit_reader_detail {

// Eight bytes at once while the block read ahead has them: the bytes that fit
// whole are taken; the bits of the next byte that also land in the buffer are
// the same bits its own turn puts there.
__attribute__((always_inline)) inline bool RefillEightBytes(FilterContext& context) {
    if (context.readEnd - context.readPos < 8) return false;
    uint64_t word;
    std::memcpy(&word, context.ioBuffer + context.readPos, 8);
    word = __builtin_bswap64(word);
    uint32_t bytes = static_cast<uint32_t>(64 - context.bitCount) / 8;
    context.bitBuffer |= word >> context.bitCount;
    context.readPos += bytes;
    context.bitCount += static_cast<int32_t>(bytes * 8);
    return true;
}

__attribute__((always_inline)) inline void ConsumeAtMost32(uint32_t n, FilterContext& context) {
    if (static_cast<int32_t>(n) > context.bitCount) {
        // Only once the data has ended can fewer bits than are kept ahead remain.
        context.dataExhausted = 1;
        context.bitBuffer = 0;
        context.bitCount = 0;
        return;
    }
    context.bitBuffer <<= n;
    context.bitCount -= static_cast<int32_t>(n);
    if (context.bitCount < kBitsKeptAhead && !RefillEightBytes(context)) RefillBits(context);
}

}  // namespace bit_reader_detail

// More than 32 bits at once, which only a corrupt table asks for.
void ConsumeManyBits(uint8_t n, FilterContext& context);

// Drops n bits from the front of the bit string; any n, 0 included.
__attribute__((always_inline)) inline void ConsumeBits(uint8_t n, FilterContext& context) {
    if (n <= 32) [[likely]] {
        bit_reader_detail::ConsumeAtMost32(n, context);
        return;
    }
    ConsumeManyBits(n, context);
}

// The next n bits (0..16) as a number, first bit most significant, consumed.
__attribute__((always_inline)) inline uint16_t ReadBits(uint8_t n, FilterContext& context) {
    if (n == 0) return 0;
    uint16_t value = static_cast<uint16_t>(context.bitBuffer >> (64 - n));
    bit_reader_detail::ConsumeAtMost32(n, context);
    return value;
}

// The BitReader's state held in locals, for a decoding loop that runs only
// while the block read ahead holds at least kFastInputMargin more bytes. Every
// refill then finds eight bytes, so no bit beyond the data is consumed and no
// read is issued. Consume moves the state exactly as ConsumeBits does;
// RefillBelow64 and Take may hold more bytes of the block in the buffer than
// ConsumeBits would, which changes no bit taken and no read issued: the next block is read
// when fewer than kBitsKeptAhead bits of the current one are left unconsumed,
// however full the buffer was kept.
//
// A top-up reads the eight bytes at the read position at once, so a turn of
// a fast loop needs the bytes it consumes and eight more behind them: each
// loop states the most bits one of its turns takes and asserts that its
// margin holds them (FastInputMarginFor).
inline constexpr uint32_t kTopUpBytes = sizeof(uint64_t);
constexpr uint32_t FastInputMarginFor(uint32_t mostTurnBits) { return (mostTurnBits + 7) / 8 + kTopUpBytes; }
inline constexpr uint32_t kFastInputMargin = 32;

struct FastBits {
    uint64_t buffer;
    int32_t count;
    uint32_t pos;
    const uint8_t* data;

    explicit FastBits(const FilterContext& context)
        : buffer(context.bitBuffer), count(context.bitCount), pos(context.readPos), data(context.ioBuffer) {}

    // Hands the state back with at least kBitsKeptAhead bits, or all that is
    // left, as the careful path expects it. The top-up is the careful one:
    // a state loaded from the careful path at the end of the data may stand
    // at the end of the block read ahead, where no eight bytes are left.
    void Store(FilterContext& context) const {
        context.bitBuffer = buffer;
        context.bitCount = count;
        context.readPos = pos;
        if (count < kBitsKeptAhead) RefillBits(context);
    }

    uint16_t Peek16() const { return static_cast<uint16_t>(buffer >> 48); }

    // n <= 32; the buffer then holds at least 32 bits of data.
    __attribute__((always_inline)) void Consume(uint32_t n) {
        assert(n <= 32 && static_cast<int32_t>(n) <= count);
        buffer <<= n;
        count -= static_cast<int32_t>(n);
        if (count < kBitsKeptAhead) {
            uint64_t word;
            std::memcpy(&word, data + pos, 8);
            word = __builtin_bswap64(word);
            const uint32_t bytes = static_cast<uint32_t>(64 - count) / 8;
            buffer |= word >> count;
            pos += bytes;
            count += static_cast<int32_t>(bytes * 8);
        }
    }

    // Tops the buffer up to 56..63 bits from a count of 0..63, eight bytes
    // read at once: the whole bytes of the word that fit are counted
    // (7 - count / 8 of them), which leaves count | 56.
    __attribute__((always_inline)) void RefillBelow64() {
        assert(count >= 0 && count < 64);
        uint64_t word;
        std::memcpy(&word, data + pos, 8);
        buffer |= __builtin_bswap64(word) >> count;
        pos += 7u - (static_cast<uint32_t>(count) >> 3);
        count |= 56;
    }

    // A full buffer (64 bits) gives its last byte back, so RefillBelow64 can
    // take it: those eight bits stay in the buffer as the data's own next bits.
    void LeaveRoomForRefill() {
        if (count == 64) {
            count = 56;
            --pos;
        }
    }

    // Drops n bits that the buffer holds, with no refill.
    __attribute__((always_inline)) void Take(uint32_t n) {
        assert(static_cast<int32_t>(n) <= count);
        buffer <<= n;
        count -= static_cast<int32_t>(n);
    }

    // n <= 16.
    __attribute__((always_inline)) uint16_t Read(uint32_t n) {
        if (n == 0) return 0;
        const uint16_t value = static_cast<uint16_t>(buffer >> (64 - n));
        Consume(n);
        return value;
    }
};
