// The benchmark's archives: one per method, made by bench/make_bench_input.sh
// into the data folder (LZH_BENCH_DATA in the environment, else the build's
// bench-data folder), and the gzip -6 of the same input beside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lzhbench {

struct BenchArchive {
    std::string method;         // "lh5"
    std::string path;           // DATA/bench-lh5.lzh
    std::vector<uint8_t> bytes; // the whole archive
};

// The folder that holds the archives.
std::string BenchDataDir();

// The methods whose archives the generator writes, in listing order.
const std::vector<std::string>& BenchMethods();

// Loads DATA/bench-METHOD.lzh; nothing when it is absent.
std::optional<BenchArchive> LoadBenchArchive(const std::string& method);

// DATA/bench-input.gz, the input's files in the archives' order as one gzip
// member (gzip -6); nothing when it is absent.
std::optional<std::vector<uint8_t>> LoadBenchGzip();

// What METHOD's archive decodes to, as the generator's manifest states it:
// "output bytes METHOD: N" where that method's members differ from the input
// (-lh2-), else the input's size ("input bytes: N"). 0 when the manifest is
// absent.
uint64_t ExpectedOutputBytes(const std::string& method);

}  // namespace lzhbench
