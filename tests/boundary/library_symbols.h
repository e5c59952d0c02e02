// The built library's symbol tables, read with nm, as name lists.
#pragma once

#include <string>
#include <vector>

namespace lzhtest {

struct ListedSymbol {
    std::string value;  // hex address, empty for an undefined symbol
    char type = 0;      // nm's type letter
    std::string name;   // without a version suffix
};

// Runs `nm <options> <path>` and parses its lines; fails the calling test when
// nm cannot be run.
std::vector<ListedSymbol> ListSymbols(const std::string& options, const std::string& path);

}  // namespace lzhtest
