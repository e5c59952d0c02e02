// The member header reader: every level and form, the extended-header chain,
// the name rules, the invalid shapes and the end of the archive.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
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

// Below the CRC and system byte no size is read; level 1 needs room for its
// first extended header size behind them as well.
TEST(MemberHeaderForms, AnyOtherDifferenceIsInvalid) {
    struct Case {
        uint8_t level;
        int d;
    };
    for (Case c : {Case{0, -1}, Case{0, 0}, Case{0, 5}, Case{0, 21}, Case{1, 21}, Case{1, 24}}) {
        Member m = Level0("abcdefghij", 22);
        std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({m});
        bytes[0] = static_cast<uint8_t>(10 + c.d);
        bytes[20] = c.level;
        bytes.resize(bytes.size() + 300, 0x11);  // enough bytes to read whatever size
        Reader r(bytes);
        EXPECT_EQ(r.Read(), kHeaderInvalid) << "level " << int(c.level) << ", d = " << c.d;
        EXPECT_EQ(r.open.ctx().errorFlag, 1) << "level " << int(c.level) << ", d = " << c.d;
    }
}

// A level 0 or 1 header of a size the table has no form for: the CRC and
// the system byte, then bytes passed over up to the header's end; level 1
// keeps its last two bytes as the first extended header size. OS-9/68K LHa
// writes d = 38 (13 bytes behind the system byte, then two of zero).
std::vector<uint8_t> LongHeader(uint8_t level, int d, const std::vector<uint8_t>& chain,
                                const std::vector<uint8_t>& data) {
    const std::string name = level == 0 ? "long.dat" : "";
    std::vector<uint8_t> h = {0, 0, '-', 'l', 'h', '0', '-'};
    const uint32_t packed = static_cast<uint32_t>(data.size() + chain.size());
    for (uint32_t v : {packed, uint32_t(data.size()), lzhtest::DosStamp(2011, 4, 5, 6, 7, 8)})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    h.push_back(0x20);
    h.push_back(level);
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(0x34);  // CRC
    h.push_back(0x12);
    h.push_back('K');
    while (static_cast<int>(h.size()) < 2 + static_cast<int>(name.size()) + d) h.push_back(0x77);
    if (level == 1) {  // the first extended header size
        h[h.size() - 2] = chain.empty() ? 0 : static_cast<uint8_t>(chain.size());
        h[h.size() - 1] = 0;
    }
    h[0] = static_cast<uint8_t>(h.size() - 2);
    h.insert(h.end(), chain.begin(), chain.end());
    h.insert(h.end(), data.begin(), data.end());
    h.push_back(0);
    return h;
}

TEST(MemberHeaderForms, LongerLevel0HeadersReadCrcAndSystemAndPassOverTheRest) {
    for (int d : {24, 26, 33, 35, 38, 120}) {
        Reader r(LongHeader(0, d, {}, {1, 2, 3}));
        ASSERT_EQ(r.Read(), kHeaderRead) << d;
        EXPECT_STREQ(r.header().name, "long.dat") << d;
        EXPECT_EQ(r.header().headerCrc, 0x1234) << d;
        EXPECT_EQ(r.header().systemId, 'K') << d;
        EXPECT_STREQ(r.header().osName, "Unknown") << d;
        EXPECT_EQ(r.header().dosDate, lzhtest::DosStamp(2011, 4, 5, 6, 7, 8) >> 16) << d;
        EXPECT_EQ(r.header().extendedSize, 0) << d;
        EXPECT_EQ(r.header().headerLength, 2u + 8 + d) << d;
        EXPECT_EQ(r.position(), 2u + 8 + d) << d;  // at the data
    }
}

TEST(MemberHeaderForms, LongerLevel1HeadersKeepTheirLastTwoBytesAsTheFirstSize) {
    // A file name extended header of 11 bytes: type, "long.txt", next size 0.
    const std::vector<uint8_t> chain = {0x01, 'l', 'o', 'n', 'g', '.', 't', 'x', 't', 0, 0};
    for (int d : {26, 33, 38, 60}) {
        Reader r(LongHeader(1, d, chain, {9, 9}));
        ASSERT_EQ(r.Read(), kHeaderRead) << d;
        EXPECT_STREQ(r.header().name, "long.txt") << d;
        EXPECT_EQ(r.header().headerCrc, 0x1234) << d;
        EXPECT_EQ(r.header().extendedSize, chain.size()) << d;
        EXPECT_EQ(MemberDataSize(r.header()), 2u) << d;
        EXPECT_EQ(r.position(), 2u + d + chain.size()) << d;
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
    EXPECT_EQ(std::string(rd.header().name), std::string(100, 'd') + "\\" + std::string(154, 'f'));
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
                                           TimeCase{347155200, 0x0221, 0}),
                         [](const ::testing::TestParamInfo<TimeCase>& stamp) {
                             return "t" + std::to_string(stamp.param.unixTime);
                         });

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

