// The archive section and the listing, through the entry points as a host
// calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/archive_listing.h"
#include "filter/filter_context.h"
#include "testkit/linked_api.h"
#include "tests/archive/listing_fixture.h"
#include "tests/heap/failing_heap.h"
#include "tests/support/context_fixture.h"
#include "tests/support/header_builder.h"

namespace {

using lzhhost::RoutineCall;
using lzhhost::StreamCall;
using lzhtest::Listing;
using lzhtest::Member;

// Gives one value per byte, read as unsigned so that bytes from 0x80 up don't turn into huge
// values. It joins no byte pairs: a double-byte character has to be written out by the test, as
// 0x835C.
std::vector<uint32_t> Chars(const std::string& s) {
    std::vector<uint32_t> out;
    for (unsigned char c : s) out.push_back(c);
    return out;
}

// The data length and originalSize are independent, so a test can give a member data and leave its
// stated size at 0. The fixed, nonzero stamp keeps the default for a zero date and time out of
// tests that don't ask for it.
Member File(const std::string& name, size_t packed, uint32_t originalSize = 0) {
    Member m;
    m.form = 23;
    m.name = name;
    m.data = std::vector<uint8_t>(packed, 0x5A);
    m.originalSize = originalSize;
    m.time = lzhtest::DosStamp(2020, 5, 17, 13, 14, 16);
    return m;
}

// Data lengths run 0 to 6 and start again, so headers don't stand at even distances and a listing
// that assumed a fixed step would miss them. Members 0, 7, 14 and so on have no data.
std::vector<Member> Files(size_t count) {
    std::vector<Member> members;
    for (size_t i = 0; i < count; ++i) members.push_back(File("f" + std::to_string(i), i % 7, static_cast<uint32_t>(i)));
    return members;
}

// Header positions of the members of an archive built from them.
std::vector<uint32_t> Positions(const std::vector<Member>& members) {
    // Each position is recorded before the member's own size is added, so the first is 0 and the
    // end of the last member is not in the result; EndOf gives that one.
    std::vector<uint32_t> out;
    uint32_t at = 0;
    for (const Member& m : members) {
        out.push_back(at);
        at += static_cast<uint32_t>(lzhtest::MemberBytes(m).size());
    }
    return out;
}

// The position behind the last member (where the end byte stands).
uint32_t EndOf(const std::vector<Member>& members) {
    return static_cast<uint32_t>(lzhtest::ArchiveBytes(members, false).size());
}

TEST(ArchiveSection, DeclaresTheSectionAndItsFiveFields) {
    Listing l(lzhtest::ArchiveBytes({}));
    ASSERT_EQ(l.openResult(), 0);
    // A null stream is enough here, because declaring the section reads nothing from the archive.
    EXPECT_EQ(l.api().streamSection(nullptr, &l.ctx()), 0);
    const auto& calls = l.recorder().calls();
    // The section name has no numeric arguments, hence its empty list; its text is compared at the
    // end of the test.
    std::vector<std::pair<int, std::vector<uint32_t>>> expected = {
        {SO_SET_SECTION_TYPE, {5, 0, 0}},
        {SO_SET_SECTION_NAME, {}},
        {SO_SET_SECTION_VALUE, {0x11223344}},
        {SO_SET_TAGGED_VALUE, {0x54, 0x254BD0, 0, 0}},
        {SO_BEGIN_FIELD_DEFS, {}},
    };
    // Each row feeds two calls: the first three values define the field, the last three set its
    // format. With the tagged value after them that makes three calls per field, in this order.
    const uint32_t fields[5][6] = {{25, 0x10113, 5, 0, 0x4000000, 0x1000C},
                                   {10, 0x10114, 5, 0, 0x10000008, 0x20001},
                                   {18, 0x10115, 5, 0x94688, 0x142B4100, 0x10001},
                                   {10, 0x1011F, 5, 0x90000, 0, 0x2000C},
                                   {0, 0, 5, 0, 0, 0x10013}};
    for (const auto& f : fields) {
        expected.push_back({SO_DEFINE_FIELD, {f[0], f[1], f[2]}});
        expected.push_back({SO_SET_FIELD_FORMAT, {f[3], f[4], f[5]}});
        expected.push_back({SO_SET_TAGGED_VALUE, {0x4F, 2, 0, 0}});
    }
    expected.push_back({SO_END_FIELD_DEFS, {}});
    // This must stop the test on a mismatch, since the loop below indexes expected by the position
    // in calls. The count is 5 opening calls, 5 times 3 for the fields and 1 to close, 21 in all.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].id, expected[i].first) << i;
        EXPECT_EQ(calls[i].args, expected[i].second) << i;
    }
    EXPECT_EQ(calls[1].text, Chars("Archive Section"));
}

