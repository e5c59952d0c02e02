#include "host/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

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
    readFailure_ = 0;
    seekable_ = true;
    position_ = 0;
    readAhead_.reset();
    aheadStart_ = 0;
    aheadLength_ = 0;
    consumed_ = 0;
}

bool FileStream::OpenRead(const std::string& path) {
    Close();
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = true;
    if (descriptor_ >= 0) StartReading();
    return descriptor_ >= 0;
}

void FileStream::ReadDescriptor(int descriptor) {
    Close();
    descriptor_ = descriptor;
    owned_ = false;
    if (descriptor_ >= 0) StartReading();
}

bool FileStream::OpenWrite(const std::string& path) {
    Close();
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    owned_ = true;
    return descriptor_ >= 0;
}

// A descriptor that lseek cannot move (a pipe, a socket, a terminal) cannot
// be read with pread either.
void FileStream::StartReading() {
    seekable_ = ::lseek(descriptor_, 0, SEEK_CUR) >= 0;
    readAhead_ = std::make_unique_for_overwrite<uint8_t[]>(kReadAheadSize + 2 * kBlockAlignment);
}

int32_t FileStream::ReadFailed(int error) {
    lastError_ = error;
    if (readFailure_ == 0) readFailure_ = error;
    return kStreamFailed;
}

// Reads until `count` bytes have arrived or the file ends.
int32_t FileStream::Read(void* buffer, uint32_t count, uint32_t* delivered) {
    FileStream& f = *this;
    if (f.readAhead_ != nullptr) return f.ReadAhead(static_cast<uint8_t*>(buffer), count, delivered);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(f.descriptor_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *delivered = done;
            return f.ReadFailed(errno);
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    *delivered = done;
    return kStreamOk;
}

// Where in readAhead_ the block of file bytes from `start` on stands: at the
// same offset within kBlockAlignment bytes as `start` has in the file. The
// kernel copies from its page cache much faster (about three times, measured)
// when source and destination share their alignment.
uint8_t* FileStream::BlockFor(off_t start) {
    const auto base = reinterpret_cast<uintptr_t>(readAhead_.get());
    const uintptr_t aligned = (base + kBlockAlignment - 1) & ~uintptr_t{kBlockAlignment - 1};
    return readAhead_.get() + (aligned - base) + (static_cast<uintptr_t>(start) & (kBlockAlignment - 1));
}

// A file opened for reading is read in blocks: many small reads and the
// seeks between them (a header, a member's data) cost one system call a block.
// A block read where the last one did not end is small (kFirstBlockSize, or
// what the read asks for): a listing that seeks from header to header then
// reads little beyond each header. Each block that goes on where the last one
// ended is twice as long, up to kReadAheadSize. The position is the stream's
// own: a block is read with pread at it, or, from a descriptor that cannot
// seek, with read where the last block ended (Seek lets the position go
// nowhere else).
int32_t FileStream::ReadAhead(uint8_t* buffer, uint32_t count, uint32_t* delivered) {
    uint32_t done = 0;
    while (done < count) {
        const off_t aheadEnd = aheadStart_ + static_cast<off_t>(aheadLength_);
        if (position_ >= aheadStart_ && position_ < aheadEnd) {
            const size_t offset = static_cast<size_t>(position_ - aheadStart_);
            const uint32_t take = static_cast<uint32_t>(std::min<size_t>(count - done, aheadLength_ - offset));
            std::memcpy(buffer + done, BlockFor(aheadStart_) + offset, take);
            done += take;
            position_ += take;
            continue;
        }
        if (!seekable_ && position_ != consumed_) {
            *delivered = done;
            return ReadFailed(ESPIPE);
        }
        const bool goesOn = aheadLength_ != 0 && position_ == aheadEnd;
        blockSize_ = goesOn ? std::min(blockSize_ * 2, kReadAheadSize) : kFirstBlockSize;
        const size_t want = std::min(std::max<size_t>(blockSize_, count - done), kReadAheadSize);
        ssize_t n = seekable_ ? ::pread(descriptor_, BlockFor(position_), want, position_)
                              : ::read(descriptor_, BlockFor(position_), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *delivered = done;
            return ReadFailed(errno);
        }
        aheadStart_ = position_;
        aheadLength_ = static_cast<size_t>(n);
        if (!seekable_) consumed_ += n;
        if (n == 0) break;
    }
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
            *written = done;
            return kStreamFailed;
        }
        done += static_cast<uint32_t>(n);
    }
    *written = done;
    return kStreamOk;
}

// Origin 0: the 32 bits are an unsigned position; origin 1: a signed distance.
int32_t FileStream::Seek(uint16_t origin, int32_t offset) {
    FileStream& f = *this;
    if (f.readAhead_ != nullptr) {
        // As lseek would: any position from 0 on, none before it. A
        // descriptor that cannot seek reaches only the bytes of the block
        // read last and the position where it ends.
        off_t target = origin == kFromStart     ? static_cast<off_t>(static_cast<uint32_t>(offset))
                       : origin == kFromCurrent ? f.position_ + offset
                                                : -1;
        if (target < 0) return f.ReadFailed(EINVAL);
        const bool reachable = f.seekable_ || (target >= f.aheadStart_ &&
                                               target <= f.aheadStart_ + static_cast<off_t>(f.aheadLength_));
        if (!reachable) return f.ReadFailed(ESPIPE);
        f.position_ = target;
        return kStreamOk;
    }
    off_t result = -1;
    if (origin == kFromStart) result = ::lseek(f.descriptor_, static_cast<off_t>(static_cast<uint32_t>(offset)), SEEK_SET);
    else if (origin == kFromCurrent) result = ::lseek(f.descriptor_, static_cast<off_t>(offset), SEEK_CUR);
    else errno = EINVAL;
    if (result < 0) return f.ReadFailed(errno);
    return kStreamOk;
}

// A position beyond 32 bits cannot be reported: Tell fails. A file opened
// for reading tells its own position, without asking the system.
int32_t FileStream::Tell(uint32_t* position) {
    FileStream& f = *this;
    off_t here = f.readAhead_ != nullptr ? f.position_ : ::lseek(f.descriptor_, 0, SEEK_CUR);
    if (here < 0 || here > static_cast<off_t>(UINT32_MAX)) {
        f.lastError_ = here < 0 ? errno : EOVERFLOW;
        return kStreamFailed;
    }
    *position = static_cast<uint32_t>(here);
    return kStreamOk;
}

}  // namespace lzhhost
