// Every fixture archive, listed and extracted while the archive's stream
// misbehaves at one call: a read that delivers half of what was asked, a
// read that delivers nothing, a read that reports more than it delivered, or
// a failing Tell, at each call in turn. Whatever the fault, the results stay
// among the allowed values and the output within the original size, and a
// member that succeeds is exactly the member the intact stream gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/robustness/light_host.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/conformance_sha256.h"

namespace lzhtest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FaultedArchives() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(LZH_FIXTURE_DIR)) {
        if (entry.path().extension() == ".lzh") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    paths.push_back(std::string(LZH_FIXTURE_DIR) + "/../../samples/sample.lzh");
    return paths;
}

enum class Fault { kHalfRead, kEmptyRead, kOverReportedRead, kFailedTell };

struct FaultCase {
    Fault fault;
    const char* name;
};
constexpr FaultCase kFaults[] = {{Fault::kHalfRead, "HalfRead"},
                                 {Fault::kEmptyRead, "EmptyRead"},
                                 {Fault::kOverReportedRead, "OverReportedRead"},
                                 {Fault::kFailedTell, "FailedTell"}};

// Makes call number `at` of the fault's kind misbehave; counts the calls of
// that kind into `calls`.
void Install(lzhhost::MemoryStream& stream, Fault fault, size_t at, size_t* calls) {
    switch (fault) {
    case Fault::kHalfRead:
    case Fault::kEmptyRead:
        stream.readLimit = [=](size_t index, uint32_t asked) {
            *calls = std::max(*calls, index + 1);
            if (index != at) return asked;
            return fault == Fault::kHalfRead ? asked / 2 : 0u;
        };
        break;
    case Fault::kOverReportedRead:
        stream.readReport = [=](size_t index, uint32_t copied) {
            *calls = std::max(*calls, index + 1);
            return index == at ? copied + 1 : copied;
        };
        break;
    case Fault::kFailedTell:
        stream.tellFails = [=](size_t index) {
            *calls = std::max(*calls, index + 1);
            return index == at;
        };
        break;
    }
}

struct FaultedRun {
    std::string violation;
    std::vector<std::string> outputs;  // per member: SHA-256 when it succeeded, else ""
};

FaultedRun ListAndExtract(const std::vector<uint8_t>& bytes, Fault fault, size_t at, size_t* calls,
                   const std::vector<std::string>* intact) {
    FaultedRun run;
    const std::vector<uint8_t> copy = bytes;
    LightHost host(copy, LZH_FILE_TYPE_PLAIN);
    Install(host.input(), fault, at, calls);
    const int32_t opened = host.openResult();
    if (opened != 0) {
        if (opened != 9) run.violation = "open result " + std::to_string(opened);
        return run;
    }
    const LightListing& listing = host.List();
    // The listing stops at the first call that gives other than 0: the last.
    if (listing.readResult != 0 && listing.readResult != 1) {
        run.violation += "read result " + std::to_string(listing.readResult) + "; ";
    }
    for (uint32_t code : listing.abortCodes) {
        if (code != 9 && code != 461) run.violation += "abort code " + std::to_string(code) + "; ";
    }
    if (listing.readResult != 1 && listing.endBreaks != 1) run.violation += "listing neither failed nor ended; ";
    for (uint32_t i = 0; i < listing.count; ++i) {
        const LightExtraction e = host.Extract(i);
        const std::string who = "member " + std::to_string(i) + ": ";
        if (!((e.result == 0 && e.status <= 1) || (e.result == 9 && e.status == 2))) {
            run.violation += who + "result " + std::to_string(e.result) + " status " + std::to_string(e.status) + "; ";
        }
        if (e.output.size() > listing.sizes[i]) run.violation += who + "output beyond its original size; ";
        const bool succeeded = e.result == 0 && e.status == 0;
        run.outputs.push_back(succeeded ? Sha256Hex(e.output) : "");
        if (succeeded && intact != nullptr && (i >= intact->size() || (*intact)[i] != run.outputs.back())) {
            run.violation += who + "succeeded with other bytes than the intact stream gives; ";
        }
    }
    return run;
}

class StreamFaultSweep : public testing::TestWithParam<std::tuple<std::string, FaultCase>> {};

TEST_P(StreamFaultSweep, OneFaultAtEachCall) {
    const std::vector<uint8_t> bytes = ReadFileBytes(std::get<0>(GetParam()));
    ASSERT_FALSE(bytes.empty());
    const Fault fault = std::get<1>(GetParam()).fault;

    // The intact run, counting the calls of the fault's kind.
    size_t calls = 0;
    const FaultedRun intact = ListAndExtract(bytes, fault, ~size_t{0}, &calls, nullptr);
    ASSERT_EQ(intact.violation, "");
    // (A member of a method the filter does not extract, such as -lhd-, fails
    // even from the intact stream.)
    ASSERT_TRUE(std::any_of(intact.outputs.begin(), intact.outputs.end(), [](const auto& s) { return !s.empty(); }));
    ASSERT_GT(calls, 0u);

    // Each call in turn, or an even spread of 48 of them.
    constexpr size_t kMostRuns = 48;
    const size_t step = std::max<size_t>(1, calls / kMostRuns);
    for (size_t at = 0; at < calls; at += step) {
        size_t ignored = 0;
        const FaultedRun run = ListAndExtract(bytes, fault, at, &ignored, &intact.outputs);
        ASSERT_EQ(run.violation, "") << "fault at call " << at << " of " << calls;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StreamFaultSweep,
                         testing::Combine(testing::ValuesIn(FaultedArchives()), testing::ValuesIn(kFaults)),
                         [](const testing::TestParamInfo<std::tuple<std::string, FaultCase>>& param) {
                             std::string name;
                             for (char c : fs::path(std::get<0>(param.param)).stem().string()) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name + "_" + std::get<1>(param.param).name;
                         });

}  // namespace
}  // namespace lzhtest
