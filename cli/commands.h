// The subcommands of lzhview. Each returns the process's exit status.
#pragma once

#include <string>
#include <vector>

namespace lzhview {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CommonOptions {
    std::string library;               // --library; empty: the default
    std::string nameEncoding = "CP932";  // --name-encoding
    bool nameEncodingChosen = false;     // --name-encoding given: it holds for every name, UTF-8 or not
    bool selfExtracting = false;       // --sfx
};

int RunInfo(const CommonOptions& common, const std::string& library);

struct ListOptions {
    std::vector<std::string> archives;
    bool json = false;
    bool verbose = false;  // -v: method, packed size, ratio, CRC, level, system, mode, stored time
};
int RunList(const CommonOptions& common, const ListOptions& options);

struct ExtractOptions {
    std::string archive;
    std::vector<std::string> members;  // empty: every member
    std::string directory = ".";
    bool toStdout = false;
    bool force = false;
    unsigned jobs = 0;  // members extracted at once; 0: one per processor, at most 8
    bool verbose = false;  // -v: name each member that came out whole
};
int RunExtract(const CommonOptions& common, const ExtractOptions& options);

struct TestOptions {
    std::vector<std::string> archives;
    unsigned jobs = 0;   // members decoded at once; 0: one per processor, at most 8
    bool quiet = false;  // -q: print only the members that failed
};
int RunTest(const CommonOptions& common, const TestOptions& options);

}  // namespace lzhview
