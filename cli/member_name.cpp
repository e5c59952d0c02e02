#include "cli/member_name.h"

#include <iconv.h>

#include <cerrno>
#include <fmt/format.h>

namespace lzhview {

namespace {

constexpr uint32_t kBackslash = 0x5C;
constexpr uint32_t kDoubleByteFirst = 0x100;  // characters from here on carry two bytes

void AppendEscapedByte(std::string& out, unsigned char byte) { out += fmt::format("\\x{:02x}", byte); }

// Length of the UTF-8 sequence at `i` and its code point, or 0 when the bytes
// there are not a well-formed sequence.
size_t Utf8Sequence(const std::string& s, size_t i, uint32_t& codePoint) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    else return 0;
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

bool IsControl(uint32_t codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

// Characters that reorder text on a terminal: embeddings, overrides, isolates.
bool IsBidiControl(uint32_t codePoint) {
    return (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace

std::string NameBytes(const std::vector<uint32_t>& characters) {
    std::string bytes;
    for (uint32_t c : characters) {
        if (c >= kDoubleByteFirst) bytes += static_cast<char>((c >> 8) & 0xFF);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

std::vector<std::string> NameComponents(const std::vector<uint32_t>& characters) {
    std::vector<std::string> components(1);
    for (uint32_t c : characters) {
        if (c == kBackslash) {
            components.emplace_back();
            continue;
        }
        if (c >= kDoubleByteFirst) components.back() += static_cast<char>((c >> 8) & 0xFF);
        components.back() += static_cast<char>(c & 0xFF);
    }
    return components;
}

bool IsValidUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        uint32_t codePoint = 0;
        size_t length = Utf8Sequence(bytes, i, codePoint);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string EscapeControls(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t codePoint = 0;
        size_t length = Utf8Sequence(utf8, i, codePoint);
        if (length == 0) {
            AppendEscapedByte(out, static_cast<unsigned char>(utf8[i]));
            ++i;
            continue;
        }
        if (IsControl(codePoint)) {
            for (size_t k = 0; k < length; ++k) AppendEscapedByte(out, static_cast<unsigned char>(utf8[i + k]));
        } else if (IsBidiControl(codePoint)) {
            out += fmt::format("\\u{:04x}", codePoint);
        } else {
            out.append(utf8, i, length);
        }
        i += length;
    }
    return out;
}

NameDecoder::NameDecoder(std::string encoding) : encoding_(std::move(encoding)) {
    iconv_t cd = iconv_open("UTF-8", encoding_.c_str());
    valid_ = cd != reinterpret_cast<iconv_t>(-1);
    if (valid_) iconv_close(cd);
}

std::string NameDecoder::Decode(const std::string& bytes) const {
    if (IsValidUtf8(bytes)) return EscapeControls(bytes);
    std::string out;
    if (!valid_) {
        for (char b : bytes) AppendEscapedByte(out, static_cast<unsigned char>(b));
        return out;
    }
    iconv_t cd = iconv_open("UTF-8", encoding_.c_str());
    std::string input = bytes;
    char* in = input.data();
    size_t inLeft = input.size();
    // Each input byte gives at most one character of at most 4 UTF-8 bytes.
    std::string decoded(input.size() * 4 + 16, '\0');
    while (inLeft > 0) {
        char* outStart = decoded.data();
        char* outPtr = outStart;
        size_t outLeft = decoded.size();
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out += EscapeControls(std::string(outStart, static_cast<size_t>(outPtr - outStart)));
        if (r == static_cast<size_t>(-1) && inLeft > 0) {
            // An undecodable byte (or a sequence cut short): show it and go on.
            AppendEscapedByte(out, static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* outStart = decoded.data();
    char* outPtr = outStart;
    size_t outLeft = decoded.size();
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out += EscapeControls(std::string(outStart, static_cast<size_t>(outPtr - outStart)));
    iconv_close(cd);
    return out;
}

std::string DisplayName(const std::vector<uint32_t>& characters, const NameDecoder& decoder) {
    std::string shown;
    std::vector<std::string> components = NameComponents(characters);
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) shown += '/';
        shown += decoder.Decode(components[i]);
    }
    return shown;
}

std::string PlainText(const std::vector<uint32_t>& characters) {
    std::string out;
    for (uint32_t c : characters) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else if (c < kDoubleByteFirst) AppendEscapedByte(out, static_cast<unsigned char>(c));
        else out += fmt::format("\\x{:02x}\\x{:02x}", (c >> 8) & 0xFF, c & 0xFF);
    }
    return out;
}

}  // namespace lzhview
