/*
 * Opens the archive in memory with only the LHA format enabled, then reads each member through one
 * reused buffer and totals what comes out. A reader that cannot be made or opened leaves the
 * outcome at zeros.
 */
#include "bench/libarchive_decoder.h"

#include <archive.h>
#include <archive_entry.h>

namespace lzhbench {
namespace {

constexpr size_t kReadBlock = 64 * 1024;

}  // namespace

ReaderOutcome DecodeWithLibarchive(const std::vector<uint8_t>& archive) {
    std::vector<uint8_t> sink(kReadBlock);
    ReaderOutcome outcome;
    struct archive* reader = archive_read_new();
    if (reader == nullptr) return outcome;
    archive_read_support_format_lha(reader);
    if (archive_read_open_memory(reader, archive.data(), archive.size()) != ARCHIVE_OK) {
        archive_read_free(reader);
        return outcome;
    }
    for (struct archive_entry* entry; archive_read_next_header(reader, &entry) == ARCHIVE_OK;) {
        ++outcome.members;
        uint64_t memberBytes = 0;
        la_ssize_t n;
        while ((n = archive_read_data(reader, sink.data(), sink.size())) > 0) memberBytes += static_cast<uint64_t>(n);
        // Here n is 0 after the member's last byte and negative on an error; an error fails the
        // member even when the byte count matches.
        if (n < 0 || memberBytes != static_cast<uint64_t>(archive_entry_size(entry))) ++outcome.failedMembers;
        outcome.outputBytes += memberBytes;
    }
    archive_read_free(reader);
    return outcome;
}

}  // namespace lzhbench
