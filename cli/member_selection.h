// The members an extraction takes: those the command line's patterns pick.
// A pattern is a shell glob (fnmatch, '*' crossing '/' as well) on a member's
// path as shown, with '/' between folders; it also picks everything below a
// folder it names ("docs" and "do*" pick "docs/a.txt").
#pragma once

#include <string>
#include <vector>

namespace lzhview {

class MemberSelection {
public:
    // No patterns: every member.
    explicit MemberSelection(std::vector<std::string> patterns);

    // True when a pattern picks one of the paths given for a member (as
    // listed, and as it is written); each pattern that does is marked used.
    bool Picks(const std::vector<std::string>& paths);

    // The patterns that picked nothing so far.
    std::vector<std::string> Unused() const;

private:
    struct Pattern {
        std::string given;  // as the user wrote it
        std::string glob;   // without trailing '/'
        bool used = false;
    };
    static bool Matches(const std::string& glob, const std::string& path);

    std::vector<Pattern> patterns_;
};

}  // namespace lzhview
