// The host kit's reader on headers made for each case: why a header cannot
// be read (and that the filter's reader answers the same: archive end or
// invalid header), the header's own checksum, the stream put back where it
// stood, user and group names; the CRC-16, system names and version.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "archive/member_header.h"
#include "lzhfilter/lzhkit.h"
#include "tests/support/context_fixture.h"
#include "tests/support/header_builder.h"

namespace {

using lzhtest::Member;

// A member with a level 0 header that the cases below start from and bend. The sizes are unlike on
// purpose of the tests: 4 stored bytes against an original size of 10, which works because only
// headers are read here and the data is never decoded. With form 22 the header takes 2 + 22 + name
// length bytes, so "a.txt" gives 29.
Member Plain(const std::string& name) {
    Member m;
    m.method = "-lh5-";
    m.name = name;
    m.form = 22;
    m.data = {1, 2, 3, 4};
    m.originalSize = 10;
    return m;
}

// Each test gets a fresh reader, freed in TearDown, so a record a test looks at must not be used
// past the end of that test.
class KitReader : public ::testing::Test {
protected:
    void SetUp() override { reader_ = lzhkit_reader_new(); }
    void TearDown() override { lzhkit_reader_free(reader_); }

    // Reads the header at position 0 of the given bytes. The stream lives only as long as this
    // call, and often the bytes do too, yet the tests look at the record afterwards: it has to
    // stay readable without them, for as long as the reader keeps it.
    lzhkit_status Read(const std::vector<uint8_t>& bytes, const lzhkit_member** m = nullptr) {
        const lzhkit_member* member = nullptr;
        lzhhost::MemoryStream stream(bytes);
        lzhkit_status status = lzhkit_read_member(reader_, stream.stream(), 0, &member);
        if (m != nullptr) *m = member;
        return status;
    }
    lzhkit_reader* reader_ = nullptr;
};

// One input and the status it must give; the text serves only to name the case when an expectation
// fails.
struct StatusCase {
    const char* what;
    std::vector<uint8_t> bytes;
    lzhkit_status status;
};

// Each case breaks one thing in an otherwise readable header, so that the status can come from
// that thing alone. Several patch the built bytes directly, since offset 20 holds the level and
// byte 0 the name length plus the form.
std::vector<StatusCase> StatusCases() {
    std::vector<StatusCase> cases;
    cases.push_back({"no bytes", {}, LZHKIT_END_OF_STREAM});
    cases.push_back({"end byte", {0}, LZHKIT_END_MARKER});
    cases.push_back({"end byte and more", {0, 0x1A, 0x1A}, LZHKIT_END_MARKER});
    // The first byte is not 0, so this is no end byte, but nothing follows it to make a header.
    cases.push_back({"one byte", {0x1B}, LZHKIT_CUT_SHORT});
    std::vector<uint8_t> cut = lzhtest::HeaderBytes(Plain("a.txt"));
    // Leaves 26 of the 29 header bytes.
    cut.resize(cut.size() - 3);
    cases.push_back({"cut in the fixed part", cut, LZHKIT_CUT_SHORT});
    Member pm = Plain("a");
    pm.method = "-pm2-";
    cases.push_back({"PMarc", lzhtest::ArchiveBytes({pm}), LZHKIT_PMARC_METHOD});
    Member shapeless = Plain("a");
    shapeless.method = "xlh5-";
    cases.push_back({"no method string", lzhtest::ArchiveBytes({shapeless}), LZHKIT_NOT_A_HEADER});
    std::vector<uint8_t> level4 = lzhtest::ArchiveBytes({Plain("a")});
    level4[20] = 4;
    cases.push_back({"level 4", level4, LZHKIT_UNKNOWN_LEVEL});
    std::vector<uint8_t> level3 = lzhtest::ArchiveBytes({Plain("a")});
    // Byte 0 is still 23 here (form 22 and a name of one byte), where a level 3 header has to
    // begin with the word 4. The level byte alone is therefore not enough.
    level3[20] = 3;
    cases.push_back({"level 3 without 4 in bytes 0..1", level3, LZHKIT_UNKNOWN_LEVEL});
    std::vector<uint8_t> form21 = lzhtest::ArchiveBytes({Plain("abc")});
    // The form is what remains of byte 0 after the name length: 24 - 3 = 21, which lies between
    // the known forms 20 and 22.
    form21[0] = 3 + 21;
    cases.push_back({"form 21", form21, LZHKIT_UNKNOWN_FORM});
    Member huge = Plain("a");
    // One more than the largest signed 32-bit value, 2147483647.
    huge.packedSize = 0x80000000u;
    cases.push_back({"packed size 2^31", lzhtest::ArchiveBytes({huge}), LZHKIT_SIZE_TOO_LARGE});
    Member one;
    one.level = 2;
    one.rawExtended = std::vector<uint8_t>{0x01, 0xAB, 0xCD};
    // An extended header's size counts its type byte and the two-byte size of the next one, so no
    // size from 1 to 2 can be real.
    one.firstExtendedSize = 1;
    cases.push_back({"extended header of size 1", lzhtest::ArchiveBytes({one}), LZHKIT_BAD_EXTENDED});
    Member chain = Plain("");
    chain.level = 1;
    chain.form = 25;
    chain.extended = {lzhtest::FileNameExt(std::string(40, 'c'))};
    std::vector<uint8_t> chainCut = lzhtest::HeaderBytes(chain);
    // Keeps the whole base header, 2 + 25 bytes, and then 20 bytes of an extended header whose
    // name alone takes 40. The cut thus falls behind the fixed part and gives another status than
    // the cuts above.
    chainCut.resize(2 + 25 + 20);
    cases.push_back({"cut in the extended headers", chainCut, LZHKIT_EXTENDED_CUT_SHORT});
    return cases;
}

TEST_F(KitReader, SaysWhyAHeaderCannotBeReadAsTheFilterDecides) {
    for (const StatusCase& c : StatusCases()) {
        const lzhkit_member* m = reinterpret_cast<const lzhkit_member*>(1);
        EXPECT_EQ(Read(c.bytes, &m), c.status) << c.what;
        EXPECT_EQ(m, nullptr) << c.what;
        // The filter's reader: the archive's end or an invalid header.
        lzhtest::OpenContext open(c.bytes);
        const uint16_t filter = ReadMemberHeader(open.ctx().header, open.ctx());
        // Three statuses count as the archive's end for the filter: no bytes, the end byte, and a
        // cut in the fixed part. A cut in the extended headers does not belong to them; there the
        // filter answers invalid header.
        const bool end = c.status == LZHKIT_END_OF_STREAM || c.status == LZHKIT_END_MARKER || c.status == LZHKIT_CUT_SHORT;
        EXPECT_EQ(filter, end ? kArchiveEnd : kHeaderInvalid) << c.what;
    }
}

TEST_F(KitReader, StatusTextsNameEveryStatus) {
    std::set<std::string> texts;
    // The set keeps equal texts once, so its size reaches the number of statuses only if no two
    // share a text. The loop relies on the values running without gaps from 0; a status added
    // behind the last one needs both bounds here moved.
    for (int s = LZHKIT_OK; s <= LZHKIT_EXTENDED_CUT_SHORT; ++s) texts.insert(lzhkit_status_text(static_cast<lzhkit_status>(s)));
    EXPECT_EQ(texts.size(), static_cast<size_t>(LZHKIT_EXTENDED_CUT_SHORT + 1));
    EXPECT_STREQ(lzhkit_status_text(LZHKIT_PMARC_METHOD), "a -pm?- (PMarc) header");
}

TEST_F(KitReader, MissingArgumentsAndAFailedSeek) {
    lzhhost::MemoryStream stream(lzhtest::ArchiveBytes({Plain("a")}));
    const lzhkit_member* m = nullptr;
    EXPECT_EQ(lzhkit_read_member(nullptr, stream.stream(), 0, &m), LZHKIT_BAD_ARGUMENT);
    EXPECT_EQ(lzhkit_read_member(reader_, nullptr, 0, &m), LZHKIT_BAD_ARGUMENT);
    EXPECT_EQ(lzhkit_read_member(reader_, stream.stream(), 0, nullptr), LZHKIT_BAD_ARGUMENT);

    // Works on a copy of the callbacks, so the real stream stays as it was. All pointers passed
    // are present, which is why the answer is a failed stream and not a bad argument.
    HostStream refusing = *stream.stream();
    refusing.Seek = [](HostStream*, uint16_t, int32_t) -> int32_t { return 1; };
    refusing.Tell = nullptr;
    EXPECT_EQ(lzhkit_read_member(reader_, &refusing, 0, &m), LZHKIT_STREAM_FAILED);
}

TEST_F(KitReader, PutsTheStreamBackWhereItStood) {
    std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({Plain("a.txt"), Plain("b.txt")});
    lzhhost::MemoryStream stream(bytes);
    // Position 7 lies inside the first member, so it is neither where the read starts nor where it
    // ends, and only a real restore brings it back.
    stream.setPosition(7);
    const lzhkit_member* m = nullptr;
    // The first member takes 2 + 27 header bytes and 4 data bytes, so the second header begins at
    // 33, its data at 62, and the next header would begin at 66.
    const uint32_t second = 2 + 27 + 4;
    ASSERT_EQ(lzhkit_read_member(reader_, stream.stream(), second, &m), LZHKIT_OK);
    EXPECT_EQ(stream.position(), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->name), m->name_length), "b.txt");
    EXPECT_EQ(m->header_position, second);
    EXPECT_EQ(m->data_position, second + 29);
    EXPECT_EQ(m->next_position, second + 29 + 4);
}

