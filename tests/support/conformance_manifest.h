// Reads the tab-separated manifests of the fixtures and of the corpus: a
// header row naming the columns, then one row per archive member.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace lzhtest {

struct ManifestRow {
    std::map<std::string, std::string> fields;
    // The named column; "" when the row has no such column.
    const std::string& operator[](const std::string& column) const;
};

// The rows of one archive, in archive order.
struct ManifestArchive {
    std::string archive;
    std::vector<ManifestRow> rows;
};

// Test parameters print as their archive.
void PrintTo(const ManifestArchive& archive, std::ostream* out);

// Every archive of the manifest at `path`, in the order of first appearance.
// Empty when the file cannot be read.
std::vector<ManifestArchive> ReadManifest(const std::string& path);

// A whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// "e3b0..." to bytes; stops at the first character that is not a hex digit pair.
std::vector<uint8_t> FromHex(const std::string& hex);

// A test name for an archive's path: its letters and digits, runs of other
// characters as one '_'.
std::string ArchiveTestName(const std::string& archive);

// A listed name's characters back into its bytes (a double-byte character
// as two), as manifests and fixture facts hold names.
std::string ListedBytes(const std::vector<uint32_t>& characters);

}  // namespace lzhtest
