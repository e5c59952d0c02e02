/*
 * Finds the benchmark's input files and reads them whole into memory. The loaders and the manifest
 * lookup build their paths from the same folder, and a file that cannot be opened gives an empty
 * optional or a size of 0, not an error.
 */
#include "bench/bench_archives.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace lzhbench {

std::string BenchDataDir() {
    const char* fromEnvironment = std::getenv("LZH_BENCH_DATA");
    // An empty variable counts as unset; used as it is, it would turn the paths into ones at the
    // file system's root.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return LZH_BENCH_DATA_DIR;
}

const std::vector<std::string>& BenchMethods() {
    static const std::vector<std::string> methods = {"lh0", "lh1", "lh2", "lh3", "lh4",
                                                     "lh5", "lh6", "lh7", "lzs", "lz5"};
    return methods;
}

namespace {

std::optional<std::vector<uint8_t>> LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<BenchArchive> LoadBenchArchive(const std::string& method) {
    BenchArchive archive{method, BenchDataDir() + "/bench-" + method + ".lzh", {}};
    auto bytes = LoadFile(archive.path);
    if (!bytes) return std::nullopt;
    archive.bytes = std::move(*bytes);
    return archive;
}

std::optional<std::vector<uint8_t>> LoadBenchGzip() { return LoadFile(BenchDataDir() + "/bench-input.gz"); }

uint64_t ExpectedOutputBytes(const std::string& method) {
    std::ifstream in(BenchDataDir() + "/manifest.txt");
    const std::string methodKey = "output bytes " + method + ": ";
    const std::string inputKey = "input bytes: ";
    uint64_t inputBytes = 0;
    for (std::string line; std::getline(in, line);) {
        // The method's own line wins wherever it stands, while the input's size waits for the end
        // of the file: with "input bytes: 900" before "output bytes lh2: 880", lh2 gives 880 and
        // lh5 gives 900.
        if (line.rfind(methodKey, 0) == 0) return std::strtoull(line.c_str() + methodKey.size(), nullptr, 10);
        if (line.rfind(inputKey, 0) == 0) inputBytes = std::strtoull(line.c_str() + inputKey.size(), nullptr, 10);
    }
    return inputBytes;
}

}  // namespace lzhbench
