// A member's header read again through the host kit, from the header
// position the listing records: what the listing does not carry (method,
// packed size, CRC-16, level, system byte, Unix metadata, where the next
// header stands). One reader per thread, over a stream of its own of the
// archive's descriptor or over a stream the caller reads on that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/file_stream.h"
#include "lzhfilter/lzhkit.h"

namespace lzhview {

class MemberFactsReader {
public:
    // Reads through a stream of its own over `descriptor`.
    explicit MemberFactsReader(int descriptor);
    // Reads through `stream`, which stays the caller's: the kit puts it back
    // where it stood after each header, so a filter context reading the same
    // stream on the same thread finds it as it left it, and a header just
    // read (or about to be read) by the filter costs no read of its own.
    explicit MemberFactsReader(lzhhost::FileStream& stream);
    ~MemberFactsReader();
    MemberFactsReader(const MemberFactsReader&) = delete;
    MemberFactsReader& operator=(const MemberFactsReader&) = delete;

    // The header at `headerPosition`: the kit's record (valid until the next
    // Read), or null with `status` saying why it could not be read.
    const lzhkit_member* Read(uint32_t headerPosition, lzhkit_status& status);
    const lzhkit_member* Read(uint32_t headerPosition) {
        lzhkit_status ignored = LZHKIT_OK;
        return Read(headerPosition, ignored);
    }
    // What a check of the member's extraction needs of the header at
    // `headerPosition`: kept for every header read, so a header read once
    // (by a walk over the archive) is not read again; none when it cannot be
    // read.
    struct Brief {
        uint64_t nextPosition = 0;
        uint16_t crc = 0;
        bool hasCrc = false;
        char method[6] = {};
    };
    std::optional<Brief> BriefAt(uint32_t headerPosition);

    // errno of a failed read of the archive, 0 when none failed.
    int readFailure() const { return stream_->readFailure(); }

private:
    lzhhost::FileStream own_;
    lzhhost::FileStream* stream_;
    lzhkit_reader* reader_ = nullptr;
    // The briefs of the headers read, by position; a walk reads them in
    // order, so each is appended and found by binary search.
    std::vector<std::pair<uint32_t, Brief>> briefs_;
};

// The words for a status of the kit's header reader.
std::string HeaderStatusText(lzhkit_status status);

// True for a method the filter decodes: -lh0- to -lh7-, -lhx-, -lzs-, -lz4-, -lz5-.
bool IsKnownMethod(const char* method);

}  // namespace lzhview
