// Real-world and generated archives of the shared corpus: every member of a
// method the filter reads extracts, through ExtractMember at its header, to
// the CRC-16 that the manifest records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extract/decoder_frame.h"
#include "host/crc16.h"
#include "tests/extract/extract_fixture.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/header_walk.h"

using namespace lzhtest;

namespace {

struct Row {
    std::string archive, method;
    uint32_t index = 0, size = 0;
    uint16_t crc = 0;
};

// The manifest's plain archives' members of the levels and methods the
// filter reads (form 38 aside).
std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const ManifestArchive& archive : ReadManifest(std::string(LZH_CORPUS_DIR) + "/manifest.tsv")) {
        for (const ManifestRow& f : archive.rows) {
            const std::string& method = f["method"];
            uint16_t methodId = 0;
            if (method.size() != 5 || !LookUpMethod(method.c_str(), methodId)) continue;
            if (f["level"] != "0" && f["level"] != "1" && f["level"] != "2") continue;
            if (f["form"] == "38" || f["filetype"] != "1813") continue;
            rows.push_back({archive.archive, method, static_cast<uint32_t>(std::stoul(f["index"])),
                            static_cast<uint32_t>(std::stoul(f["size"])),
                            static_cast<uint16_t>(std::stoul(f["crc"], nullptr, 16))});
        }
    }
    return rows;
}

// Header positions of the members that a listing shows (directories skipped).
std::vector<uint32_t> MemberPositions(const std::vector<uint8_t>& archive) {
    std::vector<uint32_t> positions;
    for (const HeaderSpan& header : WalkHeaders(archive)) {
        if (header.method != "-lhd-") positions.push_back(header.position);
    }
    return positions;
}

TEST(CorpusMember, ExtractsToItsManifestCrc) {
    if (!std::filesystem::exists(std::filesystem::path(LZH_CORPUS_DIR) / "manifest.tsv"))
        GTEST_SKIP() << "no corpus at " << LZH_CORPUS_DIR;
    size_t checked = 0;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.archive + " #" + std::to_string(row.index) + " " + row.method);
        const std::vector<uint8_t> bytes = ReadFileBytes(std::string(LZH_CORPUS_DIR) + "/" + row.archive);
        const std::vector<uint32_t> positions = MemberPositions(bytes);
        OpenContext open(bytes);
        ASSERT_LT(row.index, positions.size());
        open.ctx().inputPosition = kUnknownPosition;
        lzhhost::MemoryStream output;
        output.setRecording(false);
        RequestRecord request = MakeRequest(output.stream(), 1, 0, positions[row.index]);
        uint16_t status = 9;
        ASSERT_EQ(VwDoSpecial(open.input().stream(), request.bytes, nullptr, nullptr, &status, nullptr, &open.ctx()), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(output.data().size(), row.size);
        EXPECT_EQ(lzhhost::Crc16(output.data()), row.crc);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    RecordProperty("members", static_cast<int>(checked));
}

}  // namespace
