#include "host/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lzhhost {

namespace {
constexpr int32_t kStreamOk = 0;
constexpr int32_t kStreamFailed = -1;
constexpr uint16_t kFromStart = 0;
constexpr uint16_t kFromCurrent = 1;
}  // namespace

FileStream::FileStream(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
    if (descriptor_ >= 0 && owned_) ::close(descriptor_);
    descriptor_ = -1;
    position_ = kPositionUnknown;
}

bool FileStream::OpenRead(const std::string& path) {
    Close();
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = true;
    position_ = descriptor_ >= 0 ? 0 : kPositionUnknown;
    return descriptor_ >= 0;
}

bool FileStream::OpenWrite(const std::string& path) {
    Close();
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    owned_ = true;
    position_ = descriptor_ >= 0 ? 0 : kPositionUnknown;
    return descriptor_ >= 0;
}

// Reads until `count` bytes have arrived or the file ends.
int32_t FileStream::Read(void* buffer, uint32_t count, uint32_t* delivered) {
    FileStream& f = *this;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(f.descriptor_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            f.lastError_ = errno;
            f.position_ = kPositionUnknown;
            *delivered = done;
            return kStreamFailed;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    if (f.position_ != kPositionUnknown) f.position_ += done;
    *delivered = done;
    return kStreamOk;
}

int32_t FileStream::Write(const void* buffer, uint32_t count, uint32_t* written) {
    FileStream& f = *this;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(f.descriptor_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            f.lastError_ = n < 0 ? errno : EIO;
            f.position_ = kPositionUnknown;
            *written = done;
            return kStreamFailed;
        }
        done += static_cast<uint32_t>(n);
    }
    if (f.position_ != kPositionUnknown) f.position_ += done;
    *written = done;
    return kStreamOk;
}

// Origin 0: the 32 bits are an unsigned position; origin 1: a signed distance.
int32_t FileStream::Seek(uint16_t origin, int32_t offset) {
    FileStream& f = *this;
    off_t result = -1;
    if (origin == kFromStart) result = ::lseek(f.descriptor_, static_cast<off_t>(static_cast<uint32_t>(offset)), SEEK_SET);
    else if (origin == kFromCurrent) result = ::lseek(f.descriptor_, static_cast<off_t>(offset), SEEK_CUR);
    else errno = EINVAL;
    if (result < 0) {
        f.lastError_ = errno;
        f.position_ = kPositionUnknown;
        return kStreamFailed;
    }
    if (f.owned_) f.position_ = result;
    return kStreamOk;
}

// A position beyond 32 bits cannot be reported: Tell fails. A descriptor the
// stream owns moves only by its own calls, so its position is kept and told
// without asking the system.
int32_t FileStream::Tell(uint32_t* position) {
    FileStream& f = *this;
    off_t here = f.owned_ && f.position_ != kPositionUnknown ? f.position_ : ::lseek(f.descriptor_, 0, SEEK_CUR);
    if (here < 0 || here > static_cast<off_t>(UINT32_MAX)) {
        f.lastError_ = here < 0 ? errno : EOVERFLOW;
        return kStreamFailed;
    }
    if (f.owned_) f.position_ = here;
    *position = static_cast<uint32_t>(here);
    return kStreamOk;
}

}  // namespace lzhhost
