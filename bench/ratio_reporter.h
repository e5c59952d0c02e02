// The console report, followed by a table per method of the filter's MB/s
// against those of the other readers in the same process (and of libdeflate
// on gzip -6 of the same input), and the ratios.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace lzhbench {

// Benchmark names are "Decode/<decoder>/<method>"; the reporter groups the
// runs by method and decoder.
inline constexpr const char* kFilterDecoder = "filter";
inline constexpr const char* kLhasaDecoder = "liblhasa";
inline constexpr const char* kLibarchiveDecoder = "libarchive";
// libdeflate runs once, on the gzip -6 of the input, as "Decode/libdeflate/gzip6";
// the table holds it against the static-Huffman methods -lh4- .. -lh7-.
inline constexpr const char* kLibdeflateDecoder = "libdeflate";
inline constexpr const char* kGzipMethod = "gzip6";

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // In colour only on a terminal.
    RatioReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Figure {
        double bytesPerSecond = 0;
        int rank = 0;  // 0 a single run, 1 the median of repetitions, 2 their best
        std::string note;
    };
    // method -> decoder -> figure
    std::map<std::string, std::map<std::string, Figure>> figures_;
};

}  // namespace lzhbench
