// lzhview info: the filter's answers to its information queries.
#include <cstring>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/commands.h"
#include "cli/member_name.h"
#include "cli/opened_archive.h"
#include "host/memory_stream.h"

namespace lzhview {

namespace {

// Query ids of VwGetInfo.
constexpr uint16_t kQueryFileTypeCount = 6;
constexpr uint16_t kQueryFileTypes = 7;
constexpr uint16_t kQueryBuildDate = 8;
constexpr uint16_t kQueryBuildTime = 9;
constexpr size_t kAnswerBytes = 64;  // more than the longest answer, 12 bytes
constexpr uint16_t kMaxFileTypes = 16;

// The smallest input each file type opens: an empty plain archive, and for a
// self-extracting file 21 bytes with the shape of a header at byte 0 (the
// method's dashes and 'l', level 0).
std::vector<uint8_t> ProbeBytes(uint16_t fileType) {
    if (fileType != LZH_FILE_TYPE_SELF_EXTRACTING) return {};
    std::vector<uint8_t> bytes(21, 0);
    std::memcpy(bytes.data() + 2, "-lh0-", 5);
    return bytes;
}

// The type name the filter writes when it opens `fileType`.
std::string TypeName(const lzhhost::FilterApi& api, uint16_t fileType) {
    lzhhost::MemoryStream probe(ProbeBytes(fileType));
    lzhhost::ArchiveSession session(api);
    int32_t result = session.Open(probe.stream(), fileType, "probe");
    if (result != LZH_OPEN_OK) return fmt::format("(no name: open gave {})", result);
    return EscapeControls(session.openInfoName());
}

std::string TextAnswer(const lzhhost::FilterApi& api, uint16_t id) {
    char answer[kAnswerBytes] = {};
    if (api.getInfo(answer, id) != 1) return "(no answer)";
    return EscapeControls(std::string(answer, strnlen(answer, sizeof answer)));
}

}  // namespace

int RunInfo(const CommonOptions& common, const std::string& library) {
    lzhhost::LibraryLoader loader;
    if (!LoadFilter(library.empty() ? common.library : library, loader)) return kExitFailure;
    const lzhhost::FilterApi& api = loader.api();
    fmt::print("library     {}\n", EscapeControls(loader.path()));
    if (!loader.emptySlots().empty())
        fmt::print("warning     VwGetRtns left slots {} empty; those entry points were taken by name\n",
                   fmt::join(loader.emptySlots(), ", "));

    uint8_t answer[kAnswerBytes] = {};
    if (api.getInfo(answer, kQueryFileTypeCount) != 1) {
        fmt::print("file types  (no answer)\n");
    } else {
        uint16_t count = 0;
        std::memcpy(&count, answer, sizeof count);
        fmt::print("file types  {}\n", count);
        uint8_t types[kAnswerBytes] = {};
        if (count > 0 && count <= kMaxFileTypes && api.getInfo(types, kQueryFileTypes) == 1) {
            for (uint16_t i = 0; i < count && (i + 1u) * 2 <= sizeof types; ++i) {
                uint16_t type = 0;
                std::memcpy(&type, types + 2 * i, sizeof type);
                fmt::print("  {:<8}  {}\n", type, TypeName(api, type));
            }
        }
    }
    fmt::print("build date  {}\n", TextAnswer(api, kQueryBuildDate));
    fmt::print("build time  {}\n", TextAnswer(api, kQueryBuildTime));
    return kExitOk;
}

}  // namespace lzhview
