#include "cli/member_name.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>

namespace lzhview {

namespace {

constexpr unsigned char kBackslash = 0x5C;
constexpr unsigned char kSlash = 0x2F;
constexpr uint32_t kDoubleByteFirst = 0x100;  // characters from here on carry two bytes
constexpr size_t kLongestCharacter = 4;      // bytes of the longest character of any encoding walked

bool IsSeparator(char byte) {
    auto b = static_cast<unsigned char>(byte);
    return b == kBackslash || b == kSlash;
}

// An iconv descriptor from `encoding` to UTF-8, closed when it goes out of scope.
struct Converter {
    iconv_t cd;
    explicit Converter(const std::string& encoding) : cd(iconv_open("UTF-8", encoding.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // Bytes of the character that starts at bytes[at]: the shortest run that
    // converts whole; 0 when the byte there starts none (an undecodable byte,
    // or a lead byte cut short by the end). A byte below 0x80 is a character
    // of its own, as in every encoding names are written in.
    size_t CharacterAt(const std::string& bytes, size_t at) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) return 1;
        char out[4 * kLongestCharacter];
        for (size_t length = 1; length <= kLongestCharacter && at + length <= bytes.size(); ++length) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(bytes.data() + at);
            size_t inLeft = length;
            char* outPtr = out;
            size_t outLeft = sizeof(out);
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) return length;
            if (errno != EINVAL) return 0;  // EILSEQ: no character starts here
        }
        return 0;
    }
};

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
    bytes.reserve(characters.size());
    for (uint32_t c : characters) {
        if (c >= kDoubleByteFirst) bytes += static_cast<char>((c >> 8) & 0xFF);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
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

std::vector<std::string> SplitAtEverySeparator(const std::string& bytes) {
    std::vector<std::string> pieces(1);
    for (char b : bytes) {
        if (IsSeparator(b)) pieces.emplace_back();
        else pieces.back() += b;
    }
    return pieces;
}

NameDecoder::NameDecoder(std::string encoding, bool chosen) : encoding_(std::move(encoding)), chosen_(chosen) {}

bool NameDecoder::valid() const {
    int8_t validity = validity_.load(std::memory_order_relaxed);
    if (validity == kNotAsked) {
        validity = Converter(encoding_).ok() ? kKnown : kUnknown;
        validity_.store(validity, std::memory_order_relaxed);
    }
    return validity == kKnown;
}

std::string NameDecoder::Decode(const std::string& bytes) const {
    if (!chosen_ && IsValidUtf8(bytes)) return EscapeControls(bytes);
    return DecodeAs(bytes);
}

std::vector<std::string> NameDecoder::SplitByCharacters(const std::string& bytes) const {
    std::vector<std::string> pieces(1);
    Converter converter(encoding_);
    for (size_t i = 0; i < bytes.size();) {
        size_t length = converter.ok() ? converter.CharacterAt(bytes, i) : 0;
        if (length == 1 && IsSeparator(bytes[i])) {
            pieces.emplace_back();
        } else {
            // An undecodable byte stands alone; the decoder escapes it.
            if (length == 0) length = 1;
            pieces.back().append(bytes, i, length);
        }
        i += length;
    }
    return pieces;
}

std::vector<std::string> NameDecoder::Components(const std::string& bytes) const {
    std::vector<std::string> pieces;
    if (!chosen_) {
        pieces = SplitAtEverySeparator(bytes);
        bool utf8 = true;
        for (const std::string& piece : pieces) utf8 = utf8 && IsValidUtf8(piece);
        if (utf8) {
            for (std::string& piece : pieces) piece = EscapeControls(piece);
            return pieces;
        }
    }
    pieces = SplitByCharacters(bytes);
    for (std::string& piece : pieces) piece = DecodeAs(piece);
    return pieces;
}

std::string NameDecoder::DecodeAs(const std::string& bytes) const {
    std::string out;
    if (!valid()) {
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
    return DisplayName(NameBytes(characters), decoder);
}

std::string DisplayName(const std::string& bytes, const NameDecoder& decoder) {
    // Printable ASCII alone (most names): valid UTF-8 with nothing to escape,
    // so each separator becomes '/' and every other byte stays. A chosen
    // encoding may read even these bytes otherwise.
    if (!decoder.chosen() && std::all_of(bytes.begin(), bytes.end(), [](char b) { return b >= 0x20 && b < 0x7F; })) {
        std::string shown = bytes;
        std::replace(shown.begin(), shown.end(), static_cast<char>(kBackslash), '/');
        return shown;
    }
    std::string shown;
    std::vector<std::string> components = decoder.Components(bytes);
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) shown += '/';
        shown += components[i];  // decoded already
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
