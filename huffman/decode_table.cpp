// The canonical decode table: a list of code lengths becomes a first-level
// table of 2^tableBits entries, indexed by the next tableBits bits, with small
// trees in treeLeft / treeRight below the entries of longer codes.
//
// Canonical codes: shorter codes take the numerically smaller values; within
// one length, symbols take consecutive values in increasing symbol order; the
// first code is all zeros. Code values are handled left-aligned in 16 bits.
// A table entry below symbolCount is a symbol, one at or above it a node
// number; node numbers are handed out from symbolCount upward.
#include <cstring>

#include "filter/host_calls.h"
#include "huffman/huffman_tables.h"

namespace {

constexpr int kMaxCodeLength = 16;

// Entries first .. last - 1 become `value`, four entries to a store.
void FillEntries(uint16_t* table, uint32_t first, uint32_t last, uint16_t value) {
    const uint64_t four = value * 0x0001000100010001ull;
    uint32_t i = first;
    for (; i + 4 <= last; i += 4) std::memcpy(table + i, &four, sizeof four);
    for (; i < last; ++i) table[i] = value;
}

}  // namespace

void ReportCorruptTable(FilterContext& context) {
    if (context.tableCorrupt != 0) return;
    context.tableCorrupt = 1;
    HostAbortWithError(context, LZH_ERROR_INVALID_DATA);
}

void BuildDecodeTable(int16_t symbolCount, const uint8_t* lengths, int16_t tableBits, uint16_t* table,
                      FilterContext& context) {
    uint16_t* const treeLeft = context.buffers.treeLeft;
    uint16_t* const treeRight = context.buffers.treeRight;
    const uint32_t tableSize = 1u << tableBits;
    const int shift = kMaxCodeLength - tableBits;

    // Codes per length, and the first (left-aligned) code value of each
    // length. The sums wrap modulo 2^16; completeness is not checked.
    uint16_t count[kMaxCodeLength + 1] = {};
    uint16_t weight[kMaxCodeLength + 1] = {};
    uint16_t start[kMaxCodeLength + 2] = {};
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] >= 1 && lengths[s] <= kMaxCodeLength) ++count[lengths[s]];
    }
    for (int k = 1; k <= kMaxCodeLength; ++k) {
        weight[k] = static_cast<uint16_t>(1u << (kMaxCodeLength - k));
        start[k + 1] = static_cast<uint16_t>(start[k] + weight[k] * count[k]);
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
        FillEntries(table, firstUncovered, tableSize, 0);
    }

    uint32_t nextNode = static_cast<uint32_t>(symbolCount);
    for (int s = 0; s < symbolCount; ++s) {
        const int k = lengths[s];
        if (k == 0) continue;
        if (k > kMaxCodeLength) {
            ReportCorruptTable(context);
            return;
        }
        const uint32_t end = static_cast<uint32_t>(start[k]) + weight[k];
        if (k <= tableBits) {
            const uint32_t first = start[k];
            const uint32_t last = end < tableSize ? end : tableSize;
            FillEntries(table, first, last, static_cast<uint16_t>(s));
        } else {
            // The entry of the first tableBits bits, then one tree node per
            // remaining bit, created where the chain finds an empty entry.
            uint16_t* entry = &table[start[k] >> shift];
            uint16_t code = static_cast<uint16_t>(start[k] << tableBits);
            for (int bit = tableBits; bit < k; ++bit) {
                if (*entry == 0) {
                    if (nextNode >= kTreeNodeCount) {
                        ReportCorruptTable(context);
                        return;
                    }
                    treeLeft[nextNode] = 0;
                    treeRight[nextNode] = 0;
                    *entry = static_cast<uint16_t>(nextNode++);
                }
                const uint16_t node = *entry;
                if (node >= kTreeNodeCount) {
                    ReportCorruptTable(context);
                    return;
                }
                entry = (code & 0x8000u) != 0 ? &treeRight[node] : &treeLeft[node];
                code = static_cast<uint16_t>(code << 1);
            }
            *entry = static_cast<uint16_t>(s);
        }
        start[k] = static_cast<uint16_t>(end);
    }
}
