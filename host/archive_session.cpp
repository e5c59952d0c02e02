/*
 * Drives the filter's function table as a host would, for one archive at a time. Open creates a
 * context, installs the recorder's routines in it and opens the stream; ListAll then calls the
 * filter's read repeatedly and turns what the recorder caught into members and an end reason.
 * Extract and ExtractAt both go through Run, which makes a single request on the same context.
 * Close gives the context back, and both Open and the destructor call it. The archive stream is
 * kept as a bare pointer, so it must stay valid while the session lists or extracts.
 */
#include "host/archive_session.h"

#include <cstring>

#include "host/request_builders.h"

namespace lzhhost {

namespace {

// Must match the offset at which VwStreamOpen writes the type name.
constexpr size_t kTypeNameOffset = 24;
constexpr int kReferencePositionWord = 2;

}  // namespace

ArchiveSession::ArchiveSession(const FilterApi& api) : api_(api) {}

ArchiveSession::~ArchiveSession() { Close(); }

// A failed open still leaves a context behind, which the next Close frees; only kNoContext leaves
// none.
int32_t ArchiveSession::Open(HostStream* archive, uint16_t fileType, const std::string& fileName) {
    Close();
    context_ = api_.allocProc();
    if (context_ == nullptr) return kNoContext;
    recorder_.Install(api_, context_);
    recorder_.setKeepCalls(false);  // the session reads the members, the aborts and the end only
    archive_ = archive;
    // The filter writes the type name only on success, so after a failed open openInfoName gives
    // an empty string.
    std::memset(openInfo_, 0, sizeof openInfo_);
    int32_t result = api_.streamOpen(archive, fileType, fileName.c_str(), openInfo_, context_);
    // After 9 the filter still holds its buffers until the close.
    open_ = result == LZH_OPEN_OK || result == LZH_OPEN_NO_HEADER;
    return result;
}

std::string ArchiveSession::openInfoName() const {
    const char* text = reinterpret_cast<const char*>(openInfo_ + kTypeNameOffset);
    // The length is bounded by the rest of the record, so a name without a terminator cannot run
    // past it.
    return std::string(text, strnlen(text, sizeof openInfo_ - kTypeNameOffset));
}

Listing ArchiveSession::ListAll(const std::function<void(const SessionMember&)>& onMember, bool keepMembers,
                                const ListingRule& rule, const std::function<void(const ListedMember&)>& onRecord) {
    Listing listing;
    if (context_ == nullptr) {
        listing.end = ListingEnd::kOtherError;
        return listing;
    }
    // One member per call: the recorder holds one call's routines at a time.
    const int32_t answer = rule.memberPerCall ? 1 : 0;
    recorder_.breakAnswer = [answer](size_t) { return answer; };
    recorder_.Clear();
    listing.sectionResult = api_.streamSection(archive_, context_);
    // Drops whatever the section call recorded, so that the first read's results stand alone.
    recorder_.Clear();
    for (size_t call = 0;; ++call) {
        // Tested before the read: with maxCalls 1, a listing that neither ends nor fails in its
        // first call returns here as kCallBound with readCalls at 1.
        if (call == rule.maxCalls) {
            listing.end = ListingEnd::kCallBound;
            return listing;
        }
        const int32_t result = api_.streamRead(archive_, context_);
        listing.readResult = result;
        ++listing.readCalls;
        const std::vector<ListedMember>& sent = recorder_.members();
        for (const ListedMember& m : sent) {
            if (onRecord) onRecord(m);
            // Counted even when the member is neither reported nor kept, so indexes follow the
            // order of the records from 0.
            const uint32_t index = listing.count++;
            if (!onMember && !keepMembers) continue;
            SessionMember member;
            member.index = index;
            member.name = m.name;
            member.originalSize = m.originalSize;
            member.dosDateTime = m.dosDateTime;
            member.osName = m.osName;
            member.headerPosition = m.reference[kReferencePositionWord];
            if (onMember) onMember(member);
            // Comes after onMember, because the move empties the member's strings.
            if (keepMembers) listing.members.push_back(std::move(member));
        }
        const std::vector<uint32_t> aborts = recorder_.abortCodes();
        listing.abortCodes.insert(listing.abortCodes.end(), aborts.begin(), aborts.end());
        listing.endBreaks += recorder_.endBreaks();
        // The end and progress flags are taken before Clear wipes the recorder for the next call.
        const bool ended = recorder_.endBreaks() > 0;
        bool progressed = !sent.empty();
        recorder_.Clear();
        // A failure outranks an end break from the same call. A nonzero result without an abort
        // gives abortCode 0 and so kOtherError.
        if (!aborts.empty() || result != 0) {
            listing.abortCode = aborts.empty() ? 0 : aborts.front();
            listing.end = listing.abortCode == LZH_ERROR_INVALID_DATA ? ListingEnd::kInvalidHeader
                          : listing.abortCode == LZH_ERROR_NO_MEMORY  ? ListingEnd::kTableGrowth
                                                                      : ListingEnd::kOtherError;
            return listing;
        }
        // Tested before the stall rule, so a last call that brings the end but no members is not
        // taken for a stall.
        if (ended) return listing;
        // Without stopWhenStalled, calls that bring nothing are repeated until maxCalls is
        // reached.
        if (!progressed && rule.stopWhenStalled) {
            listing.end = ListingEnd::kStalled;
            return listing;
        }
    }
}

// Adapts the filter's plain callback to a ProgressFn, whose address Run passes as the user
// pointer; true from it becomes 1, which asks for a cancel.
int32_t ArchiveSession::Progress(void* user, uint32_t percentage) {
    const ProgressFn* progress = static_cast<const ProgressFn*>(user);
    return (*progress)(percentage) ? 1 : 0;
}

Extraction ArchiveSession::Extract(uint32_t index, HostStream* output, const ProgressFn& progress) {
    return Run(ExtractRequestRecord::ByIndex(output, index), progress);
}

Extraction ArchiveSession::ExtractAt(uint32_t headerPosition, HostStream* output, const ProgressFn& progress) {
    return Run(ExtractRequestRecord::ByPosition(output, headerPosition), progress);
}

Extraction ArchiveSession::Run(const ExtractRequestRecord& request, const ProgressFn& progress) {
    Extraction extraction;
    // Gives the same pair as a failed extraction in the filter, so callers need no separate case
    // for a session without a context.
    if (context_ == nullptr) {
        extraction.result = LZH_ERROR_INVALID_DATA;
        extraction.status = 2;
        return extraction;
    }
    ProgressFn noProgress = [](uint32_t) { return false; };
    const ProgressFn* user = progress ? &progress : &noProgress;
    // Outside the status values 0 to 2, so a call that never sets the status can be told apart.
    extraction.status = 0xFFFF;
    extraction.result = api_.doSpecial(archive_, request.data(), &Progress,
                                       const_cast<ProgressFn*>(user), &extraction.status, nullptr, context_);
    return extraction;
}

void ArchiveSession::Close() {
    if (context_ == nullptr) return;
    // The stream close needs the context to find its buffers, so it comes before freeProc. It is
    // skipped where the open failed without leaving buffers held.
    if (open_) api_.streamClose(archive_, context_);
    api_.freeProc(context_);
    context_ = nullptr;
    open_ = false;
}

std::string OpenResultText(int32_t result) {
    switch (result) {
    case LZH_OPEN_OK: return "opened";
    case LZH_OPEN_NO_HEADER: return "no LZH archive found in the first 256 KiB of the self-extracting file";
    case LZH_OPEN_NO_MEMORY: return "out of memory for the working buffers";
    case LZH_OPEN_BAD_TYPE: return "file type not handled by the filter";
    // Comes from Open itself when allocProc gives null, not from the filter's open.
    case ArchiveSession::kNoContext: return "out of memory for the filter context";
    default: return "open failed with result " + std::to_string(result);
    }
}

std::string ListingEndText(const Listing& listing) {
    switch (listing.end) {
    case ListingEnd::kComplete: return "complete";
    case ListingEnd::kInvalidHeader: return "invalid member header (error 9)";
    case ListingEnd::kTableGrowth: return "the table of members could not grow (error 461)";
    case ListingEnd::kStalled: return "the listing made no progress";
    case ListingEnd::kCallBound: return "the listing did not end within its calls";
    case ListingEnd::kOtherError: break;
    }
    // Code 0 means the read returned nonzero without an abort, so there is no number to show.
    return listing.abortCode != 0 ? "listing failed (error " + std::to_string(listing.abortCode) + ")"
                                  : "listing failed";
}

}  // namespace lzhhost
