#include "cli/member_selection.h"

#include <fnmatch.h>

namespace lzhview {

MemberSelection::MemberSelection(std::vector<std::string> patterns) {
    for (std::string& given : patterns) {
        Pattern p;
        p.glob = given;
        while (p.glob.size() > 1 && p.glob.back() == '/') p.glob.pop_back();
        p.given = std::move(given);
        patterns_.push_back(std::move(p));
    }
}

// The whole path, or the path of a folder above it: "a/b/c" is tried as
// "a", "a/b" and "a/b/c".
bool MemberSelection::Matches(const std::string& glob, const std::string& path) {
    for (size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1))
        if (end > 0 && ::fnmatch(glob.c_str(), path.substr(0, end).c_str(), 0) == 0) return true;
    return ::fnmatch(glob.c_str(), path.c_str(), 0) == 0;
}

bool MemberSelection::Picks(const std::vector<std::string>& paths) {
    if (patterns_.empty()) return true;
    bool picked = false;
    for (Pattern& p : patterns_) {
        for (const std::string& path : paths) {
            if (Matches(p.glob, path)) {
                p.used = true;
                picked = true;
                break;
            }
        }
    }
    return picked;
}

std::vector<std::string> MemberSelection::Unused() const {
    std::vector<std::string> unused;
    for (const Pattern& p : patterns_)
        if (!p.used) unused.push_back(p.given);
    return unused;
}

}  // namespace lzhview
