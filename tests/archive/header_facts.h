// The facts of the jlha header fixtures (tests/fixtures/headers/facts.tsv,
// written by make_header_fixtures.sh): one row per header, in archive order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/conformance_manifest.h"

namespace lzhtest {

struct HeaderFact {
    std::string archive, level, method, crc, original, packed, os, unixTime, mode, uid, gid, user, group;
    std::string path;  // the bytes as jlha was given them, '/' between folders

    bool HasUnix() const { return mode != "-"; }
    bool IsFolder() const { return !path.empty() && path.back() == '/'; }
};

inline std::string HeaderFixtureDir() { return LZH_FIXTURE_DIR "/headers"; }

inline std::vector<uint8_t> HeaderFixture(const std::string& archive) {
    return ReadFileBytes(HeaderFixtureDir() + "/" + archive);
}

// Archive name to its rows, and the archives in file order.
struct HeaderFacts {
    std::vector<std::string> archives;
    std::map<std::string, std::vector<HeaderFact>> rows;

    HeaderFacts() {
        for (const ManifestArchive& a : ReadManifest(HeaderFixtureDir() + "/facts.tsv")) {
            archives.push_back(a.archive);
            for (const ManifestRow& f : a.rows) {
                const std::vector<uint8_t> path = FromHex(f["path"]);
                rows[a.archive].push_back({a.archive, f["level"], f["method"], f["crc"], f["original"], f["packed"],
                                           f["os"], f["unixtime"], f["mode"], f["uid"], f["gid"], f["user"],
                                           f["group"], std::string(path.begin(), path.end())});
            }
        }
    }
};

}  // namespace lzhtest
