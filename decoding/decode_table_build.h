// The build of a canonical decode table (BuildDecodeTable), with a sink that
// is told of every first-level entry the build writes, so that a table of
// derived entries can follow it without reading the table back.
//
// The canonical decode table: a list of code lengths becomes a first-level
// table of 2^tableBits entries, indexed by the next tableBits bits, with small
// trees in treeLeft / treeRight below the entries of longer codes.
//
// Canonical codes: shorter codes take the numerically smaller values; within
// one length, symbols take consecutive values in increasing symbol order; the
// first code is all zeros. Code values are handled left-aligned in 16 bits.
// A table entry below symbolCount is a symbol, one at or above it a node
// number; node numbers are handed out from symbolCount upward.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "decoding/decode_table.h"
#include "filter/filter_context.h"

namespace decode_table_detail {

inline constexpr int kMaxCodeLength = 16;
// The most symbols a list may have for the build that places the codes
// length by length.
inline constexpr int kMostSymbols = 512;

// Entries first .. last - 1 become `value`, sixteen bytes to a store.
template <typename Entry>
inline void FillRun(Entry* table, uint32_t first, uint32_t last, Entry value) {
    constexpr uint32_t kPerStore = 16 / sizeof(Entry);
    Entry sixteenBytes[kPerStore];
    for (auto& e : sixteenBytes) e = value;
    uint32_t i = first;
    for (; i + kPerStore <= last; i += kPerStore) std::memcpy(table + i, sixteenBytes, sizeof sixteenBytes);
    for (; i < last; ++i) table[i] = value;
}

// kRun entries from `at` on become `value`, in stores of a size known at
// compile time (a run of one length's codes is 2^(tableBits - length) entries).
template <uint32_t kRun, typename Entry>
__attribute__((always_inline)) inline void FillFixedRun(Entry* at, Entry value) {
    constexpr uint32_t kPerStore = kRun * sizeof(Entry) < 16 ? kRun : 16 / sizeof(Entry);
    Entry store[kPerStore];
    for (auto& e : store) e = value;
    for (uint32_t i = 0; i < kRun; i += kPerStore) std::memcpy(at + i, store, sizeof store);
}

// Calls visit(symbol, length) for each symbol of a length other than 0, in
// symbol order. Most lists are more than half zeros, so eight zeros at a time
// are passed over with one test.
template <typename Visit>
__attribute__((always_inline)) inline void ForEachCodeLength(const uint8_t* lengths, int symbolCount, Visit visit) {
    int s = 0;
    for (; s + 8 <= symbolCount; s += 8) {
        uint64_t eight;
        std::memcpy(&eight, lengths + s, 8);
        if (eight == 0) continue;
        for (int i = s; i < s + 8; ++i) {
            if (lengths[i] != 0) visit(i, lengths[i]);
        }
    }
    for (; s < symbolCount; ++s) {
        if (lengths[s] != 0) visit(s, lengths[s]);
    }
}

// count[k] += the lengths equal to k, for k = 1 .. kMaxCodeLength; true when
// a length is beyond kMaxCodeLength. Sixteen lengths at a time, each lane
// counting for every k the lengths at its place (in bytes: at most 127 groups
// before the lanes are added up); groups of sixteen zeros are passed over.
inline bool CountCodeLengths(const uint8_t* lengths, int symbolCount, uint16_t* count) {
    using Lanes = uint8_t __attribute__((vector_size(16)));
    constexpr int kGroup = 16;
    constexpr int kGroupsPerSum = 127;
    Lanes beyond = {};
    int s = 0;
    while (s + kGroup <= symbolCount) {
        Lanes perLength[kMaxCodeLength + 1] = {};
        for (int groups = 0; groups < kGroupsPerSum && s + kGroup <= symbolCount; ++groups, s += kGroup) {
            uint64_t halves[2];
            std::memcpy(halves, lengths + s, kGroup);
            if ((halves[0] | halves[1]) == 0) continue;
            Lanes group;
            std::memcpy(&group, lengths + s, kGroup);
            // A lane that compares equal is all ones: subtracting counts it.
            for (int k = 1; k <= kMaxCodeLength; ++k) {
                perLength[k] -= reinterpret_cast<Lanes>(group == static_cast<uint8_t>(k));
            }
            beyond |= reinterpret_cast<Lanes>(group > static_cast<uint8_t>(kMaxCodeLength));
        }
        for (int k = 1; k <= kMaxCodeLength; ++k) {
            uint64_t halves[2];
            std::memcpy(halves, &perLength[k], kGroup);
            const uint64_t bytes = halves[0] + halves[1];  // each byte at most 254
            const uint64_t pairs = (bytes & 0x00FF00FF00FF00FFu) + ((bytes >> 8) & 0x00FF00FF00FF00FFu);
            count[k] = static_cast<uint16_t>(count[k] + ((pairs * 0x0001000100010001u) >> 48));
        }
    }
    uint64_t beyondHalves[2];
    std::memcpy(beyondHalves, &beyond, kGroup);
    bool tooLong = (beyondHalves[0] | beyondHalves[1]) != 0;
    for (; s < symbolCount; ++s) {
        const uint8_t k = lengths[s];
        if (k == 0) continue;
        if (k <= kMaxCodeLength) ++count[k];
        tooLong |= k > kMaxCodeLength;
    }
    return tooLong;
}

// A length list's symbols sorted as the build places them, by a reader that
// sorts them as it reads the lengths (so that the build need not): count[k]
// of the lengths k = 1 .. 16; for each length k of at most kTableBits bits
// the symbols of that length, in symbol order; after them, in one group and
// in symbol order, the symbols of every longer length. Filled by Add, in
// increasing symbol order, with lengths of 1 .. 16, for at most kSymbols
// symbols.
template <int kBits, int kSymbols = kMostSymbols>
struct LengthsBySize {
    static constexpr int kTableBits = kBits;
    static constexpr int kLongGroup = kTableBits + 1;
    static constexpr int kMostSorted = kSymbols;