TEST(ArchiveListing, OneMemberCallsInOrder) {
    Member m = File("a.txt", 100, 100);
    const std::vector<uint8_t> bytes = lzhtest::ArchiveBytes({m});
    Listing l(bytes);
    ASSERT_EQ(l.Read(), 0);

    const auto& raw = l.recorder().rawCalls();
    std::vector<int> ids;
    for (const RoutineCall& c : raw) ids.push_back(c.id);
    // Indexes into raw below follow from this list: 0 opens the name, 1 to 5 are the characters of
    // "a.txt", 6 closes it, 9 to 15 do the same for "MSDOS", and 17 and 18 are the two breaks.
    const std::vector<int> expectedIds = {
        SO_BEGIN_TEXT, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_SPECIAL,
        SO_EMIT_FIELD_DATA, SO_EMIT_FIELD_DATA,
        SO_BEGIN_TEXT, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_CHAR, SO_EMIT_SPECIAL,
        SO_EMIT_FIELD_DATA, SO_EMIT_BREAK, SO_EMIT_BREAK};
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(raw[1].args[0], 0x61u);
    EXPECT_EQ(raw[6].args[0], 13u);
    // The two breaks differ in their first argument: 5 follows a member, 2 closes the whole
    // listing.
    EXPECT_EQ(raw[17].args, (std::vector<uint32_t>{5, 0}));
    EXPECT_EQ(raw[18].args, (std::vector<uint32_t>{2, 0}));

    ASSERT_EQ(l.recorder().members().size(), 1u);
    const lzhhost::ListedMember& member = l.recorder().members()[0];
    EXPECT_EQ(member.name, Chars("a.txt"));
    EXPECT_EQ(member.originalSize, 100u);
    EXPECT_EQ(member.dosDateTime, lzhtest::DosStamp(2020, 5, 17, 13, 14, 16));
    EXPECT_EQ(member.osName, Chars("MSDOS"));
    EXPECT_EQ(member.reference[0], 16u);
    EXPECT_EQ(member.reference[1], 0u);
    EXPECT_EQ(member.reference[2], 0u);
    EXPECT_EQ(member.reference[3], 0u);

    // Stream: seek to the first header, two reads, seek over the data, Tell,
    // then the end byte.
    const auto& s = l.stream().calls();
    ASSERT_GE(s.size(), 6u);
    EXPECT_EQ(s[0].kind, StreamCall::kSeek);
    EXPECT_EQ(s[0].origin, 0);
    EXPECT_EQ(s[0].offset, 0);
    EXPECT_EQ(s[1].kind, StreamCall::kRead);
    EXPECT_EQ(s[2].kind, StreamCall::kRead);
    EXPECT_EQ(s[3].kind, StreamCall::kSeek);
    // The archive is one member and a single end byte, so its size less one is the place right
    // behind the member's data. The listing leaves the same value in listPosition, checked below.
    EXPECT_EQ(s[3].offset, static_cast<int32_t>(bytes.size() - 1));
    EXPECT_EQ(s[4].kind, StreamCall::kTell);
    EXPECT_EQ(s[5].kind, StreamCall::kRead);

    EXPECT_EQ(l.ctx().listedCount, 1);
    EXPECT_EQ(l.ctx().extractableCount, 1);
    EXPECT_EQ(l.ctx().memberOffsetTable[0], 0u);
    EXPECT_EQ(l.ctx().listPosition, bytes.size() - 1);
    EXPECT_EQ(l.ctx().ioBuffer, nullptr);  // unbound again
}

