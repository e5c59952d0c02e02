#include "cli/member_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace lzhview {

namespace {

// Members queued for each wake of a worker.
constexpr uint32_t kMembersPerWake = 8;

enum class MemberState : uint8_t { kWaiting, kQueued, kOnCaller, kDone };

// What the calling thread and the workers share. A member's own data (held
// by the steps) passes with its state: the calling thread writes it before
// the member is queued, a worker before it is done, each under the mutex.
struct Shared {
    std::mutex mutex;
    std::condition_variable queued;  // workers wait for a member, or the close
    std::condition_variable done;    // the calling thread waits for its next member
    std::vector<MemberState> states;
    size_t prepared = 0;  // members 0 .. prepared - 1 are queued, the caller's or done
    size_t next = 0;      // the next member a worker looks at
    size_t awaited = SIZE_MAX;  // the member the calling thread waits for, if it waits
    bool closing = false;
};

void Work(const SharedArchive& archive, const MemberSteps& steps, Shared& shared) {
    lzhhost::FileStream file;
    file.ReadDescriptor(archive.descriptor);
    lzhhost::ArchiveSession session(archive.loader.api());
    const bool opened = session.Open(file.stream(), archive.fileType, archive.name) == LZH_OPEN_OK;
    ArchiveReader reader{session, file};
    for (;;) {
        size_t member = 0;
        {
            std::unique_lock lock(shared.mutex);
            shared.queued.wait(lock, [&] { return shared.closing || shared.next < shared.prepared; });
            while (shared.next < shared.prepared && shared.states[shared.next] != MemberState::kQueued) ++shared.next;
            if (shared.next >= shared.prepared) {
                if (shared.closing) return;
                continue;
            }
            member = shared.next++;
        }
        steps.run(member, opened ? &reader : nullptr);
        bool awaited = false;
        {
            std::lock_guard lock(shared.mutex);
            shared.states[member] = MemberState::kDone;
            awaited = shared.awaited == member;
        }
        // Only the member the calling thread waits for wakes it.
        if (awaited) shared.done.notify_one();
    }
}

// The workers, told to close and joined however the run ends. Those the
// system lets start: where it refuses a thread (a limit on threads or
// processes), the run goes on with the ones before it, and with none the
// calling thread runs the members itself.
class Workers {
public:
    Workers(const SharedArchive& archive, const MemberSteps& steps, Shared& shared, unsigned count)
        : shared_(shared) {
        threads_.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(Work, std::cref(archive), std::cref(steps), std::ref(shared));
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    bool none() const { return threads_.empty(); }
    ~Workers() {
        {
            std::lock_guard lock(shared_.mutex);
            shared_.closing = true;
        }
        shared_.queued.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    Shared& shared_;
    std::vector<std::thread> threads_;
};

}  // namespace

bool IsStored(const std::string& method) { return method == "-lh0-" || method == "-lz4-"; }

bool DecodingWorthAWorker(const std::string& method, uint64_t originalSize) {
    return !IsStored(method) || originalSize >= kStoredBytesForAWorker;
}

uint64_t DecodingWork(const std::string& method, uint64_t originalSize) {
    const bool adaptive = method == "-lh1-" || method == "-lh2-" || method == "-lh3-";
    return adaptive ? originalSize * kAdaptiveWorkPerByte : originalSize;
}

unsigned DefaultJobs() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostDefaultJobs); }

unsigned JobsFor(int descriptor, unsigned asked, size_t members) {
    if (members <= 1 || ::lseek(descriptor, 0, SEEK_CUR) < 0) return 1;
    return asked == 0 ? DefaultJobs() : asked;
}

void RunMembers(const SharedArchive& archive, ArchiveReader& calling, size_t count, unsigned jobs,
                const MemberSteps& steps) {
    if (jobs <= 1) {
        for (size_t member = 0; member < count; ++member) {
            if (steps.prepare(member)) steps.run(member, &calling);
            steps.finish(member);
        }
        return;
    }
    // The time zone read once, before any worker may convert a time: the
    // conversions that follow find it set.
    ::tzset();
    Shared shared;
    shared.states.assign(count, MemberState::kWaiting);
    // Each worker opens the archive in a context of its own: they start
    // once the members worth one come to kWorkBeforeWorkers; those before
    // run on the calling thread.
    std::optional<Workers> workers;
    auto workerWork = [&](size_t k) { return steps.workerWork ? steps.workerWork(k) : kWorkBeforeWorkers; };
    uint64_t work = 0;  // of the members worth a worker prepared so far
    // The members that run here, as the calling thread alone knows them (a
    // worker writes the state of the members it runs).
    std::vector<bool> onCaller(count, false);
    const size_t mostAhead = std::clamp<size_t>(steps.mostWaiting, 1, kMembersAheadPerJob * jobs);
    const uint64_t mostHeld = kHeldBytesPerJob * jobs;
    auto heldBy = [&](size_t k) { return steps.heldBytes ? steps.heldBytes(k) : 0; };
    size_t prepared = 0;
    uint64_t held = 0;         // by members prepared and not finished
    uint32_t unannounced = 0;  // members queued since a worker was last woken
    for (size_t member = 0; member < count; ++member) {
        for (; prepared < count && prepared < member + mostAhead; ++prepared) {
            if (prepared > member && held + heldBy(prepared) > mostHeld) break;
            held += heldBy(prepared);
            const bool toRun = steps.prepare(prepared);
            const uint64_t memberWork = toRun ? workerWork(prepared) : 0;
            work += memberWork;
            const bool queue = memberWork > 0 && work >= kWorkBeforeWorkers;
            if (queue && !workers)
                workers.emplace(archive, steps, shared, static_cast<unsigned>(std::min<size_t>(jobs, count)));
            const MemberState state = !toRun                        ? MemberState::kDone
                                      : queue && !workers->none() ? MemberState::kQueued
                                                                  : MemberState::kOnCaller;
            onCaller[prepared] = state == MemberState::kOnCaller;
            {
                std::lock_guard lock(shared.mutex);
                shared.states[prepared] = state;
                shared.prepared = prepared + 1;
            }
            // Workers are woken a few members at a time: one that wakes runs
            // on through the members queued.
            if (queue && ++unannounced == kMembersPerWake) {
                unannounced = 0;
                shared.queued.notify_one();
            }
        }
        if (onCaller[member]) {
            // A member not worth a worker, one before the workers started, or
            // no worker started: it runs here when its turn comes, on the
            // reader that listed the archive, as with one job.
            steps.run(member, &calling);
        } else {
            std::unique_lock lock(shared.mutex);
            auto isDone = [&] { return shared.states[member] == MemberState::kDone; };
            shared.awaited = member;
            if (!isDone() && (unannounced > 0 || shared.next <= member)) {
                // Before waiting, every member queued is announced.
                unannounced = 0;
                shared.queued.notify_all();
            }
            while (!shared.done.wait_for(lock, kWaitingTick, isDone)) {
                if (!steps.waiting) continue;
                lock.unlock();
                steps.waiting();
                lock.lock();
            }
            shared.awaited = SIZE_MAX;
        }
        steps.finish(member);
        held -= heldBy(member);
    }
}

}  // namespace lzhview
