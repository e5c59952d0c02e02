// The CRC-16 of LZH members: polynomial 0xA001 (0x8005 reflected), initial
// value 0, no final inversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lzhhost {

inline constexpr uint16_t kCrc16Polynomial = 0xA001;

inline constexpr std::array<uint16_t, 256> kCrc16Table = [] {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kCrc16Polynomial : crc >> 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}();

// The table of one byte followed by k zero bytes, k = 0..7, for eight bytes
// a step: slice 0 is the table above.
inline constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16Slices = [] {
    std::array<std::array<uint16_t, 256>, 8> slices{};
    slices[0] = kCrc16Table;
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i)
            slices[k][i] = static_cast<uint16_t>((slices[k - 1][i] >> 8) ^ kCrc16Table[slices[k - 1][i] & 0xFF]);
    return slices;
}();

namespace crc16_detail {

inline uint16_t SliceStep(uint16_t crc, const uint8_t* bytes) {
    const auto& t = kCrc16Slices;
    return static_cast<uint16_t>(t[7][(crc ^ bytes[0]) & 0xFF] ^ t[6][(crc >> 8) ^ bytes[1]] ^ t[5][bytes[2]] ^
                                 t[4][bytes[3]] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]]);
}

// Eight bytes a step, then byte by byte.
inline uint16_t UpdateBySlices(uint16_t crc, const uint8_t* bytes, size_t size) {
    for (; size >= 8; bytes += 8, size -= 8) crc = SliceStep(crc, bytes);
    for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

#if defined(__x86_64__)
// Folding with carry-less multiplication. Read as a polynomial, the CRC of a
// message M is M * x^16 mod P, the first bit (bit 0 of byte 0) of highest
// degree; 16 bytes loaded little-endian hold it bit-reversed. Any 16 bytes F
// with F = M mod P have M's CRC, so a running 16-byte F followed by D more
// bytes is replaced by F * x^(8D) mod P (under 80 bits) xor those bytes. For
// F = H x^64 + L, that is H * x^(64 + 8D) + L * x^(8D): each half times a
// constant below 16 bits. Reversed operands give a product reversed one bit
// short, so the constants are x^(n - 1) mod P, reversed into 64 bits.
constexpr uint64_t ReversedPowerModP(uint32_t n) {
    uint32_t r = 1;  // x^n mod P, P = x^16 + x^15 + x^2 + 1
    for (uint32_t i = 0; i < n; ++i) {
        r <<= 1;
        if ((r & 0x10000u) != 0) r ^= 0x18005u;
    }
    uint64_t reversed = 0;
    for (int d = 0; d < 16; ++d)
        if (((r >> d) & 1u) != 0) reversed |= uint64_t{1} << (63 - d);
    return reversed;
}

// Constants to fold 16 bytes over the D bytes that follow them.
#define LZH_CRC16_FOLD_CONSTANTS(D)                                                      \
    _mm_set_epi64x(static_cast<long long>(ReversedPowerModP(8 * (D) - 1)),               \
                   static_cast<long long>(ReversedPowerModP(64 + 8 * (D) - 1)))

// The same in each 16-byte lane of a 64-byte register. The masked broadcast,
// all lanes kept: GCC 12's plain one starts from an undefined register, which
// its -Wuninitialized reports once the call is inlined.
#define LZH_CRC16_WIDE_FOLD_CONSTANTS(D) \
    _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xFFFF), LZH_CRC16_FOLD_CONSTANTS(D))

__attribute__((target("pclmul"))) inline __m128i FoldOver(__m128i f, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(f, constants, 0x00), _mm_clmulepi64_si128(f, constants, 0x11));
}

// The last steps of either fold: a running F over 16-byte steps, then F's
// own 16 bytes and the tail of under 16 through the tables.
__attribute__((target("pclmul"))) inline uint16_t FinishFolding(__m128i f, const uint8_t* bytes, size_t size) {
    const __m128i over16 = LZH_CRC16_FOLD_CONSTANTS(16);
    for (; size >= 16; bytes += 16, size -= 16)
        f = _mm_xor_si128(FoldOver(f, over16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), f);
    return UpdateBySlices(UpdateBySlices(0, folded, sizeof folded), bytes, size);
}

// At least 64 bytes: four running blocks over 64-byte steps, joined into one,
// then FinishFolding.
__attribute__((target("pclmul"))) inline uint16_t UpdateByFolding(uint16_t crc, const uint8_t* bytes, size_t size) {
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    // A running CRC joins the message as its first two bytes xor the CRC.
    __m128i f0 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(crc));
    __m128i f1 = load(bytes + 16), f2 = load(bytes + 32), f3 = load(bytes + 48);
    bytes += 64;
    size -= 64;
    const __m128i over64 = LZH_CRC16_FOLD_CONSTANTS(64);
    for (; size >= 64; bytes += 64, size -= 64) {
        f0 = _mm_xor_si128(FoldOver(f0, over64), load(bytes));
        f1 = _mm_xor_si128(FoldOver(f1, over64), load(bytes + 16));
        f2 = _mm_xor_si128(FoldOver(f2, over64), load(bytes + 32));
        f3 = _mm_xor_si128(FoldOver(f3, over64), load(bytes + 48));
    }
    const __m128i over16 = LZH_CRC16_FOLD_CONSTANTS(16);
    f1 = _mm_xor_si128(FoldOver(f0, over16), f1);
    f2 = _mm_xor_si128(FoldOver(f1, over16), f2);
    f3 = _mm_xor_si128(FoldOver(f2, over16), f3);
    return FinishFolding(f3, bytes, size);
}

