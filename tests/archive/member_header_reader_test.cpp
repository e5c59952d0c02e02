// The member header reader: every level and form, the extended-header chain,
// the name rules, the invalid shapes and the end of the archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/member_header.h"
#include "tests/support/context_fixture.h"
#include "tests/support/header_builder.h"

namespace {

using lzhtest::Member;

// A context over the given bytes, ready for ReadMemberHeader.
struct Reader {
    explicit Reader(std::vector<uint8_t> bytes) : open(std::move(bytes)) {}
    uint16_t Read() { return ReadMemberHeader(open.ctx().header, open.ctx()); }
    const MemberHeader& header() { return open.ctx().header; }
    uint64_t position() { return open.input().position(); }
    lzhtest::OpenContext open;
};


Member Level0(const std::string& name, int form) {
    Member m;
    m.method = "-lh5-";
    m.name = name;
    m.form = form;
    m.data = std::vector<uint8_t>(100, 0xAA);
    m.originalSize = 300;
    m.time = lzhtest::DosStamp(2001, 2, 3, 4, 5, 6);
    return m;
}

TEST(MemberHeaderForms, Form22TakesCrcAndLeavesStreamAtData) {
    Member m = Level0("a.txt", 22);
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    const MemberHeader& h = r.header();
    EXPECT_EQ(h.headerSize, 27);
    EXPECT_EQ(h.headerCrc, 0x1234);
    EXPECT_STREQ(h.osName, "Unknown");
    EXPECT_EQ(h.extendedSize, 0);
    EXPECT_EQ(h.packedSize, 100u);
    EXPECT_EQ(h.originalSize, 300u);
    EXPECT_EQ(h.dosDate, lzhtest::DosStamp(2001, 2, 3, 4, 5, 6) >> 16);
    EXPECT_EQ(h.dosTime, lzhtest::DosStamp(2001, 2, 3, 4, 5, 6) & 0xFFFF);
    EXPECT_EQ(std::string(h.methodString, 5), "-lh5-");
    EXPECT_EQ(h.methodId, 0);
    EXPECT_EQ(h.attribute, 0x20);
    EXPECT_STREQ(h.name, "a.txt");
    EXPECT_EQ(h.headerLength, 29u);
    EXPECT_EQ(r.position(), 29u);
}

struct FormCase {
    int form;
    uint8_t osId;
    const char* osName;
    uint16_t crc;  // expected headerCrc
};

class MemberHeaderFormTable : public ::testing::TestWithParam<FormCase> {};

TEST_P(MemberHeaderFormTable, TakesTheFieldsOfItsForm) {
    const FormCase& c = GetParam();
    Member m = Level0("X.C", c.form);
    m.osId = c.osId;
    m.level = 1;
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_STREQ(r.header().osName, c.osName);
    EXPECT_EQ(r.header().headerCrc, c.crc);
    EXPECT_EQ(r.header().headerSize, c.form + 3);
    EXPECT_EQ(r.position(), 2u + c.form + 3);
    // Only MS-DOS names are lower-cased.
    EXPECT_STREQ(r.header().name, std::strcmp(c.osName, "MSDOS") == 0 ? "x.c" : "X.C");
}

INSTANTIATE_TEST_SUITE_P(Forms, MemberHeaderFormTable,
                         ::testing::Values(FormCase{20, 'M', "Unknown", 0}, FormCase{22, 'M', "Unknown", 0x1234},
                                           FormCase{23, 'M', "MSDOS", 0x1234}, FormCase{23, 'U', "UNIX", 0x1234},
                                           FormCase{23, 'Z', "Unknown", 0x1234}, FormCase{25, 'M', "MSDOS", 0x1234},
                                           FormCase{34, 'M', "UNIX", 0x1234}));

TEST(MemberHeaderForms, Form34FillsTheUnixFields) {
    Member m = Level0("f", 34);
    m.unixMinorVersion = 7;
    m.unixTime = 0x12345678;
    m.unixMode = 0x81A4;
    m.unixUid = 1000;
    m.unixGid = 100;
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().unixMinorVersion, 7);
    EXPECT_EQ(r.header().unixTime, 0x12345678u);
    EXPECT_EQ(r.header().unixMode, 0x81A4);
    EXPECT_EQ(r.header().unixUid, 1000);
    EXPECT_EQ(r.header().unixGid, 100);
    EXPECT_EQ(r.position(), 2u + 34 + 1);
}