// The three members differ in level and in data length (10, 33 and 5 bytes). A wrong step over
// either of the first two would move the positions found for those after it.
TEST(ArchiveListing, NextHeaderOfEachLevel) {
    Member level1 = File("", 10);
    level1.level = 1;
    level1.form = 25;
    level1.extended = {lzhtest::FileNameExt("one.txt")};
    Member level2;
    level2.level = 2;
    level2.extended = {lzhtest::FileNameExt("two.txt")};
    level2.data = std::vector<uint8_t>(33, 1);
    Member level0 = File("zero.txt", 5);
    const std::vector<Member> members = {level1, level2, level0};
    Listing l(lzhtest::ArchiveBytes(members));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 3u);
    std::vector<uint32_t> expected = Positions(members);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.recorder().members()[i].reference[2], expected[i]) << i;
        EXPECT_EQ(l.ctx().memberOffsetTable[i], expected[i]) << i;
    }
    EXPECT_EQ(l.recorder().members()[1].name, Chars("two.txt"));
    EXPECT_EQ(l.recorder().endBreaks(), 1u);
}

TEST(ArchiveListing, ZeroDateAndTimeIsSentAsTheDefault) {
    Member m = File("z", 1);
    m.time = 0;
    Listing l(lzhtest::ArchiveBytes({m}));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 1u);
    EXPECT_EQ(l.recorder().members()[0].dosDateTime, 0x21223801u);
}

TEST(ArchiveListing, DirectoriesAreWalkedOver) {
    // The first name ends in a backslash, so it is taken as a directory: nothing is sent for it,
    // it gets no table entry and it isn't counted. Entry 0 therefore belongs to the file, though
    // its header is the archive's second, and the file's upper-case name arrives in lower case.
    const std::vector<Member> members = {File("DOCS\\", 0), File("DOCS\\A.TXT", 3)};
    Listing l(lzhtest::ArchiveBytes(members));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 1u);
    EXPECT_EQ(l.recorder().members()[0].name, Chars("docs\\a.txt"));
    EXPECT_EQ(l.recorder().members()[0].reference[2], Positions(members)[1]);
    EXPECT_EQ(l.ctx().memberOffsetTable[0], Positions(members)[1]);
    EXPECT_EQ(l.ctx().listedCount, 1);
}

TEST(ArchiveListing, DoubleByteNameEndingInByte5CIsListed) {
    // The last character is 0x83 0x5C (Shift-JIS), not a final backslash.
    Listing l(lzhtest::ArchiveBytes({File("\x83\x5C", 1)}));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 1u);
    EXPECT_EQ(l.recorder().members()[0].name, (std::vector<uint32_t>{0x835C}));
}

TEST(ArchiveListing, OneMemberPerCallWhenTheHostAsksToStop) {
    const std::vector<Member> members = Files(3);
    Listing l(lzhtest::ArchiveBytes(members));
    // Any nonzero low half stops the listing after the member just sent. The stop after the third
    // member comes before the end byte is looked at, so a fourth call is needed to get the closing
    // break, and it sends no member.
    l.recorder().breakAnswer = [](size_t) { return 1; };
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(l.Read(), 0);
        EXPECT_EQ(l.recorder().members().size(), i + 1);
        EXPECT_EQ(l.recorder().endBreaks(), 0u);
        // listPosition already points at the next header when the call returns, so the next call
        // needs nothing else to go on.
        EXPECT_EQ(l.ctx().listPosition, i + 1 < 3 ? Positions(members)[i + 1] : EndOf(members));
    }
    ASSERT_EQ(l.Read(), 0);
    EXPECT_EQ(l.recorder().members().size(), 3u);
    EXPECT_EQ(l.recorder().endBreaks(), 1u);
    // A stop answer counts by its low 16 bits only.
    Listing high(lzhtest::ArchiveBytes(members));
    high.recorder().breakAnswer = [](size_t) { return 0x10000; };
    ASSERT_EQ(high.Read(), 0);
    EXPECT_EQ(high.recorder().members().size(), 3u);
}

