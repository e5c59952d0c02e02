// Preloaded into lzhview by the tests of a refused thread: pthread_create
// refuses with EAGAIN, as the system does under a limit on threads or
// processes, the creations LZH_REFUSE_THREADS names by their number in the
// process, counted from 1: "3" the third alone, "2-" the second and every one
// after it. Each refusal adds a line to the file LZH_REFUSED_LOG names, so a
// test knows the refusal came.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool Refused(unsigned number) {
    const char* refused = std::getenv("LZH_REFUSE_THREADS");
    if (refused == nullptr || *refused == '\0') return false;
    char* end = nullptr;
    const unsigned long first = std::strtoul(refused, &end, 10);
    return *end == '-' ? number >= first : number == first;
}

void NoteRefusal(unsigned number) {
    const char* log = std::getenv("LZH_REFUSED_LOG");
    if (log == nullptr) return;
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    char line[32];
    const int size = std::snprintf(line, sizeof line, "refused %u\n", number);
    [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<size_t>(size));
    ::close(fd);
}

std::atomic<unsigned> created{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept {
    const unsigned number = ++created;
    if (Refused(number)) {
        NoteRefusal(number);
        return EAGAIN;
    }
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    return next(thread, attributes, start, argument);
}
