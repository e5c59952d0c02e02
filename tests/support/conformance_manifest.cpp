/*
 * Reads a tab-separated table into entries per archive, whose rows hold their cells by column
 * name, and supplies conversions between text and bytes. The header line fixes the column names
 * first; each later line is split the same way and joins the archive at the back of the list. An
 * unreadable file or an absent column comes out as an empty value instead of an error.
 */
#include "tests/support/conformance_manifest.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lzhtest {

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    // getline yields no cell after a final tab, so a line whose last column is empty would come
    // out one cell short.
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

const std::string& ManifestRow::operator[](const std::string& column) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kNone;
    auto it = fields.find(column);
    return it == fields.end() ? kNone : it->second;
}

void PrintTo(const ManifestArchive& archive, std::ostream* out) { *out << archive.archive; }

std::vector<ManifestArchive> ReadManifest(const std::string& path) {
    std::vector<ManifestArchive> archives;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return archives;
    std::vector<std::string> columns = SplitTabs(line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells = SplitTabs(line);
        ManifestRow row;
        // A short row gets "" for its missing columns; cells beyond the header's columns are
        // dropped.
        for (size_t i = 0; i < columns.size(); ++i) row.fields[columns[i]] = i < cells.size() ? cells[i] : "";
        const std::string& archive = row["archive"];
        // Only the last archive is compared, so an archive's rows must be adjacent: rows for A, B,
        // A make three entries.
        if (archives.empty() || archives.back().archive != archive) archives.push_back({archive, {}});
        archives.back().rows.push_back(std::move(row));
    }
    return archives;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        // A lone last digit is never reached, so "e3b" gives the one byte 0xE3.
        if (high < 0 || low < 0) break;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string ArchiveTestName(const std::string& archive) {
    std::string name;
    for (char c : archive) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (!name.empty()) name += '_';
    }
    return name;
}

std::string ListedBytes(const std::vector<uint32_t>& characters) {
    std::string out;
    for (uint32_t c : characters) {
        // 0x8341 becomes the bytes 0x83 0x41; a value up to 0xFF stays one byte.
        if (c > 0xFF) out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

}  // namespace lzhtest
