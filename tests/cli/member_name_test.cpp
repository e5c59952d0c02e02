#include "cli/member_name.h"

#include <gtest/gtest.h>

namespace lzhview {
namespace {

// The filter's characters for a byte string, walked as it walks names: a byte
// outside 0x20..0x7F that is not the last joins the next one.
std::vector<uint32_t> Characters(const std::string& bytes) {
    std::vector<uint32_t> chars;
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if ((b < 0x20 || b > 0x7F) && i + 1 < bytes.size()) {
            chars.push_back((b << 8) | static_cast<unsigned char>(bytes[++i]));
        } else {
            chars.push_back(b);
        }
    }
    return chars;
}

TEST(MemberName, DoubleByteCharactersBecomeTheirTwoBytesAgain) {
    EXPECT_EQ(NameBytes({0x82A0, 0x61, 0x0082}), std::string("\x82\xa0" "a\x82"));
}

TEST(MemberName, OnlyASingleByteBackslashSeparates) {
    // 0x83 0x5C is one Shift-JIS character (katakana SO); its second byte is
    // no separator.
    std::vector<std::string> parts = NameDecoder().Components("dir\\\x83\x5c\\f.txt");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "dir");
    EXPECT_EQ(parts[1], "\xe3\x82\xbd");  // ソ
    EXPECT_EQ(parts[2], "f.txt");
}

struct SplitCase {
    const char* what;
    std::string bytes;
    std::string encoding;
    bool chosen;
    std::vector<std::string> components;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }

class NameSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(NameSplit, GivesTheComponents) {
    const SplitCase& c = GetParam();
    NameDecoder decoder(c.encoding, c.chosen);
    ASSERT_TRUE(decoder.valid());
    EXPECT_EQ(decoder.Components(c.bytes), c.components);
}

INSTANTIATE_TEST_SUITE_P(
    EachNameOnItsOwn, NameSplit,
    ::testing::Values(
        // The last byte of 語 (0x9E) would be a Shift-JIS lead byte joining the
        // backslash; read as UTF-8 the name is valid, and the backslash separates.
        SplitCase{"utf8 folder", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\\\xe3\x83\x95.txt", "CP932", false,
                  {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe3\x83\x95.txt"}},
        SplitCase{"utf8 folder entry", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\\", "CP932", false,
                  {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", ""}},
        // Half-width katakana are single bytes in CP932: the backslash after
        // them separates (the filter's walk joins 0xC5 0x5C).
        SplitCase{"half-width folder", "\xb6\xc0\xc5\\", "CP932", false, {"\xef\xbd\xb6\xef\xbe\x80\xef\xbe\x85", ""}},
        SplitCase{"slash separates", "a/b\\c", "CP932", false, {"a", "b", "c"}},
        SplitCase{"leading separator", "\\x\\y", "CP932", false, {"", "x", "y"}},
        // A chosen single-byte encoding: every backslash separates, and a name
        // that happens to be valid UTF-8 is read in it all the same.
        SplitCase{"latin-1 chosen", "dir_\xe9\\\xfc.txt", "ISO-8859-1", true, {"dir_\xc3\xa9", "\xc3\xbc.txt"}},
        SplitCase{"latin-1 chosen over utf8", "caf\xc3\xa9", "ISO-8859-1", true, {"caf\xc3\x83\xc2\xa9"}},
        // The same bytes, not chosen: not UTF-8, so CP932, where 0xE9 0x5C is one character.
        SplitCase{"cp932 joins its trail byte", "dir_\xe9\\\xfc.txt", "CP932", false,
                  {"dir_\xe9\xa5\x85\\xfc.txt"}},
        SplitCase{"undecodable lead byte stands alone", "\xfd\\a", "CP932", false, {"\\xfd", "a"}}));

TEST(MemberName, ValidUtf8StaysAsItIs) {
    NameDecoder decoder;
    EXPECT_EQ(decoder.Decode("caf\xc3\xa9.txt"), "caf\xc3\xa9.txt");
}

TEST(MemberName, ShiftJisIsDecodedToUtf8) {
    NameDecoder decoder;
    EXPECT_EQ(decoder.Decode("\x93\xfa\x96\x7b.txt"), "\xe6\x97\xa5\xe6\x9c\xac.txt");  // 日本.txt
    EXPECT_EQ(decoder.Decode("\x83\x5c"), "\xe3\x82\xbd");                               // ソ
    EXPECT_EQ(decoder.Decode("\xb1"), "\xef\xbd\xb1");                                   // half-width ｱ
}

TEST(MemberName, AChosenEncodingDecodesLatin1) {
    NameDecoder decoder("ISO-8859-1");
    ASSERT_TRUE(decoder.valid());
    EXPECT_EQ(decoder.Decode("caf\xe9"), "caf\xc3\xa9");
}

TEST(MemberName, UndecodableBytesAreEscapedAndTheRestDecoded) {
    NameDecoder decoder;
    EXPECT_EQ(decoder.Decode("a\xfd\x93\xfa"), "a\\xfd\xe6\x97\xa5");
}

TEST(MemberName, ControlCharactersAreEscaped) {
    NameDecoder decoder;
    EXPECT_EQ(decoder.Decode("a\x01" "b\x1b[2J"), "a\\x01b\\x1b[2J");
    EXPECT_EQ(decoder.Decode("x\x7f"), "x\\x7f");
    EXPECT_EQ(EscapeControls("\xc2\x85"), "\\xc2\\x85");          // C1 NEL
    EXPECT_EQ(EscapeControls("a\xe2\x80\xae" "b"), "a\\u202eb");  // right-to-left override
}

TEST(MemberName, AnUnknownEncodingIsNotValid) {
    EXPECT_FALSE(NameDecoder("NO-SUCH-ENCODING-42").valid());
}

TEST(MemberName, AnUnknownEncodingShowsTheBytesOfANameThatIsNotUtf8) {
    const NameDecoder decoder("NO-SUCH-ENCODING-42");
    EXPECT_EQ(decoder.Decode("\x93\xfa"), "\\x93\\xfa");
}

TEST(MemberName, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));      // overlong '/'
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // surrogate
    EXPECT_FALSE(IsValidUtf8("\xe6\x97"));      // cut short
    EXPECT_FALSE(IsValidUtf8("\x93\xfa"));      // Shift-JIS
}

TEST(MemberName, DisplayJoinsComponentsWithSlashes) {
    NameDecoder decoder;
    EXPECT_EQ(DisplayName(Characters("docs\\\x93\xfa.txt"), decoder), "docs/\xe6\x97\xa5.txt");
}

TEST(MemberName, DisplayDecodesEachComponentOnce) {
    // Decoded twice, é would come out as the Latin-1 reading of its UTF-8 bytes.
    EXPECT_EQ(DisplayName(std::string("dir\\caf\xe9"), NameDecoder("ISO-8859-1", true)), "dir/caf\xc3\xa9");
}

TEST(MemberName, PlainTextEscapesWhatIsNotPrintable) {
    EXPECT_EQ(PlainText({'M', 'S', 'D', 'O', 'S'}), "MSDOS");
    EXPECT_EQ(PlainText({'U', 0x01, 0x8283}), "U\\x01\\x82\\x83");
}

}  // namespace
}  // namespace lzhview
