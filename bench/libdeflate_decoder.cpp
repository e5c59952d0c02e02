/*
 * Decompresses a gzip file in a single call, into a buffer whose size is taken from the file's own
 * last four bytes.
 */
#include "bench/libdeflate_decoder.h"

#include <libdeflate.h>

namespace lzhbench {
namespace {

// The gzip trailer: CRC-32, then ISIZE, the data's size modulo 2^32, in the
// last four bytes, little-endian.
constexpr size_t kTrailerSizeBytes = 4;

size_t TrailerSize(const std::vector<uint8_t>& gzip) {
    if (gzip.size() < kTrailerSizeBytes) return 0;
    const uint8_t* isize = gzip.data() + gzip.size() - kTrailerSizeBytes;
    // Last bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    return static_cast<size_t>(isize[0]) | static_cast<size_t>(isize[1]) << 8 | static_cast<size_t>(isize[2]) << 16 |
           static_cast<size_t>(isize[3]) << 24;
}

}  // namespace

// The input is held by reference, so the caller's vector has to outlive this object.
LibdeflateDecoder::LibdeflateDecoder(const std::vector<uint8_t>& gzip)
    : gzip_(gzip), output_(TrailerSize(gzip)), decompressor_(libdeflate_alloc_decompressor()) {}

LibdeflateDecoder::~LibdeflateDecoder() {
    if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
}

ReaderOutcome LibdeflateDecoder::DecodeAll() {
    ReaderOutcome outcome;
    outcome.members = 1;
    size_t produced = 0;
    // A decompressor that could not be allocated shows up here, as a failed member. Because the
    // produced size is asked for, libdeflate accepts output shorter than the buffer, so the sizes
    // are compared as well.
    if (decompressor_ == nullptr ||
        libdeflate_gzip_decompress(decompressor_, gzip_.data(), gzip_.size(), output_.data(), output_.size(),
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != output_.size()) {
        outcome.failedMembers = 1;
    }
    outcome.outputBytes = produced;
    return outcome;
}

}  // namespace lzhbench
