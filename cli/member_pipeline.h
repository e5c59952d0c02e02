// Members extracted several at a time: each worker thread reads the archive
// in a filter context of its own, while the calling thread prepares the
// members and takes their results in archive order. Whatever depends on the
// order (a file made, a message printed, bytes written to standard output)
// happens on the calling thread, member by member, so the outcome is the one
// of a run that takes the members one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/archive_session.h"
#include "host/file_stream.h"
#include "host/library_loader.h"

namespace lzhview {

// How many members are extracted at once when the user does not say: one
// per processor, at most kMostDefaultJobs.
inline constexpr unsigned kMostDefaultJobs = 8;
unsigned DefaultJobs();

// The jobs for `members` members of the archive read through `descriptor`:
// `asked`, or the default for 0; one for a descriptor that cannot seek, which
// the workers could not read beside each other, and for a single member,
// which a worker would only take over after opening the archive anew.
unsigned JobsFor(int descriptor, unsigned asked, size_t members);

// Why a member failed whose worker's filter context could not open the
// archive (its reader is null).
inline constexpr const char* kNotReopened = "the archive could not be opened on a worker";

// The archive as the workers read it: the descriptor the calling thread
// opened, each worker through a stream of its own (pread at its own
// position), so every worker reads the very file the listing read, whatever
// happens meanwhile to the path it was opened by.
struct SharedArchive {
    const lzhhost::LibraryLoader& loader;
    int descriptor;
    uint16_t fileType;
    std::string name;  // as the filter is told it
};

// A filter context reading the archive: its session and the stream under it,
// whose read failures the filter cannot see.
struct ArchiveReader {
    lzhhost::ArchiveSession& session;
    lzhhost::FileStream& stream;
};

struct MemberSteps {
    // On the calling thread, member by member: true when the member is to be
    // run; false when it is done with (refused, or left to `finish`).
    std::function<bool(size_t member)> prepare;
    // The extraction itself, on a reader of its own; the reader is null when
    // the worker's filter context could not open the archive.
    std::function<void(size_t member, ArchiveReader* reader)> run;
    // On the calling thread, member by member, once the member is run (or
    // not to be run).
    std::function<void(size_t member)> finish;
    // The bytes a worker would decode for a member prepared to run, 0 when
    // it is not worth a worker (optional: every member is worth one, and
    // counts as kWorkBeforeWorkers). A member not worth one runs on the
    // calling thread when its turn comes: handing it over would cost that
    // thread more than running it.
    std::function<uint64_t(size_t member)> workerWork;
    // What a prepared member holds in memory until its finish (optional: none).
    std::function<uint64_t(size_t member)> heldBytes;
    // On the calling thread, every kWaitingTick while it waits for a member
    // that runs on a worker (optional): to draw progress.
    std::function<void()> waiting;
    // Members between prepare and finish at most, whatever the jobs (at
    // least one): for members that each hold what the process has little of,
    // such as open descriptors.
    size_t mostWaiting = SIZE_MAX;
};

inline constexpr std::chrono::milliseconds kWaitingTick{200};

// Members between prepare and finish at a time: at most kMembersAheadPerJob
// per job (and the steps' mostWaiting), and while anything is between them,
// at most kHeldBytesPerJob per job of what they hold. The window keeps the workers busy past a slow member
// and bounds what waits for its turn.
inline constexpr size_t kMembersAheadPerJob = 16;
inline constexpr uint64_t kHeldBytesPerJob = 2u << 20;

// Workers start once the members worth one come to this many bytes: fewer
// cost the calling thread less to decode than the workers cost to start.
inline constexpr uint64_t kWorkBeforeWorkers = 256u << 10;

// Stored data (-lh0-, -lz4-) is only copied and its CRC taken: a member
// smaller than this costs the calling thread less to run than to hand over.
inline constexpr uint64_t kStoredBytesForAWorker = 64u << 10;
bool IsStored(const std::string& method);
// Whether decoding a member of `originalSize` bytes packed with `method` is
// worth a worker: packed by a method that compresses, or stored and of at
// least kStoredBytesForAWorker bytes.
bool DecodingWorthAWorker(const std::string& method, uint64_t originalSize);
// The work of decoding a member of `originalSize` bytes packed with `method`,
// in bytes at the speed of the static-Huffman methods: the adaptive ones
// (-lh1- to -lh3-) decode at about a tenth of it, each byte counted
// kAdaptiveWorkPerByte times.
inline constexpr uint64_t kAdaptiveWorkPerByte = 8;
uint64_t DecodingWork(const std::string& method, uint64_t originalSize);

// Takes members 0 .. count - 1 through the steps with `jobs` workers, started
// once the members worth one prepared to run come to kWorkBeforeWorkers
// (none where they never do); a member not worth one, or prepared before the
// workers started, runs on the calling thread on `calling`, the reader that
// listed the archive, when its turn comes, and with one job every member
// does. Where the system starts fewer workers than asked, the run goes on
// with those it started; with none, the calling thread runs each member on
// `calling` when its turn comes, the steps called in the order the workers'
// run calls them.
void RunMembers(const SharedArchive& archive, ArchiveReader& calling, size_t count, unsigned jobs,
                const MemberSteps& steps);

}  // namespace lzhview
