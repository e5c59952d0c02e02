// An archive opened through the loaded filter, for the subcommands: the
// library, the archive's file, and the session that drives the filter.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/member_name.h"
#include "cli/member_pipeline.h"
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

// The name that stands for standard input on the command line.
inline constexpr const char* kStandardInputName = "-";

class OpenedArchive {
public:
    explicit OpenedArchive(const lzhhost::LibraryLoader& loader) : loader_(loader), session_(loader.api()) {}
    ~OpenedArchive();
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    // Opens `path` ("-": standard input) as the file type its name or --sfx
    // asks for. An input that is not a regular file is first copied to a
    // temporary file of no name, so it reads like one. Prints
    // "lzhview: PATH: reason" and returns false on failure.
    bool Open(const std::string& path, bool selfExtracting);
    lzhhost::ArchiveSession& session() { return session_; }
    // The listing's reader: its session and the stream under it.
    ArchiveReader& reader() { return reader_; }
    // The archive as workers read it beside the calling thread.
    SharedArchive shared() const { return {loader_, descriptor_, fileType_, path_}; }
    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }  // as given on the command line
    uint16_t fileType() const { return fileType_; }
    uint64_t size() const { return size_; }  // the file's length when it was opened

    // When a read or seek of the archive on the listing's stream failed,
    // prints "lzhview: PATH: reading the archive failed: reason" and returns
    // true: what the filter answered then stands on bytes it never got.
    bool ReportReadFailure();

private:
    const lzhhost::LibraryLoader& loader_;
    int descriptor_ = -1;
    uint16_t fileType_ = 0;
    std::string path_;
    uint64_t size_ = 0;
    lzhhost::FileStream file_;
    lzhhost::ArchiveSession session_;
    ArchiveReader reader_{session_, file_};
};

// "lzhview: " and the message, escaped, on standard error.
void PrintError(const std::string& message);

}  // namespace lzhview
