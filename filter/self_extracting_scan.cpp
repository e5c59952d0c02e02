// The search for a sound member header in the first 256 KiB of a
// self-extracting program. Program stubs hold method strings ("-lhd-",
// "-lh5-") in their own messages, so a place takes only where the header
// there reads as a whole and holds together:
//   - the header parser reads it (levels 0 to 3, any form it knows);
//   - its method is one the filter extracts, or -lhd- (a folder);
//   - levels 0 and 1: the checksum in byte 1 is the sum of bytes 2 up to the
//     header's end, modulo 256;
//   - levels 2 and 3: where extended header 0x00 holds a CRC, it is the CRC-16
//     of the header's bytes (as many as its length field counts: bytes 0..1 at
//     level 2, 24..27 at level 3), the CRC field taken as zeros;
//   - its member's data ends within the stream, and where the next header
//     would begin there is the end marker (a zero byte), the end of the
//     stream, or another header sound by the rules above.
#include "filter/self_extracting_scan.h"

#include <cstdint>
#include <cstring>

#include "archive/member_header_parser.h"
#include "extract/decoder_frame.h"
#include "filter/header_crc.h"
#include "filter/host_calls.h"

namespace {

using header_parser::Le16;
using header_parser::Le32;

constexpr uint32_t kShapeSpan = 20;          // a header's level byte stands 20 bytes after its start
constexpr uint8_t kHighestLevel = 3;
constexpr uint8_t kExtHeaderCrc = 0x00;      // extended header 0x00: the header's CRC-16, then more
constexpr uint32_t kFixedPartBuffer = 512;   // the window's first bytes: the parser's fixed-part buffer
constexpr size_t kLevel3LengthAt = 24;
constexpr char kFolderMethod[] = "-lhd-";

static_assert(kFixedPartBuffer >= kMinHeaderBuffer);

// The dashes and 'l' of a method string at b + p + 2 and a level byte at
// b + p + 20 of any level the parser reads.
bool HasHeaderShape(const uint8_t* b, uint32_t p) {
    return b[p + 2] == '-' && b[p + 3] == 'l' && b[p + 6] == '-' && b[p + 20] <= kHighestLevel;
}

// What the search's reads have shown of the stream: bytes up to `extent`
// arrived, and a read that came back short shows the stream ends at or
// before where it stopped (`end`). In a stream that reads true the extent
// never passes the end; where it does, a read failed, and the search takes
// nothing, so that a failure never makes it take a later place for the
// archive's start.
struct SearchReads {
    uint64_t extent = 0;
    uint64_t end = UINT64_MAX;
    bool failed = false;

    uint32_t Read(FilterContext& c, uint32_t position, void* buffer, uint32_t count) {
        const uint32_t got = InputRead(c, buffer, count);
        const uint64_t reached = uint64_t{position} + got;
        if (reached > extent) extent = reached;
        if (got < count && reached < end) end = reached;
        if (extent > end) failed = true;
        return got;
    }
};

// The bytes from a candidate's first byte on as the header parser's source.
// Its working memory is the window behind the fixed-part buffer (nothing is
// allocated: an extended header too large for it makes the candidate
// unsound), and it notes where extended header 0x00 holds a CRC.
struct CandidateInput {
    FilterContext& context;
    SearchReads& reads;
    uint32_t start;  // the candidate's position
    uint8_t* scratch;
    uint32_t scratchBytes;
    uint32_t offset = 0;  // where the stream stands, counted from the candidate's first byte
    uint32_t crcAt = 0;   // the CRC field's offset; 0: no CRC (byte 0 is never one)
    uint16_t crc = 0;