    uint16_t count[kMaxCodeLength + 1] = {};
    uint16_t inLongGroup = 0;
    uint16_t symbols[kLongGroup + 1][kSymbols];  // rows 1 .. kLongGroup; each filled as far as its count

    __attribute__((always_inline)) void Add(uint16_t symbol, uint32_t length) {
        if (length <= static_cast<uint32_t>(kTableBits)) {
            symbols[length][count[length]] = symbol;
        } else {
            symbols[kLongGroup][inLongGroup++] = symbol;
        }
        ++count[length];
    }
};

struct NoEntrySink {
    void Fill(uint32_t, uint32_t, uint16_t) {}
    template <uint32_t kRun>
    void FillFixed(uint32_t, uint16_t) {}
    void Node(uint32_t) {}
};

// The codes of one length, `symbols[0 .. n)` in symbol order: each takes the
// next kRun entries from `first` on.
// The sink is a view (pointers to the tables it writes), copied into a local
// so that its fields stay in registers across the stores into the table.
template <uint32_t kRun, typename EntrySink>
void PlaceRunsOf(uint16_t* table, uint32_t first, const uint16_t* symbols, uint32_t n, EntrySink& sinkView) {
    EntrySink sink = sinkView;
    for (uint32_t i = 0; i < n; ++i, first += kRun) {
        FillFixedRun<kRun>(table + first, symbols[i]);
        sink.template FillFixed<kRun>(first, symbols[i]);
    }
}

// PlaceRunsOf for runs of 2^runLog entries, the run's size bound at compile
// time for each runLog of kRunLogs (up to 2^11, the runs of a 12-bit table);
// longer runs (tables of more bits) fill as runs of any size.
template <typename EntrySink, int... kRunLogs>
void PlaceRunsOfLog(std::integer_sequence<int, kRunLogs...>, int runLog, uint16_t* table, uint32_t first,
                    const uint16_t* symbols, uint32_t n, EntrySink& sink) {
    const bool placed =
        ((runLog == kRunLogs && (PlaceRunsOf<1u << kRunLogs>(table, first, symbols, n, sink), true)) || ...);
    if (placed) return;
    for (uint32_t i = 0; i < n; ++i, first += 1u << runLog) {
        FillRun<uint16_t>(table, first, first + (1u << runLog), symbols[i]);
        sink.Fill(first, first + (1u << runLog), symbols[i]);
    }
}
inline constexpr auto kFixedRunLogs = std::make_integer_sequence<int, 12>{};

}  // namespace decode_table_detail

