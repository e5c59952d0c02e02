// The reference beside the LZH readers: libdeflate decompressing the gzip -6
// of the benchmark's input (DATA/bench-input.gz, written by
// bench/make_bench_input.sh), a format of the same kind (LZ77 with canonical
// Huffman codes) with a 32 KiB window. libdeflate decompresses whole buffers
// only: the gzip member goes at once into an output buffer of the size its
// trailer states, allocated once before the runs, like the decompressor.
// libdeflate checks the CRC-32 of the data as it ends (the filter checks
// none); that cannot be switched off.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/reader_outcome.h"

struct libdeflate_decompressor;

namespace lzhbench {

class LibdeflateDecoder {
public:
    explicit LibdeflateDecoder(const std::vector<uint8_t>& gzip);
    ~LibdeflateDecoder();
    LibdeflateDecoder(const LibdeflateDecoder&) = delete;
    LibdeflateDecoder& operator=(const LibdeflateDecoder&) = delete;

    // Decompresses the whole file; members 1, or failedMembers 1 when
    // libdeflate refused it or gave another size than the trailer's.
    ReaderOutcome DecodeAll();

private:
    const std::vector<uint8_t>& gzip_;
    std::vector<uint8_t> output_;
    libdeflate_decompressor* decompressor_;
};

}  // namespace lzhbench