    uint32_t Read(void* buffer, uint32_t count) {
        const uint32_t got = reads.Read(context, start + offset, buffer, count);
        offset += got;
        return got;
    }
    void Skip(int32_t distance) {
        InputSeek(context, 1, distance);
        offset += static_cast<uint32_t>(distance);
    }
    void* Allocate(uint32_t bytes) { return bytes <= scratchBytes ? scratch : nullptr; }
    void* Reallocate(void* /*block*/, uint32_t bytes) { return Allocate(bytes); }
    void Release(void* /*block*/) {}
    void NameField(const uint8_t* /*bytes*/, uint32_t /*count*/) {}
    // The block has just been read: it began `size` bytes back.
    void ExtendedHeader(const uint8_t* block, uint32_t size, uint32_t contentsLength) {
        if (block[0] != kExtHeaderCrc || contentsLength < 2 || crcAt != 0) return;
        crcAt = offset - size + 1;
        crc = Le16(block + 1);
    }
};
static_assert(HeaderSource<CandidateInput>);

bool KnownMethod(const char methodString[5]) {
    uint16_t methodId = 0;
    return LookUpMethod(methodString, methodId) || std::memcmp(methodString, kFolderMethod, 5) == 0;
}

// The CRC-16 of the `span` bytes from `position` on, with the two bytes at
// crcAt counted as zeros, read in window-sized blocks.
bool CrcMatches(FilterContext& c, SearchReads& reads, uint32_t position, uint32_t span, uint32_t crcAt,
                uint16_t stored) {
    uint8_t* const window = c.buffers.window;
    InputSeek(c, 0, static_cast<int32_t>(position));
    uint16_t crc = 0;
    for (uint32_t done = 0; done < span;) {
        const uint32_t count = span - done < kWindowBufferSize ? span - done : kWindowBufferSize;
        if (reads.Read(c, position + done, window, count) != count) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = done + i;
            crc = UpdateCrc16(crc, at == crcAt || at == crcAt + 1 ? uint8_t{0} : window[i]);
        }
        done += count;
    }
    return crc == stored;
}

// The header at `position` is sound by itself; `next` is where the header
// after its member would begin.
bool SoundHeaderAt(FilterContext& c, SearchReads& reads, uint32_t position, uint32_t& next) {
    uint8_t* const window = c.buffers.window;
    InputSeek(c, 0, static_cast<int32_t>(position));
    CandidateInput input{c, reads, position, window + kFixedPartBuffer, kWindowBufferSize - kFixedPartBuffer};
    MemberHeader header;
    if (ParseMemberHeader(header, input, window, kFixedPartBuffer) != HeaderOutcome::kRead) return false;
    if (!KnownMethod(header.methodString)) return false;
    if (header.level <= 1) {
        // The parser's buffer holds bytes 0 .. 2 + headerSize - 1.
        uint8_t sum = 0;
        for (uint32_t i = header_parser::kCommonStart; i < header_parser::kCommonStart + header.headerSize; ++i)
            sum = static_cast<uint8_t>(sum + window[i]);
        if (sum != header.headerSum) return false;
    } else if (input.crcAt != 0) {
        const uint32_t span = header.level == 2 ? Le16(window) : Le32(window + kLevel3LengthAt);
        if (input.crcAt + 2 > span || !CrcMatches(c, reads, position, span, input.crcAt, input.crc)) return false;
    }
    const uint64_t end = uint64_t{position} + header.headerLength + header.packedSize;
    if (end > kUnknownPosition) return false;
    next = static_cast<uint32_t>(end);
    return true;
}

// Where the header after a sound one would begin: the end marker, the end of
// the stream, or a sound header; the byte before it must be in the stream.
bool ArchiveGoesOnAt(FilterContext& c, SearchReads& reads, uint32_t next) {
    InputSeek(c, 0, static_cast<int32_t>(next - 1));
    uint8_t bytes[2] = {};
    const uint32_t got = reads.Read(c, next - 1, bytes, 2);
    if (got == 0) return false;
    if (got == 1) {
        // The stream seems to end at `next`; a read there finds nothing where
        // it does, and where it finds a byte the short read failed (the
        // reads' extent then passes the end, and the search takes nothing).
        InputSeek(c, 0, static_cast<int32_t>(next));
        return reads.Read(c, next, bytes, 1) == 0;
    }
    if (bytes[1] == 0) return true;
    uint32_t after = 0;
    return SoundHeaderAt(c, reads, next, after);
}

}  // namespace

// The program in blocks of the I/O buffer, each overlapping the one before
// by the 20 bytes a place needs beyond its first; each place with a header's
// shape is tried whole before the scan goes on.
bool FindSoundHeader(FilterContext& c, uint32_t& position) {
    uint8_t* const block = c.ioBuffer;
    SearchReads reads;
    for (uint32_t base = 0; base < kSoundHeaderScanBytes;) {
        InputSeek(c, 0, static_cast<int32_t>(base));
        const uint32_t n = reads.Read(c, base, block, kIoBufferSize);
        if (reads.failed) return false;
        if (n <= kShapeSpan) return false;
        for (uint32_t q = 0; q + kShapeSpan < n && base + q < kSoundHeaderScanBytes; ++q) {
            if (!HasHeaderShape(block, q)) continue;
            uint32_t next = 0;
            const bool sound = SoundHeaderAt(c, reads, base + q, next) && ArchiveGoesOnAt(c, reads, next);
            if (reads.failed) return false;
            if (sound) {
                position = base + q;
                return true;
            }
        }
        if (n < kIoBufferSize) return false;
        base += n - kShapeSpan;
    }
    return false;
}
