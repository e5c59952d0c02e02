// The methods the filter knows: one entry per MethodId, in MethodId order,
// with what the frame needs of each. A member's method string is looked up in
// this table (LookUpMethod); the frame takes the window's size, the length
// base and the start from the member's entry.
#pragma once

#include <array>
#include <cstdint>

#include "extract/larc_codes.h"
#include "extract/larc_methods.h"
#include "huffman/adaptive_codes.h"
#include "huffman/huffman_tables.h"
#include "huffman/lh3_codes.h"
#include "huffman/static_codes.h"

struct FilterContext;

// MethodId values, one per method string of the method table.
enum MethodId : uint16_t {
    kMethodLh0 = 0,
    kMethodLh1 = 1,
    kMethodLh2 = 2,
    kMethodLh3 = 3,
    kMethodLh4 = 4,
    kMethodLh5 = 5,
    kMethodLh6 = 6,
    kMethodLh7 = 7,
    kMethodLzs = 8,
    kMethodLz4 = 9,
    kMethodLz5 = 10,
    kMethodLhx = 11,
};
inline constexpr uint16_t kMethodCount = 12;

struct MethodEntry {
    char string[6];           // five characters and a zero byte
    MethodId id;
    bool stored;              // copied as it stands: no window, no decoder
    uint16_t dictionaryBits;  // the window holds 1 << bits bytes
    uint16_t lengthBase;      // a match's length is its code less this base
    void (*start)(FilterContext&);  // called once per member, before its first code
};

// A match's length base: its first match code less the shortest match.
inline constexpr uint16_t kLhLengthBase = kStaticFirstMatchCode - kStaticShortestMatch;  // 3 bytes and more
inline constexpr uint16_t kLzsLengthBase = kLarcMatchCodeBase - kLzsShortestMatch;       // 2..17 bytes
inline constexpr uint16_t kLz5LengthBase = kLarcMatchCodeBase - kLz5ShortestMatch;       // 3..18 bytes
static_assert(kLhLengthBase == kAdaptiveMatchSymbolBias, "-lh1- .. -lh3- codes a length n as n + 253 too");

inline constexpr std::array<MethodEntry, kMethodCount> MethodTable = {{
    {"-lh0-", kMethodLh0, true, 0, 0, nullptr},
    {"-lh1-", kMethodLh1, false, 12, kLhLengthBase, &StartLh1},
    {"-lh2-", kMethodLh2, false, 13, kLhLengthBase, &StartLh2},
    {"-lh3-", kMethodLh3, false, 13, kLhLengthBase, &StartLh3},
    {"-lh4-", kMethodLh4, false, 12, kLhLengthBase, &StartStatic},
    {"-lh5-", kMethodLh5, false, 13, kLhLengthBase, &StartStatic},
    {"-lh6-", kMethodLh6, false, 15, kLhLengthBase, &StartStatic},
    {"-lh7-", kMethodLh7, false, 16, kLhLengthBase, &StartStatic},
    {"-lzs-", kMethodLzs, false, 11, kLzsLengthBase, &StartLzs},
    {"-lz4-", kMethodLz4, true, 0, 0, nullptr},
    {"-lz5-", kMethodLz5, false, 12, kLz5LengthBase, &StartLz5},
    {"-lhx-", kMethodLhx, false, 19, kLhLengthBase, &StartStatic},  // the -lh7- coding with a 2^19-byte dictionary
}};

constexpr bool EntriesInMethodIdOrder() {
    for (uint16_t id = 0; id < kMethodCount; ++id) {
        if (MethodTable[id].id != id) return false;
    }
    return true;
}
static_assert(EntriesInMethodIdOrder(), "MethodTable[id] is the entry of MethodId id");

// Dictionary bits of a MethodId (0 for the stored methods).
constexpr uint16_t DictionaryBits(uint16_t methodId) { return MethodTable[methodId].dictionaryBits; }
// The length base of a MethodId's match codes.
constexpr uint16_t LengthBase(uint16_t methodId) { return MethodTable[methodId].lengthBase; }
