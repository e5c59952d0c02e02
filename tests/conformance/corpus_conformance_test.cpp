// The real-world archives of the shared corpus, listed and extracted through
// the entry points as a host drives them, against the corpus manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/crc16.h"
#include "tests/support/conformance_host.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/conformance_sha256.h"

namespace lzhtest {
namespace {

const std::string kCorpusDir = LZH_CORPUS_DIR;

std::vector<ManifestArchive> CorpusArchives() { return ReadManifest(kCorpusDir + "/manifest.tsv"); }


bool KnownMethod(const std::string& method) {
    static const std::set<std::string> kMethods = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-",
                                                   "-lh6-", "-lh7-", "-lzs-", "-lz4-", "-lz5-", "-lhx-"};
    return kMethods.count(method) != 0;
}

// A header that the filter reads: levels 0 and 1 of forms 20, 22, 23, 25 and
// 34 and of longer sizes (OS-9/68K LHa's 38), and levels 2 and 3, with a
// method string of the shape "-l??-".
bool ReadableHeader(const ManifestRow& row) {
    const std::string& method = row["method"];
    if (method.size() != 5 || method[0] != '-' || method[1] != 'l' || method[4] != '-') return false;
    const std::string& level = row["level"];
    if (level == "2" || level == "3") return true;
    if (level != "0" && level != "1") return false;
    static const std::set<std::string> kForms = {"20", "22", "23", "25", "34"};
    return kForms.count(row["form"]) != 0 || std::stoi(row["form"]) > 25;
}

// Loose name check: the manifest's name, '/' as backslash, case folded, is
// the end of the listed name. Only for plain ASCII names of one line that the
// other tool did not decorate (symbolic links show their target).
void ExpectNameLooselyEqual(const std::vector<uint32_t>& listed, const std::string& expected) {
    if (expected.empty() || expected.find(" -> ") != std::string::npos) return;
    std::string want, got;
    for (char c : expected) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return;
        want += c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (uint32_t c : listed) {
        if (c < 0x20 || c > 0x7E) return;
        got += static_cast<char>(std::tolower(static_cast<int>(c)));
    }
    EXPECT_TRUE(got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0)
        << "listed as \"" << got << "\", manifest \"" << want << "\"";
}

class CorpusArchive : public testing::TestWithParam<ManifestArchive> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kCorpusDir)) GTEST_SKIP() << "no corpus at " << kCorpusDir;
        const ManifestArchive& archive = GetParam();
        fileType_ = static_cast<uint16_t>(std::stoul(archive.rows.front()["filetype"]));
        for (const ManifestRow& row : archive.rows) {
            if (row["method"] == "open") {
                headerFound_ = row["size"] != "9";
                continue;
            }
            if (!readable_) continue;
            // The manifest's own walk loses its way ('?') behind level-2
            // headers whose 16-bit total counts two bytes too few; the filter
            // takes such a header's length from its extended headers and reads
            // on, so the rows behind a readable level-2 header stay readable.
            bool lostBehindLevel2 = row["level"] == "?" && afterLevel2_;
            afterLevel2_ = row["level"] == "2" || row["level"] == "3" || lostBehindLevel2;
            if (!lostBehindLevel2 && !ReadableHeader(row)) {
                readable_ = false;
                endsInvalid_ = true;
                continue;
            }
            if (row["index"] != "-") listed_.push_back(&row);
        }
    }

    uint16_t fileType_ = LZH_FILE_TYPE_PLAIN;
    bool headerFound_ = true;
    bool readable_ = true;
    bool endsInvalid_ = false;
    bool afterLevel2_ = false;
    std::vector<const ManifestRow*> listed_;  // the members the listing must send, in order
};

TEST_P(CorpusArchive, ListsTheReadableMembersAtTheirIndexes) {
    const ManifestArchive& archive = GetParam();
    ConformanceHost host(ReadFileBytes(kCorpusDir + "/" + archive.archive), fileType_);
    ASSERT_TRUE(host.hasContext());
    if (!headerFound_) {
        // Its archive starts beyond the first 4,096 bytes; its members are
        // checked against the peers' listing below (LateSelfExtractor).
        EXPECT_EQ(host.openResult(), LZH_OPEN_OK);
        return;
    }
    ASSERT_EQ(host.openResult(), LZH_OPEN_OK);
    ListingOutcome listing = host.List();
    EXPECT_EQ(listing.sectionResult, 0);
    if (endsInvalid_) {
        EXPECT_EQ(listing.readResult, 1);
        EXPECT_EQ(listing.abortCodes, std::vector<uint32_t>{LZH_ERROR_INVALID_DATA});
        EXPECT_EQ(listing.endBreaks, 0u);
    } else {
        EXPECT_EQ(listing.readResult, 0);
        EXPECT_TRUE(listing.abortCodes.empty());
        EXPECT_EQ(listing.endBreaks, 1u);
    }
    ASSERT_EQ(listing.members.size(), listed_.size());
    for (size_t i = 0; i < listed_.size(); ++i) {
        const ManifestRow& row = *listed_[i];
        SCOPED_TRACE("member " + row["index"] + " " + row["name"]);
        ASSERT_EQ(row["index"], std::to_string(i)) << "manifest out of order";
        EXPECT_EQ(listing.members[i].originalSize, std::stoul(row["size"]));
        ExpectNameLooselyEqual(listing.members[i].name, row["name"]);
    }
}

