// The progress of an archive's members, by their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "cli/progress_bar.h"

// The members hold 1,000 bytes together, and the steps build on one another. Half of the first is
// 50 bytes, or 5%; the whole second adds 300, giving 35%. A report of 250 counts as 100, and Done
// on a member already reported whole adds nothing more.
TEST(MembersProgress, CountsTheBytesOfMembersBegunAndDone) {
    lzhview::MembersProgress progress("archive", {100, 300, 600});
    auto first = progress.For(0, true);
    auto second = progress.For(1, false);
    auto third = progress.For(2, false);
    const struct {
        const char* step;
        std::function<void()> run;
        uint32_t percentage;
    } steps[] = {
        {"half of the first", [&] { first(50); }, 5},
        {"the second whole", [&] { second(100); }, 35},
        {"the first done", [&] { progress.Done(0); }, 40},
        {"half of the third", [&] { third(50); }, 70},
        {"the third reported over 100", [&] { third(250); }, 100},
        {"the second done", [&] { progress.Done(1); }, 100},
        {"the third done", [&] { progress.Done(2); }, 100},
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(progress.Percentage(), step.percentage) << step.step;
    }
}
