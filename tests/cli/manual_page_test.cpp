// The manual page and --help describe the same program.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "tests/cli/lzhview_run.h"

namespace lzhtest {
namespace {

// Compares the manual page with what the program says of itself. Options picks the option words
// out of a help text, PageText gives the page in searchable form, and the first test looks up each
// word from every help in the page. The remaining tests check the version on the page and the exit
// code 2 for wrong usage.
class ManualPage : public LzhviewTest {
protected:
    // Words of the help that start with '-' after a space, a comma or a line's start.
    static std::vector<std::string> Options(const std::string& help) {
        std::vector<std::string> options;
        for (size_t i = 0; i < help.size(); ++i) {
            // A hyphen inside a word, as in --name-encoding, follows a letter and so starts
            // nothing.
            bool starts = help[i] == '-' && (i == 0 || help[i - 1] == ' ' || help[i - 1] == ',' || help[i - 1] == '\n');
            if (!starts) continue;
            size_t end = i;
            while (end < help.size() && (help[end] == '-' || std::isalpha(static_cast<unsigned char>(help[end])))) ++end;
            // A letter must follow the one or two leading hyphens, which drops a lone dash or a
            // bare "--". If "--" ends the text, the index equals its size, where a std::string
            // yields a null character.
            if (end > i + 1 && std::isalpha(static_cast<unsigned char>(help[i + (help[i + 1] == '-' ? 2 : 1)])))
                options.push_back(help.substr(i, end - i));
            // The loop's own step then passes the character that ended the word. That is never a
            // hyphen, so no option is lost: in "-a,-b" it passes the comma.
            i = end;
        }
        return options;
    }

    // The page's text with roff's escaped hyphens made plain.
    static std::string PageText() {
        std::string page = ReadFile(LZH_MANUAL_PAGE), plain;
        for (size_t i = 0; i < page.size(); ++i) {
            // Drops only the backslash, so "\-\-help" becomes "--help".
            if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') continue;
            plain += page[i];
        }
        return plain;
    }
};

TEST_F(ManualPage, NamesEveryOptionAndCommandOfTheHelp) {
    std::string page = PageText();
    // ReadFile gives an empty string for a file it cannot open, so a missing page stops the test
    // here.
    ASSERT_FALSE(page.empty());
    std::set<std::string> words;
    for (const char* command : {"", "info", "list", "extract", "test"}) {
        std::vector<std::string> args;
        // The empty name stands for the program's general help, run with --help alone.
        if (*command != 0) args.push_back(command);
        args.push_back("--help");
        RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << command;
        for (const std::string& option : Options(r.out)) words.insert(option);
        if (*command != 0) words.insert(command);
    }
    for (const std::string& word : words) EXPECT_NE(page.find(word), std::string::npos) << word;
    // Guards against a help text from which no options were picked, since the loop above would
    // then pass with little or nothing to check.
    EXPECT_GT(words.size(), 10u);
}

TEST_F(ManualPage, ShowsTheProgramsVersion) { EXPECT_NE(PageText().find("lzhfilter " LZH_VERSION_TEXT), std::string::npos); }

TEST_F(ManualPage, WrongUsageExitsWithTwo) {
    EXPECT_EQ(Run({}).exitCode, 2);
    EXPECT_EQ(Run({"list"}).exitCode, 2);
    EXPECT_EQ(Run({"frobnicate"}).exitCode, 2);
}

TEST_F(ManualPage, AnUnknownNameEncodingExitsWithTwo) {
    // The test creates no x.lzh, so the message must be about the encoding and not the archive.
    RunResult r = Run({"--name-encoding", "NO-SUCH-ENCODING-42", "list", "x.lzh"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("NO-SUCH-ENCODING-42"), std::string::npos);
}

}  // namespace
}  // namespace lzhtest