TEST_P(CorpusArchive, ExtractsEveryListedMemberOfAKnownMethod) {
    const ManifestArchive& archive = GetParam();
    if (!headerFound_ || listed_.empty()) GTEST_SKIP() << "no member to extract";
    ConformanceHost host(ReadFileBytes(kCorpusDir + "/" + archive.archive), fileType_);
    ASSERT_TRUE(host.hasContext());
    ASSERT_EQ(host.openResult(), LZH_OPEN_OK);
    ListingOutcome listing = host.List();
    ASSERT_EQ(listing.members.size(), listed_.size());
    for (size_t i = 0; i < listed_.size(); ++i) {
        const ManifestRow& row = *listed_[i];
        SCOPED_TRACE("member " + row["index"] + " " + row["name"] + " " + row["method"]);
        if (row["method"] == "-lhd-") {
            // Listed, as it is no directory (a symbolic link), but no method reads it.
            ExtractionOutcome extraction = host.Extract(static_cast<uint32_t>(i));
            EXPECT_EQ(extraction.result, 0);
            EXPECT_EQ(extraction.status, 1);
            continue;
        }
        if (!KnownMethod(row["method"])) continue;
        ExtractionOutcome extraction = host.Extract(static_cast<uint32_t>(i));
        EXPECT_EQ(extraction.result, 0);
        EXPECT_EQ(extraction.status, 0);
        EXPECT_EQ(extraction.output.size(), std::stoul(row["size"]));
        if (row["sha256"] != "-") {
            EXPECT_EQ(Sha256Hex(extraction.output), row["sha256"]);
        }
        EXPECT_EQ(lzhhost::Crc16(extraction.output), std::stoul(row["crc"], nullptr, 16));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusArchive, testing::ValuesIn(CorpusArchives()),
                         [](const testing::TestParamInfo<ManifestArchive>& param) {
                             return ArchiveTestName(param.param.archive);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusArchive);

// Self-extracting programs whose archive starts beyond the first 4,096 bytes
// (the manifest's open row says 9): their members as lhasa -v and bsdtar -tvf
// list them, each extracted to its original size and stored CRC.
struct PeerMember {
    const char* name;
    uint32_t size;
    uint16_t crc;
};
struct LateSelfExtractor {
    const char* archive;
    std::vector<PeerMember> members;
};
const LateSelfExtractor kLateSelfExtractors[] = {
    {"lh2_222/sfx.exe", {{"gpl-2.gz", 6829, 0xB6D5}}},
    {"lhmelt_16536/sfx_winsfx32_213.exe", {{"gpl-2", 18092, 0xA33A}}},
    {"lhmelt_16536/sfx_winsfx32m_250.exe", {{"gpl-2", 18092, 0xA33A}}},
    {"lhmelt_16536/sfx_winsfx_213.exe", {{"gpl-2", 18092, 0xA33A}}},
    {"lhmelt_16536/sfx_winsfxm_250.exe", {{"gpl-2", 18092, 0xA33A}}},
};

TEST(LateSelfExtractor, ListsAndExtractsWhatThePeersDo) {
    if (!std::filesystem::exists(kCorpusDir)) GTEST_SKIP() << "no corpus at " << kCorpusDir;
    for (const LateSelfExtractor& program : kLateSelfExtractors) {
        SCOPED_TRACE(program.archive);
        ConformanceHost host(ReadFileBytes(kCorpusDir + "/" + program.archive), LZH_FILE_TYPE_SELF_EXTRACTING);
        ASSERT_TRUE(host.hasContext());
        ASSERT_EQ(host.openResult(), LZH_OPEN_OK);
        ListingOutcome listing = host.List();
        EXPECT_EQ(listing.readResult, 0);
        EXPECT_TRUE(listing.abortCodes.empty());
        EXPECT_EQ(listing.endBreaks, 1u);
        ASSERT_EQ(listing.members.size(), program.members.size());
        for (size_t i = 0; i < program.members.size(); ++i) {
            const PeerMember& member = program.members[i];
            EXPECT_EQ(listing.members[i].originalSize, member.size) << member.name;
            ExpectNameLooselyEqual(listing.members[i].name, member.name);
            ExtractionOutcome extraction = host.Extract(static_cast<uint32_t>(i));
            EXPECT_EQ(extraction.result, 0);
            EXPECT_EQ(extraction.status, 0);
            EXPECT_EQ(extraction.output.size(), member.size);
            EXPECT_EQ(lzhhost::Crc16(extraction.output), member.crc) << member.name;
        }
    }
}

TEST(CorpusManifest, IsPresent) {
    if (!std::filesystem::exists(kCorpusDir)) GTEST_SKIP() << "no corpus at " << kCorpusDir;
    EXPECT_FALSE(CorpusArchives().empty()) << kCorpusDir << "/manifest.tsv holds no archive";
}

}  // namespace
}  // namespace lzhtest