TEST(ArchiveListing, SaveBlockRestoreListsAgainAtTheSameIndex) {
    const std::vector<Member> members = Files(4);
    Listing l(lzhtest::ArchiveBytes(members));
    // The answer is asked with the zero-based index of the member just sent, so 1 stops the first
    // call after f0 and f1.
    l.recorder().breakAnswer = [](size_t listed) { return listed == 1 ? 1 : 0; };
    ASSERT_EQ(l.Read(), 0);
    uint8_t save[8] = {};
    l.api().getData(save, &l.ctx());  // after two members
    ASSERT_EQ(l.Read(), 0);
    EXPECT_EQ(l.ctx().listedCount, 4);
    // Spoils the entry of f2, which the second call had filled. Finding the true position there
    // afterwards proves that the restored listing writes the entry again at index 2 and doesn't
    // append a new one.
    l.ctx().memberOffsetTable[2] = 0x5555;
    l.api().setData(save, &l.ctx());
    // Drops what the first two calls recorded, so the members counted next are only f2 and f3.
    l.recorder().Clear();
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 2u);
    EXPECT_EQ(l.recorder().members()[0].name, Chars("f2"));
    EXPECT_EQ(l.ctx().memberOffsetTable[2], Positions(members)[2]);
    EXPECT_EQ(l.ctx().listedCount, 4);
}

TEST(ArchiveListing, TrailingDirectoriesAreWalkedAgainByAFurtherCall) {
    Member dir;
    dir.level = 2;
    dir.method = "-lhd-";
    dir.extended = {lzhtest::DirectoryExt("d/")};
    Member unnamed;
    unnamed.level = 2;
    // The directory stands last, with no listed member behind it. listPosition moves only as far
    // as the end of the last listed member, which is the directory's header, so each further call
    // walks over it again and sends another closing break.
    const std::vector<Member> members = {unnamed, dir};
    Listing l(lzhtest::ArchiveBytes(members));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 1u);
    EXPECT_TRUE(l.recorder().members()[0].name.empty());  // a level 2 member without a name
    EXPECT_EQ(l.ctx().listPosition, Positions(members)[1]);
    ASSERT_EQ(l.Read(), 0);
    EXPECT_EQ(l.recorder().members().size(), 1u);
    EXPECT_EQ(l.recorder().endBreaks(), 2u);
    EXPECT_EQ(l.ctx().listPosition, Positions(members)[1]);
}

TEST(ArchiveListing, TableGrowsAtThe65thMember) {
    const std::vector<Member> members = Files(65);
    Listing l(lzhtest::ArchiveBytes(members));
    // Index 63 is the 64th member, so the first call stops with the table exactly full and not yet
    // grown. The 65th member, in the second call, doubles it to 128.
    l.recorder().breakAnswer = [](size_t listed) { return listed == 63 ? 1 : 0; };
    ASSERT_EQ(l.Read(), 0);
    EXPECT_EQ(l.ctx().tableCapacity, 64);
    ASSERT_EQ(l.Read(), 0);
    EXPECT_EQ(l.ctx().tableCapacity, 128);
    EXPECT_EQ(l.ctx().listedCount, 65);
    std::vector<uint32_t> table = l.Table();
    std::vector<uint32_t> expected = Positions(members);
    // The 63 entries behind the 65 positions must hold the fill value, so growth has to fill the
    // new part of the table and not leave it uninitialised.
    expected.resize(128, 0xFFFFFFFFu);
    EXPECT_EQ(table, expected);
}

TEST(ArchiveListing, InvalidHeaderAfterTwoMembers) {
    std::vector<Member> members = Files(3);
    std::vector<uint8_t> bytes = lzhtest::ArchiveBytes(members);
    // Offset 3 lies inside the header's method name, where "-lh" becomes "-Lh". Only the third
    // header is hit; the two before it stay valid.
    bytes[Positions(members)[2] + 3] = 'L';
    Listing l(bytes);
    EXPECT_EQ(l.Read(), 1);
    EXPECT_EQ(l.recorder().members().size(), 2u);
    EXPECT_EQ(l.recorder().abortCodes(), (std::vector<uint32_t>{9}));
    // The abort is the last call: no closing break follows it. What was listed before the bad
    // header stays, both the two members sent and their table entries.
    EXPECT_EQ(l.recorder().rawCalls().back().id, SO_ABORT_WITH_ERROR);
    EXPECT_EQ(l.ctx().extractableCount, 2);
    EXPECT_EQ(l.ctx().memberOffsetTable[1], Positions(members)[1]);
    EXPECT_EQ(l.ctx().errorFlag, 1);
}

