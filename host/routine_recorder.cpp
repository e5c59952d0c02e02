/*
 * Turns the filter's output calls into a call log and a list of members. The static routines get
 * the recorder back from user value 1, which Install sets. Text and data fields fill current_, and
 * a break of kind 5 moves it into members_. BeginText opens a text, EmitChar extends it and
 * EmitSpecial(13) closes it. Add writes the log, and member state is kept up even when the log is
 * off.
 */
#include "host/routine_recorder.h"

#include <cstring>

namespace lzhhost {

namespace {

// The cast is unchecked, so u1 must be the pointer that Install gave to setUser.
RoutineRecorder& Self(void* u1) { return *static_cast<RoutineRecorder*>(u1); }

RoutineCall Call(int id, std::vector<uint32_t> args, void* u1, void* u2) {
    RoutineCall call;
    call.id = id;
    call.args = std::move(args);
    call.user1 = u1;
    call.user2 = u2;
    return call;
}

}  // namespace

void RoutineRecorder::Install(const FilterApi& api, FilterContext* context, void* user2) {
    // The cast drops each routine's signature, so the compiler cannot catch a routine whose
    // parameters differ from what the filter passes for that id.
    auto set = [&](int id, auto fn) { api.setSoRtn(static_cast<int16_t>(id), reinterpret_cast<SoRoutine>(fn), context); };
    set(SO_EMIT_CHAR, &EmitChar);
    set(SO_EMIT_SPECIAL, &EmitSpecial);
    set(SO_EMIT_BREAK, &EmitBreak);
    set(SO_EMIT_FIELD_DATA, &EmitFieldData);
    set(SO_BEGIN_FIELD_DEFS, &BeginFieldDefs);
    set(SO_END_FIELD_DEFS, &EndFieldDefs);
    set(SO_SET_SECTION_TYPE, &SetSectionType);
    set(SO_SET_SECTION_NAME, &SetSectionName);
    set(SO_ABORT_WITH_ERROR, &AbortWithError);
    set(SO_SET_SECTION_VALUE, &SetSectionValue);
    set(SO_SET_TAGGED_VALUE, &SetTaggedValue);
    set(SO_DEFINE_FIELD, &DefineField);
    set(SO_SET_FIELD_FORMAT, &SetFieldFormat);
    set(SO_BEGIN_TEXT, &BeginText);
    // The routines reach the recorder by this address, so it must stay alive and in place while
    // the filter can call them.
    api.setUser(this, user2, context);
}

// listed_ is left alone: after three members and a Clear, breakAnswer is next asked with 3
// although members_ starts again at 0.
void RoutineRecorder::Clear() {
    calls_.clear();
    raw_.clear();
    members_.clear();
    aborts_.clear();
    endBreaks_ = 0;
    current_ = ListedMember{};
    fieldsInRecord_ = dataInRecord_ = 0;
    inText_ = false;
}

void RoutineRecorder::Add(int id, std::initializer_list<uint32_t> args, void* u1, void* u2) {
    if (keepCalls_) Add(Call(id, std::vector<uint32_t>(args), u1, u2));
}

void RoutineRecorder::Add(RoutineCall call) {
    if (!keepCalls_) return;
    // A copy, because the call may be moved into calls_ below.
    raw_.push_back(call);
    if (inText_ && call.id != SO_EMIT_CHAR && call.id != SO_EMIT_SPECIAL) {
        // A text that was never closed: keep it as it stands.
        calls_.push_back(text_);
        inText_ = false;
    }
    // While a text is open, a special other than 13 reaches raw_ only and the text stays open.
    if (!inText_) calls_.push_back(std::move(call));
}

void RoutineRecorder::EmitChar(uint32_t c, void* u1, void* u2) {
    RoutineRecorder& r = Self(u1);
    if (r.inText_) {
        if (r.keepCalls_) r.raw_.push_back(Call(SO_EMIT_CHAR, {c}, u1, u2));
        // Collected even when calls are not kept, since the text becomes a member's name or
        // system.
        r.text_.text.push_back(c);
        return;
    }
    r.Add(SO_EMIT_CHAR, {c}, u1, u2);
}

void RoutineRecorder::EmitSpecial(uint32_t s, void* u1, void* u2) {
    RoutineRecorder& r = Self(u1);
    if (r.inText_ && s == 13) {
        if (r.keepCalls_) {
            r.raw_.push_back(Call(SO_EMIT_SPECIAL, {s}, u1, u2));
            r.calls_.push_back(r.text_);
        }
        r.inText_ = false;
        // Text fields of a record: the first is the name, the second the system.
        if (r.fieldsInRecord_ == 0) r.current_.name = r.text_.text;
        else r.current_.osName = r.text_.text;
        // Data fields raise this count too, so a text that follows any other field is taken as the
        // system, and a later one replaces it.
        ++r.fieldsInRecord_;
        return;
    }
    r.Add(SO_EMIT_SPECIAL, {s}, u1, u2);
}

int32_t RoutineRecorder::EmitBreak(uint32_t kind, uint32_t zero, void* u1, void* u2) {
    RoutineRecorder& r = Self(u1);
    r.Add(SO_EMIT_BREAK, {kind, zero}, u1, u2);
    if (kind == 2) ++r.endBreaks_;
    int32_t answer = 0;
    if (kind == 5) {
        // Must come before the reset below, which empties current_ on every break; a break of
        // another kind drops the fields gathered so far without listing them.
        r.members_.push_back(r.current_);
        answer = r.breakAnswer ? r.breakAnswer(r.listed_) : 0;
        ++r.listed_;
    }
    r.current_ = ListedMember{};
    r.fieldsInRecord_ = r.dataInRecord_ = 0;
    return answer;
}

// Only a pointer arrives, so the order of calls since the last break decides how much is read: 4
// bytes for the first two, 16 for any later one. The value must hold that many.
void RoutineRecorder::EmitFieldData(const void* value, void* u1, void* u2) {
    RoutineRecorder& r = Self(u1);
    // The record's data fields: size (4 bytes), date and time (4), reference (16).
    size_t size = r.dataInRecord_ < 2 ? 4 : 16;
    if (r.keepCalls_) {
        RoutineCall call = Call(SO_EMIT_FIELD_DATA, {}, u1, u2);
        call.fieldData.resize(size);
        std::memcpy(call.fieldData.data(), value, size);
        r.Add(std::move(call));
    }
    // The first four bytes serve as size or date; memcpy avoids assuming that the value is
    // aligned.
    uint32_t first = 0;
    std::memcpy(&first, value, 4);
    if (r.dataInRecord_ == 0) r.current_.originalSize = first;
    else if (r.dataInRecord_ == 1) r.current_.dosDateTime = first;
    else std::memcpy(r.current_.reference, value, 16);
    ++r.dataInRecord_;
    ++r.fieldsInRecord_;
}

void RoutineRecorder::BeginFieldDefs(void* u1, void* u2) { Self(u1).Add(SO_BEGIN_FIELD_DEFS, {}, u1, u2); }
void RoutineRecorder::EndFieldDefs(void* u1, void* u2) { Self(u1).Add(SO_END_FIELD_DEFS, {}, u1, u2); }

void RoutineRecorder::SetSectionType(uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2) {
    Self(u1).Add(SO_SET_SECTION_TYPE, {a, b, c}, u1, u2);
}

void RoutineRecorder::SetSectionName(const char* name, void* u1, void* u2) {
    RoutineRecorder& r = Self(u1);
    if (!r.keepCalls_) return;
    RoutineCall call = Call(SO_SET_SECTION_NAME, {}, u1, u2);
    // The cast to uint8_t keeps high bytes from being sign-extended: 0x8E is stored as 142, not
    // 0xFFFFFF8E. A null name gives an empty text.
    for (const char* p = name; p != nullptr && *p != 0; ++p) call.text.push_back(static_cast<uint8_t>(*p));
    r.Add(std::move(call));
}

void RoutineRecorder::AbortWithError(uint32_t code, void* u1, void* u2) {
    // Stored apart from Add, which drops the call when calls are not kept.
    Self(u1).aborts_.push_back(code);
    Self(u1).Add(SO_ABORT_WITH_ERROR, {code}, u1, u2);
}

void RoutineRecorder::SetSectionValue(uint32_t value, void* u1, void* u2) {
    Self(u1).Add(SO_SET_SECTION_VALUE, {value}, u1, u2);
}

void RoutineRecorder::SetTaggedValue(uint32_t a, uint32_t b, uint32_t c, uint32_t d, void* u1, void* u2) {
    Self(u1).Add(SO_SET_TAGGED_VALUE, {a, b, c, d}, u1, u2);
}

void RoutineRecorder::DefineField(uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2) {
    Self(u1).Add(SO_DEFINE_FIELD, {a, b, c}, u1, u2);
}

void RoutineRecorder::SetFieldFormat(uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2) {
    Self(u1).Add(SO_SET_FIELD_FORMAT, {a, b, c}, u1, u2);
}

void RoutineRecorder::BeginText(void* u1, void* u2) {
    RoutineRecorder& r = Self(u1);
    // Without this check Add would push nothing and pop_back could run on an empty vector. If an
    // earlier text is still open, Add pushes that one first, so the last entry is still the bare
    // call.
    if (r.keepCalls_) {
        r.Add(Call(SO_BEGIN_TEXT, {}, u1, u2));
        // Add pushed the bare SOBeginText to calls_; the folded call replaces it.
        r.calls_.pop_back();
    }
    // Set after Add, which would otherwise take the new text for an unclosed one and push the old
    // text_.
    r.inText_ = true;
    r.text_ = Call(SO_BEGIN_TEXT, {}, u1, u2);
}

}  // namespace lzhhost
