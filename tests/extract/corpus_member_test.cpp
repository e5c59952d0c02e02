// Real-world and generated archives of the shared corpus: every member of a
// method the filter reads extracts, through ExtractMember at its header, to
// the CRC-16 that the manifest records.
#include <gtest/gtest.h>

#include "host/crc16.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/member_header.h"
#include "filter/host_calls.h"
#include "tests/extract/extract_fixture.h"

using namespace lzhtest;

namespace {

// CRC-16 of LZH archives: polynomial 0xA001, reflected, initial value 0.

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Row {
    std::string archive, fileType, method, name;
    uint32_t index = 0, size = 0;
    uint16_t crc = 0;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    std::ifstream in(std::filesystem::path(LZH_CORPUS_DIR) / "manifest.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.size() < 10) continue;
        const std::string& method = f[5];
        uint16_t methodId = 0;
        if (method.size() != 5 || !LookUpMethod(method.c_str(), methodId)) continue;
        if (f[3] != "0" && f[3] != "1" && f[3] != "2") continue;
        if (f[4] == "38" || f[1] != "1813") continue;
        rows.push_back({f[0], f[1], method, f[9], static_cast<uint32_t>(std::stoul(f[2])),
                        static_cast<uint32_t>(std::stoul(f[6])), static_cast<uint16_t>(std::stoul(f[7], nullptr, 16))});
    }
    return rows;
}

// Header positions of the members that a listing shows (directories skipped).
std::vector<uint32_t> MemberPositions(OpenContext& open) {
    std::vector<uint32_t> positions;
    FilterContext& c = open.ctx();
    uint64_t position = 0;
    while (position < open.input().data().size()) {
        InputSeek(c, 0, static_cast<int32_t>(position));
        MemberHeader header{};
        if (ReadMemberHeader(header, c) != kHeaderRead) break;
        if (std::string(header.methodString, 5) != "-lhd-") positions.push_back(static_cast<uint32_t>(position));
        position += uint64_t(header.headerLength) + header.packedSize;
    }
    return positions;
}

TEST(CorpusMember, ExtractsToItsManifestCrc) {
    if (!std::filesystem::exists(std::filesystem::path(LZH_CORPUS_DIR) / "manifest.tsv"))
        GTEST_SKIP() << "no corpus at " << LZH_CORPUS_DIR;
    size_t checked = 0;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.archive + " #" + std::to_string(row.index) + " " + row.method);
        OpenContext open(ReadFile(std::filesystem::path(LZH_CORPUS_DIR) / row.archive));
        std::vector<uint32_t> positions = MemberPositions(open);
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