TEST(MemberHeaderForms, Form25ReadsTheChainAndStandsBehindIt) {
    Member m = Level0("", 25);
    m.level = 1;
    m.extended = {lzhtest::FileNameExt("README.TXT")};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_STREQ(r.header().name, "readme.txt");
    EXPECT_EQ(r.header().extendedSize, 13);
    EXPECT_EQ(r.header().packedSize, 113u);  // a level 1 packed size counts the chain
    EXPECT_EQ(r.header().headerLength, 27u);
    EXPECT_EQ(r.position(), 40u);
    EXPECT_EQ(MemberDataSize(r.header()), 100u);
}

TEST(MemberHeaderForms, AnyOtherDifferenceIsInvalid) {
    for (int d : {-1, 0, 5, 21, 24, 26, 33, 35, 38}) {
        Member m = Level0("abcdefghij", 22);
        std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({m});
        bytes[0] = static_cast<uint8_t>(10 + d);
        bytes.resize(bytes.size() + 300, 0x11);  // enough bytes to read whatever size
        Reader r(bytes);
        EXPECT_EQ(r.Read(), kHeaderInvalid) << "d = " << d;
        EXPECT_EQ(r.open.ctx().errorFlag, 1) << "d = " << d;
    }
}

TEST(MemberHeaderForms, SizeByteFiveReadsZerosAndIsInvalid) {
    Reader r({5, 0, '-', 'l', 'h', '0', '-', 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.Read(), kHeaderInvalid);
    EXPECT_EQ(r.header().level, 0);
}

TEST(MemberHeaderNames, SlashesBecomeBackslashesAndOnlyMsdosLowerCases) {
    Member unix = Level0("Dir/File", 23);
    unix.osId = 'U';
    Reader r(lzhtest::ArchiveBytes({unix}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_STREQ(r.header().name, "Dir\\File");

    Member dos = Level0("DIR/FILE.TXT", 23);
    Reader d(lzhtest::ArchiveBytes({dos}));
    ASSERT_EQ(d.Read(), kHeaderRead);
    EXPECT_STREQ(d.header().name, "dir\\file.txt");
}

TEST(MemberHeaderNames, DoubleByteCharactersKeepTheirSecondByte) {
    // Shift-JIS 0x83 0x5C, 0x82 0x41 and half-width 0xB1 followed by 'A':
    // each pair is one character, so neither 0x5C, 0x41 nor 'A' changes.
    const std::string name = "\x83\x5C" "\x82\x41" "\xB1" "A" "B";
    Member m = Level0(name, 23);
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(std::string(r.header().name), "\x83\x5C" "\x82\x41" "\xB1" "A" "b");
    EXPECT_FALSE(IsDirectoryName(r.header().name));
}

TEST(MemberHeaderNames, DirectoryTestFollowsTheCharacterWalk) {
    EXPECT_TRUE(IsDirectoryName("docs\\"));
    EXPECT_TRUE(IsDirectoryName("\\"));
    EXPECT_TRUE(IsDirectoryName("\x83\x5C\\"));   // a double-byte character, then a backslash
    EXPECT_FALSE(IsDirectoryName("\x83\x5C"));    // ends in the second byte of a character
    EXPECT_FALSE(IsDirectoryName("\x01\\"));      // a control byte joins the byte after it
    EXPECT_FALSE(IsDirectoryName(""));
    EXPECT_FALSE(IsDirectoryName("docs\\a.txt"));
}

TEST(MemberHeaderNames, DirectoryAndFileNameJoinInEitherOrder) {
    for (bool directoryFirst : {true, false}) {
        Member m;
        m.level = 2;
        m.osId = 'U';
        auto dir = lzhtest::DirectoryExt("a/b/");
        auto file = lzhtest::FileNameExt("f.txt");
        m.extended = directoryFirst ? std::vector{dir, file} : std::vector{file, dir};
        Reader r(lzhtest::ArchiveBytes({m}));
        ASSERT_EQ(r.Read(), kHeaderRead);
        EXPECT_STREQ(r.header().name, "a\\b\\f.txt") << directoryFirst;
        EXPECT_EQ(r.header().extendedSize, 0);
        EXPECT_EQ(r.position(), 26u + 7 + 8);
    }
}

TEST(MemberHeaderNames, TwoDirectoryNamesStackInFrontOfEachOther) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::DirectoryExt("x"), lzhtest::DirectoryExt("y")};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_STREQ(r.header().name, "yx");
}

TEST(MemberHeaderNames, KeepsTheFirst255Characters) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::FileNameExt(std::string(250, 'n')), lzhtest::FileNameExt("0123456789")};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(std::string(r.header().name), std::string(250, 'n') + "01234");

    Member d;
    d.level = 2;
    d.extended = {lzhtest::FileNameExt(std::string(200, 'f')), lzhtest::DirectoryExt(std::string(100, 'd'))};
    Reader rd(lzhtest::ArchiveBytes({d}));
    ASSERT_EQ(rd.Read(), kHeaderRead);
    EXPECT_EQ(std::string(rd.header().name), std::string(100, 'd') + std::string(155, 'f'));
}

