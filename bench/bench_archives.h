// The benchmark's archives: one per method, made by bench/make_bench_input.sh
// into the data folder (LZH_BENCH_DATA in the environment, else the build's
// bench-data folder).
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

// The input's size as the generator's manifest states it ("input bytes: N"):
// what each archive decodes to. 0 when the manifest is absent.
uint64_t ExpectedOutputBytes();

}  // namespace lzhbench
