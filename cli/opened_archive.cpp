#include "cli/opened_archive.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "cli/file_type.h"
#include "cli/member_name.h"

namespace lzhview {

void PrintError(const std::string& message) { fmt::print(stderr, "lzhview: {}\n", EscapeControls(message)); }

bool LoadFilter(const std::string& chosen, lzhhost::LibraryLoader& loader) {
    if (loader.Load(lzhhost::ChooseLibraryPath(chosen))) return true;
    PrintError(loader.error());
    return false;
}

bool OpenedArchive::Open(const std::string& path, bool selfExtracting) {
    if (!file_.OpenRead(path)) {
        PrintError(fmt::format("{}: {}", path, std::strerror(errno)));
        return false;
    }
    int32_t result = session_.Open(file_.stream(), FileTypeFor(path, selfExtracting), path);
    if (result == LZH_OPEN_OK) return true;
    if (result == lzhhost::ArchiveSession::kNoContext) PrintError(fmt::format("{}: {}", path, lzhhost::OpenResultText(result)));
    else PrintError(fmt::format("{}: {} (result {})", path, lzhhost::OpenResultText(result), result));
    return false;
}

std::optional<int> StartCommand(const CommonOptions& common, const NameDecoder& decoder,
                                lzhhost::LibraryLoader& loader) {
    if (!decoder.valid()) {
        PrintError("unknown name encoding " + common.nameEncoding);
        return kExitUsage;
    }
    if (!LoadFilter(common.library, loader)) return kExitFailure;
    return std::nullopt;
}

}  // namespace lzhview
