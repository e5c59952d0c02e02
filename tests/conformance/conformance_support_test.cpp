// The checksums and the manifest reader that the conformance tests rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/crc16.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/conformance_sha256.h"

namespace lzhtest {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Sha256Case {
    std::string input;
    std::string digest;
};

// FIPS 180-4 examples, and lengths around the padding boundary (55, 56, 64 bytes).
const Sha256Case kSha256Cases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(ConformanceSha256, MatchesKnownDigests) {
    for (const Sha256Case& c : kSha256Cases)
        EXPECT_EQ(Sha256Hex(Bytes(c.input)), c.digest) << "input of " << c.input.size() << " bytes";
}

TEST(ConformanceCrc16, MatchesTheCheckValueOfTheLzhCrc) {
    EXPECT_EQ(lzhhost::Crc16(Bytes("123456789")), 0xBB3D);
    EXPECT_EQ(lzhhost::Crc16({}), 0);
    EXPECT_EQ(lzhhost::Crc16({0x01}), 0xC0C1);
}

TEST(ConformanceManifest, ReadsTheFixtureManifestByColumn) {
    std::vector<ManifestArchive> archives = ReadManifest(std::string(LZH_FIXTURE_DIR) + "/manifest.tsv");
    ASSERT_FALSE(archives.empty());
    const ManifestArchive& first = archives.front();
    EXPECT_EQ(first.archive, "lh0_l0.lzh");
    ASSERT_FALSE(first.rows.empty());
    EXPECT_EQ(first.rows[0]["level"], "0");
    EXPECT_EQ(first.rows[0]["name"], "746578742e747874");
    EXPECT_EQ(first.rows[0]["missing column"], "");
    // Every fixture's stored member of level 0 is its own bytes in the archive:
    // the manifest's SHA-256 and CRC must be found there.
    std::vector<uint8_t> archive = ReadFileBytes(std::string(LZH_FIXTURE_DIR) + "/lh0_l0.lzh");
    ASSERT_FALSE(archive.empty());
    size_t checked = 0;
    for (const ManifestRow& row : first.rows) {
        if (row["method"] != "-lh0-" || row["size"] == "0") continue;
        size_t size = std::stoul(row["size"]);
        bool found = false;
        // A level-0 header ends with the name, then the CRC (2 bytes) at form 22.
        std::vector<uint8_t> name = FromHex(row["name"]);
        for (uint8_t& b : name)
            if (b == '/') b = '\\';
        for (size_t at = 0; at + name.size() + 2 + size <= archive.size() && !found; ++at) {
            if (!std::equal(name.begin(), name.end(), archive.begin() + static_cast<long>(at))) continue;
            auto data = archive.begin() + static_cast<long>(at + name.size() + 2);
            std::vector<uint8_t> contents(data, data + static_cast<long>(size));
            found = Sha256Hex(contents) == row["sha256"] && lzhhost::Crc16(contents) == std::stoul(row["crc"], nullptr, 16);
        }
        EXPECT_TRUE(found) << row["name"];
        ++checked;
    }
    EXPECT_GE(checked, 5u);
}

TEST(ConformanceManifest, DecodesHex) {
    EXPECT_EQ(FromHex("835c00ff"), (std::vector<uint8_t>{0x83, 0x5C, 0x00, 0xFF}));
    EXPECT_EQ(FromHex("41zz"), (std::vector<uint8_t>{0x41}));
}

}  // namespace
}  // namespace lzhtest
