// Where a member may be written: the decision on its name, and the folders
// below the target folder, reached without following any symbolic link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/member_name.h"

namespace lzhview {

inline constexpr size_t kMaxComponentBytes = 255;  // NAME_MAX of the usual file systems
inline constexpr size_t kMaxPathBytes = 4095;      // PATH_MAX less its terminator

struct PathDecision {
    bool allowed = false;
    std::vector<std::string> components;  // decoded UTF-8, as shown and as written
    std::string reason;                   // why the name is refused
    bool rootStripped = false;            // leading separators were taken away
    bool driveStripped = false;           // a drive letter ("C:") was taken away
    bool endsInSeparator = false;         // the name ends in a separator, as a folder's does
    bool nothingLeft = false;             // refused for naming nothing below the target ("", ".", "\\")
    std::string Joined() const;           // components joined with '/'
};

// Decides the relative path of a member from its name's bytes (the filter's
// characters, or a name the kit read). Leading separators and a drive letter
// ("C:") are taken away and said so; empty and "." components are dropped.
// Refused: an empty name, a ".." component, a component that decodes to a
// zero byte, a component or path too long, and a name with nothing left.
PathDecision DecideMemberPath(const std::string& nameBytes, const NameDecoder& decoder);

// The folder that members are extracted into. Every step below it goes by
// descriptor (openat, mkdirat) with O_NOFOLLOW, so a symbolic link planted in
// the folder is never followed.
class TargetFolder {
public:
    TargetFolder() = default;
    ~TargetFolder();
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    // Opens (creating it if missing) the folder at `path`. The path itself
    // is the user's and may pass through links.
    bool Open(const std::string& path, std::string& error);
    int descriptor() const { return descriptor_; }

    // Opens the folder `components` name below the target, making the
    // missing ones (mode 0777 under the umask) when `make`; `made` (optional)
    // gets how many of the last components were made here. Returns the
    // descriptor, or -1 with `error` set.
    int OpenFolder(const std::vector<std::string>& components, bool make, std::string& error,
                   size_t* made = nullptr) const;

    // True when the file system of the folder takes names that differ only
    // in case for one name: found by making a file and looking for it under
    // its name in capitals.
    bool FoldsCase() const;

private:
    int descriptor_ = -1;
};

}  // namespace lzhview
