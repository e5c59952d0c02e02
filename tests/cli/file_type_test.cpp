// The file type lzhview opens an input with.
#include <gtest/gtest.h>

#include <cstdint>

#include "cli/file_type.h"

namespace lzhview {
namespace {

// The suffix counts in either case (A.EXE) and must match whole: e.x gives 1814, e.xx gives 1813,
// and a bare "exe" without a dot is no suffix. The option wins over the suffix, as a.lzh with true
// shows.
TEST(FileType, SelfExtractingBySuffixOrOption) {
    struct Case {
        const char* path;
        bool sfx;
        uint16_t type;
    } cases[] = {{"a.lzh", false, 1813}, {"a.lha", false, 1813}, {"A.EXE", false, 1814}, {"x/b.com", false, 1814},
                 {"c.run", false, 1814}, {"d.tos", false, 1814}, {"e.x", false, 1814},    {"e.xx", false, 1813},
                 {"exe", false, 1813},   {"a.lzh", true, 1814}};
    for (const Case& c : cases) EXPECT_EQ(FileTypeFor(c.path, c.sfx), c.type) << c.path;
}

}  // namespace
}  // namespace lzhview
