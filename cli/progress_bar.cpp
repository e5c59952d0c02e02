#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

namespace lzhview {

namespace {
constexpr int kBarWidth = 30;
constexpr size_t kLabelWidth = 40;
}  // namespace

ProgressBar::ProgressBar(std::string label, bool enabled) : label_(std::move(label)), enabled_(enabled) {
    if (label_.size() > kLabelWidth) label_ = "..." + label_.substr(label_.size() - (kLabelWidth - 3));
}

ProgressBar::~ProgressBar() { Finish(); }

bool ProgressBar::WantedFor(uint64_t memberSize) { return memberSize >= kLargeMemberBytes && ::isatty(2) == 1; }

void ProgressBar::Update(uint32_t percentage) {
    if (!enabled_) return;
    int shown = static_cast<int>(std::min<uint32_t>(percentage, 100));
    if (shown == shown_) return;
    shown_ = shown;
    int filled = shown * kBarWidth / 100;
    fmt::print(stderr, "\r{} [{}{}] {:3}%", label_, std::string(static_cast<size_t>(filled), '#'),
               std::string(static_cast<size_t>(kBarWidth - filled), ' '), shown);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    if (!enabled_ || shown_ < 0) return;
    fmt::print(stderr, "\r\x1b[K");
    std::fflush(stderr);
    shown_ = -1;
}

MembersProgress::MembersProgress(std::string label, uint64_t totalBytes)
    : bar_(std::move(label), ProgressBar::WantedFor(totalBytes)), total_(totalBytes) {}

void MembersProgress::At(uint64_t size, uint32_t percentage) {
    if (total_ == 0) return;
    const uint64_t reached = done_ + size * std::min<uint32_t>(percentage, 100) / 100;
    bar_.Update(static_cast<uint32_t>(reached * 100 / total_));
}

void MembersProgress::Done(uint64_t size) {
    done_ += size;
    At(0, 0);
}

}  // namespace lzhview
