// Progress reports to the host's ProgressProc during an extraction.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"

// done * 100 / total with a 64-bit intermediate, so that members beyond
// 42,949,672 bytes stay within 0..100. total is never 0 here.
inline uint32_t ProgressPercentage(uint64_t done, uint64_t total) {
    return static_cast<uint32_t>(done * 100u / total);
}

// Reports a percentage; true when the host asks to cancel (an answer whose
// low 16 bits are not all zero). Without a ProgressProc nothing is reported
// and nothing is cancelled.
inline bool ReportProgress(FilterContext& context, uint32_t percentage) {
    if (context.progressProc == nullptr) return false;
    int32_t answer = context.progressProc(context.progressUser, percentage);
    return (static_cast<uint32_t>(answer) & 0xFFFFu) != 0;
}

// The closing report of 100; its answer is ignored.
inline void ReportDone(FilterContext& context) {
    if (context.progressProc != nullptr) context.progressProc(context.progressUser, 100);
}
