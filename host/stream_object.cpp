/*
 * Fills the HostStream slots with captureless lambdas, which convert to plain function pointers;
 * each finds its object through the self pointer stored behind the slots and calls the virtual
 * operation.
 */
#include "host/stream_object.h"

namespace lzhhost {

StreamObject::StreamObject() {
    raw_.base.reserved = nullptr;
    raw_.base.Read = [](HostStream* s, void* buffer, uint32_t count, uint32_t* delivered) {
        return From(s).Read(buffer, count, delivered);
    };
    raw_.base.Write = [](HostStream* s, const void* buffer, uint32_t count, uint32_t* written) {
        return From(s).Write(buffer, count, written);
    };
    raw_.base.Seek = [](HostStream* s, uint16_t origin, int32_t offset) { return From(s).Seek(origin, offset); };
    raw_.base.Tell = [](HostStream* s, uint32_t* position) { return From(s).Tell(position); };
    // From() relies on this address, so the object must not be relocated.
    raw_.self = this;
}

}  // namespace lzhhost
