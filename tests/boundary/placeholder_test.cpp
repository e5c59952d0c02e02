/*
 * Checks that the listPosition field sits at offset 0 of FilterContext.
 */
#include <gtest/gtest.h>
#include "filter/filter_context.h"
TEST(Skeleton, SaveBlockIsFirst) { EXPECT_EQ(offsetof(FilterContext, listPosition), 0u); }
