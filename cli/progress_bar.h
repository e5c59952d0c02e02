// A progress bar on standard error for a long extraction to a terminal.
#pragma once

#include <cstdint>
#include <string>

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
class MembersProgress {
public:
    MembersProgress(std::string label, uint64_t totalBytes);
    // A member of `size` bytes, `percentage` of it decoded.
    void At(uint64_t size, uint32_t percentage);
    // A member of `size` bytes is over.
    void Done(uint64_t size);
    void Finish() { bar_.Finish(); }

private:
    ProgressBar bar_;
    uint64_t total_;
    uint64_t done_ = 0;
};

}  // namespace lzhview
