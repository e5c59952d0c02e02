// Contexts share nothing but constant tables: many contexts at once, on
// several threads, each with its own archive, streams and routines, list and
// extract every member of every fixture (every method, every level) and give
// exactly what one context alone gives. Built apart as thread_tests, so that
// the ThreadSanitizer build runs it alone (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/light_host.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/conformance_sha256.h"

namespace lzhtest {
namespace {

namespace fs = std::filesystem;

struct Archive {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Archive> EveryFixture() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(LZH_FIXTURE_DIR)) {
        if (entry.path().extension() == ".lzh") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    paths.push_back(std::string(LZH_FIXTURE_DIR) + "/../../samples/sample.lzh");
    std::vector<Archive> archives;
    for (const auto& p : paths) archives.push_back({fs::path(p).filename().string(), ReadFileBytes(p)});
    return archives;
}

// What a context makes of one archive: per member, the result, status and
// SHA-256 of the output, as one line.
using Outcome = std::vector<std::string>;

std::string Describe(const LightExtraction& e) {
    return std::to_string(e.result) + "/" + std::to_string(e.status) + " " + std::to_string(e.output.size()) + " " +
           Sha256Hex(e.output);
}

Outcome Alone(const Archive& archive) {
    LightHost host(archive.bytes, LZH_FILE_TYPE_PLAIN);
    Outcome outcome;
    if (host.openResult() != 0) return {"open " + std::to_string(host.openResult())};
    const size_t records = host.List().count;
    for (uint32_t i = 0; i < records; ++i) outcome.push_back(Describe(host.Extract(i)));
    return outcome;
}

constexpr int kThreads = 8;
constexpr size_t kContextsAtOnce = 3;
constexpr int kRounds = 2;

// One thread's work: its own order of the archives, taken three at a time;
// the three contexts are open together, listed one after another, and their
// members extracted in turn, one of each context.
std::vector<std::string> Worker(const std::vector<Archive>& archives, const std::vector<Outcome>& expected, int thread) {
    std::vector<std::string> mismatches;
    std::vector<size_t> order(archives.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = (i * 7 + static_cast<size_t>(thread) * 5) % order.size();
    for (int round = 0; round < kRounds; ++round) {
        for (size_t start = 0; start < order.size(); start += kContextsAtOnce) {
            std::vector<size_t> batch(order.begin() + static_cast<ptrdiff_t>(start),
                                      order.begin() + static_cast<ptrdiff_t>(std::min(order.size(), start + kContextsAtOnce)));
            std::vector<std::unique_ptr<LightHost>> hosts;
            std::vector<Outcome> got(batch.size());
            std::vector<size_t> records(batch.size(), 0);
            for (size_t k = 0; k < batch.size(); ++k) {
                hosts.push_back(std::make_unique<LightHost>(archives[batch[k]].bytes, LZH_FILE_TYPE_PLAIN));
                // Every third context lists one member per call.
                hosts[k]->memberPerCall = (k + static_cast<size_t>(thread)) % 3 == 0;
            }
            for (size_t k = 0; k < batch.size(); ++k) {
                if (hosts[k]->openResult() != 0) {
                    got[k] = {"open " + std::to_string(hosts[k]->openResult())};
                    continue;
                }
                records[k] = hosts[k]->List().count;
            }
            const size_t most = *std::max_element(records.begin(), records.end());
            for (uint32_t i = 0; i < most; ++i) {
                for (size_t k = 0; k < batch.size(); ++k) {
                    if (i < records[k]) got[k].push_back(Describe(hosts[k]->Extract(i)));
                }
            }
            for (size_t k = 0; k < batch.size(); ++k) {
                if (got[k] != expected[batch[k]]) {
                    mismatches.push_back("thread " + std::to_string(thread) + ": " + archives[batch[k]].name);
                }
            }
        }
    }
    return mismatches;
}

TEST(ContextsOnThreads, EveryOutputAsOneContextAloneGivesIt) {
    const std::vector<Archive> archives = EveryFixture();
    ASSERT_GE(archives.size(), 40u);
    std::vector<Outcome> expected;
    size_t members = 0;
    for (const Archive& a : archives) {
        ASSERT_FALSE(a.bytes.empty()) << a.name;
        expected.push_back(Alone(a));
        members += expected.back().size();
    }
    ASSERT_GT(members, 200u);

    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { mismatches[static_cast<size_t>(t)] = Worker(archives, expected, t); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& list : mismatches) {
        for (const auto& m : list) ADD_FAILURE() << m;
    }
}

}  // namespace
}  // namespace lzhtest
