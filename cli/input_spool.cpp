/*
 * Turns an input that can be read only once, front to back, into a file that can be read at any
 * position. SpoolToTemporaryFile opens the nameless file, then alternates read and WriteAll until
 * the source ends. The helpers leave the cause of a failure in errno, from which the message is
 * made. The caller owns the descriptor it gets and must close it.
 */
#include "cli/input_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <vector>

namespace lzhview {

namespace {

constexpr size_t kCopyPiece = 256 * 1024;

std::string TemporaryFolder() {
    const char* chosen = std::getenv("TMPDIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : "/tmp";
}

// A file of no name in `folder`, open for reading and writing.
int UnnamedFile(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these three errors lead on to the named file; another one, such as a missing folder,
    // returns at once with its errno for the caller's message.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string pattern = folder + "/lzhview-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool IsRegularFile(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

int SpoolToTemporaryFile(int source, std::string& error) {
    const std::string folder = TemporaryFolder();
    int fd = UnnamedFile(folder);
    if (fd < 0) {
        error = fmt::format("cannot make a temporary file in {} to hold the input: {}", folder, std::strerror(errno));
        return -1;
    }
    std::vector<uint8_t> piece(kCopyPiece);
    for (;;) {
        ssize_t n = ::read(source, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = fmt::format("cannot read the input: {}", std::strerror(errno));
            break;
        }
        // The descriptor goes back with its offset at the end of the copy, so read it by position
        // or seek first.
        if (n == 0) return fd;
        if (!WriteAll(fd, piece.data(), static_cast<size_t>(n))) {
            error = fmt::format("cannot copy the input to a temporary file in {}: {}", folder, std::strerror(errno));
            break;
        }
    }
    ::close(fd);
    return -1;
}

}  // namespace lzhview
