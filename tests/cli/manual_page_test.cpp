// The manual page and --help describe the same program.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/cli/lzhview_run.h"

namespace lzhtest {
namespace {

class ManualPage : public LzhviewTest {
protected:
    // The page's text with roff's escaped hyphens made plain.
    static std::string PageText() {
        std::string page = ReadFile(LZH_MANUAL_PAGE);
        return std::regex_replace(page, std::regex(R"(\\-)"), "-");
    }
};

TEST_F(ManualPage, NamesEveryOptionAndCommandOfTheHelp) {
    std::string page = PageText();
    ASSERT_FALSE(page.empty());
    std::set<std::string> words;
    for (const char* command : {"", "info", "list", "extract", "test"}) {
        std::vector<std::string> args;
        if (*command != 0) args.push_back(command);
        args.push_back("--help");
        RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << command;
        std::regex option(R"((^|[\s,])(--?[A-Za-z][A-Za-z-]*))");
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), option), end; it != end; ++it)
            words.insert((*it)[2].str());
        if (*command != 0) words.insert(command);
    }
    for (const std::string& word : words) EXPECT_NE(page.find(word), std::string::npos) << word;
    EXPECT_GT(words.size(), 10u);
}

TEST_F(ManualPage, ShowsTheProgramsVersion) { EXPECT_NE(PageText().find("lzhfilter " LZH_VERSION_TEXT), std::string::npos); }

TEST_F(ManualPage, WrongUsageExitsWithTwo) {
    EXPECT_EQ(Run({}).exitCode, 2);
    EXPECT_EQ(Run({"list"}).exitCode, 2);
    EXPECT_EQ(Run({"frobnicate"}).exitCode, 2);
}

TEST_F(ManualPage, AnUnknownNameEncodingExitsWithTwo) {
    RunResult r = Run({"--name-encoding", "NO-SUCH-ENCODING-42", "list", "x.lzh"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("NO-SUCH-ENCODING-42"), std::string::npos);
}

}  // namespace
}  // namespace lzhtest
