// The host kit against the jlha fixtures: for every listed member, the kit's
// details at the member's reference equal what the filter listed (name,
// size, date and time) and what jlha wrote (method, CRC, size, system, name).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/member_header.h"
#include "lzhfilter/lzhkit.h"
#include "tests/archive/listing_fixture.h"
#include "tests/support/conformance_manifest.h"

namespace {

using Row = lzhtest::ManifestRow;

std::string Hex(const uint8_t* bytes, size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

// The member's path as the manifest writes it: folder and name, '/' for 0xFF.
std::string RawPath(const lzhkit_member& m) {
    std::vector<uint8_t> path(m.folder, m.folder + m.folder_length);
    path.insert(path.end(), m.name, m.name + m.name_length);
    for (uint8_t& b : path)
        if (b == LZHKIT_FOLDER_SEPARATOR) b = '/';
    return Hex(path.data(), path.size());
}

class KitFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        for (const lzhtest::ManifestArchive& a : lzhtest::ReadManifest(std::string(LZH_FIXTURE_DIR) + "/manifest.tsv")) {
            order_.push_back(a.archive);
            byArchive_[a.archive] = a.rows;
        }
        reader_ = lzhkit_reader_new();
        ASSERT_NE(reader_, nullptr);
    }
    void TearDown() override { lzhkit_reader_free(reader_); }

    std::vector<std::string> order_;
    std::map<std::string, std::vector<Row>> byArchive_;
    lzhkit_reader* reader_ = nullptr;
};

TEST_F(KitFixtures, DetailsEqualTheListingAndWhatJlhaWrote) {
    ASSERT_FALSE(order_.empty());
    for (const std::string& archive : order_) {
        SCOPED_TRACE(archive);
        const std::vector<uint8_t> bytes = lzhtest::ReadFileBytes(std::string(LZH_FIXTURE_DIR) + "/" + archive);
        lzhtest::Listing listing(bytes);
        ASSERT_EQ(listing.openResult(), LZH_OPEN_OK);
        ASSERT_EQ(listing.Read(), 0);
        const auto& members = listing.recorder().members();
        lzhhost::MemoryStream kitStream(bytes);

        std::vector<const Row*> listed;
        for (const Row& r : byArchive_[archive])
            if (r["index"] != "-") listed.push_back(&r);
        ASSERT_EQ(members.size(), listed.size());
        for (size_t i = 0; i < members.size(); ++i) {
            const Row& row = *listed[i];
            SCOPED_TRACE(row["name"]);
            const lzhkit_member* m = nullptr;
            ASSERT_EQ(lzhkit_read_member(reader_, kitStream.stream(), members[i].reference[2], &m), LZHKIT_OK);
            // What the filter listed.
            EXPECT_EQ(std::string(m->listed_name), lzhtest::ListedBytes(members[i].name));
            EXPECT_EQ(std::string(m->listed_system), lzhtest::ListedBytes(members[i].osName));
            EXPECT_EQ(m->original_size, members[i].originalSize);
            uint32_t dosDateTime = (uint32_t{m->dos_date} << 16) | m->dos_time;
            EXPECT_EQ(dosDateTime != 0 ? dosDateTime : 0x21223801u, members[i].dosDateTime);
            // What jlha wrote.
            EXPECT_EQ(std::string(m->method), row["method"]);
            EXPECT_EQ(m->level, std::stoi(row["level"]));
            EXPECT_EQ(std::to_string(m->original_size), row["size"]);
            EXPECT_TRUE(m->flags & LZHKIT_HAS_CRC);
            EXPECT_EQ(m->crc, std::stoul(row["crc"], nullptr, 16));
            if (row["os"] != "-") {
                EXPECT_TRUE(m->flags & LZHKIT_HAS_SYSTEM);
                EXPECT_EQ(m->system, static_cast<uint8_t>(row["os"][0]));
            }
            // jlha writes a level 0 name's separators as backslashes.
            std::string path = row["name"];
            for (size_t at = 0; m->level == 0 && at < path.size(); at += 2)
                if (path.compare(at, 2, "2f") == 0) path.replace(at, 2, "5c");
            EXPECT_EQ(RawPath(*m), path);
            EXPECT_EQ(m->header_check, LZHKIT_CHECK_OK);  // jlha writes the level 2 header CRC
            // A folder whose name the listing's walk does not end in a
            // backslash (half-width katakana before it) is listed; its
            // method still makes it a directory.
            EXPECT_EQ((m->flags & LZHKIT_IS_DIRECTORY) != 0, row["method"] == "-lhd-");
            EXPECT_FALSE(m->flags & LZHKIT_IS_SYMLINK);
            EXPECT_EQ(m->next_position, uint64_t{m->header_position} + m->header_length + m->packed_size);
        }
    }
}

// Every archive jlha wrote for the fixture folders, and the sample: walking
// from the first header, the kit meets exactly the headers the filter lists, with the
// same names, sizes, dates and times, and ends at the end byte.
TEST(KitAllFixtures, WalkMeetsEveryListedMemberAndEndsAtTheEndByte) {
    namespace fs = std::filesystem;
    std::vector<fs::path> archives = {fs::path(LZH_FIXTURE_DIR) / "../../samples/sample.lzh"};
    for (const char* folder : {"", "archive", "headers"})
        for (const auto& entry : fs::directory_iterator(fs::path(LZH_FIXTURE_DIR) / folder))
            if (entry.path().extension() == ".lzh") archives.push_back(entry.path());
    ASSERT_GT(archives.size(), 40u);
    lzhkit_reader* reader = lzhkit_reader_new();
    for (const fs::path& path : archives) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = lzhtest::ReadFileBytes(path.string());
        lzhtest::Listing listing(bytes);
        ASSERT_EQ(listing.Read(), 0);
        const auto& members = listing.recorder().members();
        lzhhost::MemoryStream stream(bytes);
        uint64_t position = 0;
        size_t listed = 0;
        const lzhkit_member* m = nullptr;
        lzhkit_status status;
        while ((status = lzhkit_read_member(reader, stream.stream(), static_cast<uint32_t>(position), &m)) == LZHKIT_OK) {
            if (!IsDirectoryName(m->listed_name)) {
                ASSERT_LT(listed, members.size());
                EXPECT_EQ(members[listed].reference[2], position);
                EXPECT_EQ(lzhtest::ListedBytes(members[listed].name), m->listed_name);
                EXPECT_EQ(members[listed].originalSize, m->original_size);
                const uint32_t dosDateTime = (uint32_t{m->dos_date} << 16) | m->dos_time;
                EXPECT_EQ(members[listed].dosDateTime, dosDateTime != 0 ? dosDateTime : 0x21223801u);
                ++listed;
            }
            EXPECT_NE(m->header_check, LZHKIT_CHECK_BAD);
            position = m->next_position;
        }
        EXPECT_EQ(status, LZHKIT_END_MARKER);
        EXPECT_EQ(position + 1, bytes.size());
        EXPECT_EQ(listed, members.size());
    }
    lzhkit_reader_free(reader);
}

}  // namespace
