#include "cli/open_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace lzhview {

namespace {

// Descriptors that cannot be counted one by one beyond this many.
constexpr rlim_t kMostProbed = 1u << 16;

// Descriptors open now: the entries of /proc/self/fd less the one that reads
// them; where that cannot be read, each descriptor below the limit asked.
size_t OpenNow(rlim_t limit) {
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        size_t entries = 0;
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') ++entries;
        ::closedir(fds);
        return entries > 0 ? entries - 1 : 0;
    }
    size_t open = 0;
    for (rlim_t fd = 0; fd < std::min(limit, kMostProbed); ++fd)
        if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    return open;
}

}  // namespace

size_t DescriptorsLeft() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    const size_t open = OpenNow(limit.rlim_cur);
    return limit.rlim_cur > open ? static_cast<size_t>(limit.rlim_cur - open) : 0;
}

}  // namespace lzhview
