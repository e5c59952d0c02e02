/*
 * Checks which member paths a list of glob patterns picks, and which patterns are left over. A
 * table of cases tries one pattern on one path at a time, while two further tests cover an empty
 * list and a member known by two paths. Each case builds its own selection, so a match in one
 * cannot count in another.
 */
#include "cli/member_selection.h"

#include <gtest/gtest.h>

namespace lzhview {
namespace {

struct PickCase {
    const char* pattern;
    const char* path;
    bool picked;
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.pattern << " on " << c.path; }

class SelectionPicks : public ::testing::TestWithParam<PickCase> {};

TEST_P(SelectionPicks, ByGlobOnTheShownPath) {
    const PickCase& c = GetParam();
    MemberSelection selection({c.pattern});
    EXPECT_EQ(selection.Picks({c.path}), c.picked);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SelectionPicks,
    ::testing::Values(PickCase{"a.txt", "a.txt", true}, PickCase{"a.txt", "b/a.txt", false},
                      PickCase{"docs/*", "docs/guide.txt", true}, PickCase{"docs/*", "docs", false},
                      PickCase{"*.txt", "docs/guide.txt", true},  // '*' crosses '/'
                      PickCase{"docs", "docs/sub/guide.txt", true},  // a folder picks what is below it
                      PickCase{"docs/", "docs/guide.txt", true}, PickCase{"do*", "docs/guide.txt", true},
                      PickCase{"doc", "docs/guide.txt", false}, PickCase{"g?ide.txt", "guide.txt", true},
                      PickCase{"[a-c]*", "b.bin", true}, PickCase{"\\*", "*", true}, PickCase{"\\*", "a", false}));

TEST(MemberSelection, NoPatternsPickEverything) {
    MemberSelection all({});
    EXPECT_TRUE(all.Picks({"anything"}));
    EXPECT_TRUE(all.Unused().empty());
}

TEST(MemberSelection, AnyOfAMembersPathsWillDoAndUnusedPatternsAreKept) {
    MemberSelection selection({"subdir/*", "missing", "/subdir"});
    // A member listed with a leading separator and written without it.
    EXPECT_TRUE(selection.Picks({"/subdir/x.txt", "subdir/x.txt"}));
    EXPECT_EQ(selection.Unused(), std::vector<std::string>{"missing"});
}

}  // namespace
}  // namespace lzhview
