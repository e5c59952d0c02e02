#include "cli/stored_crc.h"

#include "archive/member_header.h"
#include "filter/filter_context.h"

namespace lzhview {

namespace {
// Levels 0 and 1 choose their form by header size less name length; form 20
// ends after the name, without a CRC.
constexpr int kFormWithoutCrc = 20;
constexpr uint8_t kLevelWithoutForms = 2;
}  // namespace

StoredCrcReader::StoredCrcReader(const std::string& archivePath) : context_(new FilterContext{}) {
    // A context as the filter makes it: zeroed, pointing at itself.
    context_->self = context_.get();
    if (!file_.OpenRead(archivePath)) return;
    if (AllocateBuffers(*context_) != 0) return;
    context_->inputStream = file_.stream();
    ready_ = true;
}

StoredCrcReader::~StoredCrcReader() {
    if (ready_) ReleaseBuffers(*context_);
}

StoredCrc StoredCrcReader::Read(uint32_t headerPosition) {
    StoredCrc stored;
    if (!ready_) return stored;
    FilterContext& context = *context_;
    HostStream* input = context.inputStream;
    input->Seek(input, 0, static_cast<int32_t>(headerPosition));
    context.inputPosition = kUnknownPosition;
    context.errorFlag = 0;
    BindBuffers(context);
    uint16_t result = ReadMemberHeader(context.header, context);
    UnbindBuffers(context);
    if (result != kHeaderRead) return stored;
    const MemberHeader& header = context.header;
    bool noCrc = header.level < kLevelWithoutForms &&
                 static_cast<int>(header.headerSize) - static_cast<int>(header.nameLength) == kFormWithoutCrc;
    stored.kind = noCrc ? StoredCrc::kNone : StoredCrc::kPresent;
    stored.crc = header.headerCrc;
    return stored;
}

}  // namespace lzhview
