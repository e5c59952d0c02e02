// Wide byte runs (static_wide_byte_runs.h).
#include "huffman/static_wide_byte_runs.h"

#include <array>
#include <cstring>

#include "huffman/static_fast_path.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__)

bool WideByteRunsServe() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}

// 32 entries at a time: their low bytes, and a bit for each that is a
// literal. A canonical code gives the literals of eight bits consecutive
// codes, so they are one range where their count is the range's width.
__attribute__((target("avx512f,avx512bw"))) void FillWideByteRunTable(StaticFastEntries& entries) {
    constexpr uint32_t kGroup = 32;
    uint64_t literalBits[kByteCodeCount / 64];
    for (uint32_t b = 0; b < kByteCodeCount; b += kGroup) {
        const __m512i group = _mm512_loadu_si512(entries.byteLiteral + b);
        // The masked narrowing, all lanes kept: GCC 12's plain one starts
        // from an undefined register, which -Wuninitialized reports.
        const __m256i low = _mm512_maskz_cvtepi16_epi8(static_cast<__mmask32>(~0u), group);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries.wideRunLiteral + b), low);
        const __mmask32 miss = _mm512_cmpeq_epi16_mask(group, _mm512_set1_epi16(static_cast<short>(kByteLiteralMiss)));
        const uint64_t literals = static_cast<uint32_t>(~miss);
        if (b % 64 == 0) {
            literalBits[b / 64] = literals;
        } else {
            literalBits[b / 64] |= literals << kGroup;
        }
    }
    uint32_t count = 0;
    uint32_t first = kByteCodeCount;
    uint32_t last = 0;
    for (uint32_t w = 0; w < kByteCodeCount / 64; ++w) {
        const uint64_t bits = literalBits[w];
        if (bits == 0) continue;
        count += static_cast<uint32_t>(__builtin_popcountll(bits));
        if (first == kByteCodeCount) first = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
        last = w * 64 + 63 - static_cast<uint32_t>(__builtin_clzll(bits));
    }
    const bool oneRange = count != 0 && last - first + 1 == count;
    entries.wideRunFirst = static_cast<uint16_t>(oneRange ? first : 0);
    entries.wideRunSpan = oneRange ? static_cast<uint16_t>(last - first) : kNoWideRuns;
}

namespace {

// GF2P8AFFINEQB's matrices for a shift of each byte: bit i of a result is
// the parity of byte 7 - i of the matrix and the byte, so byte 7 - i holds
// the one bit that goes to i.
constexpr uint64_t ByteShiftMatrix(int left) {
    uint64_t matrix = 0;
    for (int i = 0; i < 8; ++i) {
        const int from = i - left;
        if (from >= 0 && from < 8) matrix |= uint64_t{1} << from << (8 * (7 - i));
    }
    return matrix;
}

// Indexed by the run's first bit k: each byte moved k bits up, and the next
// byte's top k bits moved down (8 - k bits down).
constexpr auto kUpByBit = [] {
    std::array<uint64_t, 8> m{};
    for (int k = 0; k < 8; ++k) m[static_cast<size_t>(k)] = ByteShiftMatrix(k);
    return m;
}();
constexpr auto kDownByBit = [] {
    std::array<uint64_t, 8> m{};
    for (int k = 0; k < 8; ++k) m[static_cast<size_t>(k)] = ByteShiftMatrix(k - 8);
    return m;
}();
static_assert(kUpByBit[0] == 0x0102040810204080u, "no shift is the identity");

}  // namespace

// One wide step: code i = data[i] << k | data[i + 1] >> (8 - k), 64 of them
// at once; its literal from the 256-byte table (two 128-byte lookups, chosen
// by the code's top bit); a literal's code lies in [first, first + span].
// The literals of the leading codes of literals, at most `most`, stored;
// their count.
__attribute__((target("avx512f,avx512bw,avx512vbmi,gfni,bmi,bmi2"), always_inline)) inline uint32_t WideStep(
    const uint8_t* data, uint32_t bit, uint8_t* out, uint32_t most, const __m512i (&table)[4], __m512i first,
    __m512i span) {
    const __m512i here = _mm512_loadu_si512(data);
    const __m512i next = _mm512_loadu_si512(data + 1);
    const __m512i codes =
        _mm512_or_si512(_mm512_gf2p8affine_epi64_epi8(here, _mm512_set1_epi64(static_cast<long long>(kUpByBit[bit])), 0),
                        _mm512_gf2p8affine_epi64_epi8(next, _mm512_set1_epi64(static_cast<long long>(kDownByBit[bit])), 0));
    const __m512i low = _mm512_permutex2var_epi8(table[0], codes, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], codes, table[3]);
    const __m512i literals = _mm512_mask_blend_epi8(_mm512_movepi8_mask(codes), low, high);
    const __mmask64 isLiteral = _mm512_cmple_epu8_mask(_mm512_sub_epi8(codes, first), span);
    // The codes past `most` count as no literal; TZCNT of 0 is 64.
    const uint64_t beyondMost = most >= kWideByteRunCodes ? 0 : ~uint64_t{0} << most;
    const auto taken = static_cast<uint32_t>(_tzcnt_u64(~static_cast<uint64_t>(isLiteral) | beyondMost));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~uint64_t{0}, taken), literals);
    return taken;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi,gfni,bmi,bmi2"))) WideRun TakeWideByteRun(
    const uint8_t* data, uint32_t bit, uint32_t readable, uint8_t* out, uint32_t most,
    const StaticFastEntries& entries) {
    const uint8_t* const literals = entries.wideRunLiteral;
    const __m512i table[4] = {_mm512_loadu_si512(literals), _mm512_loadu_si512(literals + 64),
                              _mm512_loadu_si512(literals + 128), _mm512_loadu_si512(literals + 192)};
    const __m512i first = _mm512_set1_epi8(static_cast<char>(entries.wideRunFirst));
    const __m512i span = _mm512_set1_epi8(static_cast<char>(entries.wideRunSpan));
    uint32_t codes = 0;
    uint32_t at = bit;  // in bits from data[0]'s top
    while ((at >> 3) + kWideRunReadAhead <= readable) {
        const uint32_t taken = WideStep(data + (at >> 3), at & 7, out + codes, most - codes, table, first, span);
        codes += taken;
        at += taken * 8;
        if (codes == most) break;
        if (taken == kWideByteRunCodes) continue;
        // The code that ended the step, by its entry: a literal of another
        // length is taken, anything else ends the run.
        uint64_t word;
        std::memcpy(&word, data + (at >> 3), 8);
        const uint32_t entry = entries.code[(__builtin_bswap64(word) << (at & 7)) >> (64 - kStaticCodeTableBits)];
        if ((entry & (kFastEntrySlow | kFastEntryMatch)) != 0) break;
        out[codes++] = LiteralOf(entry);
        at += entry & kFastCodeLengthMask;
        if (codes == most) break;
    }
    return {codes, at - bit};
}

#else

bool WideByteRunsServe() { return false; }

void FillWideByteRunTable(StaticFastEntries& entries) { entries.wideRunSpan = kNoWideRuns; }

WideRun TakeWideByteRun(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t, const StaticFastEntries&) { return {0, 0}; }

#endif