// A recorder that keeps no calls (as lzhview's session uses it) still keeps
// what a listing ends with: the members, the abort codes, the end.
TEST(ArchiveListing, RecorderWithoutCallsKeepsMembersAbortsAndEnd) {
    std::vector<Member> members = Files(3);
    std::vector<uint8_t> cut = lzhtest::ArchiveBytes(members);
    cut[Positions(members)[2] + 3] = 'L';
    // One archive ends normally and one ends in an abort, so both ways a listing can finish are
    // compared. Each is read twice from the same bytes, once with calls kept and once without.
    for (const std::vector<uint8_t>& bytes : {lzhtest::ArchiveBytes(members), cut}) {
        Listing kept(bytes);
        Listing lean(bytes);
        lean.recorder().setKeepCalls(false);
        EXPECT_EQ(lean.Read(), kept.Read());
        ASSERT_EQ(lean.recorder().members().size(), kept.recorder().members().size());
        for (size_t i = 0; i < kept.recorder().members().size(); ++i) {
            const lzhhost::ListedMember& a = kept.recorder().members()[i];
            const lzhhost::ListedMember& b = lean.recorder().members()[i];
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.osName, a.osName);
            EXPECT_EQ(b.originalSize, a.originalSize);
            EXPECT_EQ(b.dosDateTime, a.dosDateTime);
            EXPECT_TRUE(std::equal(b.reference, b.reference + 4, a.reference));
        }
        EXPECT_EQ(lean.recorder().abortCodes(), kept.recorder().abortCodes());
        EXPECT_EQ(lean.recorder().endBreaks(), kept.recorder().endBreaks());
        EXPECT_TRUE(lean.recorder().rawCalls().empty());
        EXPECT_TRUE(lean.recorder().calls().empty());
        // Shows that calls were there to be kept, so the empty lists of the other recorder come
        // from its setting.
        EXPECT_FALSE(kept.recorder().rawCalls().empty());
    }
}

TEST(ArchiveListing, EndOfArchiveWithoutEndByte) {
    Listing l(lzhtest::ArchiveBytes(Files(2), false));
    // Running out of bytes where a header would start counts as the end of the archive, not as an
    // error: the result is 0 and the closing break is sent as usual.
    EXPECT_EQ(l.Read(), 0);
    EXPECT_EQ(l.recorder().members().size(), 2u);
    EXPECT_EQ(l.recorder().endBreaks(), 1u);
}

// Mend: the last member of a level 2 archive, with only the end byte behind
// its header, is listed.
TEST(ArchiveListing, Level2LastEmptyMemberIsListed) {
    Member a;
    a.level = 2;
    a.extended = {lzhtest::FileNameExt("a")};
    a.data = {1, 2, 3};
    Member empty;
    empty.level = 2;
    empty.extended = {lzhtest::FileNameExt("empty")};
    Listing l(lzhtest::ArchiveBytes({a, empty}));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 2u);
    EXPECT_EQ(l.recorder().members()[1].name, Chars("empty"));
}

// Mend: the listing goes on from the level 2 header's true length.
TEST(ArchiveListing, Level2HeadersWithPadOrShortCount) {
    Member padded;
    padded.level = 2;
    padded.extended = {lzhtest::FileNameExt("p")};
    padded.level2Pad = 1;
    padded.data = {9, 9};
    Member shortCount = padded;
    shortCount.level2Pad = 0;
    shortCount.level2Total = 28;
    shortCount.extended = {lzhtest::FileNameExt("s")};
    // The plain file at the end is the probe. Its header is found at the right place only if the
    // lengths of both level 2 headers before it were worked out correctly.
    const std::vector<Member> members = {padded, shortCount, File("last", 1)};
    Listing l(lzhtest::ArchiveBytes(members));
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 3u);
    EXPECT_EQ(l.recorder().members()[2].reference[2], Positions(members)[2]);
}

// Mend: with Tell failing throughout, the listing goes on from the positions
// it computed; every recorded position is a true header position.
TEST(ArchiveListing, FailedTellKeepsTruePositions) {
    const std::vector<Member> members = Files(3);
    Listing l(lzhtest::ArchiveBytes(members));
    l.stream().tellFails = [](size_t) { return true; };
    ASSERT_EQ(l.Read(), 0);
    ASSERT_EQ(l.recorder().members().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.recorder().members()[i].reference[2], Positions(members)[i]);
        EXPECT_EQ(l.ctx().memberOffsetTable[i], Positions(members)[i]);
    }
    // Only inputPosition depends on Tell here, so it alone ends as unknown. listPosition and the
    // table come from the header's own lengths.
    EXPECT_EQ(l.ctx().inputPosition, kUnknownPosition);
    EXPECT_EQ(l.ctx().listPosition, EndOf(members));
}

