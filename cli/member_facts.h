// A member's header read again through the host kit, from the header
// position the listing records: what the listing does not carry (method,
// packed size, CRC-16, level, system byte, Unix metadata, where the next
// header stands). One reader per thread, over a stream of its own of the
// archive's descriptor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/file_stream.h"
#include "kit/lzhkit.h"

namespace lzhview {

class MemberFactsReader {
public:
    explicit MemberFactsReader(int descriptor);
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
    // errno of a failed read of the archive, 0 when none failed.
    int readFailure() const { return file_.readFailure(); }

private:
    lzhhost::FileStream file_;
    lzhkit_reader* reader_ = nullptr;
};

// The words for a status of the kit's header reader.
std::string HeaderStatusText(lzhkit_status status);

// True for a method the filter decodes: -lh0- to -lh7-, -lzs-, -lz4-, -lz5-.
bool IsKnownMethod(const char* method);

}  // namespace lzhview