TEST_F(KitReader, ChecksTheHeadersOwnChecksum) {
    const lzhkit_member* m = nullptr;
    std::vector<uint8_t> level0 = lzhtest::ArchiveBytes({Plain("a.txt")});
    ASSERT_EQ(Read(level0, &m), LZHKIT_OK);
    EXPECT_EQ(m->header_check, LZHKIT_CHECK_OK);
    // Byte 1 holds the level 0 checksum. Changing it leaves every other field intact, so the
    // mismatch shows in header_check alone and the status stays LZHKIT_OK.
    level0[1] ^= 0x40;
    ASSERT_EQ(Read(level0, &m), LZHKIT_OK);  // the filter reads it all the same
    EXPECT_EQ(m->header_check, LZHKIT_CHECK_BAD);

    // Level 2: the CRC-16 of the whole header, extended header 0x00's two
    // bytes taken as 0.
    Member l2;
    l2.level = 2;
    l2.extended = {lzhtest::ExtOf(0x00, {0, 0}), lzhtest::FileNameExt("f.txt")};
    l2.level2Pad = 2;
    std::vector<uint8_t> header = lzhtest::HeaderBytes(l2);
    // Must be computed while the two CRC bytes are still 0, as the reader takes them for 0 when it
    // checks.
    const uint16_t crc = lzhkit_crc16(0, header.data(), header.size());
    std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({l2});
    // The fixed part of level 2 takes bytes 0 to 25, the type 0x00 stands at 26, and its two data
    // bytes follow, low byte first.
    bytes[27] = static_cast<uint8_t>(crc);
    bytes[28] = static_cast<uint8_t>(crc >> 8);
    ASSERT_EQ(Read(bytes, &m), LZHKIT_OK);
    EXPECT_EQ(m->header_check, LZHKIT_CHECK_OK);
    bytes[40] ^= 1;  // a pad byte counted in the total
    ASSERT_EQ(Read(bytes, &m), LZHKIT_OK);
    EXPECT_EQ(m->header_check, LZHKIT_CHECK_BAD);

    // Without extended header 0x00 there is no CRC to compare, which is reported as its own answer
    // and not as a good check.
    Member none;
    none.level = 2;
    ASSERT_EQ(Read(lzhtest::ArchiveBytes({none}), &m), LZHKIT_OK);
    EXPECT_EQ(m->header_check, LZHKIT_CHECK_NONE);
}

