// The host-side session over the statically linked filter.
#include "host/archive_session.h"

#include <gtest/gtest.h>

#include "host/memory_stream.h"
#include "testkit/linked_api.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

// Widens each char to the 32-bit units in which the listing holds names. The names used here are
// plain ASCII; where char is signed, a byte above 0x7F would be sign-extended.
std::vector<uint32_t> Chars(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ArchiveSession, ListsEveryMemberWithItsIndexAndHeaderPosition) {
    // The directory sits between the two files on purpose: b.txt is the third member of the
    // archive, yet its index must be 1, so an entry that is left out takes no index.
    std::vector<Member> members = {Stored("a.txt", "alpha"), Stored("dir\\", ""), Stored("b.txt", "beta")};
    lzhhost::MemoryStream archive(ArchiveBytes(members));
    lzhhost::ArchiveSession session(LinkedApi());
    ASSERT_EQ(session.Open(archive.stream(), LZH_FILE_TYPE_PLAIN, "t.lzh"), LZH_OPEN_OK);
    EXPECT_EQ(session.openInfoName(), "LZH Compress");
    lzhhost::Listing listing = session.ListAll();
    EXPECT_EQ(listing.end, lzhhost::ListingEnd::kComplete);
    ASSERT_EQ(listing.members.size(), 2u);  // the directory entry is not listed
    EXPECT_EQ(listing.members[0].name, Chars("a.txt"));
    EXPECT_EQ(listing.members[0].headerPosition, 0u);
    EXPECT_EQ(listing.members[1].index, 1u);
    EXPECT_EQ(listing.members[1].name, Chars("b.txt"));
    // The position is counted over the archive's bytes, not over the listed members, so the
    // skipped directory still adds its full size.
    EXPECT_EQ(listing.members[1].headerPosition, MemberBytes(members[0]).size() + MemberBytes(members[1]).size());
    EXPECT_EQ(listing.members[1].originalSize, 4u);
    EXPECT_EQ(listing.members[1].dosDateTime, 0x21223801u);
}

// The rule's bound and break answer: one member a call stops at the bound,
// the whole listing in one call ends within it.
TEST(ArchiveSession, TheListingRuleBoundsTheCallsAndSaysWhereACallStops) {
    struct Case {
        lzhhost::ListingRule rule;
        lzhhost::ListingEnd end;
        uint32_t count;
    };
    // With one member a call, the bound of 2 reaches both members but still ends as kCallBound: a
    // third call is needed to learn that nothing follows. With memberPerCall false a single call
    // covers both members and the end, and a bound of 0 lists nothing.
    const Case cases[] = {
        {{.maxCalls = 1}, lzhhost::ListingEnd::kCallBound, 1},
        {{.maxCalls = 2}, lzhhost::ListingEnd::kCallBound, 2},
        {{.maxCalls = 3}, lzhhost::ListingEnd::kComplete, 2},
        {{.maxCalls = 1, .memberPerCall = false}, lzhhost::ListingEnd::kComplete, 2},
        {{.maxCalls = 0, .memberPerCall = false}, lzhhost::ListingEnd::kCallBound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule.maxCalls);
        lzhhost::MemoryStream archive(ArchiveBytes({Stored("a.txt", "alpha"), Stored("b.txt", "beta")}));
        lzhhost::ArchiveSession session(LinkedApi());
        ASSERT_EQ(session.Open(archive.stream(), LZH_FILE_TYPE_PLAIN, "t.lzh"), LZH_OPEN_OK);
        // The false leaves the members out of the listing, so the count is the only trace of what
        // was found, and members must stay empty.
        const lzhhost::Listing listing = session.ListAll({}, false, c.rule);
        EXPECT_EQ(listing.end, c.end);
        EXPECT_EQ(listing.count, c.count);
        EXPECT_TRUE(listing.members.empty());
    }
}

TEST(ArchiveSession, ExtractsByIndexAndRefusesAnIndexBeyondTheListing) {
    lzhhost::MemoryStream archive(ArchiveBytes({Stored("a.txt", "alpha"), Stored("b.txt", "beta")}));
    lzhhost::ArchiveSession session(LinkedApi());
    ASSERT_EQ(session.Open(archive.stream(), LZH_FILE_TYPE_PLAIN, "t.lzh"), LZH_OPEN_OK);
    session.ListAll();
    lzhhost::MemoryStream out;
    std::vector<uint32_t> reports;
    // The callback's false lets the extraction run on to its end. The four bytes of b.txt give a
    // single report, 100.
    lzhhost::Extraction e = session.Extract(1, out.stream(), [&](uint32_t p) {
        reports.push_back(p);
        return false;
    });
    EXPECT_TRUE(e.succeeded());
    EXPECT_EQ(std::string(out.data().begin(), out.data().end()), "beta");
    EXPECT_EQ(reports, std::vector<uint32_t>{100});
    // Two members give the indexes 0 and 1, so 2 is the first one out of range.
    lzhhost::Extraction beyond = session.Extract(2, out.stream());
    EXPECT_EQ(beyond.result, 9);
    EXPECT_EQ(beyond.status, 2);
}

TEST(ArchiveSession, AnInvalidHeaderEndsTheListingWithError9) {
    Member broken = Stored("c", "c");
    // Only the capital L sets this method apart from a valid one, so the method's case has to
    // count.
    broken.method = "-Lh0-";
    lzhhost::MemoryStream archive(ArchiveBytes({Stored("a", "a"), Stored("b", "b"), broken}));
    lzhhost::ArchiveSession session(LinkedApi());
    // Opening still succeeds, as the first header is good; the broken one is met only when the
    // listing gets to it, after two members have been counted.
    ASSERT_EQ(session.Open(archive.stream(), LZH_FILE_TYPE_PLAIN, "t.lzh"), LZH_OPEN_OK);
    lzhhost::Listing listing = session.ListAll();
    EXPECT_EQ(listing.end, lzhhost::ListingEnd::kInvalidHeader);
    EXPECT_EQ(listing.abortCode, 9u);
    EXPECT_EQ(listing.count, 2u);
}

TEST(ArchiveSession, OpenResultsInWords) {
    // find gives npos when the phrase is absent, so these checks hold a part of each message and
    // leave the rest of the wording free.
    EXPECT_NE(lzhhost::OpenResultText(9).find("no LZH archive found in the first 256 KiB"), std::string::npos);
    EXPECT_NE(lzhhost::OpenResultText(13).find("memory"), std::string::npos);
    EXPECT_NE(lzhhost::OpenResultText(14).find("file type"), std::string::npos);
}

TEST(ArchiveSession, AFileTypeOutsideTheFiltersIsRefused) {
    // Twenty zero bytes hold no archive either, so LZH_OPEN_BAD_TYPE shows that the file type
    // decides the answer here and not the content.
    lzhhost::MemoryStream archive(std::vector<uint8_t>(20, 0));
    lzhhost::ArchiveSession session(LinkedApi());
    EXPECT_EQ(session.Open(archive.stream(), 1815, "x"), LZH_OPEN_BAD_TYPE);
}

}  // namespace
}  // namespace lzhtest