// Mend: the listing's Seek and Tell and the header reader use the stream
// that VwStreamRead is given.
TEST(ArchiveListing, UsesTheStreamArgument) {
    const std::vector<uint8_t> bytes = lzhtest::ArchiveBytes(Files(2));
    // The fixture's stream holds the same bytes as the other one, so a listing that read the wrong
    // stream would still find two members. The empty call list of the fixture's stream is what
    // tells them apart.
    Listing l(bytes);
    lzhhost::MemoryStream other(bytes);
    ASSERT_EQ(l.api().streamRead(other.stream(), &l.ctx()), 0);
    EXPECT_EQ(l.recorder().members().size(), 2u);
    EXPECT_TRUE(l.stream().calls().empty());
    EXPECT_EQ(other.countOf(StreamCall::kTell), 2u);
    EXPECT_EQ(l.ctx().inputStream, other.stream());
}

TEST(ArchiveListing, ContextWithoutBuffersTouchesNothing) {
    lzhhost::FilterApi api = lzhtest::LinkedApi();
    lzhhost::RoutineRecorder recorder;
    lzhhost::MemoryStream stream(lzhtest::ArchiveBytes(Files(1)));
    // A context straight from allocProc, with no archive opened on it. The read has to fail before
    // it uses the stream or calls the host, so not even an abort is sent. No fixture owns this
    // context, so the test frees it itself.
    FilterContext* context = api.allocProc();
    recorder.Install(api, context);
    EXPECT_EQ(api.streamRead(stream.stream(), context), 1);
    EXPECT_TRUE(recorder.rawCalls().empty());
    EXPECT_TRUE(stream.calls().empty());
    EXPECT_EQ(context->inputStream, nullptr);
    api.freeProc(context);
}

// Mend: a restored listedCount beyond tableCapacity grows the table until it
// holds the entry; unfilled entries hold 0xFFFFFFFF.
TEST(ArchiveListing, RestoredCountBeyondCapacityGrowsTheTable) {
    Listing l(lzhtest::ArchiveBytes(Files(1)));
    const uint8_t save[8] = {0, 0, 0, 0, 200, 0, 0, 0};  // listPosition 0, listedCount 200
    l.api().setData(save, &l.ctx());
    ASSERT_EQ(l.Read(), 0);
    // Index 200 doesn't fit in 64 or 128 entries, so the table ends at 256. The entry gets the
    // member's position, 0, and the 200 entries before it, never listed in this context, keep the
    // fill value.
    EXPECT_EQ(l.ctx().tableCapacity, 256);
    EXPECT_EQ(l.ctx().listedCount, 201);
    std::vector<uint32_t> expected(256, 0xFFFFFFFFu);
    expected[200] = 0;
    EXPECT_EQ(l.Table(), expected);
}

TEST(ArchiveListing, TableHoldsAtMost65535Entries) {
    Listing fits(lzhtest::ArchiveBytes(Files(1)));
    const uint8_t last[8] = {0, 0, 0, 0, 0xFE, 0xFF, 0, 0};  // listedCount 65,534
    fits.api().setData(last, &fits.ctx());
    ASSERT_EQ(fits.Read(), 0);
    // Capacity stops at 65535, one short of the next doubling. Index 65534 is thus the last usable
    // entry, and filling it brings listedCount to 65535, the highest value the two bytes of the
    // save block can hold.
    EXPECT_EQ(fits.ctx().tableCapacity, 65535);
    EXPECT_EQ(fits.ctx().memberOffsetTable[65534], 0u);
    EXPECT_EQ(fits.ctx().listedCount, 65535);

    Listing full(lzhtest::ArchiveBytes(Files(1)));
    const uint8_t beyond[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0};  // listedCount 65,535
    full.api().setData(beyond, &full.ctx());
    EXPECT_EQ(full.Read(), 1);
    EXPECT_EQ(full.recorder().abortCodes(), (std::vector<uint32_t>{461}));
    EXPECT_EQ(full.recorder().rawCalls().size(), 1u);  // nothing of the member was sent
    EXPECT_EQ(full.ctx().listedCount, 65535);
    // The member that didn't fit isn't stepped over: listPosition still points at its header.
    EXPECT_EQ(full.ctx().listPosition, 0u);
}

