// A HostStream over a file descriptor: an archive opened for reading, or a
// file written by an extraction.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "lzhfilter/host_interface.h"
#include "host/stream_object.h"

namespace lzhhost {

class FileStream : public StreamObject {
public:
    // Takes the descriptor; it is closed with the stream when `owned`.
    explicit FileStream(int descriptor = -1, bool owned = true);
    ~FileStream();

    // Opens `path` for reading. False with errno set when it cannot be opened.
    bool OpenRead(const std::string& path);
    // Reads `descriptor` (not owned) from its start at a position of the
    // stream's own: a file that can seek is read with pread, which leaves the
    // descriptor's offset alone, so several streams (on several threads) may
    // read one descriptor at once. A descriptor that cannot seek (a pipe) is
    // read in order; a Seek that it cannot carry out fails.
    void ReadDescriptor(int descriptor);
    // Creates or truncates `path` for writing (mode 0666 less the umask).
    bool OpenWrite(const std::string& path);
    void Close();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // errno of the last failed Read, Write, Seek or Tell; 0 if none failed.
    int lastError() const { return lastError_; }
    // errno of the first Read or Seek that failed since the stream was opened
    // or ClearReadFailure; 0 if none did. The filter takes a failed Read for
    // a short one and does not look at a Seek's result, so only the host can
    // tell that what it was given stands on a failed read.
    int readFailure() const { return readFailure_; }
    void ClearReadFailure() { readFailure_ = 0; }

private:
    int32_t Read(void* buffer, uint32_t count, uint32_t* delivered) override;
    int32_t Write(const void* buffer, uint32_t count, uint32_t* written) override;
    int32_t Seek(uint16_t origin, int32_t offset) override;
    int32_t Tell(uint32_t* position) override;

    void StartReading();
    int32_t ReadAhead(uint8_t* buffer, uint32_t count, uint32_t* delivered);
    uint8_t* BlockFor(off_t start);
    int32_t ReadFailed(int error);

    static constexpr size_t kReadAheadSize = 128 * 1024;
    static constexpr size_t kFirstBlockSize = 4 * 1024;
    static constexpr size_t kBlockAlignment = 64;

    int descriptor_ = -1;
    bool owned_ = true;
    int lastError_ = 0;
    int readFailure_ = 0;
    // Opened for reading: the stream's own position, the block read ahead
    // (file bytes aheadStart_ on), and for a descriptor that cannot seek,
    // how far it has been read. readAhead_ is left uncleared: a block is
    // read into it before any of it is copied out.
    bool seekable_ = true;
    off_t position_ = 0;
    std::unique_ptr<uint8_t[]> readAhead_;
    off_t aheadStart_ = 0;
    size_t aheadLength_ = 0;
    size_t blockSize_ = kFirstBlockSize;  // the length of the last block asked for
    off_t consumed_ = 0;
};

}  // namespace lzhhost
