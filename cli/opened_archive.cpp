/*
 * Readies an archive for a subcommand. StartCommand comes first: it checks a name encoding the
 * user chose and loads the filter library. OpenedArchive then turns a path into a descriptor it
 * owns, lays a file stream over it and opens the filter's session on that stream. Reasons for
 * failure go to standard error through PrintError, while callers get only false or an exit status.
 */
#include "cli/opened_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "cli/file_type.h"
#include "cli/input_spool.h"
#include "cli/member_name.h"
#include "cli/member_outcome.h"

namespace lzhview {

void PrintError(const std::string& message) { fmt::print(stderr, "lzhview: {}\n", EscapeControls(message)); }

bool LoadFilter(const std::string& chosen, lzhhost::LibraryLoader& loader) {
    if (loader.Load(lzhhost::ChooseLibraryPath(chosen))) return true;
    PrintError(loader.error());
    return false;
}

OpenedArchive::~OpenedArchive() {
    // The session reads through the stream and the stream through the descriptor, so each is
    // closed before what it rests on.
    session_.Close();
    file_.Close();
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool OpenedArchive::Open(const std::string& path, bool selfExtracting) {
    path_ = path;
    const bool standardInput = path == kStandardInputName;
    // The duplicate gives this object a descriptor of its own to close, and the process's standard
    // input stays open.
    int given = standardInput ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (given < 0) {
        PrintError(fmt::format("{}: {}", path, std::strerror(errno)));
        return false;
    }
    if (IsRegularFile(given)) {
        descriptor_ = given;
    } else {
        std::string error;
        descriptor_ = SpoolToTemporaryFile(given, error);
        ::close(given);
        if (descriptor_ < 0) {
            PrintError(fmt::format("{}: {}", path, error));
            return false;
        }
    }
    struct stat status {};
    // A failed fstat leaves size_ at 0 and does not stop the opening.
    if (::fstat(descriptor_, &status) == 0) size_ = static_cast<uint64_t>(status.st_size);
    file_.ReadDescriptor(descriptor_);
    fileType_ = standardInput ? FileTypeFor("", selfExtracting) : FileTypeFor(path, selfExtracting);
    int32_t result = session_.Open(file_.stream(), fileType_, path);
    // Asked before the result is looked at, since a failed read may be the real cause of whatever
    // the filter answered.
    if (ReportReadFailure()) return false;
    if (result == LZH_OPEN_OK) return true;
    if (result == lzhhost::ArchiveSession::kNoContext) PrintError(fmt::format("{}: {}", path, lzhhost::OpenResultText(result)));
    else PrintError(fmt::format("{}: {} (result {})", path, lzhhost::OpenResultText(result), result));
    return false;
}

bool OpenedArchive::ReportReadFailure() {
    if (file_.readFailure() == 0) return false;
    PrintError(fmt::format("{}: {}", path_, ReadFailureText(file_.readFailure())));
    return true;
}

std::optional<int> StartCommand(const CommonOptions& common, const NameDecoder& decoder,
                                lzhhost::LibraryLoader& loader) {
    // An encoding the user named must be known before anything is read. The
    // default, CP932, comes with the C library: it is loaded only when a name
    // needs it.
    if (common.nameEncodingChosen && !decoder.valid()) {
        PrintError("unknown name encoding " + common.nameEncoding);
        return kExitUsage;
    }
    if (!LoadFilter(common.library, loader)) return kExitFailure;
    return std::nullopt;
}

}  // namespace lzhview
