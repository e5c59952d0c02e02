// The host kit over the corpus of real archives: walking from the first
// header by each header's next position, the kit meets exactly the headers
// the filter lists (the same positions, names, sizes, dates), ends where the
// listing ends and says why, and gives each header's method, CRC and size as
// the manifest has them; symbolic links of LHa for UNIX with their targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "archive/member_header.h"
#include "filter/filter_context.h"
#include "host/memory_stream.h"
#include "host/routine_recorder.h"
#include "lzhfilter/lzhkit.h"
#include "testkit/linked_api.h"
#include "tests/support/conformance_manifest.h"

namespace {

namespace fs = std::filesystem;

using Row = lzhtest::ManifestRow;

std::string Text(const uint8_t* bytes, size_t length) { return {reinterpret_cast<const char*>(bytes), length}; }

bool EndsNormally(lzhkit_status s) {
    return s == LZHKIT_END_OF_STREAM || s == LZHKIT_END_MARKER || s == LZHKIT_CUT_SHORT;
}

class KitCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = LZH_CORPUS_DIR;
        if (!fs::exists(root_ / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << root_;
        for (const lzhtest::ManifestArchive& a : lzhtest::ReadManifest((root_ / "manifest.tsv").string())) {
            order_.push_back(a.archive);
            byArchive_[a.archive] = a.rows;
        }
        reader_ = lzhkit_reader_new();
    }
    void TearDown() override { lzhkit_reader_free(reader_); }

    fs::path root_;
    std::vector<std::string> order_;
    std::map<std::string, std::vector<Row>> byArchive_;
    lzhkit_reader* reader_ = nullptr;
};

TEST_F(KitCorpus, KitAndFilterAgreeOnEveryHeader) {
    size_t walked = 0;
    for (const std::string& archive : order_) {
        SCOPED_TRACE(archive);
        const std::vector<Row>& rows = byArchive_[archive];
        const std::vector<uint8_t> bytes = lzhtest::ReadFileBytes((root_ / archive).string());
        lzhhost::MemoryStream stream(bytes);
        lzhhost::FilterApi api = lzhtest::LinkedApi();
        lzhhost::RoutineRecorder recorder;
        FilterContext* context = api.allocProc();
        recorder.Install(api, context);
        uint8_t openInfo[LZH_OPEN_INFO_SIZE] = {};
        const uint16_t fileType = static_cast<uint16_t>(std::stoi(rows[0]["filetype"]));
        if (api.streamOpen(stream.stream(), fileType, archive.c_str(), openInfo, context) != LZH_OPEN_OK) {
            api.streamClose(stream.stream(), context);
            api.freeProc(context);
            continue;
        }
        const uint32_t first = context->listPosition;
        api.streamSection(stream.stream(), context);
        const int32_t listingResult = api.streamRead(stream.stream(), context);
        const std::vector<uint32_t> table(context->memberOffsetTable, context->memberOffsetTable + context->listedCount);
        const auto& members = recorder.members();
        ASSERT_EQ(members.size(), table.size());

        // The kit's walk, on a stream of its own.
        lzhhost::MemoryStream kitStream(bytes);
        std::vector<uint32_t> kitListed;
        uint64_t position = first;
        lzhkit_status status = LZHKIT_OK;
        const size_t firstRow = rows[0]["method"] == "open" ? 1 : 0;
        for (size_t header = 0; position <= UINT32_MAX; ++header) {
            const lzhkit_member* m = nullptr;
            status = lzhkit_read_member(reader_, kitStream.stream(), static_cast<uint32_t>(position), &m);
            if (status != LZHKIT_OK) break;
            ++walked;
            if (firstRow != 0 && header == 0 && rows[0]["size"] != "9") {
                EXPECT_EQ(std::to_string(position), rows[0]["size"]);
            }
            // The manifest's row of this header, where its rows are the
            // archive's headers (not for self-extractors found beyond 4 KiB).
            if (firstRow + header < rows.size() && (firstRow == 0 || rows[0]["size"] != "9")) {
                const Row& row = rows[firstRow + header];
                SCOPED_TRACE(row["name"]);
                EXPECT_EQ(std::string(m->method), row["method"]);
                EXPECT_EQ(std::to_string(m->original_size), row["size"]);
                if (row["level"] != "?") {
                    EXPECT_EQ(std::to_string(m->level), row["level"]);
                }
                char crc[5];
                std::snprintf(crc, sizeof crc, "%04x", m->crc);
                EXPECT_EQ(std::string(crc), row["crc"]);
                // LHa for UNIX's links: "name -> target" in the manifest.
                const size_t arrow = row["name"].find(" -> ");
                if (row["method"] == "-lhd-" && arrow != std::string::npos) {
                    EXPECT_TRUE(m->flags & LZHKIT_IS_SYMLINK);
                    std::string path = Text(m->folder, m->folder_length) + Text(m->name, m->name_length);
                    for (char& c : path)
                        if (static_cast<uint8_t>(c) == LZHKIT_FOLDER_SEPARATOR || c == '\\') c = '/';
                    EXPECT_EQ(path, row["name"].substr(0, arrow));
                    EXPECT_EQ(Text(m->link_target, m->link_target_length), row["name"].substr(arrow + 4));
                }
            }
            if (!IsDirectoryName(m->listed_name)) {
                const size_t i = kitListed.size();
                kitListed.push_back(static_cast<uint32_t>(position));
                if (i < members.size()) {
                    EXPECT_EQ(lzhtest::ListedBytes(members[i].name), m->listed_name);
                    EXPECT_EQ(members[i].originalSize, m->original_size);
                    const uint32_t dosDateTime = (uint32_t{m->dos_date} << 16) | m->dos_time;
                    EXPECT_EQ(members[i].dosDateTime, dosDateTime != 0 ? dosDateTime : 0x21223801u);
                }
            }
            position = m->next_position;
        }
        EXPECT_EQ(kitListed, table);
        // The listing ends in error 9 exactly where the kit meets a header
        // it cannot read.
        EXPECT_EQ(listingResult == 1, !EndsNormally(status)) << lzhkit_status_text(status);
        if (archive.find("pmarc") != std::string::npos || archive.find("pm1") != std::string::npos) {
            EXPECT_EQ(status, LZHKIT_PMARC_METHOD);
        }
        api.streamClose(stream.stream(), context);
        api.freeProc(context);
    }
    EXPECT_GT(walked, 0u);
}

}  // namespace
