/*
 * Carries the filter's calls out to the host. Output calls look up a routine by id in soRoutines,
 * cast it to its real signature and append the two values stored by VwSetUser; an empty slot makes
 * the call do nothing. Stream calls go through the function pointers of the HostStream itself and
 * turn its answers into plain counts and positions. Input calls share inputPosition, which holds a
 * usable value only between a successful InputTell and the next read or seek.
 */
#include "filter/host_calls.h"

namespace {

template <typename Fn>
Fn Routine(const FilterContext& context, int id) {
    return reinterpret_cast<Fn>(context.soRoutines[id]);
}

}  // namespace

void HostEmitChar(FilterContext& context, uint32_t character) {
    if (auto fn = Routine<SOEmitCharFn>(context, SO_EMIT_CHAR)) fn(character, context.user1, context.user2);
}

void HostEmitSpecial(FilterContext& context, uint32_t special) {
    if (auto fn = Routine<SOEmitSpecialFn>(context, SO_EMIT_SPECIAL)) fn(special, context.user1, context.user2);
}

// SODummy returns nothing, so calling it through a type that returns int32_t would give an
// undefined answer; it is therefore recognised by address and never called here.
int32_t HostEmitBreak(FilterContext& context, uint32_t kind, uint32_t zero) {
    SoRoutine raw = context.soRoutines[SO_EMIT_BREAK];
    if (raw == nullptr || raw == &SODummy) return 0;
    return reinterpret_cast<SOEmitBreakFn>(raw)(kind, zero, context.user1, context.user2);
}

void HostEmitFieldData(FilterContext& context, const void* value) {
    if (auto fn = Routine<SOEmitFieldDataFn>(context, SO_EMIT_FIELD_DATA)) fn(value, context.user1, context.user2);
}

void HostBeginFieldDefs(FilterContext& context) {
    if (auto fn = Routine<SOBeginFieldDefsFn>(context, SO_BEGIN_FIELD_DEFS)) fn(context.user1, context.user2);
}

void HostEndFieldDefs(FilterContext& context) {
    if (auto fn = Routine<SOEndFieldDefsFn>(context, SO_END_FIELD_DEFS)) fn(context.user1, context.user2);
}

void HostSetSectionType(FilterContext& context, uint32_t type, uint32_t a, uint32_t b) {
    if (auto fn = Routine<SOSetSectionTypeFn>(context, SO_SET_SECTION_TYPE)) fn(type, a, b, context.user1, context.user2);
}

void HostSetSectionName(FilterContext& context, const char* name) {
    if (auto fn = Routine<SOSetSectionNameFn>(context, SO_SET_SECTION_NAME)) fn(name, context.user1, context.user2);
}

// Control comes back to the caller when the routine is absent, is SODummy or simply returns, so
// the caller must still end its own work.
void HostAbortWithError(FilterContext& context, uint32_t code) {
    if (auto fn = Routine<SOAbortWithErrorFn>(context, SO_ABORT_WITH_ERROR)) fn(code, context.user1, context.user2);
}

void HostSetSectionValue(FilterContext& context, uint32_t value) {
    if (auto fn = Routine<SOSetSectionValueFn>(context, SO_SET_SECTION_VALUE)) fn(value, context.user1, context.user2);
}

void HostSetTaggedValue(FilterContext& context, uint32_t tag, uint32_t value, uint32_t a, uint32_t b) {
    if (auto fn = Routine<SOSetTaggedValueFn>(context, SO_SET_TAGGED_VALUE))
        fn(tag, value, a, b, context.user1, context.user2);
}

void HostDefineField(FilterContext& context, uint32_t width, uint32_t titleId, uint32_t kind) {
    if (auto fn = Routine<SODefineFieldFn>(context, SO_DEFINE_FIELD)) fn(width, titleId, kind, context.user1, context.user2);
}

void HostSetFieldFormat(FilterContext& context, uint32_t a, uint32_t b, uint32_t c) {
    if (auto fn = Routine<SOSetFieldFormatFn>(context, SO_SET_FIELD_FORMAT)) fn(a, b, c, context.user1, context.user2);
}

void HostBeginText(FilterContext& context) {
    if (auto fn = Routine<SOBeginTextFn>(context, SO_BEGIN_TEXT)) fn(context.user1, context.user2);
}

// The outcome is judged by the count alone, not by Read's return value. Asked for 512 bytes, a
// delivered count of 500 returns 500, while 600 returns 0.
uint32_t StreamRead(HostStream* stream, void* buffer, uint32_t count) {
    uint32_t delivered = 0;
    stream->Read(stream, buffer, count, &delivered);
    return delivered <= count ? delivered : 0;
}

uint32_t InputRead(FilterContext& context, void* buffer, uint32_t count) {
    // Set before the read, so that a short or failed one also leaves the position unknown.
    context.inputPosition = kUnknownPosition;
    return StreamRead(context.inputStream, buffer, count);
}

void InputSeek(FilterContext& context, uint16_t origin, int32_t offset) {
    context.inputPosition = kUnknownPosition;
    HostStream* stream = context.inputStream;
    stream->Seek(stream, origin, offset);
}

uint32_t InputTell(FilterContext& context) {
    HostStream* stream = context.inputStream;
    uint32_t position = 0;
    // Any answer but 0 counts as failure, and the position cell is then ignored even if the host
    // filled it.
    context.inputPosition = stream->Tell(stream, &position) == 0 ? position : kUnknownPosition;
    context.positionStream = stream;
    return context.inputPosition;
}

// Unlike StreamRead, this does not limit the count, so callers compare it with what they asked
// for: CopyPiece sets errorFlag when 8,000 of 8,192 bytes are reported.
uint32_t OutputWrite(FilterContext& context, const void* buffer, uint32_t count) {
    HostStream* stream = context.outputStream;
    uint32_t written = 0;
    stream->Write(stream, buffer, count, &written);
    return written;
}
