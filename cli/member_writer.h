// What an extraction puts below the target folder for each member: a file, a
// folder or a symbolic link, with the mode and time the archive stores.
//
// A member is made ready on the calling thread, in archive order (Prepare):
// its path decided, what must not be written refused, its folders made, and a
// temporary file (or link) made in its folder. A file's bytes then go into the
// temporary file, on any thread. Place, again on the calling thread in archive
// order, renames it into place, so a later member of the same path replaces
// an earlier one and no member is seen half-written under its own name.
// Folders get their modes and times last (FinishFolders), after their
// contents.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/member_name.h"
#include "cli/safe_path.h"
#include "cli/temporary_files.h"

namespace lzhview {

// What the archive says about a member, for writing it.
struct MemberToWrite {
    enum class Kind { kFile, kFolder, kLink };
    Kind kind = Kind::kFile;
    std::string nameBytes;   // the path's bytes as listed; for a link the part before '|'
    std::string linkTarget;  // a link's target, as stored
    std::optional<uint16_t> unixMode;
    std::optional<uint32_t> unixTime;
    uint32_t dosDateTime = 0;  // date in the upper 16 bits, time in the lower
};

// A link's target as it is made: '/' between its folders (the name's
// separators and 0xFF), in the name's encoding; a leading separator keeps it
// absolute.
std::string LinkTargetPath(const std::string& bytes, const NameDecoder& decoder);

// A member between Prepare and Place.
struct PendingMember {
    MemberToWrite::Kind kind = MemberToWrite::Kind::kFile;
    std::string path;        // as written, '/' between folders
    int folder = -1;         // its folder
    std::string temporary;   // its temporary name in that folder
    int descriptor = -1;     // a file's temporary file, open for writing
    bool replaces = false;   // may take the place of what stands there
    mode_t mode = 0;
    std::optional<std::time_t> time;

    PendingMember() = default;
    PendingMember(PendingMember&& other) noexcept;
    PendingMember& operator=(PendingMember&& other) noexcept;
    ~PendingMember();  // closes what is still open
};

// How a file member's bytes ended.
enum class MemberEnd {
    kWhole,        // every byte, CRC as stored
    kCrcMismatch,  // every byte, another CRC: still put in place (and reported)
    kFailed,       // cut short, an unknown method, a failed write: nothing is left
};

class MemberWriter {
public:
    // `temporary` must outlive the writer. Reads the process's umask, and
    // probes whether the target's file system folds case.
    MemberWriter(const TargetFolder& target, const NameDecoder& decoder, bool force, TemporaryFiles& temporary);
    // With the case rule given: `foldsCase`, names that differ only in case
    // are one name.
    MemberWriter(const TargetFolder& target, const NameDecoder& decoder, bool force, TemporaryFiles& temporary,
                 bool foldsCase);
    ~MemberWriter();
    MemberWriter(const MemberWriter&) = delete;
    MemberWriter& operator=(const MemberWriter&) = delete;

    // Makes the member ready. False with `problem` ("refused: ...", "not
    // extracted: ...") when nothing is to be written for it; false without
    // one for a folder entry that names the target itself. A folder is made
    // at once and needs no Place.
    bool Prepare(const MemberToWrite& facts, PendingMember& pending, std::string& problem);

    // On any thread, once a file's bytes ended: its mode and, when whole,
    // its time set, its temporary file closed. "" or what failed; a close
    // that fails makes `end` kFailed. Place does it when it was not done.
    static std::string Seal(PendingMember& pending, MemberEnd& end);

    // Puts a prepared file or link in place; "" when it is there, else why
    // not. The pending member is closed either way.
    std::string Place(PendingMember& pending, MemberEnd end);

    // The folder members' modes and times, deepest first; what failed.
    std::vector<std::string> FinishFolders();

    // Notes for the user, each said once per run: leading separators or a
    // drive letter taken away. Taken by the caller.
    std::vector<std::string> TakeNotes();

    bool foldsCase() const { return foldsCase_; }

private:
    struct FolderToFinish {
        std::vector<std::string> components;
        std::optional<mode_t> mode;
        std::optional<std::time_t> time;
    };

    std::string Key(const std::string& path) const;  // the path as the file system compares it
    mode_t ModeFor(const MemberToWrite& facts) const;
    void Note(bool& said, const std::string& text);
    bool PrepareFolder(const MemberToWrite& facts, const PathDecision& decision, std::string& problem);

    const TargetFolder& target_;
    const NameDecoder& decoder_;
    TemporaryFiles& temporary_;
    bool force_;
    bool foldsCase_;
    mode_t umask_;
    std::map<std::string, std::string> claimed_;   // key: path, of members prepared
    std::set<std::string> links_;                  // keys of links this run makes
    std::set<std::string> madeFolders_;            // keys of folders this run made
    std::map<std::string, FolderToFinish> folders_;  // key: the last folder member of each path
    std::vector<std::string> notes_;
    // The folder of the last file or link prepared: the next one in it is
    // opened from here, not walked to again.
    std::string lastFolderPath_;
    int lastFolder_ = -1;
    bool saidRoot_ = false;
    bool saidDrive_ = false;
};

}  // namespace lzhview