// The same fold on four 16-byte lanes a register (VPCLMULQDQ): each lane of
// a 64-byte block is followed, D bytes on, by the same lane of a later block,
// so one constant serves all four lanes. F xor-ed with the next block in one
// three-way xor.
__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i FoldWideOver(__m512i f, __m512i constants,
                                                                          __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(f, constants, 0x00),
                                     _mm512_clmulepi64_epi128(f, constants, 0x11), next, 0x96);
}

// A 64-byte block, stored to `copy` as well where one is given.
template <bool kCopy>
__attribute__((target("avx512f"))) inline __m512i LoadWide(const uint8_t* at, uint8_t* copy, size_t offset) {
    const __m512i block = _mm512_loadu_si512(at + offset);
    if constexpr (kCopy) _mm512_storeu_si512(copy + offset, block);
    return block;
}

// At least 256 bytes: four running 64-byte blocks over 256-byte steps,
// joined into one, then 64-byte steps; its four lanes joined into one, then
// FinishFolding. With kCopy the bytes go to `copy` as they are read.
template <bool kCopy>
__attribute__((target("avx512f,vpclmulqdq,pclmul"))) inline uint16_t WideFold(uint16_t crc, const uint8_t* bytes,
                                                                            size_t size, uint8_t* copy) {
    __m512i f0 = _mm512_xor_si512(LoadWide<kCopy>(bytes, copy, 0), _mm512_zextsi128_si512(_mm_cvtsi32_si128(crc)));
    __m512i f1 = LoadWide<kCopy>(bytes, copy, 64), f2 = LoadWide<kCopy>(bytes, copy, 128),
            f3 = LoadWide<kCopy>(bytes, copy, 192);
    const __m512i over256 = LZH_CRC16_WIDE_FOLD_CONSTANTS(256);
    size_t at = 256;
    for (; size - at >= 256; at += 256) {
        f0 = FoldWideOver(f0, over256, LoadWide<kCopy>(bytes, copy, at));
        f1 = FoldWideOver(f1, over256, LoadWide<kCopy>(bytes, copy, at + 64));
        f2 = FoldWideOver(f2, over256, LoadWide<kCopy>(bytes, copy, at + 128));
        f3 = FoldWideOver(f3, over256, LoadWide<kCopy>(bytes, copy, at + 192));
    }
    if constexpr (kCopy) std::memcpy(copy + at, bytes + at, size - at);
    const __m512i over64 = LZH_CRC16_WIDE_FOLD_CONSTANTS(64);
    f1 = FoldWideOver(f0, over64, f1);
    f2 = FoldWideOver(f1, over64, f2);
    f3 = FoldWideOver(f2, over64, f3);
    for (; size - at >= 64; at += 64) f3 = FoldWideOver(f3, over64, LoadWide<false>(bytes, nullptr, at));
    uint8_t lanes[64];
    _mm512_storeu_si512(lanes, f3);
    const __m128i over16 = LZH_CRC16_FOLD_CONSTANTS(16);
    __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
    for (size_t lane = 16; lane < 64; lane += 16)
        f = _mm_xor_si128(FoldOver(f, over16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + lane)));
    return FinishFolding(f, bytes + at, size - at);
}

inline uint16_t UpdateByWideFolding(uint16_t crc, const uint8_t* bytes, size_t size) {
    return WideFold<false>(crc, bytes, size, nullptr);
}

// The same, copying the bytes to `copy` (which does not overlap them) as
// they are read.
inline uint16_t CopyByWideFolding(uint16_t crc, uint8_t* copy, const uint8_t* bytes, size_t size) {
    return WideFold<true>(crc, bytes, size, copy);
}

// Whether the wide fold serves `size` bytes on this processor.
inline bool WideFoldServes(size_t size) {
    return size >= 256 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
}
#undef LZH_CRC16_FOLD_CONSTANTS
#undef LZH_CRC16_WIDE_FOLD_CONSTANTS
#endif

}  // namespace crc16_detail

// Continues `crc` over `size` bytes.
inline uint16_t UpdateCrc16(uint16_t crc, const void* data, size_t size) {
    using namespace crc16_detail;
    const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (WideFoldServes(size)) return UpdateByWideFolding(crc, bytes, size);
    if (size >= 64 && __builtin_cpu_supports("pclmul")) return UpdateByFolding(crc, bytes, size);
#endif
    return UpdateBySlices(crc, bytes, size);
}

// Continues `crc` over `size` bytes and copies them to `copy` (which does
// not overlap them), where it can in one pass over them.
inline uint16_t CopyAndUpdateCrc16(uint16_t crc, void* copy, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (crc16_detail::WideFoldServes(size))
        return crc16_detail::CopyByWideFolding(crc, static_cast<uint8_t*>(copy), bytes, size);
#endif
    if (size > 0) std::memcpy(copy, bytes, size);
    return UpdateCrc16(crc, bytes, size);
}

inline uint16_t Crc16(const std::vector<uint8_t>& data) { return UpdateCrc16(0, data.data(), data.size()); }

}  // namespace lzhhost
