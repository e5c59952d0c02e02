// What both fuzz targets share: a random source drawn from the input's first
// bytes, the split of an input into its control header and the archive, and
// the stream faults a careless host may show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/memory_stream.h"
#include "host/routine_recorder.h"

namespace lzhfuzz {

// A small deterministic generator (splitmix64) seeded from the input.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    bool OneIn(uint32_t n) { return n != 0 && Next() % n == 0; }

private:
    uint64_t state_;
};

// Splits a fuzz input into its control header (8 bytes: the seed, the first of
// which also chooses the file type) and the archive bytes.
//
//   byte 0, bit 0   file type: 0 = 1813 (plain), 1 = 1814 (self-extracting)
//   bytes 0..7      the seed of Random, little-endian
struct FuzzInput {
    uint64_t seed = 0;
    uint16_t fileType = 1813;
    std::vector<uint8_t> archive;
};
FuzzInput SplitInput(const uint8_t* data, size_t size);

// Makes an input stream misbehave now and then, at random: reads that copy
// less than asked, reads that report more than was asked, failing Tells.
void AddReadFaults(lzhhost::MemoryStream& stream, Random& random);
// Makes an output stream misbehave now and then: writes that store less than
// given, and written counts above the count given.
void AddWriteFaults(lzhhost::MemoryStream& stream, Random& random);

// The original size claimed by a header that begins at `position`: bytes
// 11..14 at every level; 0 where the archive ends before them.
uint32_t ClaimedOriginalSize(const std::vector<uint8_t>& archive, uint64_t position);

// A save block as VwGetData gives it, changed at random the way a stale or
// damaged copy might be: the list position moved, the listed count changed,
// the -lh3- count changed, or bytes replaced.
//
//   bytes 0..3  listPosition   bytes 4..5  listedCount   bytes 6..7  lh3CodesLeftInBlock
void DamageSaveBlock(uint8_t (&save)[8], Random& random);

// Traps when a promise of the filter is broken, so that libFuzzer reports it.
void Require(bool condition);

}  // namespace lzhfuzz
