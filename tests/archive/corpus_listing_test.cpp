// Real archives from many archivers, listed through the entry points and
// compared with the corpus manifest: every member at levels 0 to 3 (levels 0
// and 1 of forms 20, 22, 23, 25, 34 and longer ones) at its index with its
// size; at the first header of any other kind the listing ends with the
// invalid-header error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "filter/filter_context.h"
#include "host/archive_session.h"
#include "host/memory_stream.h"
#include "testkit/linked_api.h"
#include "tests/support/conformance_manifest.h"

namespace {

namespace fs = std::filesystem;

using Row = lzhtest::ManifestRow;

// A header the filter reads: levels 0 to 3 with an "-l" method, levels 0 and
// 1 in one of the five forms or longer (OS-9/68K LHa's 38). A "?" row follows
// a level 2 or 3 header whose length another walker took at its word; the
// filter reads it.
bool Readable(const Row& r) {
    if (r["method"].rfind("-l", 0) != 0) return false;
    if (r["level"] == "?" || r["level"] == "2" || r["level"] == "3") return true;
    if (r["level"] != "0" && r["level"] != "1") return false;
    const int form = std::stoi(r["form"]);
    return form == 20 || form == 22 || form == 23 || form >= 25;
}

// The manifest's name as the filter lists it, where that can be told:
// backslashes, and lower case when compared.
std::string Folded(const std::string& name) {
    std::string out;
    for (char c : name) out.push_back(c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

std::string Folded(const std::vector<uint32_t>& characters) {
    std::string out;
    for (uint32_t c : characters) out.push_back(c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
    return out;
}

bool Ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class CorpusListing : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = LZH_CORPUS_DIR;
        if (!fs::exists(root_ / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << root_;
        // Rows without a name (the members of -pm1- archives) are not compared.
        for (const lzhtest::ManifestArchive& a : lzhtest::ReadManifest((root_ / "manifest.tsv").string())) {
            for (const Row& r : a.rows) {
                if (r["name"].empty()) continue;
                if (byArchive_.find(a.archive) == byArchive_.end()) order_.push_back(a.archive);
                byArchive_[a.archive].push_back(r);
            }
        }
    }

    // Lists one archive and compares it with its rows.
    void Check(const std::string& archive) {
        SCOPED_TRACE(archive);
        const std::vector<Row>& rows = byArchive_.at(archive);
        const fs::path path = root_ / archive;
        ASSERT_TRUE(fs::exists(path));
        lzhhost::MemoryStream stream(lzhtest::ReadFileBytes(path.string()));
        lzhhost::ArchiveSession session(lzhtest::LinkedApi());
        const uint16_t fileType = static_cast<uint16_t>(std::stoi(rows[0]["filetype"]));
        const int32_t opened = session.Open(stream.stream(), fileType, path.string());

        size_t first = 0;
        if (rows[0]["method"] == "open") {
            first = 1;
            // The archive starts beyond the first 4,096 bytes: its members
            // are no rows here (the scan's own tests list them).
            if (rows[0]["size"] == "9") return;
            EXPECT_EQ(session.context()->listPosition, std::stoul(rows[0]["size"]));
        }
        ASSERT_EQ(opened, LZH_OPEN_OK);
        // The whole listing in one VwStreamRead call.
        const lzhhost::Listing listing = session.ListAll({}, true, {.maxCalls = 1, .memberPerCall = false});
        const int32_t result = listing.readResult;

        std::vector<const Row*> expected;
        bool endsInError = false;
        for (size_t i = first; i < rows.size(); ++i) {
            if (!Readable(rows[i])) {
                endsInError = true;
                break;
            }
            if (rows[i]["index"] != "-") expected.push_back(&rows[i]);
        }

        EXPECT_EQ(result, endsInError ? 1 : 0);
        EXPECT_EQ(listing.abortCodes, endsInError ? std::vector<uint32_t>{9} : std::vector<uint32_t>{});
        EXPECT_EQ(listing.end, endsInError ? lzhhost::ListingEnd::kInvalidHeader : lzhhost::ListingEnd::kComplete);
        const auto& members = listing.members;
        ASSERT_EQ(members.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Row& r = *expected[i];
            EXPECT_EQ(std::to_string(i), r["index"]);
            EXPECT_EQ(std::to_string(members[i].originalSize), r["size"]) << r["name"];
            EXPECT_EQ(members[i].headerPosition, session.context()->memberOffsetTable[i]);
            // Symbolic links carry their target in the name; names of
            // double-byte characters the manifest writes in its own encoding.
            if (r["method"] != "-lhd-" && Ascii(r["name"])) {
                EXPECT_EQ(Folded(members[i].name), Folded(r["name"]));
            }
        }
    }

    fs::path root_;
    std::vector<std::string> order_;
    std::map<std::string, std::vector<Row>> byArchive_;
};

// Mend: the last member of these level 2 archives has only the end byte
// behind its header.
TEST_F(CorpusListing, Unix114iLevel2ListsItsLastMember) {
    for (const std::string& a : order_)
        if (a.rfind("lha_unix114i/", 0) == 0) Check(a);
}

// Mend: these level 2 headers count two bytes too few in their total.
TEST_F(CorpusListing, Osk201Level2ShortCount) {
    for (const std::string& a : order_)
        if (a.rfind("lha_osk_201/", 0) == 0) Check(a);
}

TEST_F(CorpusListing, EveryArchiveOfTheManifest) {
    for (const std::string& a : order_) Check(a);
}

}  // namespace
