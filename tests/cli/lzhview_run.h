// Runs build/bin/lzhview in a scratch folder and keeps what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace lzhtest {

struct RunResult {
    int exitCode = -1;  // -1 when the program did not exit normally (a signal)
    std::string out, err;
};

inline std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below `folder`, by its path relative to it, with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            contents[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
    return contents;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder per test, and lzhview run with the build's library.
class LzhviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lzhview-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // With `fedFrom`, the file's bytes reach lzhview's standard input
    // through a pipe (cat FILE | lzhview ...).
    RunResult Run(const std::vector<std::string>& args, const std::string& fedFrom = "") const {
        std::string command = ShellQuote(LZH_LZHVIEW_PATH) + " --library " + ShellQuote(LZH_LIBRARY_PATH);
        for (const std::string& a : args) command += " " + ShellQuote(a);
        command += " >" + ShellQuote(Path(".out")) + " 2>" + ShellQuote(Path(".err"));
        command = fedFrom.empty() ? command + " </dev/null" : "cat " + ShellQuote(fedFrom) + " | " + command;
        int status = std::system(command.c_str());
        RunResult result;
        if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.out = ReadFile(Path(".out"));
        result.err = ReadFile(Path(".err"));
        return result;
    }

    std::string dir_;
};

}  // namespace lzhtest
