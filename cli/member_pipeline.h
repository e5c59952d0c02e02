// Members extracted several at a time: each worker thread opens the archive
// in a filter context of its own, while the calling thread prepares the
// members and takes their results in archive order. Whatever depends on the
// order (a file made, a message printed, bytes written to standard output)
// happens on the calling thread, member by member, so the outcome is the one
// of a run that takes the members one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "host/archive_session.h"
#include "host/library_loader.h"

namespace lzhview {

// How many members are extracted at once when the user does not say: one
// per processor, at most kMostDefaultJobs.
inline constexpr unsigned kMostDefaultJobs = 8;
unsigned DefaultJobs();

// The jobs for the archive at `path`: `asked`, or the default for 0; one for
// anything but a regular file, which a worker could not open again as it is.
unsigned JobsFor(const std::string& path, unsigned asked);

// Why a member failed whose worker could not open the archive again (its
// session is null).
inline constexpr const char* kNotReopened = "the archive could not be opened again";

// The archive as a worker opens it again.
struct ArchiveToReopen {
    const lzhhost::LibraryLoader& loader;
    std::string path;
    uint16_t fileType;
};

struct MemberSteps {
    // On the calling thread, member by member: true when the member is to be
    // run; false when it is done with (refused, or left to `finish`).
    std::function<bool(size_t member)> prepare;
    // The extraction itself, on a session of its own; the session is null
    // when the worker could not open the archive again.
    std::function<void(size_t member, lzhhost::ArchiveSession* session)> run;
    // On the calling thread, member by member, once the member is run (or
    // not to be run).
    std::function<void(size_t member)> finish;
    // What a prepared member holds in memory until its finish (optional: none).
    std::function<uint64_t(size_t member)> heldBytes;
    // On the calling thread, every kWaitingTick while it waits for a member
    // that runs on a worker (optional): to draw progress.
    std::function<void()> waiting;
};

inline constexpr std::chrono::milliseconds kWaitingTick{200};

// Members between prepare and finish at a time: at most kMembersAheadPerJob
// per job, and while anything is between them, at most kHeldBytesPerJob per
// job of what they hold. The window keeps the workers busy past a slow member
// and bounds what waits for its turn.
inline constexpr size_t kMembersAheadPerJob = 16;
inline constexpr uint64_t kHeldBytesPerJob = 2u << 20;

// Takes members 0 .. count - 1 through the steps with `jobs` workers; with
// one job, everything runs on the calling thread on `session`, the one that
// listed the archive.
void RunMembers(const ArchiveToReopen& archive, lzhhost::ArchiveSession& session, size_t count, unsigned jobs,
                const MemberSteps& steps);

}  // namespace lzhview