// Mend: the table grows before the record is sent; on a failed growth
// nothing of that member is sent and listPosition stays at it.
TEST(ArchiveListing, FailedGrowthSendsNothingOfTheMember) {
    const std::vector<Member> members = Files(65);
    Listing l(lzhtest::ArchiveBytes(members));
    int32_t result = 0;
    {
        // The limit equals the size of the first table, 64 entries of 4 bytes, so growing to 128
        // entries (512 bytes) fails. It lasts only for this block, which leaves the later Read
        // free to grow the table.
        failing_heap::ReallocLimit limit(64 * sizeof(uint32_t));
        result = l.Read();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(l.recorder().members().size(), 64u);
    EXPECT_EQ(l.recorder().abortCodes(), (std::vector<uint32_t>{461}));
    const auto& raw = l.recorder().rawCalls();
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw[raw.size() - 2].id, SO_EMIT_BREAK);  // the 64th member's break, then the abort
    EXPECT_EQ(l.ctx().listPosition, Positions(members)[64]);
    EXPECT_EQ(l.ctx().tableCapacity, 64);
    EXPECT_EQ(l.ctx().listedCount, 64);
    std::vector<uint32_t> expected = Positions(members);
    // Without the 65th position the list is exactly 64 long, the full old table. A failed growth
    // must leave both its contents and its capacity as they were.
    expected.pop_back();
    EXPECT_EQ(l.Table(), expected);

    // The next call, with memory again, lists the 65th member.
    ASSERT_EQ(l.Read(), 0);
    EXPECT_EQ(l.recorder().members().size(), 65u);
    EXPECT_EQ(l.ctx().memberOffsetTable[64], Positions(members)[64]);
}

// A stream whose bytes stand at a high position, for positions near 4 GiB.
class HighStream {
public:
    // raw_.self points back at this object, and the pointer from stream() leads into it. A
    // HighStream must therefore not be copied or moved, and has to outlive the listing that reads
    // it.
    HighStream(uint32_t base, std::vector<uint8_t> bytes) : base_(base), bytes_(std::move(bytes)) {
        raw_.base = {nullptr, &Read, nullptr, &Seek, &Tell};
        raw_.self = this;
    }
    HostStream* stream() { return &raw_.base; }

private:
    // base has to stay the first member: the filter hands back only a HostStream pointer, and From
    // turns it into a Raw pointer by a cast that holds only if both have the same address.
    struct Raw {
        HostStream base;
        HighStream* self;
    };
    static HighStream& From(HostStream* s) { return *reinterpret_cast<Raw*>(s)->self; }
    static int32_t Read(HostStream* s, void* buffer, uint32_t count, uint32_t* delivered) {
        HighStream& h = From(s);
        // Below base_ there are no bytes, so such a position is treated like one at the end and
        // delivers 0. With base_ at 0xFFFFFF00, position 0xFFFFFF10 reads from index 16.
        uint64_t at = h.position_ >= h.base_ ? h.position_ - h.base_ : h.bytes_.size();
        uint64_t n = at < h.bytes_.size() ? std::min<uint64_t>(count, h.bytes_.size() - at) : 0;
        if (n > 0) std::memcpy(buffer, h.bytes_.data() + at, n);
        // Moves on by what was delivered, not by what was asked for. A short or empty read still
        // returns 0, so the reader learns of the end from the delivered count alone.
        h.position_ += n;
        *delivered = static_cast<uint32_t>(n);
        return 0;
    }
    static int32_t Seek(HostStream* s, uint16_t origin, int32_t offset) {
        HighStream& h = From(s);
        // The signed offset is taken as unsigned for origin 0: -256 means 0xFFFFFF00, a place near
        // 4 GiB and not one before the start. For other origins it is added, with its sign, to the
        // current position.
        h.position_ = origin == 0 ? static_cast<uint32_t>(offset) : h.position_ + offset;
        return 0;
    }
    static int32_t Tell(HostStream* s, uint32_t* position) {
        *position = static_cast<uint32_t>(From(s).position_);
        return 0;
    }
    Raw raw_;
    uint64_t base_;
    // Kept in 64 bits so that reading across 0xFFFFFFFF goes on through bytes_ and doesn't start
    // again at 0. Only Tell narrows it, reporting 0x100000010 as 0x10.
    uint64_t position_ = 0;
    std::vector<uint8_t> bytes_;
};

