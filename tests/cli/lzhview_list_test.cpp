// lzhview list -v and --json: what the kit reads from each header beside
// what the listing carries, checked against what jlha wrote and against
// headers made here with every field stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/lzhview_run.h"
#include "tests/support/conformance_manifest.h"
#include "tests/support/header_builder.h"

namespace lzhtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs lzhview list and checks its columns and JSON fields against two sources. One is the
// fixtures' manifest, whose rows ManifestRows picks out per archive and the first test turns into
// one pattern per member. The other is an archive built in the second test from one member with
// Unix fields and one with MS-DOS fields, so both stored and absent values are seen.
class LzhviewList : public LzhviewTest {};

// The rows of the fixtures' manifest for one archive.
std::vector<ManifestRow> ManifestRows(const std::string& archive) {
    std::vector<ManifestRow> rows;
    for (const ManifestArchive& a : ReadManifest(std::string(LZH_FIXTURE_DIR) + "/manifest.tsv")) {
        if (a.archive != archive) continue;
        for (const ManifestRow& row : a.rows) {
            if (row["method"] != "-lhd-") rows.push_back(row);  // folders are not listed
        }
    }
    // An archive that the manifest does not name gives an empty list; callers must check for that,
    // or a loop over the rows would pass without testing anything.
    return rows;
}

TEST_F(LzhviewList, VerboseShowsWhatJlhaWroteForEveryMember) {
    for (const char* archive : {"lh5_l0.lzh", "lh6_l1.lzh", "lh7_l2.lzh", "lzs_l1.lzh", "lz5_l2.lzh"}) {
        SCOPED_TRACE(archive);
        const std::vector<ManifestRow> rows = ManifestRows(archive);
        ASSERT_FALSE(rows.empty());
        RunResult r = Run({"list", "-v", std::string(LZH_FIXTURE_DIR) + "/" + archive});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr("Packed   Ratio  Method  CRC"));
        // The level is the digit just before ".lzh", five characters from the end: "lh5_l0.lzh"
        // has 10 characters, and index 5 is '0'.
        const char level = archive[std::string(archive).size() - 5];
        for (const ManifestRow& row : rows) {
            // Size, packed size, ratio, then the method, the CRC and the level.
            EXPECT_THAT(r.out, testing::ContainsRegex(" " + row["size"] + " +[0-9]+ +([0-9.]+%|-)  " + row["method"] +
                                                      " +" + row["crc"] + " +" + std::string(1, level) + " "));
        }
    }
}

TEST_F(LzhviewList, VerboseAndJsonShowModeSystemTimeAndIds) {
    Member unix;
    unix.level = 2;
    // 'U' is 85, the systemByte expected in the JSON below.
    unix.osId = 'U';
    unix.time = 1700000000;
    unix.data = {'h', 'i'};
    unix.originalSize = 2;
    unix.crc = 0x3a1f;
    // The numbers are stored low byte first: ED 81 is 0x81ED, octal 100755, a regular file with
    // rwxr-xr-x; 64 00 is gid 100 and E8 03 is uid 1000.
    unix.extended = {FileNameExt("script.sh"), ExtOf(0x50, {0xED, 0x81}), ExtOf(0x51, {0x64, 0x00, 0xE8, 0x03}) /* gid, then uid */,
                     ExtOf(0x53, {'a', 'l', 'i', 'c', 'e'}), ExtOf(0x52, {'s', 't', 'a', 'f', 'f'})};
    Member dos;
    dos.level = 0;
    dos.form = 22;
    dos.name = "READ.ME";
    // 0x21 is 33 in the JSON: the archive bit 0x20 and the read-only bit 0x01, shown as "r----a".
    dos.attribute = 0x21;
    dos.data = {'x'};
    dos.originalSize = 1;
    // The seconds are even because an MS-DOS stamp counts in steps of two; 59 would not come back.
    dos.time = DosStamp(1999, 12, 31, 23, 59, 58);
    const std::vector<uint8_t> bytes = ArchiveBytes({unix, dos});
    WriteFile(Path("u.lzh"), bytes);

    RunResult r = Run({"list", "-v", Path("u.lzh")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, testing::ContainsRegex("  2 +2 +100.0%  -lh0-  +3a1f +2  Unix +-rwxr-xr-x +"));
    EXPECT_THAT(r.out, testing::ContainsRegex("  1 +1 +100.0%  -lh0-  +1234 +0  - +r----a +1999-12-31  23:59:58"));
    RunResult plain = Run({"list", Path("u.lzh")});
    EXPECT_THAT(plain.out, Not(HasSubstr("Ratio")));

    RunResult json = Run({"list", "--json", Path("u.lzh")});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("\"method\": \"-lh0-\", \"packedSize\": 2, \"ratio\": 1.0000, \"crc\": \"3a1f\", "
                                    "\"level\": 2, \"systemByte\": 85, \"systemName\": \"Unix\""));
    EXPECT_THAT(json.out, HasSubstr("\"unixMode\": \"100755\", \"unixTime\": 1700000000, \"uid\": 1000, \"gid\": 100, "
                                    "\"user\": \"alice\", \"group\": \"staff\""));
    // Fields the header does not carry appear as null, not as 0 and not left out.
    EXPECT_THAT(json.out, HasSubstr("\"systemByte\": null, \"systemName\": null, \"attribute\": 33, \"unixMode\": null, "
                                    "\"unixTime\": null"));
    // A real parser checks the output as a whole, which the substring checks cannot; without
    // python3 this step is passed over.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        WriteFile(Path("l.json"), std::vector<uint8_t>(json.out.begin(), json.out.end()));
        EXPECT_EQ(std::system(("python3 -m json.tool " + ShellQuote(Path("l.json")) + " >/dev/null").c_str()), 0);
    }
}

}  // namespace
}  // namespace lzhtest