// A total whose low byte is below 26 is read as byte 0 alone says (here 24
// bytes, the fixed part exactly); the data still begins at the 16-bit total.
TEST(MemberHeaderLevel2, LongHeaderWithSmallLowByteStillEndsAtTheTotal) {
    Member m;
    m.level = 2;
    m.osId = 'U';
    m.extended = {lzhtest::FileNameExt("n")};
    m.level2Pad = 0x118 - (26 + 4);
    m.data = {1};
    Reader r(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(r.Read(), kHeaderRead);
    EXPECT_EQ(r.header().headerSize, 0x18);
    EXPECT_STREQ(r.header().name, "n");
    EXPECT_EQ(r.header().headerLength, 0x118u);
    EXPECT_EQ(r.position(), 0x118u);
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

namespace {

// Mend: a level 2 header's length is its 16-bit total whatever byte 0 holds;
// below 24, byte 0 asks for less than the fixed part, which is read on. jlha
// writes 0x0112 for a name of 240 characters. (A low byte of 0 is the end
// byte: writers pad such a header by one byte.)
TEST(MemberHeaderLevel2, TotalsWithAnyLowByteAreRead) {
    for (uint32_t total : {0x101u, 0x105u, 0x112u, 0x114u, 0x117u, 0x201u}) {
        Member m;
        m.level = 2;
        m.extended = {lzhtest::FileNameExt(std::string(total - 29, 'n'))};
        m.data = {1, 2, 3};
        Member next;
        next.level = 2;
        next.extended = {lzhtest::FileNameExt("next")};
        Reader r(lzhtest::ArchiveBytes({m, next}));
        ASSERT_EQ(r.Read(), kHeaderRead) << total;
        EXPECT_EQ(r.header().headerSize, total & 0xFF) << total;
        EXPECT_EQ(r.header().headerLength, total) << total;
        EXPECT_EQ(std::string(r.header().name), std::string(total - 29, 'n').substr(0, 255)) << total;
        EXPECT_EQ(r.position(), total) << total;
        // The next header follows the data.
        r.open.input().stream()->Seek(r.open.input().stream(), 0, static_cast<int32_t>(total + 3));
        ASSERT_EQ(r.Read(), kHeaderRead) << total;
        EXPECT_STREQ(r.header().name, "next") << total;
    }
}

TEST(MemberHeaderLevel2, SmallLowByteCutInsideTheFixedPartEndsTheArchive) {
    Member m;
    m.level = 2;
    m.extended = {lzhtest::FileNameExt(std::string(0x112 - 29, 'n'))};
    std::vector<uint8_t> bytes = lzhtest::HeaderBytes(m);
    bytes.resize(25);
    Reader r(bytes);
    EXPECT_EQ(r.Read(), kArchiveEnd);
    EXPECT_EQ(r.open.ctx().errorFlag, 0);
}

// Mend: a folder of extended header 0x02 that does not end in a separator
// (Amiga LhA 1.22) is joined to the name with one, in either order.
TEST(MemberHeaderNames, FolderWithoutSeparatorGetsOne) {
    struct Case {
        std::vector<lzhtest::ExtendedHeader> chain;
        const char* name;
    };
    const Case cases[] = {
        {{lzhtest::DirectoryExt("subdir/subdir2"), lzhtest::FileNameExt("hello.txt")}, "subdir\\subdir2\\hello.txt"},
        {{lzhtest::FileNameExt("hello.txt"), lzhtest::DirectoryExt("subdir/subdir2")}, "subdir\\subdir2\\hello.txt"},
        {{lzhtest::DirectoryExt("subdir/subdir2/"), lzhtest::FileNameExt("hello.txt")}, "subdir\\subdir2\\hello.txt"},
        {{lzhtest::ExtOf(0x02, {'d', '\\'}), lzhtest::FileNameExt("f")}, "d\\f"},
        {{lzhtest::DirectoryExt("subdir/subdir2")}, "subdir\\subdir2"},  // no name: nothing to join
        {{lzhtest::DirectoryExt("b"), lzhtest::DirectoryExt("a/"), lzhtest::FileNameExt("f")}, "a\\b\\f"},
    };
    for (const Case& c : cases) {
        Member m;
        m.level = 2;
        m.osId = 'A';
        m.extended = c.chain;
        Reader r(lzhtest::ArchiveBytes({m}));
        ASSERT_EQ(r.Read(), kHeaderRead) << c.name;
        EXPECT_STREQ(r.header().name, c.name);
    }
}

// A level 3 header (OS/2 LHA 2.08): bytes 0..1 hold 4, 24..27 the whole
// header's length, 28..31 the first extended header size; each extended
// header ends in a 32-bit next size.
struct Level3 {
    std::vector<std::vector<uint8_t>> blocks;  // type and contents
    uint32_t padding = 0;                      // bytes counted in the length behind the chain
    std::optional<uint32_t> length;
    std::vector<uint8_t> data = std::vector<uint8_t>(2, 0xD1);

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> h = {4, 0, '-', 'l', 'h', '0', '-'};
        auto put32 = [&h](uint32_t v) {
            for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put32(static_cast<uint32_t>(data.size()));
        put32(static_cast<uint32_t>(data.size()));
        put32(951782400);  // 2000-02-29 00:00:00
        h.push_back(0x20);
        h.push_back(3);
        h.push_back(0xCD);  // CRC
        h.push_back(0xAB);
        h.push_back('2');
        uint32_t chain = 0;
        for (const auto& b : blocks) chain += static_cast<uint32_t>(b.size()) + 4;
        put32(length.value_or(32 + chain + padding));
        put32(blocks.empty() ? 0 : static_cast<uint32_t>(blocks[0].size()) + 4);
        for (size_t i = 0; i < blocks.size(); ++i) {
            h.insert(h.end(), blocks[i].begin(), blocks[i].end());
            put32(i + 1 < blocks.size() ? static_cast<uint32_t>(blocks[i + 1].size()) + 4 : 0);
        }
        h.insert(h.end(), padding, 0);
        h.insert(h.end(), data.begin(), data.end());
        h.push_back(0);
        return h;
    }
};

std::vector<uint8_t> TypeAnd(uint8_t type, const std::string& contents) {
    std::vector<uint8_t> b = {type};
    for (char c : contents) b.push_back(static_cast<uint8_t>(c));
    return b;
}

TEST(MemberHeaderLevel3, ReadsItsFieldsAndItsChain) {
    Level3 h;
    h.blocks = {TypeAnd(0x00, "\x11\x22"), TypeAnd(0x01, "HELLO.TXT"), TypeAnd(0x02, "sub\xFF"),
                {0x50, 0xA4, 0x81}};
    const std::vector<uint8_t> bytes = h.Bytes();
    Reader r(bytes);
    ASSERT_EQ(r.Read(), kHeaderRead);
    const MemberHeader& m = r.header();
    EXPECT_EQ(m.level, 3);
    EXPECT_EQ(m.headerSize, 4);
    EXPECT_EQ(m.packedSize, 2u);
    EXPECT_EQ(m.headerCrc, 0xABCD);
    EXPECT_EQ(m.systemId, '2');
    EXPECT_STREQ(m.osName, "Unknown");
    EXPECT_EQ(m.dosDate, 0x285D);
    EXPECT_EQ(m.stampTime, 951782400u);
    EXPECT_EQ(m.unixMode, 0x81A4);
    EXPECT_STREQ(m.name, "sub\\HELLO.TXT");
    const uint32_t length = 32 + (3 + 4) + (10 + 4) + (5 + 4) + (3 + 4);
    EXPECT_EQ(m.headerLength, length);
    EXPECT_EQ(m.extendedSize, 0);
    EXPECT_EQ(r.position(), length);  // at the data
}

TEST(MemberHeaderLevel3, DataBeginsAtTheLargerOfLengthAndChain) {
    Level3 padded;
    padded.blocks = {TypeAnd(0x01, "p")};
    padded.padding = 3;
    Reader p(padded.Bytes());
    ASSERT_EQ(p.Read(), kHeaderRead);
    EXPECT_EQ(p.header().headerLength, 32u + 6 + 3);
    EXPECT_EQ(p.position(), 32u + 6 + 3);

    Level3 shortLength = padded;
    shortLength.padding = 0;
    shortLength.length = 20;
    Reader s(shortLength.Bytes());
    ASSERT_EQ(s.Read(), kHeaderRead);
    EXPECT_EQ(s.header().headerLength, 38u);
    EXPECT_EQ(s.position(), 38u);

    Level3 none;
    Reader n(none.Bytes());
    ASSERT_EQ(n.Read(), kHeaderRead);
    EXPECT_STREQ(n.header().name, "");
    EXPECT_EQ(n.position(), 32u);
}

TEST(MemberHeaderLevel3, BrokenHeadersAreInvalidOrEndTheArchive) {
    Level3 h;
    h.blocks = {TypeAnd(0x01, "a")};
    std::vector<uint8_t> cut = h.Bytes();
    cut.resize(30);  // inside the fixed part
    Reader c(cut);
    EXPECT_EQ(c.Read(), kArchiveEnd);

    std::vector<uint8_t> tiny = h.Bytes();
    tiny[28] = 4;  // a block of 4 bytes has no room for its type
    Reader t(tiny);
    EXPECT_EQ(t.Read(), kHeaderInvalid);

    std::vector<uint8_t> huge = h.Bytes();
    huge[31] = 0x01;  // a first size beyond 65,535
    Reader g(huge);
    EXPECT_EQ(g.Read(), kHeaderInvalid);

    std::vector<uint8_t> long2g = h.Bytes();
    long2g[27] = 0x80;  // a length of 2^31 or more
    Reader l(long2g);
    EXPECT_EQ(l.Read(), kHeaderInvalid);
}

}  // namespace
