// An archive opened through the loaded filter, for the subcommands: the
// library, the archive's file, and the session that drives the filter.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/member_name.h"
#include "host/archive_session.h"
#include "host/file_stream.h"
#include "host/library_loader.h"

namespace lzhview {

// Loads the filter chosen by the options; prints the reason and returns false
// when it cannot be loaded.
bool LoadFilter(const std::string& chosen, lzhhost::LibraryLoader& loader);

// What every subcommand starts from: a decoder of the chosen name encoding
// and the loaded filter. When either cannot be had, prints why and gives the
// exit status to end with.
std::optional<int> StartCommand(const CommonOptions& common, const NameDecoder& decoder,
                                lzhhost::LibraryLoader& loader);

class OpenedArchive {
public:
    explicit OpenedArchive(const lzhhost::LibraryLoader& loader) : session_(loader.api()) {}
    // Opens `path` as the file type its name or --sfx asks for; prints
    // "lzhview: PATH: reason" and returns false on failure.
    bool Open(const std::string& path, bool selfExtracting);
    lzhhost::ArchiveSession& session() { return session_; }

private:
    lzhhost::FileStream file_;
    lzhhost::ArchiveSession session_;
};

// "lzhview: " and the message, escaped, on standard error.
void PrintError(const std::string& message);

}  // namespace lzhview
