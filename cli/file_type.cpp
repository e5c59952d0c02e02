/*
 * Chooses the archive's file type from an explicit request first, then from the path's last
 * suffix, with plain as the fallback.
 */
#include "cli/file_type.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "lzhfilter/host_interface.h"

namespace lzhview {

namespace {
constexpr std::array<const char*, 5> kSelfExtractingSuffixes = {".exe", ".com", ".run", ".tos", ".x"};
}

uint16_t FileTypeFor(const std::string& path, bool selfExtracting) {
    if (selfExtracting) return LZH_FILE_TYPE_SELF_EXTRACTING;
    // Only the last suffix counts, dot included: "a.exe.lzh" gives ".lzh" and stays plain.
    std::string suffix = std::filesystem::path(path).extension().string();
    // Folds A to Z alone, whatever the locale, to match the lower-case table.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    for (const char* candidate : kSelfExtractingSuffixes)
        if (suffix == candidate) return LZH_FILE_TYPE_SELF_EXTRACTING;
    return LZH_FILE_TYPE_PLAIN;
}

}  // namespace lzhview
