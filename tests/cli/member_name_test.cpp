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
    std::vector<std::string> parts = NameComponents(Characters("dir\\\x83\x5c\\f.txt"));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "dir");
    EXPECT_EQ(parts[1], "\x83\x5c");
    EXPECT_EQ(parts[2], "f.txt");
}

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

TEST(MemberName, PlainTextEscapesWhatIsNotPrintable) {
    EXPECT_EQ(PlainText({'M', 'S', 'D', 'O', 'S'}), "MSDOS");
    EXPECT_EQ(PlainText({'U', 0x01, 0x8283}), "U\\x01\\x82\\x83");
}

}  // namespace
}  // namespace lzhview
