// Member names as lzhview shows and writes them. The filter sends a name as
// characters: single bytes, and double-byte characters as one value with the
// first byte in the upper 8 bits; lzhview takes the bytes back and reads each
// name on its own:
//
//   - split at every 0x5C ('\') and 0x2F ('/'), every piece valid UTF-8:
//     a UTF-8 name, and every 0x5C is a separator;
//   - otherwise the name's encoding (CP932 unless chosen), walked character by
//     character: only a separator that is a character by itself separates, not
//     the second byte of a double-byte character (0x83 0x5C is katakana SO).
//
// An encoding the user chose (--name-encoding) holds for every name.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lzhview {

// The characters back into the bytes of the archive.
std::string NameBytes(const std::vector<uint32_t>& characters);

// Decodes name bytes into UTF-8 that is safe to print. A byte that cannot be
// decoded, and every control character (C0, DEL, C1), appears as \xHH, and a
// character that reorders text on a terminal as \uHHHH.
class NameDecoder {
public:
    // `encoding` is an iconv name; `chosen`: the user named it, and it holds
    // for every name, UTF-8 or not.
    explicit NameDecoder(std::string encoding = "CP932", bool chosen = false);
    // False when iconv does not know the encoding. Asked the first time it
    // matters (here, or a name that is not UTF-8): opening a converter loads
    // the encoding's module, which names in ASCII or UTF-8 never need.
    bool valid() const;
    bool chosen() const { return chosen_; }

    // One component: bytes that are valid UTF-8 stay as they are (unless the
    // encoding was chosen); otherwise they are decoded from the encoding.
    std::string Decode(const std::string& bytes) const;

    // A whole name (or a link's target): its components, each decoded, split
    // by the rule above. "a\b\" gives "a", "b", ""; a leading separator
    // gives an empty first component.
    std::vector<std::string> Components(const std::string& bytes) const;

private:
    std::string DecodeAs(const std::string& bytes) const;
    // The name's pieces between separators, as bytes, walked in the encoding.
    std::vector<std::string> SplitByCharacters(const std::string& bytes) const;

    enum Validity : int8_t { kNotAsked, kKnown, kUnknown };

    std::string encoding_;
    bool chosen_ = false;
    // Threads that extract members share one decoder.
    mutable std::atomic<int8_t> validity_{kNotAsked};
};

// The pieces of `bytes` between every 0x5C and 0x2F, whatever the encoding.
std::vector<std::string> SplitAtEverySeparator(const std::string& bytes);

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// UTF-8 text with every control character (C0, DEL, C1) as \xHH, for the
// terminal. Text that is not valid UTF-8 has its bad bytes escaped too.
std::string EscapeControls(const std::string& utf8);

// The member's path for display: decoded components joined with '/'.
std::string DisplayName(const std::vector<uint32_t>& characters, const NameDecoder& decoder);
std::string DisplayName(const std::string& bytes, const NameDecoder& decoder);

// Text of 8-bit characters (the system name), escaped for the terminal.
std::string PlainText(const std::vector<uint32_t>& characters);

}  // namespace lzhview
