#include "cli/member_facts.h"

#include <array>
#include <cstring>

namespace lzhview {

MemberFactsReader::MemberFactsReader(int descriptor) : reader_(lzhkit_reader_new()) {
    file_.ReadDescriptor(descriptor);
}

MemberFactsReader::~MemberFactsReader() { lzhkit_reader_free(reader_); }

const lzhkit_member* MemberFactsReader::Read(uint32_t headerPosition, lzhkit_status& status) {
    const lzhkit_member* member = nullptr;
    status = reader_ == nullptr ? LZHKIT_NO_MEMORY : lzhkit_read_member(reader_, file_.stream(), headerPosition, &member);
    return status == LZHKIT_OK ? member : nullptr;
}

std::string HeaderStatusText(lzhkit_status status) { return lzhkit_status_text(status); }

bool IsKnownMethod(const char* method) {
    static constexpr std::array<const char*, 11> kKnown = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-",
                                                           "-lh6-", "-lh7-", "-lzs-", "-lz4-", "-lz5-"};
    for (const char* known : kKnown)
        if (std::strncmp(method, known, 5) == 0) return true;
    return false;
}

}  // namespace lzhview
