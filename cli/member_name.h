// Member names as lzhview shows and writes them. The filter sends a name as
// characters: single bytes, and double-byte characters as one value with the
// first byte in the upper 8 bits. A single-byte backslash separates the path's
// components; the second byte of a double-byte character never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lzhview {

// The characters back into the bytes of the archive.
std::string NameBytes(const std::vector<uint32_t>& characters);

// The name's components, split at single-byte backslash characters, each as
// its bytes. "a\b\" gives "a", "b", ""; a leading backslash gives an empty
// first component.
std::vector<std::string> NameComponents(const std::vector<uint32_t>& characters);

// Decodes name bytes into UTF-8 that is safe to print. Bytes that are valid
// UTF-8 stay as they are; otherwise they are decoded from `encoding` (an iconv
// name, CP932 by default). A byte that cannot be decoded, and every control
// character (C0, DEL, C1), appears as \xHH, and a character that reorders
// text on a terminal as \uHHHH.
class NameDecoder {
public:
    explicit NameDecoder(std::string encoding = "CP932");
    // False when iconv does not know the encoding.
    bool valid() const { return valid_; }
    const std::string& encoding() const { return encoding_; }

    std::string Decode(const std::string& bytes) const;

private:
    std::string encoding_;
    bool valid_ = false;
};

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// UTF-8 text with every control character (C0, DEL, C1) as \xHH, for the
// terminal. Text that is not valid UTF-8 has its bad bytes escaped too.
std::string EscapeControls(const std::string& utf8);

// The member's path for display: decoded components joined with '/'.
std::string DisplayName(const std::vector<uint32_t>& characters, const NameDecoder& decoder);

// Text of 8-bit characters (the system name), escaped for the terminal.
std::string PlainText(const std::vector<uint32_t>& characters);

}  // namespace lzhview
