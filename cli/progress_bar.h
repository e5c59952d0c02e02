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

}  // namespace lzhview
