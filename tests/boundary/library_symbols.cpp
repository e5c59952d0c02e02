/*
 * Runs shell commands for the tests and reads nm's listing into symbol records. ListSymbols builds
 * its command and leaves the running to RunTool, which reports failures to the running test
 * without throwing, so the caller goes on with whatever output arrived.
 */
#include "tests/boundary/library_symbols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace lzhtest {

std::string RunTool(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    const int status = pclose(pipe);
    if (status != 0) ADD_FAILURE() << command << " failed (" << status << "): " << output;
    return output;
}

std::vector<ListedSymbol> ListSymbols(const std::string& options, const std::string& path) {
    std::vector<ListedSymbol> symbols;
    // The quotes keep a path with spaces one word, while the options stay bare so that the shell
    // splits them.
    const std::string output = RunTool("nm " + options + " '" + path + "'");
    // Lines: "<value> <type> <name>" for a defined symbol, "<type> <name>"
    // (value column blank) for an undefined one.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;) parts.push_back(part);
        ListedSymbol symbol;
        if (parts.size() == 3) {
            symbol.value = parts[0];
            symbol.type = parts[1][0];
            symbol.name = parts[2];
        } else if (parts.size() == 2) {
            symbol.type = parts[0][0];
            symbol.name = parts[1];
        } else {
            continue;
        }
        // A versioned name is cut at its first '@', so "foo@@V1" becomes "foo"; without one, find
        // gives npos and substr keeps the whole name.
        symbol.name = symbol.name.substr(0, symbol.name.find('@'));
        symbols.push_back(symbol);
    }
    return symbols;
}

}  // namespace lzhtest
