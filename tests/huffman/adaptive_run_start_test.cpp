// The counting's search for the first node of a run of equal frequency, on
// frequencies laid out as a tree holds them (never rising from a node to the
// next): runs that end within the first compare, at its edges and several
// compares away, in the code tree's nodes near its root and in the position
// tree's nodes, whose search may read the code tree's nodes below them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "huffman/adaptive_counting.h"

namespace {

struct RunCase {
    uint64_t first;  // the run's first node
    uint64_t p;      // the counted node, the run's last considered
    uint64_t root;   // the tree's root, which holds more than any node below it
};

// The root, falling frequencies from it down to the run of f, and lower ones
// above the run. Below the position root the code tree's nodes hold f as
// well: the search must stop at the root all the same.
std::vector<uint16_t> Frequencies(const RunCase& run, uint16_t f) {
    std::vector<uint16_t> freq(kAdaptiveNodeCount, 0);
    for (uint64_t n = 0; n < run.root; ++n) freq[n] = f;
    freq[run.root] = 0xFFFF;
    for (uint64_t n = run.root + 1; n < run.first; ++n) freq[n] = static_cast<uint16_t>(f + 1 + (run.first - 1 - n) / 3);
    for (uint64_t n = run.first; n < kAdaptiveNodeCount; ++n) {
        freq[n] = n <= run.p + 5 ? f : static_cast<uint16_t>(f - 1);
    }
    return freq;
}

class RunStartCase : public testing::TestWithParam<RunCase> {};

TEST_P(RunStartCase, FindsTheFirstNodeOfTheRun) {
    const RunCase run = GetParam();
    for (const uint16_t f : {uint16_t{1}, uint16_t{0x7FFF}, uint16_t{0x8000}}) {
        const std::vector<uint16_t> freq = Frequencies(run, f);
        EXPECT_EQ(RunStart(freq.data(), run.p, f), run.first) << "f " << f;
    }
}

// The distance p - first across the compares of sixteen nodes: 1, 2, 15, 16,
// 17, 31, 32, 33 and a long run; near node 0 and above the position root.
const RunCase kRuns[] = {
    {600, 601, 0}, {600, 602, 0}, {600, 615, 0}, {600, 616, 0}, {600, 617, 0},
    {600, 631, 0}, {600, 632, 0}, {600, 633, 0}, {300, 626, 0}, {1, 2, 0},
    {1, 9, 0},     {1, 16, 0},    {1, 17, 0},    {1, 40, 0},    {3, 20, 0},
    {629, 630, 628}, {629, 644, 628}, {629, 645, 628}, {629, 646, 628}, {629, 882, 628},
    {700, 882, 628}, {866, 882, 628}, {867, 882, 628},
};

INSTANTIATE_TEST_SUITE_P(Runs, RunStartCase, testing::ValuesIn(kRuns));

}  // namespace