TEST_F(KitReader, StoredFieldsAndTheirFlags) {
    const lzhkit_member* m = nullptr;
    Member plain = Plain("a.txt");
    plain.form = 20;
    ASSERT_EQ(Read(lzhtest::ArchiveBytes({plain}), &m), LZHKIT_OK);
    EXPECT_EQ(m->flags & (LZHKIT_HAS_CRC | LZHKIT_HAS_SYSTEM), 0u);  // form 20: neither
    EXPECT_TRUE(m->flags & LZHKIT_HAS_DOS_TIME);

    Member unix0 = Plain("Dir/File");
    // Form 34 is the level 0 form that carries Unix time, mode and ids in the header itself,
    // without extended headers.
    unix0.form = 34;
    unix0.unixTime = 1234567890;
    unix0.unixMode = 0100600;
    unix0.unixUid = 501;
    unix0.unixGid = 20;
    ASSERT_EQ(Read(lzhtest::ArchiveBytes({unix0}), &m), LZHKIT_OK);
    EXPECT_EQ(m->flags & (LZHKIT_HAS_UNIX_TIME | LZHKIT_HAS_UNIX_MODE | LZHKIT_HAS_UNIX_IDS),
              uint32_t{LZHKIT_HAS_UNIX_TIME | LZHKIT_HAS_UNIX_MODE | LZHKIT_HAS_UNIX_IDS});
    EXPECT_EQ(m->unix_time, 1234567890u);
    EXPECT_EQ(m->unix_mode, 0100600);
    EXPECT_EQ(m->uid, 501);
    EXPECT_EQ(m->gid, 20);
    // The stored name keeps its bytes, slash included; only listed_name has the separator turned
    // into a backslash.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->name), m->name_length), "Dir/File");  // raw
    EXPECT_STREQ(m->listed_name, "Dir\\File");

    Member l2;
    l2.level = 2;
    l2.osId = 'U';
    l2.time = 1000000000;
    // 0x52 holds the group and 0x53 the user. The folder comes back with 0xFF as its separator.
    l2.extended = {lzhtest::ExtOf(0x52, {'s', 't', 'a', 'f', 'f'}), lzhtest::ExtOf(0x53, {'b', 'o', 'b'}),
                   lzhtest::DirectoryExt("Src/"), lzhtest::FileNameExt("Main.C")};
    ASSERT_EQ(Read(lzhtest::ArchiveBytes({l2}), &m), LZHKIT_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->user), m->user_length), "bob");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->group), m->group_length), "staff");
    EXPECT_EQ(m->flags & (LZHKIT_HAS_USER | LZHKIT_HAS_GROUP), uint32_t{LZHKIT_HAS_USER | LZHKIT_HAS_GROUP});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->folder), m->folder_length), "Src\xFF");
    EXPECT_EQ(m->unix_time, 1000000000u);
    EXPECT_EQ(m->system, 'U');
    // The listed system text is the filter's spelling; lzhkit_system_name gives "Unix" for the
    // same byte.
    EXPECT_STREQ(m->listed_system, "UNIX");
    // Level 2 stores Unix time, so the flag for a stored MS-DOS time stays off.
    EXPECT_FALSE(m->flags & LZHKIT_HAS_DOS_TIME);
}

