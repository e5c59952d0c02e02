// The file type lzhview opens an archive as.
#pragma once

#include <cstdint>
#include <string>

namespace lzhview {

// 1814 (self-extracting) for .exe, .com, .run, .tos and .x in any case, or
// when `selfExtracting` is asked for; 1813 (plain archive) otherwise.
uint16_t FileTypeFor(const std::string& path, bool selfExtracting);

}  // namespace lzhview
