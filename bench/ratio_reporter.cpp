/*
 * Collects one figure per method and decoder while the benchmarks run, and prints them as a
 * comparison table at the end. ReportRuns passes each batch on to the normal console report, takes
 * method and decoder from the benchmark's name and keeps the best-ranked rate in figures_.
 * Finalize then reads that map to choose the columns and write the rows. A rate of 0 stands for no
 * usable result throughout, and is printed as "-".
 */
#include "bench/ratio_reporter.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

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

// Both rates must be above 0, which also rules out a division by zero; 300 against 200 gives
// "1.50x".
std::string Ratio(double ours, double theirs) {
    if (ours <= 0 || theirs <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ours / theirs);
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
        // In "Decode/filter/lh5" the slashes are at 6 and 13, so the decoder is the 6 characters
        // from 7 and the method is all from 14 on.
        size_t first = name.find('/');
        size_t second = name.find('/', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string decoder = name.substr(first + 1, second - first - 1);
        std::string method = name.substr(second + 1);

        // With repetitions, the best run (the "max" aggregate of the rate);
        // the median where there is no max; else the single run.
        int rank = 0;
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "max") rank = 2;
            else if (run.aggregate_name == "median") rank = 1;
            else continue;
        }
        Figure& figure = figures_[method][decoder];
        // A higher rank replaces a lower one in whichever order they arrive, so single repetitions
        // give way to their aggregates; among equal ranks the latest stays.
        if (figure.rank > rank) continue;
        auto rate = run.counters.find("bytes_per_second");
        // A failed run is stored with rate 0 and its error message as the note, so its row still
        // says why there is no number.
        figure.bytesPerSecond = run.error_occurred || rate == run.counters.end() ? 0 : rate->second.value;
        figure.rank = rank;
        figure.note = run.error_occurred ? run.error_message : run.report_label;
    }
}

// One column of MB/s per reader that ran, then our ratio to each other one.
void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::vector<std::string> others;
    // A reader gets a column once it has a figure for at least one method; the break leaves only
    // the inner loop, so its name is added once.
    for (const char* decoder : {kLhasaDecoder, kLibarchiveDecoder}) {
        for (const auto& [method, byDecoder] : figures_) {
            if (byDecoder.count(decoder) != 0) {
                others.emplace_back(decoder);
                break;
            }
        }
    }
    // libdeflate's one figure stands in the rows of the methods of its kind.
    const Figure* deflate = nullptr;
    // This pointer stays good while the rows below add entries, because inserting into a std::map
    // moves no existing element.
    if (auto gzip = figures_.find(kGzipMethod); gzip != figures_.end()) {
        if (auto found = gzip->second.find(kLibdeflateDecoder); found != gzip->second.end()) deflate = &found->second;
    }
    auto sameKind = [](const std::string& method) {
        return method == "lh4" || method == "lh5" || method == "lh6" || method == "lh7";
    };
    std::ostream& out = GetOutputStream();
    char cell[64];
    auto column = [&](const std::string& text) {
        std::snprintf(cell, sizeof cell, " %13s", text.c_str());
        out << cell;
    };
    out << "\nDecoding in memory, MB/s of output (1 MB = 10^6 bytes; with repetitions, the best one), and the\n"
           "filter's speed against each reader";
    if (deflate != nullptr) out << " (libdeflate: gzip -6 of the same input, beside -lh4- .. -lh7-)";
    out << ":\n";
    std::snprintf(cell, sizeof cell, "%-7s", "method");
    out << cell;
    column(kFilterDecoder);
    for (const std::string& other : others) column(other);
    if (deflate != nullptr) column(kLibdeflateDecoder);
    for (const std::string& other : others) column("vs " + other);
    if (deflate != nullptr) column("vs libdeflate");
    out << "  notes\n";
    // Rows follow the order of BenchMethods, not the map's. The gzip entry is not in that list and
    // so gets no row of its own.
    for (const std::string& method : BenchMethods()) {
        auto found = figures_.find(method);
        if (found == figures_.end()) continue;
        // Indexing adds an empty figure for a decoder that has none, here and for the other
        // readers below, and its rate of 0 prints as "-".
        const Figure& ours = found->second[kFilterDecoder];
        std::string note = ours.note;
        auto addNote = [&](const std::string& text) { note += (note.empty() ? "" : "; ") + text; };
        std::snprintf(cell, sizeof cell, "%-7s", ("-" + method + "-").c_str());
        out << cell;
        column(MegabytesPerSecond(ours.bytesPerSecond));
        // Methods of another kind get 0 here, which leaves "-" in both libdeflate columns.
        const double deflateRate = deflate != nullptr && sameKind(method) ? deflate->bytesPerSecond : 0;
        for (const std::string& other : others) column(MegabytesPerSecond(found->second[other].bytesPerSecond));
        if (deflate != nullptr) column(MegabytesPerSecond(deflateRate));
        for (const std::string& other : others) {
            const Figure& theirs = found->second[other];
            if (!theirs.note.empty()) addNote(other + ": " + theirs.note);
            column(Ratio(ours.bytesPerSecond, theirs.bytesPerSecond));
        }
        if (deflate != nullptr) {
            if (sameKind(method) && !deflate->note.empty()) addNote("libdeflate: " + deflate->note);
            column(Ratio(ours.bytesPerSecond, deflateRate));
        }
        // No other reader reads -lh2- or -lh3-: held against our own -lh1-.
        if (method == "lh2" || method == "lh3") {
            // If -lh1- has no figure, this lookup creates an empty one; its row has already been
            // passed by then, so no blank row appears. With 150 for -lh2- and 100 for -lh1-, the
            // note reads "1.50x our -lh1-".
            const double lh1 = figures_["lh1"][kFilterDecoder].bytesPerSecond;
            if (ours.bytesPerSecond > 0 && lh1 > 0) addNote(Ratio(ours.bytesPerSecond, lh1) + " our -lh1-");
        }
        out << "  " << note << "\n";
    }
}

}  // namespace lzhbench