TEST(KitCrc16, IsTheLzhCrc) {
    // 0xBB3D is the known check value of this CRC for these nine digits. The next line gets it in
    // two pieces, each call starting from the result of the one before, so callers can feed data
    // in blocks.
    EXPECT_EQ(lzhkit_crc16(0, "123456789", 9), 0xBB3D);
    EXPECT_EQ(lzhkit_crc16(lzhkit_crc16(0, "1234", 4), "56789", 5), 0xBB3D);
    std::vector<uint8_t> large(100000);
    // Adding i >> 8 shifts the pattern by one in each block of 256: byte 0 is 0, byte 256 is 1.
    // Otherwise all blocks would be alike and a mix-up between them could go unseen.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    // A plain bit-by-bit CRC with the reflected polynomial 0xA001, as an independent result to
    // compare with.
    uint16_t bitwise = 0;
    for (uint8_t b : large) {
        bitwise ^= b;
        for (int k = 0; k < 8; ++k) bitwise = static_cast<uint16_t>((bitwise & 1) ? (bitwise >> 1) ^ 0xA001 : bitwise >> 1);
    }
    EXPECT_EQ(lzhkit_crc16(0, large.data(), large.size()), bitwise);
    // No bytes leave the starting value unchanged, even with a null pointer.
    EXPECT_EQ(lzhkit_crc16(0x1234, nullptr, 0), 0x1234);
}

// Case matters: 'M' and 'm', 'A' and 'a', 'W' and 'w' are different systems. 'Q' stands for the
// bytes without a name.
TEST(KitSystems, NamesEverySystemByte) {
    const std::pair<uint8_t, const char*> names[] = {
        {0, "generic"},   {'M', "MS-DOS"},   {'2', "OS/2"},      {'9', "OS-9"},        {'K', "OS-9/68K"},
        {'3', "OS/386"},  {'H', "Human68K"}, {'C', "CP/M"},      {'F', "FLEX"},        {'R', "Runser"},
        {'T', "TownsOS"}, {'X', "XOSK"},     {'A', "Amiga"},     {'a', "Atari"},       {'m', "Macintosh"},
        {'J', "Java"},    {'w', "Windows 95"}, {'W', "Windows NT"}, {'U', "Unix"},     {'Q', "unknown"},
    };
    for (const auto& [system, name] : names) EXPECT_STREQ(lzhkit_system_name(system), name) << system;
}

