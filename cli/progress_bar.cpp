/*
 * Draws one progress line on standard error and merges the percentages of many extractions into
 * it. Extracting threads record through the functions that For returns, which keep begun_ equal to
 * the byte shares of the unfinished members. The calling thread changes done_ and draws, through a
 * ProgressBar that skips a percentage it already shows. A member's last report has to come before
 * its Done, which takes the recorded share back out.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <fmt/format.h>

namespace lzhview {

namespace {
constexpr int kBarWidth = 30;
constexpr size_t kLabelWidth = 40;
}  // namespace

ProgressBar::ProgressBar(std::string label, bool enabled) : label_(std::move(label)), enabled_(enabled) {
    // Keeps the end of a long label: 45 bytes become "..." and the last 37, 40 in all.
    if (label_.size() > kLabelWidth) label_ = "..." + label_.substr(label_.size() - (kLabelWidth - 3));
}

ProgressBar::~ProgressBar() { Finish(); }

bool ProgressBar::WantedFor(uint64_t memberSize) { return memberSize >= kLargeMemberBytes && ::isatty(2) == 1; }

void ProgressBar::Update(uint32_t percentage) {
    if (!enabled_) return;
    int shown = static_cast<int>(std::min<uint32_t>(percentage, 100));
    if (shown == shown_) return;
    shown_ = shown;
    // Rounds down: 50% fills 15 of the 30 cells and 99% fills 29, so a full bar means 100%.
    int filled = shown * kBarWidth / 100;
    fmt::print(stderr, "\r{} [{}{}] {:3}%", label_, std::string(static_cast<size_t>(filled), '#'),
               std::string(static_cast<size_t>(kBarWidth - filled), ' '), shown);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    if (!enabled_ || shown_ < 0) return;
    fmt::print(stderr, "\r\x1b[K");
    std::fflush(stderr);
    // Lets the next Update draw again, even at the percentage shown last.
    shown_ = -1;
}

namespace {
uint64_t Sum(const std::vector<uint64_t>& sizes) { return std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}); }
}  // namespace

// bar_ is declared first, so it sums the parameter before sizes_ takes it over; the members after
// that must use sizes_.
MembersProgress::MembersProgress(std::string label, std::vector<uint64_t> sizes)
    : bar_(std::move(label), ProgressBar::WantedFor(Sum(sizes))),
      sizes_(std::move(sizes)),
      percentages_(std::make_unique<std::atomic<uint32_t>[]>(sizes_.size())),
      total_(Sum(sizes_)) {}

uint64_t MembersProgress::Share(size_t member, uint32_t percentage) const {
    return sizes_[member] * percentage / 100;
}

lzhhost::ProgressFn MembersProgress::For(size_t member, bool onCallingThread) {
    return [this, member, onCallingThread](uint32_t percentage) {
        const uint32_t now = std::min<uint32_t>(percentage, 100);
        // The filter reports after every window it writes: most reports
        // repeat the one before, and change nothing.
        if (percentages_[member].load(std::memory_order_relaxed) == now) return false;
        const uint32_t before = percentages_[member].exchange(now, std::memory_order_relaxed);
        // Modulo 2^64, so a share that shrank is taken back as well.
        begun_.fetch_add(Share(member, now) - Share(member, before), std::memory_order_relaxed);
        if (onCallingThread) Show();
        return false;
    };
}

void MembersProgress::Done(size_t member) {
    // The full size counts even if the extraction stopped early: for 1000 bytes left at 40%, 1000
    // enter done_ and 400 leave begun_.
    done_ += sizes_[member];
    begun_.fetch_sub(Share(member, percentages_[member].load(std::memory_order_relaxed)), std::memory_order_relaxed);
    Show();
}

uint32_t MembersProgress::Percentage() const {
    if (total_ == 0) return 0;
    const uint64_t reached = done_ + begun_.load(std::memory_order_relaxed);
    return static_cast<uint32_t>(reached * 100 / total_);
}

void MembersProgress::Show() { bar_.Update(Percentage()); }

}  // namespace lzhview
