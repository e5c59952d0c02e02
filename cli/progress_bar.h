// A progress bar on standard error for a long extraction to a terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/archive_session.h"

namespace lzhview {

// Members at least this large get a bar.
inline constexpr uint64_t kLargeMemberBytes = 1u << 20;

class ProgressBar {
public:
    // Shown only when `enabled`: stderr is a terminal and the member is large.
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar();
    void Update(uint32_t percentage);
    void Finish();  // clears the bar's line

    static bool WantedFor(uint64_t memberSize);

private:
    std::string label_;
    bool enabled_;
    int shown_ = -1;
};

// One bar for the members of a run together, by their bytes: shown when
// stderr is a terminal and the members add up to a large member's size.
// Extractions on any thread record their percentage (For); the bar is drawn
// on the calling thread only: when a member is done, when Show is called,
// and as an extraction on the calling thread records.
class MembersProgress {
public:
    MembersProgress(std::string label, std::vector<uint64_t> sizes);
    // The progress function of member k's extraction, on the calling thread
    // or not.
    lzhhost::ProgressFn For(size_t member, bool onCallingThread);
    // Member k is over (members end in order).
    void Done(size_t member);
    // Draws the bar from the members done and the percentages recorded since.
    void Show();
    // What Show draws: the percentage of all the members' bytes reached.
    uint32_t Percentage() const;
    void Finish() { bar_.Finish(); }

private:
    // The bytes of member k that a percentage stands for.
    uint64_t Share(size_t member, uint32_t percentage) const;

    ProgressBar bar_;
    std::vector<uint64_t> sizes_;
    std::unique_ptr<std::atomic<uint32_t>[]> percentages_;
    uint64_t total_;
    uint64_t done_ = 0;                  // the bytes of the members done
    std::atomic<uint64_t> begun_ = 0;    // the shares of the members begun and not done
};

}  // namespace lzhview