TEST(KitVersion, IsTheHeadersVersion) {
    // The function reports the version the library was built with, the macro that of the included
    // header; they have to agree.
    EXPECT_EQ(lzhkit_version(), static_cast<uint32_t>(LZHKIT_VERSION));
    // Two decimal digits each for minor and patch, so 1.2.3 would give 10203.
    EXPECT_EQ(LZHKIT_VERSION, LZHKIT_VERSION_MAJOR * 10000 + LZHKIT_VERSION_MINOR * 100 + LZHKIT_VERSION_PATCH);
}

}  // namespace

namespace {

// Headers of every level with bytes changed at random (a fixed seed): the kit
// answers as the filter's reader does, header by header (read, the archive's
// end, or invalid), and where both read one they agree on where it ends.
TEST(KitAndFilter, AgreeOnMutatedHeaders) {
    std::vector<std::vector<uint8_t>> seeds;
    Member l0 = Plain("dir\\file.txt");
    Member l1 = Plain("");
    l1.level = 1;
    l1.form = 25;
    l1.extended = {lzhtest::FileNameExt("name.txt"), lzhtest::DirectoryExt("a/b/"), lzhtest::ExtOf(0x50, {0xA4, 0x81})};
    Member l2;
    l2.level = 2;
    // The 230-byte name takes the header past 255 bytes, so both bytes of the level 2 total size
    // are in use.
    l2.extended = {lzhtest::ExtOf(0x00, {1, 2}), lzhtest::FileNameExt(std::string(230, 'x')), lzhtest::DirectoryExt("d")};
    l2.data = {9, 9, 9};
    // Each seed holds its member twice, so bytes follow the first one and a damaged size can reach
    // into them.
    for (const Member& m : {l0, l1, l2}) seeds.push_back(lzhtest::ArchiveBytes({m, m}));

    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Hands out the upper 31 bits, because the low bits of such a generator repeat after short
        // periods.
        return static_cast<uint32_t>(state >> 33);
    };
    // One reader serves all rounds, so anything left over from one header would show up in the
    // next.
    lzhkit_reader* reader = lzhkit_reader_new();
    size_t read = 0;
    for (int round = 0; round < 6000; ++round) {
        std::vector<uint8_t> bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        // One to four changes a round. About half aim at the first 40 bytes, where the header
        // fields lie, and the rest anywhere; every seed is longer than 40 bytes, so the index
        // stays in range.
        for (uint32_t k = next() % 4 + 1; k > 0; --k) {
            const size_t at = next() % (next() % 2 == 0 ? 40 : bytes.size());
            bytes[at] = next() % 3 == 0 ? static_cast<uint8_t>(next()) : static_cast<uint8_t>(bytes[at] ^ (1u << (next() % 8)));
        }
        // About one round in five is also cut, to any length from 0 to one less than it had.
        if (next() % 5 == 0) bytes.resize(next() % bytes.size());
        lzhtest::OpenContext open(bytes);
        const uint16_t filter = ReadMemberHeader(open.ctx().header, open.ctx());
        const lzhkit_member* m = nullptr;
        lzhhost::MemoryStream stream(bytes);
        const lzhkit_status kit = lzhkit_read_member(reader, stream.stream(), 0, &m);
        // The same mapping as in the status test, with a successful read added.
        const uint16_t expected = kit == LZHKIT_OK ? kHeaderRead
                                  : (kit == LZHKIT_END_OF_STREAM || kit == LZHKIT_END_MARKER || kit == LZHKIT_CUT_SHORT)
                                      ? kArchiveEnd
                                      : kHeaderInvalid;
        ASSERT_EQ(filter, expected) << "round " << round << ": " << lzhkit_status_text(kit);
        if (kit == LZHKIT_OK) {
            ++read;
            EXPECT_EQ(m->header_length, open.ctx().header.headerLength) << round;
            EXPECT_EQ(m->packed_size, open.ctx().header.packedSize) << round;
            EXPECT_STREQ(m->listed_name, open.ctx().header.name) << round;
        }
    }
    // Guards against a test that proves nothing: if nearly every header were refused, the
    // comparisons above would hardly ever run.
    EXPECT_GT(read, 1000u);
    lzhkit_reader_free(reader);
}

}  // namespace