TEST(MemberHeaderLevel2, UnixExtendedHeadersFillTheirFields) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::ExtOf(0x50, {0xA4, 0x81}), lzhtest::ExtOf(0x51, {0x64, 0x00, 0xE8, 0x03}),
                  lzhtest::ExtOf(0x54, {0x78, 0x56, 0x34, 0x12}), lzhtest::ExtOf(0x40, {0x20, 0x00})};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().unixMode, 0x81A4);
    EXPECT_EQ(r.header().unixGid, 100);
    EXPECT_EQ(r.header().unixUid, 1000);
    EXPECT_EQ(r.header().unixTime, 0x12345678u);
}

TEST(MemberHeaderLevel2, ShortUnixBlocksReadZerosBeyondTheirSize) {
    // A 0x54 block of 3 bytes: type and next size only. Its "time" bytes 1..2
    // are the next size (0) and bytes 3..4 lie beyond the block.
    Member m;
    m.level = 2;
    m.extended = {lzhtest::ExtOf(0x54, {})};
    m.data = {0xEE, 0xEE, 0xEE, 0xEE};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().unixTime, 0u);
    EXPECT_EQ(r.position(), 29u);
}

TEST(MemberHeaderLevel2, NoExtendedHeadersLeavesAnEmptyNameAtByte26) {
    Member m;
    m.level = 2;
    m.data = {1, 2, 3};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_STREQ(r.header().name, "");
    EXPECT_EQ(r.header().nameLength, 0);
    EXPECT_EQ(r.header().headerLength, 26u);
    EXPECT_EQ(r.position(), 26u);
}

struct TimeCase {
    uint32_t unixTime;
    uint16_t dosDate;
    uint16_t dosTime;
};

class Level2TimeStamp : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Level2TimeStamp, BecomesTheMsdosDateAndTime) {
    Member m;
    m.level = 2;
    m.time = GetParam().unixTime;
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().dosDate, GetParam().dosDate);
    EXPECT_EQ(r.header().dosTime, GetParam().dosTime);
    EXPECT_EQ(r.header().unixTime, 0u);  // filled only by an extended header 0x54
}

INSTANTIATE_TEST_SUITE_P(Stamps, Level2TimeStamp,
                         ::testing::Values(TimeCase{0, 0x0021, 0}, TimeCase{315532799, 0x0021, 0xBF7D},
                                           TimeCase{951782400, 0x285D, 0}, TimeCase{4107542400u, 0xF05D, 0},
                                           // 1980-12-31 23:59:58, the last day of a leap year
                                           TimeCase{347155198, 0x019F, 0xBF7D},
                                           // 1981-01-01 00:00:00
                                           TimeCase{347155200, 0x0221, 0}));

