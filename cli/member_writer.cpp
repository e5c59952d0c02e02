#include "cli/member_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/dos_date_time.h"

namespace lzhview {

namespace {

constexpr mode_t kPermissionBits = 0777;  // setuid, setgid and sticky are never restored
constexpr mode_t kFileModeWithoutOne = 0666;
constexpr char kSeparator = '/';

std::string SystemError(const std::string& what, int number) { return what + ": " + std::strerror(number); }

std::string JoinPrefix(const std::vector<std::string>& components, size_t count) {
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) joined += kSeparator;
        joined += components[i];
    }
    return joined;
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Renames `from` to `to` in folder `dir`; unless `replace`, never over an
// entry that stands there.
int RenameInto(int dir, const std::string& from, const std::string& to, bool replace) {
    if (replace) return ::renameat(dir, from.c_str(), dir, to.c_str());
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without RENAME_NOREPLACE: a hard link fails on an
    // existing name too.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) return -1;
    ::unlinkat(dir, from.c_str(), 0);
    return 0;
}

}  // namespace

std::string LinkTargetPath(const std::string& bytes, const NameDecoder& decoder) {
    std::string separated = bytes;
    std::replace(separated.begin(), separated.end(), static_cast<char>(0xFF), '\\');
    std::vector<std::string> components = decoder.Components(separated);
    return JoinPrefix(components, components.size());
}

PendingMember::PendingMember(PendingMember&& other) noexcept { *this = std::move(other); }

PendingMember& PendingMember::operator=(PendingMember&& other) noexcept {
    if (this == &other) return *this;
    CloseIfOpen(descriptor);
    CloseIfOpen(folder);
    kind = other.kind;
    path = std::move(other.path);
    folder = std::exchange(other.folder, -1);
    temporary = std::move(other.temporary);
    descriptor = std::exchange(other.descriptor, -1);
    replaces = other.replaces;
    mode = other.mode;
    time = other.time;
    return *this;
}

PendingMember::~PendingMember() {
    CloseIfOpen(descriptor);
    CloseIfOpen(folder);
}

MemberWriter::MemberWriter(const TargetFolder& target, const NameDecoder& decoder, bool force,
                           TemporaryFiles& temporary)
    : MemberWriter(target, decoder, force, temporary, target.FoldsCase()) {}

MemberWriter::MemberWriter(const TargetFolder& target, const NameDecoder& decoder, bool force,
                           TemporaryFiles& temporary, bool foldsCase)
    : target_(target), decoder_(decoder), temporary_(temporary), force_(force), foldsCase_(foldsCase) {
    umask_ = ::umask(0);
    ::umask(umask_);
}

MemberWriter::~MemberWriter() { CloseIfOpen(lastFolder_); }

