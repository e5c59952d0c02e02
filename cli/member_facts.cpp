#include "cli/member_facts.h"

#include <array>
#include <cstring>

// TEMPORARY until the kit's library lands: the filter's own header reader.
#include "archive/member_header.h"
#include "filter/filter_context.h"

namespace lzhview {

namespace {
constexpr int kFormWithoutCrc = 20;
constexpr uint8_t kLevelWithoutForms = 2;
struct Temp {
    FilterContext context{};
    lzhkit_member member{};
    bool ready = false;
};
}  // namespace

struct lzhkit_reader_stand_in;

MemberFactsReader::MemberFactsReader(int descriptor) {
    file_.ReadDescriptor(descriptor);
    auto* t = new Temp;
    t->context.self = &t->context;
    t->ready = AllocateBuffers(t->context) == 0;
    t->context.inputStream = file_.stream();
    reader_ = reinterpret_cast<lzhkit_reader*>(t);
}

MemberFactsReader::~MemberFactsReader() {
    auto* t = reinterpret_cast<Temp*>(reader_);
    if (t->ready) ReleaseBuffers(t->context);
    delete t;
}

const lzhkit_member* MemberFactsReader::Read(uint32_t headerPosition, lzhkit_status& status) {
    auto* t = reinterpret_cast<Temp*>(reader_);
    status = LZHKIT_NO_MEMORY;
    if (!t->ready) return nullptr;
    FilterContext& context = t->context;
    HostStream* input = context.inputStream;
    input->Seek(input, 0, static_cast<int32_t>(headerPosition));
    context.inputPosition = kUnknownPosition;
    context.errorFlag = 0;
    BindBuffers(context);
    uint16_t result = ReadMemberHeader(context.header, context);
    UnbindBuffers(context);
    if (result != kHeaderRead) {
        status = result == kArchiveEnd ? LZHKIT_CUT_SHORT : LZHKIT_NOT_A_HEADER;
        return nullptr;
    }
    const MemberHeader& header = context.header;
    bool noCrc = header.level < kLevelWithoutForms &&
                 static_cast<int>(header.headerSize) - static_cast<int>(header.nameLength) == kFormWithoutCrc;
    lzhkit_member& m = t->member;
    m = lzhkit_member{};
    m.header_position = headerPosition;
    m.header_length = header.headerLength;
    m.packed_size = header.packedSize;
    m.original_size = header.originalSize;
    m.next_position = uint64_t{headerPosition} + header.headerLength + header.packedSize;
    std::memcpy(m.method, header.methodString, 5);
    m.crc = header.headerCrc;
    m.flags = noCrc ? 0 : LZHKIT_HAS_CRC;
    m.level = header.level;
    status = LZHKIT_OK;
    return &m;
}

std::string HeaderStatusText(lzhkit_status status) {
    return status == LZHKIT_CUT_SHORT ? "the header is cut short" : "no member header";
}

bool IsKnownMethod(const char* method) {
    static constexpr std::array<const char*, 11> kKnown = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-",
                                                           "-lh6-", "-lh7-", "-lzs-", "-lz4-", "-lz5-"};
    for (const char* known : kKnown)
        if (std::strncmp(method, known, 5) == 0) return true;
    return false;
}

}  // namespace lzhview