TEST(MemberHeaderInvalid, ShapesThatAreRejected) {
    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"third byte 'L'", [](std::vector<uint8_t>& b) { b[3] = 'L'; }},
        {"no first dash", [](std::vector<uint8_t>& b) { b[2] = 'x'; }},
        {"no last dash", [](std::vector<uint8_t>& b) { b[6] = 'x'; }},
        {"level 3", [](std::vector<uint8_t>& b) { b[20] = 3; }},
        {"packed size bit 31", [](std::vector<uint8_t>& b) { b[10] = 0x80; }},
        {"original size bit 31", [](std::vector<uint8_t>& b) { b[14] = 0x80; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({Level0("a.txt", 22)});
        c.change(bytes);
        Reader r(bytes);
        EXPECT_EQ(r.Read(), kHeaderInvalid) << c.what;
        EXPECT_EQ(r.open.ctx().errorFlag, 1) << c.what;
    }
}

TEST(MemberHeaderInvalid, MethodStringsAreNotCheckedBeyondTheirShape) {
    Member m = Level0("a", 22);
    m.method = "-lhx-";
    Reader r(lzhtest::ArchiveBytes({m}));
    EXPECT_EQ(r.Read(), kHeaderRead);
}

TEST(MemberHeaderInvalid, ExtendedHeaderOfSizeOneAfterItsByte) {
    Member m;
    m.level = 2;
    m.rawExtended = std::vector<uint8_t>{0x01, 0xAB, 0xCD};
    m.firstExtendedSize = 1;
    Reader r(lzhtest::ArchiveBytes({m}));
    EXPECT_EQ(r.Read(), kHeaderInvalid);
    EXPECT_EQ(r.position(), 27u);  // the one byte was read
}

// Level 2 chains whose sizes add up to `total`: blocks of 0x40 of at most
// 65,000 bytes each.
Member ChainOfTotal(uint32_t total) {
    Member m;
    m.level = 2;
    while (total > 0) {
        uint32_t s = total > 65000 ? 65000 : total;
        m.extended.push_back(lzhtest::ExtOf(0x40, std::vector<uint8_t>(s - 3, 0)));
        total -= s;
    }
    m.level2Total = 0x1A;  // a 16-bit total cannot hold such a header
    return m;
}

TEST(MemberHeaderInvalid, ExtendedSizesUpTo65535AreAccepted) {
    Reader ok(lzhtest::ArchiveBytes({ChainOfTotal(65535)}));
    ASSERT_EQ(ok.Read(), kHeaderRead);
    EXPECT_EQ(ok.header().headerLength, 26u + 65535);
    EXPECT_EQ(ok.position(), 26u + 65535);

    Reader over(lzhtest::ArchiveBytes({ChainOfTotal(65536)}));
    EXPECT_EQ(over.Read(), kHeaderInvalid);
}

TEST(MemberHeaderInvalid, Form25ChainBeyond65535IsInvalid) {
    Member m = Level0("", 25);
    m.extended = {lzhtest::ExtOf(0x40, std::vector<uint8_t>(65532, 0))};  // 65,535 bytes
    Reader ok(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(ok.Read(), kHeaderRead);
    EXPECT_EQ(ok.header().extendedSize, 65535);

    m.extended.push_back(lzhtest::ExtOf(0x40, {}));
    Reader over(lzhtest::ArchiveBytes({m}));
    EXPECT_EQ(over.Read(), kHeaderInvalid);
}

TEST(MemberHeaderEnd, ZeroByteOrTooFewBytes) {
    Reader zero({0, 0x55, 0x55});
    EXPECT_EQ(zero.Read(), kArchiveEnd);
    EXPECT_EQ(zero.position(), 2u);
    EXPECT_EQ(zero.open.ctx().errorFlag, 0);

    Reader one({0x1B});
    EXPECT_EQ(one.Read(), kArchiveEnd);

    Reader empty({});
    EXPECT_EQ(empty.Read(), kArchiveEnd);

    std::vector<uint8_t> cut = lzhtest::HeaderBytes(Level0("a.txt", 22));
    cut.pop_back();
    Reader shortHeader(cut);
    EXPECT_EQ(shortHeader.Read(), kArchiveEnd);
    EXPECT_EQ(shortHeader.open.ctx().errorFlag, 0);
}

// Mend: a level 2 header is complete once its own bytes have arrived, so the
// last member of an archive (packed size 0, then the end byte) is not lost.
TEST(MemberHeaderLevel2, LastMemberWithOnlyTheEndByteBehindIt) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::FileNameExt("empty")};
    for (bool endByte : {true, false}) {
        Reader r(lzhtest::ArchiveBytes({m}, endByte));
        ASSERT_EQ(r.Read(), kHeaderRead) << endByte;
        EXPECT_STREQ(r.header().name, "empty");
        EXPECT_EQ(r.position(), 26u + 8);
    }
    // Three bytes short is an archive cut inside its header.
    std::vector<uint8_t> cut = lzhtest::HeaderBytes(m);
    cut.pop_back();
    Reader r(cut);
    EXPECT_EQ(r.Read(), kArchiveEnd);
}

