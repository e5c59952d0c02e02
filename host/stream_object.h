// The base of a host stream written in C++: it lays out the five HostStream
// slots that the filter calls, each forwarding to the object's own operation.
#pragma once

#include <cstdint>

#include "lzhfilter/host_interface.h"

namespace lzhhost {

class StreamObject {
public:
    StreamObject(const StreamObject&) = delete;
    StreamObject& operator=(const StreamObject&) = delete;

    HostStream* stream() { return &raw_.base; }

protected:
    StreamObject();
    virtual ~StreamObject() = default;

    virtual int32_t Read(void* buffer, uint32_t count, uint32_t* delivered) = 0;
    virtual int32_t Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
    virtual int32_t Seek(uint16_t origin, int32_t offset) = 0;
    virtual int32_t Tell(uint32_t* position) = 0;

private:
    // The slots first, as a host stream begins; the object's address after them.
    struct Raw {
        HostStream base;
        StreamObject* self;
    };
    static StreamObject& From(HostStream* s) { return *reinterpret_cast<Raw*>(s)->self; }

    Raw raw_;
};

}  // namespace lzhhost
