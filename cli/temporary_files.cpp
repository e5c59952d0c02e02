#include "cli/temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace lzhview {

namespace {
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kAttempts = 100;  // names tried before giving up
}  // namespace

TemporaryFiles::TemporaryFiles() : random_(std::random_device{}()) {
    sigemptyset(&watched_);
    for (int signal : kWatchedSignals) sigaddset(&watched_, signal);
    pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
    try {
        watcher_ = std::thread(&TemporaryFiles::Watch, this);
    } catch (const std::system_error&) {
        // No thread to watch: the signals keep what they did before, and an
        // interrupt ends the run at once. Files are renamed into place whole,
        // so only temporary files can be left behind.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
}

TemporaryFiles::~TemporaryFiles() {
    if (!watcher_.joinable()) return;
    closing_ = true;
    // The watcher takes this signal, sees the closing and returns.
    pthread_kill(watcher_.native_handle(), SIGHUP);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

// Waits for an interrupt; then removes what is left and ends the process
// with that signal. The mutex stays held: nothing else is made meanwhile.
void TemporaryFiles::Watch() {
    int signal = 0;
    while (sigwait(&watched_, &signal) != 0) {
    }
    if (closing_) return;
    mutex_.lock();
    for (const auto& [dir, name] : files_) ::unlinkat(dir, name.c_str(), 0);
    std::signal(signal, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);  // a signal whose default is to go on: end all the same
}

std::string TemporaryFiles::NextName() { return fmt::format(".lzhview-{:012x}", random_() & 0xFFFFFFFFFFFFu); }

int TemporaryFiles::CreateFile(int dir, std::string& name, std::string& error) {
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = NextName();
        int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            files_.insert({dir, name});
            return fd;
        }
        if (errno != EEXIST) {
            error = std::string("cannot create a temporary file: ") + std::strerror(errno);
            return -1;
        }
    }
    error = "cannot find a free temporary name";
    return -1;
}

bool TemporaryFiles::CreateLink(int dir, const std::string& target, std::string& name, std::string& error) {
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = NextName();
        if (::symlinkat(target.c_str(), dir, name.c_str()) == 0) {
            files_.insert({dir, name});
            return true;
        }
        if (errno != EEXIST) {
            error = std::string("cannot make the symbolic link: ") + std::strerror(errno);
            return false;
        }
    }
    error = "cannot find a free temporary name";
    return false;
}

void TemporaryFiles::Forget(int dir, const std::string& name) {
    std::lock_guard lock(mutex_);
    files_.erase({dir, name});
}

void TemporaryFiles::Remove(int dir, const std::string& name) {
    std::lock_guard lock(mutex_);
    ::unlinkat(dir, name.c_str(), 0);
    files_.erase({dir, name});
}

}  // namespace lzhview