// Mend: the data begins at max(16-bit total, 26 + extended headers).
TEST(MemberHeaderLevel2, DataBeginsAtTheLargerOfTotalAndChain) {
    Member padded;
    padded.level = 2;
    padded.extended = {lzhtest::FileNameExt("p")};
    padded.level2Pad = 1;  // the total counts a pad byte after the chain
    padded.data = {0xD0};
    Reader p(lzhtest::ArchiveBytes({padded}));
    ASSERT_EQ(p.Read(), kHeaderRead);
    EXPECT_EQ(p.header().headerLength, 26u + 4 + 1);
    EXPECT_EQ(p.position(), 31u);

    Member shortCount = padded;
    shortCount.level2Pad = 0;
    shortCount.level2Total = 26 + 4 - 2;  // two bytes too few
    Reader s(lzhtest::ArchiveBytes({shortCount}));
    ASSERT_EQ(s.Read(), kHeaderRead);
    EXPECT_EQ(s.header().headerLength, 30u);
    EXPECT_EQ(s.position(), 30u);
}

// Decided: a 16-bit total of 256 or more whose byte 0 is at least 26 counts.
TEST(MemberHeaderLevel2, LongHeaderReadsItsChainAndHonoursTheTotal) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::FileNameExt(std::string(200, 'L')), lzhtest::ExtOf(0x40, std::vector<uint8_t>(100, 7))};
    m.osId = 'U';
    m.level2Pad = 0x21A - (26 + 203 + 103);  // total 0x021A: byte 0 = 0x1A (26)
    m.data = {1, 2, 3};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().headerSize, 0x1A);
    EXPECT_EQ(r.header().headerSum, 0x02);
    EXPECT_EQ(std::string(r.header().name), std::string(200, 'L'));
    EXPECT_EQ(r.header().headerLength, 0x21Au);
    EXPECT_EQ(r.position(), 0x21Au);
}

// Decided: the scratch block holds at least 5 bytes, so a 0x51 block of 3
// bytes reads its fixed positions inside it.
TEST(MemberHeaderLevel2, TinyGidUidBlockStaysInsideItsScratch) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::ExtOf(0x51, {})};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().unixGid, 0);
    EXPECT_EQ(r.header().unixUid, 0);
}

TEST(MemberHeaderReader, ReadsWithTwoReadsAndOneSeekForLevel2) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::FileNameExt("a"), lzhtest::FileNameExt("b")};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    const auto& calls = r.open.input().calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, lzhhost::StreamCall::kRead);
    EXPECT_EQ(calls[0].count, 2u);
    EXPECT_EQ(calls[1].count, 34u);     // byte 0: 26 + 4 + 4
    EXPECT_EQ(calls[1].reported, 33u);  // the header's 32 bytes and the end byte
    EXPECT_EQ(calls[2].kind, lzhhost::StreamCall::kSeek);
    EXPECT_EQ(calls[2].origin, 1);
    EXPECT_EQ(calls[2].offset, 24 - 33);  // back to byte 26 from what arrived
    EXPECT_EQ(calls[3].count, 4u);
    EXPECT_EQ(calls[4].count, 4u);
    EXPECT_STREQ(r.header().name, "ab");
}

}  // namespace
