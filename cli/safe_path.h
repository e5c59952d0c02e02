// Where a member may be written: the decision on its name, and the creation of
// its file below the target folder without following any symbolic link.
#pragma once

#include <cstdint>
#include <set>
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
    std::string Joined() const;           // components joined with '/'
};

// Decides the relative path of a member from the filter's characters. Refused:
// an empty name, an absolute path (a leading separator), a drive letter ("C:"),
// a "." or ".." component, a name ending in a separator, a component that
// decodes to a '/' or a zero byte, a component or path too long. Empty
// components between separators ("a\\b") are dropped.
PathDecision DecideMemberPath(const std::vector<uint32_t>& characters, const NameDecoder& decoder);

// Paths written during one extraction, to catch a later member that would
// land on an earlier one: the same path, or one that differs only in the case
// of ASCII letters (the same file on a case-insensitive file system).
class WrittenPaths {
public:
    // The earlier member's path that `path` collides with, or "" when none.
    std::string Collision(const std::string& path) const;
    void Add(const std::string& path);

private:
    static std::string Key(const std::string& path);
    std::set<std::pair<std::string, std::string>> paths_;  // key, original
};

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

    // Creates the member's file, making the folders on the way. Returns the
    // descriptor, or -1 with `error` set. An existing file is refused unless
    // `force`; then it is removed first and made anew (a link in its place
    // is removed, not followed). Anything but a regular file is refused.
    int CreateFile(const std::vector<std::string>& components, bool force, std::string& error) const;

private:
    int descriptor_ = -1;
};

}  // namespace lzhview
