// A HostStream over a file descriptor: an archive opened for reading, or a
// file written by an extraction.
#pragma once

#include <cstdint>
#include <string>

#include "filter/host_interface.h"

namespace lzhhost {

class FileStream {
public:
    // Takes the descriptor; it is closed with the stream when `owned`.
    explicit FileStream(int descriptor = -1, bool owned = true);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens `path` for reading. False with errno set when it cannot be opened.
    bool OpenRead(const std::string& path);
    // Creates or truncates `path` for writing (mode 0666 less the umask).
    bool OpenWrite(const std::string& path);
    void Close();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    HostStream* stream() { return &raw_.base; }
    // errno of the last failed Read, Write, Seek or Tell; 0 if none failed.
    int lastError() const { return lastError_; }

private:
    struct Raw {
        HostStream base;
        FileStream* self;
    };
    static int32_t Read(HostStream* s, void* buffer, uint32_t count, uint32_t* delivered);
    static int32_t Write(HostStream* s, const void* buffer, uint32_t count, uint32_t* written);
    static int32_t Seek(HostStream* s, uint16_t origin, int32_t offset);
    static int32_t Tell(HostStream* s, uint32_t* position);
    static FileStream& From(HostStream* s) { return *reinterpret_cast<Raw*>(s)->self; }

    Raw raw_;
    int descriptor_ = -1;
    bool owned_ = true;
    int lastError_ = 0;
};

}  // namespace lzhhost