// Mend: the next position is computed in 64 bits; beyond 0xFFFFFFFF the
// header is invalid (wrapped, it would lead back to the first header).
TEST(ArchiveListing, NextPositionBeyond32BitsIsInvalid) {
    // From the base only 0x100 bytes are left below 4 GiB. The first member is small enough for
    // the second header to start below that limit, but the second's 0x200 bytes of data reach
    // beyond it, so the position after it no longer fits in 32 bits.
    const std::vector<Member> members = {File("first", 0), File("wraps", 0x200)};
    const std::vector<uint8_t> bytes = lzhtest::ArchiveBytes(members);
    const uint32_t base = 0xFFFFFF00u;
    HighStream high(base, bytes);
    Listing l(bytes);
    const uint8_t save[8] = {0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // listPosition 0xFFFFFF00
    l.api().setData(save, &l.ctx());
    EXPECT_EQ(l.api().streamRead(high.stream(), &l.ctx()), 1);
    // The second member isn't sent, although its own header lies in range: the position behind it
    // is checked before anything of the record goes out.
    EXPECT_EQ(l.recorder().members().size(), 1u);
    EXPECT_EQ(l.recorder().members()[0].reference[2], base);
    EXPECT_EQ(l.recorder().abortCodes(), (std::vector<uint32_t>{9}));
}

TEST(EmitText, CharacterWalk) {
    struct Case {
        std::string text;
        std::vector<uint32_t> characters;
    };
    // A byte outside 0x20..0x7F takes the next byte with it, whatever that is, as first * 256 +
    // second; others stand alone. In the last case 0x83 and 0x5C give 0x835C, and the final
    // backslash is left as 0x5C. The literals are split after some escapes because a following A
    // or b would be read as another hex digit.
    const Case cases[] = {
        {"", {}},
        {"\x82\xA0", {0x82A0}},
        {"a\x82", {0x61, 0x82}},            // a last byte outside 0x20..0x7F stands alone
        {"\xB1" "A", {0xB141}},             // half-width katakana joins the byte after it
        {"\x09" "b", {0x0962}},             // so does a control byte
        {"\x7F\x20", {0x7F, 0x20}},
        {"\x83\x5C\\", {0x835C, 0x5C}},
    };
    for (const Case& c : cases) {
        lzhtest::OpenContext open;
        EmitText(c.text.data(), static_cast<uint32_t>(c.text.size()), open.ctx());
        const auto& calls = open.recorder().calls();
        // The recorder gathers a whole text into one call, with its characters in text. Even the
        // empty string is opened and closed, so it counts as one call too.
        ASSERT_EQ(calls.size(), 1u) << c.text;
        EXPECT_EQ(calls[0].id, SO_BEGIN_TEXT);
        EXPECT_EQ(calls[0].text, c.characters) << c.text;
        EXPECT_EQ(open.recorder().rawCalls().back().id, SO_EMIT_SPECIAL);
    }
}

TEST(EmitText, LongTextsAndMissingTexts) {
    lzhtest::OpenContext open;
    const std::string plain(200, 'p');
    EmitText(plain.data(), 200, open.ctx());
    // 200 characters, plus the call that opens the text and the one that closes it.
    EXPECT_EQ(open.recorder().rawCalls().size(), 202u);
    const std::string longest(256, '\xC0');
    EmitText(longest.data(), 256, open.ctx());
    // 256 bytes is the longest text accepted. Each 0xC0 joins the one after it, so 128 characters
    // come out and no byte is left over.
    EXPECT_EQ(open.recorder().calls().back().text.size(), 128u);
    open.recorder().Clear();
    const std::string tooLong(257, 'x');
    EmitText(tooLong.data(), 257, open.ctx());
    EmitText(nullptr, 0, open.ctx());
    // A text of 257 bytes is dropped whole, not cut to 256, and a null one is skipped as well.
    // Neither sends even the opening call, unlike the empty string with a valid pointer.
    EXPECT_TRUE(open.recorder().rawCalls().empty());
}

}  // namespace