std::string MemberWriter::Key(const std::string& path) const {
    if (!foldsCase_) return path;
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

mode_t MemberWriter::ModeFor(const MemberToWrite& facts) const {
    mode_t stored = facts.unixMode ? static_cast<mode_t>(*facts.unixMode) : kFileModeWithoutOne;
    return stored & kPermissionBits & ~umask_;
}

void MemberWriter::Note(bool& said, const std::string& text) {
    if (said) return;
    said = true;
    notes_.push_back(text);
}

std::vector<std::string> MemberWriter::TakeNotes() { return std::exchange(notes_, {}); }

bool MemberWriter::PrepareFolder(const MemberToWrite& facts, const PathDecision& decision, std::string& problem) {
    size_t made = 0;
    int fd = target_.OpenFolder(decision.components, true, problem, &made);
    if (fd < 0) {
        problem = "not extracted: " + problem;
        return false;
    }
    ::close(fd);
    const size_t n = decision.components.size();
    for (size_t i = n - made; i < n; ++i) madeFolders_.insert(Key(JoinPrefix(decision.components, i + 1)));
    // A folder that was there before the run keeps its mode and time, unless --force.
    const std::string key = Key(decision.Joined());
    if (!force_ && madeFolders_.count(key) == 0) return true;
    FolderToFinish& finish = folders_[key];
    finish.components = decision.components;
    finish.mode = facts.unixMode ? std::optional<mode_t>(ModeFor(facts)) : std::nullopt;
    finish.time = MemberTime(facts.unixTime, facts.dosDateTime);
    return true;
}

bool MemberWriter::Prepare(const MemberToWrite& facts, PendingMember& pending, std::string& problem) {
    PathDecision decision = DecideMemberPath(facts.nameBytes, decoder_);
    // A folder entry that names nothing below the target ("", ".", "\\")
    // names the target itself: there is nothing to make.
    if (!decision.allowed && decision.nothingLeft && facts.kind == MemberToWrite::Kind::kFolder) return false;
    if (!decision.allowed) {
        problem = "refused: " + decision.reason;
        return false;
    }
    if (decision.rootStripped) Note(saidRoot_, "leading separators taken away from member names");
    if (decision.driveStripped) Note(saidDrive_, "drive letters taken away from member names");
    const std::vector<std::string>& components = decision.components;
    const std::string path = decision.Joined();
    const std::string key = Key(path);
    for (size_t i = 1; i < components.size(); ++i) {
        std::string through = JoinPrefix(components, i);
        if (links_.count(Key(through)) != 0) {
            problem = "refused: its path passes through the symbolic link " + through + " made by this extraction";
            return false;
        }
    }
    auto earlier = claimed_.find(key);
    if (earlier != claimed_.end() && earlier->second != path) {
        problem = "refused: differs only in case from the earlier member " + earlier->second +
                  " (the file system takes them for one name)";
        return false;
    }
    const bool again = earlier != claimed_.end();
    // The path is claimed once the member is ready: a refused member leaves
    // what stands there to the checks of the next one.
    auto claim = [&] {
        claimed_[key] = path;
        if (facts.kind == MemberToWrite::Kind::kLink) links_.insert(key);
        else links_.erase(key);
        return true;
    };
    if (facts.kind == MemberToWrite::Kind::kFolder) return PrepareFolder(facts, decision, problem) && claim();

    pending = PendingMember();
    pending.kind = facts.kind;
    pending.path = path;
    pending.replaces = force_ || again;
    pending.mode = ModeFor(facts);
    pending.time = MemberTime(facts.unixTime, facts.dosDateTime);
    std::string error;
    const std::string parent = JoinPrefix(components, components.size() - 1);
    if (lastFolder_ >= 0 && parent == lastFolderPath_) {
        pending.folder = ::fcntl(lastFolder_, F_DUPFD_CLOEXEC, 0);
    } else {
        size_t made = 0;
        pending.folder = target_.OpenFolder({components.begin(), components.end() - 1}, true, error, &made);
        if (pending.folder < 0) {
            problem = "not extracted: " + error;
            return false;
        }
        for (size_t i = components.size() - 1 - made; i + 1 < components.size(); ++i)
            madeFolders_.insert(Key(JoinPrefix(components, i + 1)));
        CloseIfOpen(lastFolder_);
        lastFolder_ = ::fcntl(pending.folder, F_DUPFD_CLOEXEC, 0);
        lastFolderPath_ = parent;
    }
    if (pending.folder < 0) {
        problem = SystemError("not extracted: cannot open its folder", errno);
        return false;
    }
    const std::string& leaf = components.back();
    struct stat existing {};
    if (::fstatat(pending.folder, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            problem = "not extracted: a folder of that name exists";
            return false;
        }
        if (!pending.replaces) {
            problem = S_ISLNK(existing.st_mode) ? "not extracted: a symbolic link of that name exists (use --force "
                                                  "to replace it)"
                                                : "not extracted: file exists (use --force to overwrite)";
            return false;
        }
    }
    if (facts.kind == MemberToWrite::Kind::kLink) {
        const std::string target = LinkTargetPath(facts.linkTarget, decoder_);
        if (!temporary_.CreateLink(pending.folder, target, pending.temporary, error)) {
            problem = "not extracted: " + error;
            return false;
        }
        return claim();
    }
    pending.descriptor = temporary_.CreateFile(pending.folder, pending.temporary, error);
    if (pending.descriptor < 0) {
        problem = "not extracted: " + error;
        return false;
    }
    return claim();
}

std::string MemberWriter::Seal(PendingMember& pending, MemberEnd& end) {
    if (pending.descriptor < 0) return {};
    std::string problem;
    if (end != MemberEnd::kFailed) {
        if (::fchmod(pending.descriptor, pending.mode) != 0) problem = SystemError("cannot set the mode", errno);
        // A member whose CRC does not match keeps no time of the archive's,
        // so that it does not pass for a sound one.
        if (end == MemberEnd::kWhole && pending.time) {
            const struct timespec times[2] = {{*pending.time, 0}, {*pending.time, 0}};
            if (::futimens(pending.descriptor, times) != 0) problem = SystemError("cannot set the time", errno);
        }
    }
    if (::close(std::exchange(pending.descriptor, -1)) != 0 && end != MemberEnd::kFailed) {
        end = MemberEnd::kFailed;
        return SystemError("write failed", errno);
    }
    return problem;
}

std::string MemberWriter::Place(PendingMember& pending, MemberEnd end) {
    PendingMember member = std::move(pending);
    if (member.folder < 0 || member.temporary.empty()) return "not extracted: it was not made ready";
    std::string problem = Seal(member, end);
    const std::string leaf = member.path.substr(member.path.rfind(kSeparator) + 1);
    if (end == MemberEnd::kFailed) {
        temporary_.Remove(member.folder, member.temporary);
        return problem;
    }
    if (member.kind == MemberToWrite::Kind::kLink && end == MemberEnd::kWhole && member.time) {
        const struct timespec times[2] = {{*member.time, 0}, {*member.time, 0}};
        ::utimensat(member.folder, member.temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    if (RenameInto(member.folder, member.temporary, leaf, member.replaces) != 0) {
        int number = errno;
        temporary_.Remove(member.folder, member.temporary);
        if (number == EEXIST) return "not extracted: file exists (it appeared during the extraction)";
        return SystemError("not extracted: cannot put it in place", number);
    }
    temporary_.Forget(member.folder, member.temporary);
    return problem;
}

std::vector<std::string> MemberWriter::FinishFolders() {
    std::vector<const FolderToFinish*> order;
    for (const auto& [key, folder] : folders_) order.push_back(&folder);
    std::stable_sort(order.begin(), order.end(), [](const FolderToFinish* a, const FolderToFinish* b) {
        return a->components.size() > b->components.size();
    });
    std::vector<std::string> problems;
    for (const FolderToFinish* folder : order) {
        std::string error;
        int fd = target_.OpenFolder(folder->components, false, error);
        const std::string path = JoinPrefix(folder->components, folder->components.size());
        if (fd < 0) {
            problems.push_back(path + ": " + error);
            continue;
        }
        if (folder->mode && ::fchmod(fd, *folder->mode) != 0)
            problems.push_back(path + ": " + SystemError("cannot set the mode", errno));
        if (folder->time) {
            const struct timespec times[2] = {{*folder->time, 0}, {*folder->time, 0}};
            if (::futimens(fd, times) != 0) problems.push_back(path + ": " + SystemError("cannot set the time", errno));
        }
        ::close(fd);
    }
    folders_.clear();
    return problems;
}

}  // namespace lzhview
