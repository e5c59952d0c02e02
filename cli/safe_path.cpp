/*
 * Turns a member's name into a list of plain path components and walks such a list below the
 * target folder. DecideMemberPath works on the name alone and touches no file; it either allows a
 * cleaned list or refuses with a reason. TargetFolder::Open must succeed before OpenFolder or
 * FoldsCase, which start from its descriptor. OpenFolder then goes down one component at a time,
 * each opened relative to the folder before it, and hands the last descriptor to the caller.
 */
#include "cli/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lzhview {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string SystemError(const std::string& what, int number) { return what + ": " + std::strerror(number); }

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Why `name` in folder `dir` cannot be entered as a folder.
std::string NotAFolder(int dir, const std::string& name, int number) {
    // The open that failed may report a link as ENOTDIR or as another error, so the entry itself
    // is looked at first. The caller's errno comes in as number because fstatat may overwrite it.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return "'" + name + "' on the way is a symbolic link; it is not followed";
    if (number == ENOTDIR) return "'" + name + "' on the way is not a folder";
    return SystemError("cannot enter '" + name + "'", number);
}

}  // namespace

std::string PathDecision::Joined() const {
    std::string joined;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) joined += '/';
        joined += components[i];
    }
    return joined;
}

PathDecision DecideMemberPath(const std::string& nameBytes, const NameDecoder& decoder) {
    PathDecision decision;
    // Clears the components already gathered, so a refused name carries no partial path; the flags
    // set so far stay.
    auto refuse = [&](std::string reason) {
        decision.allowed = false;
        decision.components.clear();
        decision.reason = std::move(reason);
        return decision;
    };
    if (nameBytes.empty()) {
        decision.nothingLeft = true;
        return refuse("empty name");
    }
    std::vector<std::string> decoded = decoder.Components(nameBytes);
    size_t first = 0;
    for (; first < decoded.size() && decoded[first].empty(); ++first) decision.rootStripped = true;
    // "C:\dir\f" and "C:f": the drive goes, and the separators after it.
    if (first < decoded.size() && decoded[first].size() >= 2 && IsAsciiLetter(decoded[first][0]) &&
        decoded[first][1] == ':') {
        // "C:\dir\f" leaves an empty first component, which the loop below skips, while "C:f"
        // leaves "f" and the loop stops at once.
        decoded[first].erase(0, 2);
        decision.driveStripped = true;
        for (; first < decoded.size() && decoded[first].empty(); ++first) {
        }
    }
    // "dir/" decodes to "dir" and an empty component. The size check keeps a lone empty component
    // from counting as a folder's ending.
    decision.endsInSeparator = decoded.size() > 1 && decoded.back().empty();
    size_t total = 0;
    for (size_t i = first; i < decoded.size(); ++i) {
        std::string& component = decoded[i];
        if (component.empty() || component == ".") continue;
        if (component == "..") return refuse("'..' component");
        // A '/' inside one component would add a folder step that these checks never saw, and a
        // zero byte would cut the name short where it is passed on as a C string.
        if (component.find('/') != std::string::npos || component.find('\0') != std::string::npos)
            return refuse("a component decodes to a path separator");
        if (component.size() > kMaxComponentBytes)
            return refuse("a component is longer than " + std::to_string(kMaxComponentBytes) + " bytes");
        // Counts what Joined() will hold, with one separator before each component but the first:
        // "ab" and "cd" give 2 + 3 = 5.
        total += component.size() + (decision.components.empty() ? 0 : 1);
        if (total > kMaxPathBytes) return refuse("path longer than " + std::to_string(kMaxPathBytes) + " bytes");
        decision.components.push_back(std::move(component));
    }
    if (decision.components.empty()) {
        decision.nothingLeft = true;
        return refuse("nothing of the name is left as a path");
    }
    decision.allowed = true;
    return decision;
}

TargetFolder::~TargetFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool TargetFolder::Open(const std::string& path, std::string& error) {
    std::error_code ec;
    // The error code is not looked at: the open below decides, and its errno gives the reason.
    std::filesystem::create_directories(path, ec);
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) {
        error = SystemError("cannot open the folder " + path, errno);
        return false;
    }
    return true;
}

int TargetFolder::OpenFolder(const std::vector<std::string>& components, bool make, std::string& error,
                             size_t* made) const {
    if (made != nullptr) *made = 0;
    // The walk closes each folder as it leaves it, so it starts from a duplicate and descriptor_
    // stays open. With no components, the duplicate itself is returned.
    Descriptor current{::dup(descriptor_)};
    if (current.fd < 0) {
        error = SystemError("cannot use the target folder", errno);
        return -1;
    }
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    for (const std::string& name : components) {
        int next = ::openat(current.fd, name.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && make) {
            // EEXIST means that another thread or process made the folder since the first open; it
            // is then entered like one that was there, and not counted. For x/y/z with only x
            // present, made ends at 2. Folders made before a later failure are left in place.
            if (::mkdirat(current.fd, name.c_str(), 0777) == 0) {
                if (made != nullptr) ++*made;
            } else if (errno != EEXIST) {
                error = SystemError("cannot make the folder '" + name + "'", errno);
                return -1;
            }
            next = ::openat(current.fd, name.c_str(), kFolderFlags);
        } else if (made != nullptr) {
            *made = 0;  // only the last folders made count
        }
        if (next < 0) {
            error = NotAFolder(current.fd, name, errno);
            return -1;
        }
        ::close(current.fd);
        current.fd = next;
    }
    int fd = current.fd;
    // Keeps the destructor from closing the descriptor, which now belongs to the caller.
    current.fd = -1;
    return fd;
}

bool TargetFolder::FoldsCase() const {
    // A name of lower-case letters that no member is likely to have.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::string lower = ".lzhview-case-probe-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        int fd = ::openat(descriptor_, lower.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // The name is taken, so the next attempt number is tried; O_EXCL ensures that the file
            // removed below is one made here.
            if (errno == EEXIST) continue;
            return false;  // nothing can be made here: nothing will be extracted either
        }
        ::close(fd);
        std::string upper = lower;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        struct stat st {};
        bool folds = ::fstatat(descriptor_, upper.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ::unlinkat(descriptor_, lower.c_str(), 0);
        return folds;
    }
    // All 16 names were taken: the folder is treated as telling case apart.
    return false;
}

}  // namespace lzhview
