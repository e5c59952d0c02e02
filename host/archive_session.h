// One archive driven through the filter as a host drives it: a context with a
// RoutineRecorder installed, open, the section, the listing to its end, member
// extraction by index, close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/filter_api.h"
#include "host/routine_recorder.h"

namespace lzhhost {

// A listed member: the record the filter sent, with its listing index.
struct SessionMember {
    uint32_t index = 0;
    std::vector<uint32_t> name;  // the filter's characters (double-byte as one value)
    uint32_t originalSize = 0;
    uint32_t dosDateTime = 0;    // date in the upper 16 bits, time in the lower
    std::vector<uint32_t> osName;
    uint32_t headerPosition = 0;  // from the member's reference
};

enum class ListingEnd {
    kComplete,      // the archive's end was reached
    kInvalidHeader, // SOAbortWithError(9)
    kTableGrowth,   // SOAbortWithError(461)
    kOtherError,    // result 1 with another or no abort code
    kStalled,       // a call that neither listed a member nor ended
    kCallBound,     // the rule's most calls were made before the end
};

// How a listing is driven. The defaults are a host's that reads one member a
// call and stops at the first call that lists nothing.
struct ListingRule {
    // VwStreamRead calls at most; a faulty listing is kept from looping.
    size_t maxCalls = SIZE_MAX;
    // The member break's answer 1: each call stops at the member it listed.
    // With false the whole listing runs in one call.
    bool memberPerCall = true;
    // A call that lists no member and does not end ends the listing (kStalled).
    bool stopWhenStalled = true;
};

struct Listing {
    std::vector<SessionMember> members;
    uint32_t count = 0;  // members listed, kept or not
    ListingEnd end = ListingEnd::kComplete;
    uint32_t abortCode = 0;               // the first of abortCodes, 0 when none
    std::vector<uint32_t> abortCodes;     // every SOAbortWithError of the listing
    int32_t sectionResult = 0;            // VwStreamSection's result
    int32_t readResult = 0;               // the last VwStreamRead's result
    size_t readCalls = 0;
    size_t endBreaks = 0;                 // end breaks the filter sent
};

struct Extraction {
    int32_t result = 0;   // VwDoSpecial's result: 0 ran, 9 refused
    uint16_t status = 0;  // 0 success, 1 failure or cancelled, 2 out of range
    bool succeeded() const { return result == 0 && status == 0; }
};

// Progress 0..100; return true to cancel.
using ProgressFn = std::function<bool(uint32_t percentage)>;

class ExtractRequestRecord;

class ArchiveSession {
public:
    explicit ArchiveSession(const FilterApi& api);
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;

    // Allocates a context, installs the recorder, opens `archive`. The result
    // is VwStreamOpen's (0, 9, 13, 14), or kNoContext when VwAllocProc failed.
    static constexpr int32_t kNoContext = -1;
    int32_t Open(HostStream* archive, uint16_t fileType, const std::string& fileName);

    // The section declaration, then VwStreamRead until the archive ends or the
    // listing fails. The recorder is emptied after every call, so memory grows
    // with the members only, not with the calls. `onMember` sees each member
    // as it arrives (optional); with `keepMembers` false the members are not
    // kept in the Listing. `rule` says how the calls are made and bounded;
    // `onRecord` sees each record as the filter sent it, every field.
    Listing ListAll(const std::function<void(const SessionMember&)>& onMember = {}, bool keepMembers = true,
                    const ListingRule& rule = {}, const std::function<void(const ListedMember&)>& onRecord = {});

    // Extracts the member with listing index `index` to `output`.
    Extraction Extract(uint32_t index, HostStream* output, const ProgressFn& progress = {});
    // Extracts the member whose header stands at `headerPosition`; needs no
    // listing in this session.
    Extraction ExtractAt(uint32_t headerPosition, HostStream* output, const ProgressFn& progress = {});

    void Close();  // VwStreamClose and VwFreeProc; also done by the destructor

    bool isOpen() const { return open_; }
    FilterContext* context() const { return context_; }
    // The routines' record since the listing's last call: what the filter
    // sent while extracting (the abort codes among them).
    const RoutineRecorder& routines() const { return recorder_; }
    std::string openInfoName() const;  // the type name the open wrote, if any

private:
    static int32_t Progress(void* user, uint32_t percentage);
    Extraction Run(const ExtractRequestRecord& request, const ProgressFn& progress);

    FilterApi api_;
    RoutineRecorder recorder_;
    FilterContext* context_ = nullptr;
    HostStream* archive_ = nullptr;
    bool open_ = false;
    uint8_t openInfo_[LZH_OPEN_INFO_SIZE] = {};
};

// The words for a VwStreamOpen result.
std::string OpenResultText(int32_t result);
// The words for how a listing ended.
std::string ListingEndText(const Listing& listing);

}  // namespace lzhhost
