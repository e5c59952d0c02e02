// JSON strings of lzhview's listings.
#include <gtest/gtest.h>

#include "cli/json_text.h"

namespace lzhview {
namespace {

TEST(JsonText, EscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(JsonString("a\"b\\c\x01\n"), "\"a\\\"b\\\\c\\u0001\\n\"");
    EXPECT_EQ(JsonString("\xe6\x97\xa5"), "\"\xe6\x97\xa5\"");
}

}  // namespace
}  // namespace lzhview
