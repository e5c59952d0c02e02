// The console report, followed by a table per method of the filter's MB/s
// against liblhasa's in the same process, and their ratio.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace lzhbench {

// Benchmark names are "Decode/<decoder>/<method>"; the reporter groups the
// runs by method and decoder.
inline constexpr const char* kFilterDecoder = "filter";
inline constexpr const char* kLhasaDecoder = "liblhasa";

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // In colour only on a terminal.
    RatioReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Figure {
        double bytesPerSecond = 0;
        bool fromMedian = false;
        std::string note;
    };
    // method -> decoder -> figure
    std::map<std::string, std::map<std::string, Figure>> figures_;
};

}  // namespace lzhbench
