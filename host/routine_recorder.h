// Output routines that record every call the filter makes, in order, and
// answer the member break as a test or tool tells them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/filter_api.h"

namespace lzhhost {

struct RoutineCall {
    int id = 0;
    std::vector<uint32_t> args;      // numeric arguments, before the user values
    std::vector<uint32_t> text;      // SOSetSectionName: its bytes; a text field: its characters
    std::vector<uint8_t> fieldData;  // SOEmitFieldData: the bytes of the value (4, 4, then 16)
    void* user1 = nullptr;
    void* user2 = nullptr;
};

// One listed member as the routines received it.
struct ListedMember {
    std::vector<uint32_t> name;    // characters (a double-byte character as one value)
    uint32_t originalSize = 0;
    uint32_t dosDateTime = 0;
    std::vector<uint32_t> osName;
    uint32_t reference[4] = {0, 0, 0, 0};
};

class RoutineRecorder {
public:
    // Installs every routine id the filter calls, and this recorder as user value 1.
    void Install(const FilterApi& api, FilterContext* context, void* user2 = nullptr);

    // Answer to SOEmitBreak(5, 0) after member number `listed` (0-based, counted
    // over the recorder's life). Default: 0, go on.
    std::function<int32_t(size_t listed)> breakAnswer;

    // Every call, with a text field folded into one call: SOBeginText, its
    // characters and SOEmitSpecial(13) become one call with id SO_BEGIN_TEXT
    // and the characters in `text`.
    const std::vector<RoutineCall>& calls() const { return calls_; }
    // Every call exactly as it came, SOEmitChar included.
    const std::vector<RoutineCall>& rawCalls() const { return raw_; }
    const std::vector<ListedMember>& members() const { return members_; }
    std::vector<uint32_t> abortCodes() const { return aborts_; }
    size_t endBreaks() const { return endBreaks_; }  // SOEmitBreak(2, 0) calls
    void Clear();
    // False: calls() and rawCalls() stay empty; the members, the abort codes
    // and the end breaks are still kept (a host that lists large archives
    // needs no more).
    void setKeepCalls(bool keep) { keepCalls_ = keep; }

private:
    static void EmitChar(uint32_t c, void* u1, void* u2);
    static void EmitSpecial(uint32_t s, void* u1, void* u2);
    static int32_t EmitBreak(uint32_t kind, uint32_t zero, void* u1, void* u2);
    static void EmitFieldData(const void* value, void* u1, void* u2);
    static void BeginFieldDefs(void* u1, void* u2);
    static void EndFieldDefs(void* u1, void* u2);
    static void SetSectionType(uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2);
    static void SetSectionName(const char* name, void* u1, void* u2);
    static void AbortWithError(uint32_t code, void* u1, void* u2);
    static void SetSectionValue(uint32_t value, void* u1, void* u2);
    static void SetTaggedValue(uint32_t a, uint32_t b, uint32_t c, uint32_t d, void* u1, void* u2);
    static void DefineField(uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2);
    static void SetFieldFormat(uint32_t a, uint32_t b, uint32_t c, void* u1, void* u2);
    static void BeginText(void* u1, void* u2);

    void Add(int id, std::initializer_list<uint32_t> args, void* u1, void* u2);
    void Add(RoutineCall call);

    std::vector<RoutineCall> calls_;
    std::vector<RoutineCall> raw_;
    std::vector<ListedMember> members_;
    ListedMember current_;
    int fieldsInRecord_ = 0;   // field values received since the last break
    int dataInRecord_ = 0;     // SOEmitFieldData calls since the last break
    bool inText_ = false;
    RoutineCall text_;
    size_t listed_ = 0;
    bool keepCalls_ = true;
    std::vector<uint32_t> aborts_;
    size_t endBreaks_ = 0;
};

}  // namespace lzhhost
