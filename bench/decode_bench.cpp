// Decoding speed of every method, in memory: the filter through its own
// boundary (the statically linked entry points, memory streams, VwDoSpecial
// per member into a discarding stream) and, where they are present, liblhasa
// and libarchive on the same archives in the same process, and libdeflate on
// the gzip -6 of the same input for scale. Reports MB/s of output and, after
// the runs, the ratios per method.
//
// The archives and the gzip file come from bench/make_bench_input.sh (run it
// first, or build the bench-data target).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_archives.h"
#include "bench/filter_decoder.h"
#include "bench/ratio_reporter.h"
#include "bench/reader_outcome.h"
#include "testkit/linked_api.h"
#ifdef LZH_BENCH_HAVE_LHASA
#include "bench/lhasa_decoder.h"
#endif
#ifdef LZH_BENCH_HAVE_LIBARCHIVE
#include "bench/libarchive_decoder.h"
#endif
#ifdef LZH_BENCH_HAVE_LIBDEFLATE
#include "bench/libdeflate_decoder.h"
#endif

namespace lzhbench {
namespace {

std::string OutputLabel(uint64_t got, uint64_t expected) {
    if (expected == 0 || got == expected) return "";
    return "INCOMPLETE: " + std::to_string(got) + " of " + std::to_string(expected) + " bytes";
}

void DecodeWithFilter(benchmark::State& state, std::shared_ptr<const BenchArchive> archive, uint64_t expected) {
    FilterDecoder decoder(lzhtest::LinkedApi(), archive->bytes);
    if (!decoder.opened()) {
        state.SkipWithError("VwStreamOpen refused the archive");
        return;
    }
    DecodeOutcome outcome;
    for (auto _ : state) {
        outcome = decoder.DecodeAll();
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outcome.outputBytes));
    state.counters["members"] = decoder.memberCount();
    state.counters["failed"] = outcome.failedMembers;
    std::string label = OutputLabel(outcome.outputBytes, expected);
    if (!decoder.listed()) label = "listing failed" + (label.empty() ? "" : "; " + label);
    state.SetLabel(label);
}

// Another reader on the same archive: `decode` decodes it whole.
void DecodeWithReader(benchmark::State& state, ReaderDecode decode, std::shared_ptr<const BenchArchive> archive,
                      uint64_t expected) {
    ReaderOutcome trial = decode(archive->bytes);
    if (trial.outputBytes == 0) {
        state.SkipWithError(("reads no -" + archive->method + "-").c_str());
        return;
    }
    ReaderOutcome outcome;
    for (auto _ : state) {
        outcome = decode(archive->bytes);
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outcome.outputBytes));
    state.counters["members"] = outcome.members;
    state.counters["failed"] = outcome.failedMembers;
    state.SetLabel(OutputLabel(outcome.outputBytes, expected));
}

#ifdef LZH_BENCH_HAVE_LIBDEFLATE
void DecodeWithLibdeflate(benchmark::State& state, std::shared_ptr<const std::vector<uint8_t>> gzip,
                          uint64_t expected) {
    LibdeflateDecoder decoder(*gzip);
    ReaderOutcome outcome = decoder.DecodeAll();
    if (outcome.failedMembers != 0) {
        state.SkipWithError("libdeflate refused the gzip file");
        return;
    }
    for (auto _ : state) {
        outcome = decoder.DecodeAll();
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outcome.outputBytes));
    state.SetLabel(OutputLabel(outcome.outputBytes, expected));
}
#endif

// The other readers built in, by the decoder names of the report.
struct OtherReader {
    const char* name;
    ReaderDecode decode;
};
constexpr OtherReader kOtherReaders[] = {
#ifdef LZH_BENCH_HAVE_LHASA
    {kLhasaDecoder, &DecodeWithLhasa},
#endif
#ifdef LZH_BENCH_HAVE_LIBARCHIVE
    {kLibarchiveDecoder, &DecodeWithLibarchive},
#endif
    {nullptr, nullptr},
};

// The "max" of the repetitions: for bytes_per_second, the best run. On a
// machine shared with other work, the other work only ever slows a run down.
double Largest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// Registers the benchmarks for every archive present (libdeflate's first,
// where its file is present); returns how many archives.
int RegisterDecodeBenchmarks() {
    int found = 0;
#ifdef LZH_BENCH_HAVE_LIBDEFLATE
    if (auto gzip = LoadBenchGzip()) {
        // The gzip file holds the input itself: no method's line in the manifest.
        auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*gzip));
        benchmark::RegisterBenchmark(("Decode/" + std::string(kLibdeflateDecoder) + "/" + kGzipMethod).c_str(),
                                     DecodeWithLibdeflate, bytes, ExpectedOutputBytes(kGzipMethod))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("max", Largest);
    }
#endif
    for (const std::string& method : BenchMethods()) {
        const uint64_t expected = ExpectedOutputBytes(method);
        auto loaded = LoadBenchArchive(method);
        if (!loaded) continue;
        ++found;
        auto archive = std::make_shared<const BenchArchive>(std::move(*loaded));
        benchmark::RegisterBenchmark(("Decode/" + std::string(kFilterDecoder) + "/" + method).c_str(),
                                     DecodeWithFilter, archive, expected)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("max", Largest);
        for (const OtherReader& other : kOtherReaders) {
            if (other.decode == nullptr) continue;
            benchmark::RegisterBenchmark(("Decode/" + std::string(other.name) + "/" + method).c_str(),
                                         DecodeWithReader, other.decode, archive, expected)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("max", Largest);
        }
    }
    return found;
}

}  // namespace
}  // namespace lzhbench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (lzhbench::RegisterDecodeBenchmarks() == 0) {
        std::fprintf(stderr, "no benchmark archives in %s: run bench/make_bench_input.sh first\n",
                     lzhbench::BenchDataDir().c_str());
        return 1;
    }
    lzhbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
