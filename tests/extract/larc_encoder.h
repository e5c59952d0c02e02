// Test-side encoders of -lzs- and -lz5- data from a list of items (literals,
// and matches by distance back from the current output byte), with a plain
// model of the decoded output.
#pragma once

#include <cstdint>
#include <vector>

#include "extract/lz5_preset.h"
#include "tests/support/context_fixture.h"

namespace lzhtest {

struct Item {
    bool literal;
    uint8_t byte;       // literal
    uint32_t distance;  // match: the source is `distance` bytes before the current byte
    uint32_t length;    // match
};
inline Item Lit(uint8_t b) { return {true, b, 0, 0}; }
inline Item Match(uint32_t distance, uint32_t length) { return {false, 0, distance, length}; }

// The bytes the items produce, starting from `preset` as the window.
inline std::vector<uint8_t> Model(const std::vector<Item>& items, std::vector<uint8_t> window) {
    const size_t size = window.size();
    std::vector<uint8_t> out;
    size_t pos = 0;
    for (const Item& item : items) {
        if (item.literal) {
            window[pos] = item.byte;
            out.push_back(item.byte);
            pos = (pos + 1) % size;
            continue;
        }
        size_t source = (pos + size - item.distance % size) % size;
        for (uint32_t i = 0; i < item.length; ++i) {
            window[pos] = window[source];
            out.push_back(window[pos]);
            pos = (pos + 1) % size;
            source = (source + 1) % size;
        }
    }
    return out;
}
inline std::vector<uint8_t> SpaceWindow(size_t size) { return std::vector<uint8_t>(size, 0x20); }
inline std::vector<uint8_t> Lz5Window() { return {kLz5Preset.begin(), kLz5Preset.end()}; }

// -lzs-: flag 1 + 8-bit literal, or flag 0 + 11-bit ring position + 4-bit (length - 2).
inline std::vector<uint8_t> EncodeLzs(const std::vector<Item>& items) {
    BitString bits;
    uint32_t produced = 0;
    for (const Item& item : items) {
        if (item.literal) {
            bits.Put(1, 1).Put(item.byte, 8);
            ++produced;
            continue;
        }
        uint32_t source = (produced - item.distance) & 0x7FF;
        bits.Put(0, 1).Put((source - 17) & 0x7FF, 11).Put(item.length - 2, 4);
        produced += item.length;
    }
    return bits.Bytes();
}

// -lz5-: a flag byte per eight items (bit 0 first; 1 = literal), a literal as
// one byte, a match as ring position low byte, then high nibble | (length - 3).
inline std::vector<uint8_t> EncodeLz5(const std::vector<Item>& items) {
    std::vector<uint8_t> out;
    size_t flagAt = 0;
    uint32_t produced = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i % 8 == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        const Item& item = items[i];
        if (item.literal) {
            out[flagAt] = static_cast<uint8_t>(out[flagAt] | (1u << (i % 8)));
            out.push_back(item.byte);
            ++produced;
            continue;
        }
        uint32_t ring = ((produced - item.distance) - 18) & 0xFFF;
        out.push_back(static_cast<uint8_t>(ring & 0xFF));
        out.push_back(static_cast<uint8_t>(((ring >> 8) << 4) | (item.length - 3)));
        produced += item.length;
    }
    return out;
}

}  // namespace lzhtest
