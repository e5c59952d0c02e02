// The archives of tests/fixtures, written by jlha-utils, listed and extracted
// through the entry points as a host drives them, against manifest.tsv.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/crc16.h"
#include "tests/support/conformance_host.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/conformance_sha256.h"

namespace lzhtest {
namespace {

// Initialised before main, so the path is ready when the parameter generator and the tests read
// it.
const std::string kFixtureDir = LZH_FIXTURE_DIR;

// Reads the manifest from disk at each call; the suite's instantiation and the coverage test below
// both use it.
std::vector<ManifestArchive> FixtureArchives() { return ReadManifest(kFixtureDir + "/manifest.tsv"); }


// The name as the listing sends it: '/' as backslash, the bytes walked into
// characters (a byte outside 0x20..0x7F that is not the last joins the byte
// after it), and for an MS-DOS archive the single-byte capitals lower-cased.
std::vector<uint32_t> ListedName(const std::vector<uint8_t>& bytes, bool msdos) {
    // With msdos set, the bytes 83 5C 41 give two characters: 0x835C, then 'A' lower-cased to
    // 0x61.
    std::vector<uint32_t> characters;
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint32_t b = bytes[i] == '/' ? '\\' : bytes[i];
        // The test for the last byte also keeps bytes[i + 1] below within bounds: a lone high byte
        // at the end stands as a character of its own.
        if ((b >= 0x20 && b <= 0x7F) || i + 1 == bytes.size()) {
            // Lower-casing belongs to this branch only, so a capital that is the second byte of a
            // pair is kept: 83 41 stays 0x8341.
            if (msdos && b >= 'A' && b <= 'Z') b += 'a' - 'A';
            characters.push_back(b);
        } else {
            // A slash is replaced in second place too, so 83 2F becomes 0x835C.
            uint32_t second = bytes[i + 1] == '/' ? '\\' : bytes[i + 1];
            characters.push_back(b << 8 | second);
            ++i;
        }
    }
    return characters;
}

// Each char widens to one uint32_t. The braces pick the iterator-pair constructor, since string
// iterators do not convert to uint32_t.
std::vector<uint32_t> Characters(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint32_t> OsName(const std::string& id) {
    if (id == "M") return Characters("MSDOS");
    if (id == "U") return Characters("UNIX");
    return Characters("Unknown");
}

class FixtureArchive : public testing::TestWithParam<ManifestArchive> {};

// Walks the manifest rows and the listing in step. The ASSERTs end the test where going on would
// use a failed host or an absent member; the EXPECTs let the remaining fields and members still be
// compared.
TEST_P(FixtureArchive, ListsEveryMemberAtItsIndex) {
    const ManifestArchive& archive = GetParam();
    ConformanceHost host(ReadFileBytes(kFixtureDir + "/" + archive.archive), LZH_FILE_TYPE_PLAIN);
    ASSERT_TRUE(host.hasContext());
    ASSERT_EQ(host.openResult(), LZH_OPEN_OK);
    ListingOutcome listing = host.List();
    EXPECT_EQ(listing.sectionResult, 0);
    EXPECT_EQ(listing.readResult, 0);
    EXPECT_EQ(listing.endBreaks, 1u);
    EXPECT_TRUE(listing.abortCodes.empty());

    size_t expected = 0;
    for (const ManifestRow& row : archive.rows) {
        // A row with "-" has no place in the listing. It is skipped before the counter moves, so
        // the final size check counts indexed rows only.
        if (row["index"] == "-") continue;
        // Indexed rows must run 0, 1, 2 and so on in file order. The comparison is of text, so
        // "01" would not pass for 1.
        ASSERT_EQ(row["index"], std::to_string(expected)) << "manifest out of order";
        ++expected;
        size_t index = std::stoul(row["index"]);
        ASSERT_LT(index, listing.members.size()) << "member " << row["name"] << " not listed";
        const lzhhost::ListedMember& member = listing.members[index];
        SCOPED_TRACE("member " + row["index"] + " name " + row["name"]);
        EXPECT_EQ(member.originalSize, std::stoul(row["size"]));
        EXPECT_EQ(member.dosDateTime, std::stoul(row["dostime"], nullptr, 16));
        // The manifest holds the name's raw bytes in hexadecimal, which keeps names that are not
        // valid text intact.
        EXPECT_EQ(member.name, ListedName(FromHex(row["name"]), row["os"] == "M"));
        EXPECT_EQ(member.osName, OsName(row["os"]));
    }
    // The loop finds members that are absent from the listing; this finds surplus ones at its end.
    EXPECT_EQ(listing.members.size(), expected);
}

TEST_P(FixtureArchive, ExtractsEveryMemberToItsContents) {
    const ManifestArchive& archive = GetParam();
    ConformanceHost host(ReadFileBytes(kFixtureDir + "/" + archive.archive), LZH_FILE_TYPE_PLAIN);
    ASSERT_TRUE(host.hasContext());
    ASSERT_EQ(host.openResult(), LZH_OPEN_OK);
    ListingOutcome listing = host.List();
    for (const ManifestRow& row : archive.rows) {
        if (row["index"] == "-") continue;
        SCOPED_TRACE("member " + row["index"] + " name " + row["name"] + " " + row["method"]);
        // All members come from one host in turn, so state left over from one extraction would
        // show up as a wrong result in a later one.
        ExtractionOutcome extraction = host.Extract(static_cast<uint32_t>(std::stoul(row["index"])));
        EXPECT_EQ(extraction.result, 0);
        if (row["method"] == "-lhd-") {
            // A directory entry that the listing cannot tell from a file (its
            // last backslash is the second byte of a character): no method.
            EXPECT_EQ(extraction.status, 1);
            EXPECT_TRUE(extraction.output.empty());
            continue;
        }
        EXPECT_EQ(extraction.status, 0);
        EXPECT_EQ(extraction.output.size(), std::stoul(row["size"]));
        // Compared as text, so the manifest's digits must have the letter case that Sha256Hex
        // writes; the CRC below is compared as a number.
        EXPECT_EQ(Sha256Hex(extraction.output), row["sha256"]);
        EXPECT_EQ(lzhhost::Crc16(extraction.output), std::stoul(row["crc"], nullptr, 16));
        // Calling back() on an empty vector is undefined, hence the ASSERT. An empty member must
        // report progress up to 100 as well.
        ASSERT_FALSE(extraction.progress.empty());
        EXPECT_EQ(extraction.progress.back(), 100u);
    }
}

// Makes one instance of each test above per archive. GoogleTest needs the generated names to be
// unique and free of punctuation such as dots.
INSTANTIATE_TEST_SUITE_P(Jlha, FixtureArchive, testing::ValuesIn(FixtureArchives()),
                         [](const testing::TestParamInfo<ManifestArchive>& param) {
                             return ArchiveTestName(param.param.archive);
                         });

// The fixtures cover what they are meant to: every method at every level.
TEST(FixtureManifest, HoldsEveryMethodAtEveryLevel) {
    const char* methods[] = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-",
                             "-lh6-", "-lh7-", "-lzs-", "-lz4-", "-lz5-"};
    std::vector<ManifestArchive> archives = FixtureArchives();
    // With no archives the parameterised suite would have no instances to fail, so an empty
    // manifest is caught here.
    ASSERT_FALSE(archives.empty());
    for (const char* method : methods) {
        for (const char* level : {"0", "1", "2"}) {
            // Eleven methods at three levels make 33 pairs, each needing one member of nonzero
            // size, because an empty member gives its decoder nothing to decode. EXPECT reports
            // every gap in one run.
            bool found = false;
            for (const ManifestArchive& archive : archives)
                for (const ManifestRow& row : archive.rows)
                    found = found || (row["method"] == method && row["level"] == level && row["size"] != "0");
            EXPECT_TRUE(found) << method << " at level " << level;
        }
    }
}

}  // namespace
}  // namespace lzhtest
