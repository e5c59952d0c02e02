// The facts of the jlha header fixtures (tests/fixtures/headers/facts.tsv,
// written by make_header_fixtures.sh): one row per header, in archive order.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lzhtest {

struct HeaderFact {
    std::string archive, level, method, crc, original, packed, os, unixTime, mode, uid, gid, user, group;
    std::string path;  // the bytes as jlha was given them, '/' between folders

    bool HasUnix() const { return mode != "-"; }
    bool IsFolder() const { return !path.empty() && path.back() == '/'; }
};

inline std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string HeaderFixtureDir() { return std::string(LZH_FIXTURE_DIR) + "/headers"; }

inline std::vector<uint8_t> HeaderFixture(const std::string& archive) {
    std::ifstream in(HeaderFixtureDir() + "/" + archive, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Archive name to its rows, and the archives in file order.
struct HeaderFacts {
    std::vector<std::string> archives;
    std::map<std::string, std::vector<HeaderFact>> rows;

    HeaderFacts() {
        std::ifstream in(HeaderFixtureDir() + "/facts.tsv");
        std::string line;
        std::getline(in, line);  // the header row
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
            if (f.size() != 14) continue;
            HeaderFact r{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], FromHex(f[13])};
            if (rows.find(r.archive) == rows.end()) archives.push_back(r.archive);
            rows[r.archive].push_back(r);
        }
    }
};

}  // namespace lzhtest
