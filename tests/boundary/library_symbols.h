// The built library as binutils see it: its symbol tables (nm) as name lists,
// and the output of any other tool.
#pragma once

#include <string>
#include <vector>

namespace lzhtest {

struct ListedSymbol {
    std::string value;  // hex address, empty for an undefined symbol
    char type = 0;      // nm's type letter
    std::string name;   // without a version suffix
};

// Runs a command and gives its output; fails the calling test when the
// command cannot be run or exits with a failure.
std::string RunTool(const std::string& command);

// Runs `nm <options> <path>` and parses its lines; fails the calling test when
// nm cannot be run.
std::vector<ListedSymbol> ListSymbols(const std::string& options, const std::string& path);

}  // namespace lzhtest
