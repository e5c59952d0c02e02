// The methods the filter knows: one entry per MethodId, in MethodId order,
// with what the frame needs of each. A member's method string is looked up in
// this table (LookUpMethod); the frame takes the window's size, the length
// base, the start and the decoders from the member's entry, and binds each
// entry's decoders into a loop of their own at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "extract/frame_window.h"
#include "extract/larc_codes.h"
#include "extract/larc_methods.h"
#include "huffman/adaptive_codes.h"
#include "huffman/adaptive_fast_loop.h"
#include "huffman/huffman_tables.h"
#include "huffman/lh3_codes.h"
#include "huffman/static_codes.h"
#include "huffman/static_fast_loop.h"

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

// A method's decoders: the next code (a literal 0..255, else a match's
// length code), the position of a match (the distance less one), and a fast
// loop that decodes codes while the input read ahead lets it (it returns at
// the window's end, a flush's stop or a short margin; the careful decoders
// take over from where it stopped).
using DecodeCodeFn = uint16_t (*)(FilterContext&);
using DecodePositionFn = uint32_t (*)(FilterContext&);
using FastRunFn = Flow (*)(FilterContext&, uint32_t&);

// A position decoder of 16 bits, as the table holds it.
template <uint16_t (*DecodePosition16)(FilterContext&)>
uint32_t WidePosition(FilterContext& c) {
    return DecodePosition16(c);
}

struct MethodEntry {
    char string[6];           // five characters and a zero byte
    MethodId id;
    bool stored;              // copied as it stands: no window, no decoder
    uint16_t dictionaryBits;  // the window holds 1 << bits bytes
    uint16_t lengthBase;      // a match's length is its code less this base
    void (*start)(FilterContext&);  // called once per member, before its first code
    DecodeCodeFn code;              // null for the stored methods
    DecodePositionFn position;      // null for the stored methods
    FastRunFn fastRun;              // null where the method has no fast loop
    // fastRun is set: a flag, since a function's address is no constant
    // where the sanitizer build keeps null checks
    bool hasFastRun;
    // Its history may run round the whole window buffer, whatever its
    // window's size: its matches name a distance, not a place in the window,
    // and its fast loop writes on across the ends of windows.
    bool ringsRoundBuffer;
};

// A match's length base: its first match code less the shortest match.
inline constexpr uint16_t kLhLengthBase = kStaticFirstMatchCode - kStaticShortestMatch;  // 3 bytes and more
inline constexpr uint16_t kLzsLengthBase = kLarcMatchCodeBase - kLzsShortestMatch;       // 2..17 bytes
inline constexpr uint16_t kLz5LengthBase = kLarcMatchCodeBase - kLz5ShortestMatch;       // 3..18 bytes
static_assert(kLhLengthBase == kAdaptiveMatchSymbolBias, "-lh1- .. -lh3- codes a length n as n + 253 too");

inline constexpr std::array<MethodEntry, kMethodCount> MethodTable = {{
    {"-lh0-", kMethodLh0, true, 0, 0, nullptr, nullptr, nullptr, nullptr, false, false},
    {"-lh1-", kMethodLh1, false, 12, kLhLengthBase, &StartLh1, &DecodeCodeAdaptive, &WidePosition<DecodePosSixBit>,
     &DecodeAdaptiveRun<true>, true, false},
    {"-lh2-", kMethodLh2, false, 13, kLhLengthBase, &StartLh2, &DecodeCodeAdaptive, &WidePosition<DecodePosAdaptive>,
     &DecodeAdaptiveRun<false>, true, false},
    {"-lh3-", kMethodLh3, false, 13, kLhLengthBase, &StartLh3, &DecodeCodeLh3, &WidePosition<DecodePosSixBit>, nullptr,
     false, false},
    {"-lh4-", kMethodLh4, false, 12, kLhLengthBase, &StartStatic, &DecodeCodeStatic, &DecodePosStatic, &DecodeStaticRun,
     true, true},
    {"-lh5-", kMethodLh5, false, 13, kLhLengthBase, &StartStatic, &DecodeCodeStatic, &DecodePosStatic, &DecodeStaticRun,
     true, true},
    {"-lh6-", kMethodLh6, false, 15, kLhLengthBase, &StartStatic, &DecodeCodeStatic, &DecodePosStatic, &DecodeStaticRun,
     true, true},
    {"-lh7-", kMethodLh7, false, 16, kLhLengthBase, &StartStatic, &DecodeCodeStatic, &DecodePosStatic, &DecodeStaticRun,
     true, true},
    {"-lzs-", kMethodLzs, false, 11, kLzsLengthBase, &StartLzs, &DecodeCodeLzs, &WidePosition<DecodePosLzs>, nullptr,
     false, false},
    {"-lz4-", kMethodLz4, true, 0, 0, nullptr, nullptr, nullptr, nullptr, false, false},
    {"-lz5-", kMethodLz5, false, 12, kLz5LengthBase, &StartLz5, &DecodeCodeLz5, &WidePosition<DecodePosLz5>, nullptr,
     false, false},
    // the -lh7- coding with a 2^19-byte dictionary
    {"-lhx-", kMethodLhx, false, 19, kLhLengthBase, &StartStatic, &DecodeCodeStatic, &DecodePosStatic, &DecodeStaticRun,
     true, true},
}};

constexpr bool EntriesInMethodIdOrder() {
    for (uint16_t id = 0; id < kMethodCount; ++id) {
        if (MethodTable[id].id != id) return false;
    }
    return true;
}
static_assert(EntriesInMethodIdOrder(), "MethodTable[id] is the entry of MethodId id");

// What the filter reads of a method while it runs, drawn from MethodTable at
// compile time. The table itself is read only at compile time: its decoders'
// addresses never reach the running filter, so the frame's loops call them
// directly and the compiler inlines them there as it would any call.
struct MethodFacts {
    char string[6];
    bool stored;
    bool ringsRoundBuffer;
    uint16_t dictionaryBits;
    void (*start)(FilterContext&);
};

constexpr std::array<MethodFacts, kMethodCount> FactsOfMethods() {
    std::array<MethodFacts, kMethodCount> facts{};
    for (uint16_t id = 0; id < kMethodCount; ++id) {
        const MethodEntry& entry = MethodTable[id];
        for (int i = 0; i < 6; ++i) facts[id].string[i] = entry.string[i];
        facts[id].stored = entry.stored;
        facts[id].ringsRoundBuffer = entry.ringsRoundBuffer;
        facts[id].dictionaryBits = entry.dictionaryBits;
        facts[id].start = entry.start;
    }
    return facts;
}

// MethodTable's facts by MethodId.
inline constexpr std::array<MethodFacts, kMethodCount> kMethodFacts = FactsOfMethods();

// Dictionary bits of a MethodId (0 for the stored methods).
constexpr uint16_t DictionaryBits(uint16_t methodId) { return kMethodFacts[methodId].dictionaryBits; }
// The length base of a MethodId's match codes (at compile time).
consteval uint16_t LengthBase(uint16_t methodId) { return MethodTable[methodId].lengthBase; }