// Builds the table as BuildDecodeTable does. The sink hears Fill(first, last,
// value) for each run of entries set to a symbol (or cleared to 0) and
// Node(index) for each entry that becomes a tree node. True when every entry
// of the table was written; false when entries may keep what an earlier build
// left (no code fits the table's bits) or the list is corrupt. A reader that
// sorted the lengths as it read them passes them sorted (for a table of
// Sorted::kTableBits = tableBits bits), and the build takes counts and order
// from there.
template <typename EntrySink, typename Sorted = decode_table_detail::LengthsBySize<12>>
bool BuildDecodeTableWith(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                          FilterContext& context, EntrySink& sink, const Sorted* sorted = nullptr) {
    uint16_t* const treeLeft = context.buffers.treeLeft;
    uint16_t* const treeRight = context.buffers.treeRight;
    constexpr int kMaxCodeLength = decode_table_detail::kMaxCodeLength;
    const uint32_t tableSize = 1u << tableBits;
    const int shift = kMaxCodeLength - tableBits;

    // Codes per length, and the first (left-aligned) code value of each
    // length. The sums wrap modulo 2^16; completeness is not checked.
    uint16_t count[kMaxCodeLength + 1] = {};
    uint16_t weight[kMaxCodeLength + 1] = {};
    uint16_t start[kMaxCodeLength + 2] = {};
    bool tooLong = false;
    if (sorted != nullptr) {
        assert(tableBits == Sorted::kTableBits && symbolCount <= Sorted::kMostSorted);
        std::memcpy(count, sorted->count, sizeof count);
    } else {
        tooLong = decode_table_detail::CountCodeLengths(lengths, symbolCount, count);
    }
    uint32_t codeSpace = 0;  // the code values taken, without the wrap: 2^16 for a complete code
    for (int k = 1; k <= kMaxCodeLength; ++k) {
        weight[k] = static_cast<uint16_t>(1u << (kMaxCodeLength - k));
        start[k + 1] = static_cast<uint16_t>(start[k] + weight[k] * count[k]);
        codeSpace += static_cast<uint32_t>(weight[k]) * count[k];
    }

    // Codes of at most tableBits bits: start and weight become table indexes.
    for (int k = 1; k <= tableBits; ++k) {
        start[k] = static_cast<uint16_t>(start[k] >> shift);
        weight[k] = static_cast<uint16_t>(weight[k] >> shift);
    }

    // Entries past the short codes are cleared; when the short codes cover
    // nothing (or everything), no entry is cleared and the ones this build
    // does not write keep their contents.
    const uint32_t firstUncovered = start[tableBits + 1] >> shift;
    if (firstUncovered != 0) {
        decode_table_detail::FillRun<uint16_t>(table, firstUncovered, tableSize, 0);
        sink.Fill(firstUncovered, tableSize, 0);
    }
    // The short codes' entries run on from entry 0 without a gap: every entry
    // is written unless there is no short code at all.
    uint32_t shortCodeEntries = 0;
    for (int k = 1; k <= tableBits; ++k) shortCodeEntries += static_cast<uint32_t>(count[k]) << (tableBits - k);

    // A code of at most tableBits bits: its run of entries.
    auto placeShortCode = [&](int s, int k) {
        const uint32_t end = static_cast<uint32_t>(start[k]) + weight[k];
        const uint32_t first = start[k];
        const uint32_t last = end < tableSize ? end : tableSize;
        decode_table_detail::FillRun<uint16_t>(table, first, last, static_cast<uint16_t>(s));
        sink.Fill(first, last, static_cast<uint16_t>(s));
        start[k] = static_cast<uint16_t>(end);
    };
    // A longer code: the entry of its first tableBits bits, then one tree node
    // per remaining bit, created where the chain finds an empty entry.
    uint32_t nextNode = static_cast<uint32_t>(symbolCount);
    auto placeLongCode = [&](int s, int k) {
        uint16_t* entry = &table[start[k] >> shift];
        uint16_t code = static_cast<uint16_t>(start[k] << tableBits);
        for (int bit = tableBits; bit < k; ++bit) {
            if (*entry == 0) {
                if (nextNode >= kTreeNodeCount) return false;
                treeLeft[nextNode] = 0;
                treeRight[nextNode] = 0;
                *entry = static_cast<uint16_t>(nextNode++);
                if (bit == tableBits) sink.Node(static_cast<uint32_t>(entry - table));
            }
            const uint16_t node = *entry;
            if (node >= kTreeNodeCount) return false;
            entry = (code & 0x8000u) != 0 ? &treeRight[node] : &treeLeft[node];
            code = static_cast<uint16_t>(code << 1);
        }
        *entry = static_cast<uint16_t>(s);
        start[k] = static_cast<uint16_t>(start[k] + weight[k]);
        return true;
    };

    constexpr int kMostSymbols = decode_table_detail::kMostSymbols;
    if (!tooLong && codeSpace <= 0x10000u && symbolCount <= kMostSymbols) {
        // No two codes share a code value, so no entry is written twice and
        // the order of the short codes does not matter: they go length by
        // length (each length's runs are of one size), in symbol order within
        // a length; the longer codes follow, all in one group, in symbol
        // order, which numbers their nodes as the symbol-by-symbol build does.
        const int longGroup = tableBits + 1;
        const uint16_t* ofLength[kMaxCodeLength + 2];  // the symbols of each length k <= tableBits, then the longer ones
        uint32_t longCodes = 0;
        uint16_t byLength[kMostSymbols];
        if (sorted != nullptr) {
            for (int k = 1; k <= longGroup; ++k) ofLength[k] = sorted->symbols[k];
            longCodes = sorted->inLongGroup;
        } else {
            uint16_t next[kMaxCodeLength + 2] = {};
            for (int k = 1; k <= tableBits; ++k) next[k + 1] = static_cast<uint16_t>(next[k] + count[k]);
            for (int k = 1; k <= longGroup; ++k) ofLength[k] = byLength + next[k];
            const uint16_t firstLong = next[longGroup];
            decode_table_detail::ForEachCodeLength(lengths, symbolCount, [&](int s, uint8_t k) {
                byLength[next[k <= tableBits ? k : longGroup]++] = static_cast<uint16_t>(s);
            });
            longCodes = static_cast<uint32_t>(next[longGroup] - firstLong);
        }
        // Length by length, the runs of one size fill in stores of that size.
        for (int k = 1; k <= tableBits; ++k) {
            decode_table_detail::PlaceRunsOfLog(decode_table_detail::kFixedRunLogs, tableBits - k, table, start[k],
                                                ofLength[k], count[k], sink);
        }
        for (uint32_t i = 0; i < longCodes; ++i) {
            const uint16_t s = ofLength[longGroup][i];
            if (!placeLongCode(s, lengths[s])) {
                MarkTableCorrupt(context);
                return false;
            }
        }
        return shortCodeEntries != 0;
    }

    // Symbol by symbol, as the codes are assigned: where codes share values
    // (an over-full list), the later symbol's entries win.
    for (int s = 0; s < symbolCount; ++s) {
        const int k = lengths[s];
        if (k == 0) continue;
        if (k > kMaxCodeLength) {
            MarkTableCorrupt(context);
            return false;
        }
        if (k <= tableBits) {
            placeShortCode(s, k);
        } else if (!placeLongCode(s, k)) {
            MarkTableCorrupt(context);
            return false;
        }
    }
    return shortCodeEntries != 0;
}
