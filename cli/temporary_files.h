// The temporary files of one extraction: each member is written under a
// temporary name in its own folder and renamed into place when it ends, so no
// member is ever seen half-written under its own name. While a TemporaryFiles
// lives, an interrupt (SIGINT, SIGTERM, SIGHUP) removes every temporary file
// still there and then ends the process as the signal would have.
#pragma once

#include <atomic>
#include <csignal>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace lzhview {

class TemporaryFiles {
public:
    // Blocks the signals in the calling thread, and so in every thread it
    // starts later; a thread of its own waits for them.
    TemporaryFiles();
    // Stops waiting and lets the signals through again.
    ~TemporaryFiles();
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    // A new empty file (mode 0600, opened for writing) in folder `dir`,
    // whose name goes to `name`. Returns its descriptor, or -1 with `error`.
    // `dir` must stay open until the file is forgotten.
    int CreateFile(int dir, std::string& name, std::string& error);
    // A symbolic link to `target` in folder `dir` under a temporary name.
    bool CreateLink(int dir, const std::string& target, std::string& name, std::string& error);

    // The file was renamed into place or removed: it is no longer ours.
    void Forget(int dir, const std::string& name);
    // Removes the file and forgets it.
    void Remove(int dir, const std::string& name);

private:
    std::string NextName();
    void Watch();

    std::mutex mutex_;
    std::set<std::pair<int, std::string>> files_;  // folder descriptor, name
    std::mt19937_64 random_;
    sigset_t watched_{};
    sigset_t previous_{};
    std::atomic<bool> closing_{false};
    std::thread watcher_;
};

}  // namespace lzhview
