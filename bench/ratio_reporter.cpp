#include "bench/ratio_reporter.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "bench/bench_archives.h"

namespace lzhbench {
namespace {

constexpr double kMegabyte = 1e6;

std::string MegabytesPerSecond(double bytesPerSecond) {
    if (bytesPerSecond <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bytesPerSecond / kMegabyte);
    return text;
}

}  // namespace

RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // "Decode/filter/lh5", with "/real_time" and an aggregate's "_median" after it.
        const std::string& name = run.run_name.function_name;
        size_t first = name.find('/');
        size_t second = name.find('/', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string decoder = name.substr(first + 1, second - first - 1);
        std::string method = name.substr(second + 1);

        bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        Figure& figure = figures_[method][decoder];
        if (figure.fromMedian && !median) continue;
        auto rate = run.counters.find("bytes_per_second");
        figure.bytesPerSecond = run.error_occurred || rate == run.counters.end() ? 0 : rate->second.value;
        figure.fromMedian = median;
        figure.note = run.error_occurred ? run.error_message : run.report_label;
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    char line[256];
    out << "\nDecoding in memory, MB/s of output (1 MB = 10^6 bytes):\n";
    std::snprintf(line, sizeof line, "%-8s %12s %12s %8s  %s\n", "method", kFilterDecoder, kLhasaDecoder, "ratio",
                  "notes");
    out << line;
    for (const std::string& method : BenchMethods()) {
        auto found = figures_.find(method);
        if (found == figures_.end()) continue;
        const Figure& ours = found->second[kFilterDecoder];
        const Figure& theirs = found->second[kLhasaDecoder];
        std::string note = ours.note;
        if (!theirs.note.empty()) note += (note.empty() ? "" : "; ") + std::string(kLhasaDecoder) + ": " + theirs.note;
        std::string ratio = "-";
        if (ours.bytesPerSecond > 0 && theirs.bytesPerSecond > 0) {
            std::snprintf(line, sizeof line, "%.2fx", ours.bytesPerSecond / theirs.bytesPerSecond);
            ratio = line;
        } else if (ours.bytesPerSecond > 0 && (method == "lh2" || method == "lh3")) {
            // liblhasa reads neither: held against our own -lh1-.
            double lh1 = figures_["lh1"][kFilterDecoder].bytesPerSecond;
            if (lh1 > 0) {
                std::snprintf(line, sizeof line, "%.2fx", ours.bytesPerSecond / lh1);
                ratio = line;
                note += std::string(note.empty() ? "" : "; ") + "ratio against our -lh1-";
            }
        }
        std::snprintf(line, sizeof line, "%-8s %12s %12s %8s  %s\n", ("-" + method + "-").c_str(),
                      MegabytesPerSecond(ours.bytesPerSecond).c_str(),
                      MegabytesPerSecond(theirs.bytesPerSecond).c_str(), ratio.c_str(),
                      note.c_str());
        out << line;
    }
}

}  // namespace lzhbench
